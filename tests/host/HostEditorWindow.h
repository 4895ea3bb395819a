#pragma once

#include "HostRunLoop.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/gui/iplugview.h"

#include <cstdint>
#include <vector>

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

// What the window shows: 0xRRGGBB per pixel, row by row.
struct HostWindowPixels
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;

    std::uint32_t at (int x, int y) const { return rgb[static_cast<size_t> (y * width + x)]; }
};

// The host's window for a plug-in view: a mapped X11 window to embed the view
// in, and the frame through which the view asks for a new size and finds the
// host's run loop.
class HostEditorWindow final : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::IPlugFrame>>
{
public:
    // When the host gives the view the size it asks for: within resizeView,
    // either as asked or as the view's size check answers (some hosts check
    // even a view they cannot resize); or later, as hosts that resize their
    // windows asynchronously do, either the size last asked for or every size
    // asked for in turn.
    enum class Resizing { withinRequest, withinRequestAsChecked, afterRequest, afterEachRequest };

    explicit HostEditorWindow (HostRunLoop& runLoopToOffer, Resizing resizingToUse = Resizing::withinRequest);
    ~HostEditorWindow() override;

    bool isOpen() const noexcept { return window != 0; }

    // The parent that IPlugView::attached takes for kPlatformTypeX11EmbedWindowID.
    void* parent() const noexcept;
    unsigned long id() const noexcept { return window; }

    // With the resizing after the request: gives the view what it has asked for
    // since the last call.
    void resizeAsRequested();

    // The window's size as the X server has it, and what it shows, the view
    // embedded in it included.
    Steinberg::ViewRect size() const;
    HostWindowPixels grab() const;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

private:
    Steinberg::tresult resize (Steinberg::IPlugView& view, Steinberg::ViewRect newSize);

    HostRunLoop& runLoop;
    const Resizing resizing;
    Steinberg::IPlugView* requestingView = nullptr;
    std::vector<Steinberg::ViewRect> requestedSizes;
    _XDisplay* display = nullptr;
    unsigned long window = 0;
};
} // namespace host
