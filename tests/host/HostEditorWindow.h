#pragma once

#include "HostRunLoop.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/gui/iplugview.h"

// Xlib's header defines macros (None, Bool) that clash with GoogleTest, so it
// stays out of here.
struct _XDisplay;

namespace host
{
// What hosts do before anything touches Xlib: make it safe for threads, and
// answer X errors (a plug-in's requests may fail, for example on a server
// without a window manager) without ending the process.
bool prepareXlib();
int numXErrors();

// The host's window for a plug-in view: a mapped X11 window to embed the view
// in, and the frame through which the view asks for a new size and finds the
// host's run loop.
class HostEditorWindow final : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::IPlugFrame>>
{
public:
    explicit HostEditorWindow (HostRunLoop& runLoopToOffer);
    ~HostEditorWindow() override;

    bool isOpen() const noexcept { return window != 0; }

    // The parent that IPlugView::attached takes for kPlatformTypeX11EmbedWindowID.
    void* parent() const noexcept;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

private:
    HostRunLoop& runLoop;
    _XDisplay* display = nullptr;
    unsigned long window = 0;
};
} // namespace host
