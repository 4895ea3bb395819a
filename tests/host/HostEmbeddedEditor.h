#pragma once

#include "HostEditorWindow.h"
#include "HostRunLoop.h"
#include "HostedPlugin.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <chrono>
#include <functional>

namespace host
{
// An instance whose editor view is embedded in a real X11 window of the
// host's, this thread (the host's UI thread) serving the plug-in's events
// through the run loop. The view is removed again when this goes.
class EmbeddedEditor
{
public:
    explicit EmbeddedEditor (HostEditorWindow::Resizing resizing = HostEditorWindow::Resizing::withinRequest);
    ~EmbeddedEditor();

    EmbeddedEditor (const EmbeddedEditor&) = delete;
    EmbeddedEditor& operator= (const EmbeddedEditor&) = delete;

    // Creates the view and attaches it; call with ASSERT_NO_FATAL_FAILURE.
    void open();

    // As a host passes on its window's scale, giving the view the size it asks for.
    Steinberg::tresult setScale (Steinberg::IPlugViewContentScaleSupport::ScaleFactor factor);

    // As setScale, but a host that resizes after the request gets round to it
    // only with the next setScale.
    Steinberg::tresult setScaleResizingLater (Steinberg::IPlugViewContentScaleSupport::ScaleFactor factor);

    void serve (std::chrono::milliseconds duration);

    // Serves the plug-in until the window shows what the check accepts (it
    // returns true), or for at most the time given; returns the last pixels.
    HostWindowPixels pixelsOnceShowing (const std::function<bool (const HostWindowPixels&)>& check,
                                        std::chrono::milliseconds atMost);

    PluginInstance& instance() noexcept { return plugin; }
    HostEditorWindow& window() const noexcept { return *hostWindow; }
    Steinberg::IPlugView& view() const noexcept { return *plugView; }

private:
    const Steinberg::IPtr<HostRunLoop> runLoop;
    PluginInstance plugin;
    const Steinberg::IPtr<HostEditorWindow> hostWindow;
    Steinberg::IPtr<Steinberg::IPlugView> plugView;
    Steinberg::IPtr<Steinberg::IPlugViewContentScaleSupport> scaleSupport;
    bool attached = false;
};
} // namespace host
