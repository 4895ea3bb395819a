#pragma once

#include "HostRunLoop.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

namespace host
{
// A host context that offers its run loop from the start, as hosts built on
// JUCE do: the plug-in then treats the host's UI thread as its message thread
// from the first instance on, not only while a view is attached.
class HostRunLoopContext final
    : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Vst::IHostApplication, Steinberg::Linux::IRunLoop>>
{
public:
    HostRunLoopContext (Steinberg::Vst::IHostApplication& applicationToWrap, HostRunLoop& runLoopToOffer)
        : application (applicationToWrap), runLoop (runLoopToOffer) {}

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override
    {
        return application.getName (name);
    }

    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override
    {
        return application.createInstance (cid, iid, obj);
    }

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override
    {
        return runLoop.registerEventHandler (handler, fd);
    }

    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
    {
        return runLoop.unregisterEventHandler (handler);
    }

    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override
    {
        return runLoop.registerTimer (handler, milliseconds);
    }

    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override
    {
        return runLoop.unregisterTimer (handler);
    }

private:
    Steinberg::Vst::IHostApplication& application;
    HostRunLoop& runLoop;
};
} // namespace host
