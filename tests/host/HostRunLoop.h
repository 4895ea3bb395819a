#pragma once

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace host
{
// The host's message loop as a plug-in on Linux reaches it: the plug-in hands
// over its file descriptors, and the host's UI thread tells it when one is
// ready. That thread becomes the plug-in's message thread.
class HostRunLoop final : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Linux::IRunLoop>>
{
public:
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;

    // JUCE runs its timers on its own thread and never asks for the host's.
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler*,
                                                 Steinberg::Linux::TimerInterval) override
    {
        return Steinberg::kNotImplemented;
    }

    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override
    {
        return Steinberg::kNotImplemented;
    }

    // Serves the descriptors that become ready, on the calling thread, for this long.
    void runFor (std::chrono::milliseconds duration);

    // How many descriptor callbacks the loop has made so far.
    int numCallbacks() const;

private:
    struct Registration
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };

    bool isRegistered (const Registration& registration) const;

    mutable std::mutex lock;
    std::vector<Registration> registrations;
    int callbacks = 0;
};
} // namespace host
