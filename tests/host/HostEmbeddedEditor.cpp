/*
 * Drives a plug-in's editor as an X11 host would: it builds a run loop and a host window, creates
 * and attaches the view, passes scale factors, applies the sizes the window queued, and serves the
 * run loop so the plug-in can act on events. open has to succeed before setScale, serve or view
 * are used, and the destructor detaches the view only if open got as far as attaching it.
 */
#include "HostEmbeddedEditor.h"

#include <gtest/gtest.h>

namespace host
{
using namespace Steinberg;
using namespace std::chrono_literals;

namespace
{
// Before main(): the plug-in may open its display as soon as the module loads.
const bool xlibPrepared = prepareXlib();
} // namespace

EmbeddedEditor::EmbeddedEditor (HostEditorWindow::Resizing resizing)
    : runLoop (owned (new HostRunLoop())),
      hostWindow (owned (new HostEditorWindow (*runLoop, resizing)))
{
}

EmbeddedEditor::~EmbeddedEditor()
{
    if (! attached)
        return;

    // The view is removed first and its frame cleared second, so it no longer points at the host
    // window once that is released.
    EXPECT_EQ (plugView->removed(), kResultOk);
    EXPECT_EQ (plugView->setFrame (nullptr), kResultTrue);
}

void EmbeddedEditor::open()
{
    ASSERT_TRUE (xlibPrepared);
    ASSERT_TRUE (plugin.isComplete());
    ASSERT_TRUE (hostWindow->isOpen()) << "no X display: run under xvfb-run";

    plugView = owned (plugin.controller().createView ("editor"));
    ASSERT_NE (plugView, nullptr);
    scaleSupport = U::cast<IPlugViewContentScaleSupport> (plugView);
    ASSERT_NE (scaleSupport, nullptr);

    // The frame is set before attaching, so the view can already request a size during attached;
    // resizeAsRequested then applies any such request in the after-request modes.
    ASSERT_EQ (plugView->setFrame (hostWindow), kResultTrue);
    ASSERT_EQ (plugView->attached (hostWindow->parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
    attached = true;
    hostWindow->resizeAsRequested();
    serve (50ms);
}

tresult EmbeddedEditor::setScale (IPlugViewContentScaleSupport::ScaleFactor factor)
{
    // Applies every size queued by this and earlier requests, then serves the run loop briefly.
    const auto result = setScaleResizingLater (factor);
    hostWindow->resizeAsRequested();
    serve (5ms);
    return result;
}

tresult EmbeddedEditor::setScaleResizingLater (IPlugViewContentScaleSupport::ScaleFactor factor)
{
    return scaleSupport->setContentScaleFactor (factor);
}

void EmbeddedEditor::serve (std::chrono::milliseconds duration)
{
    runLoop->runFor (duration);
}

HostWindowPixels EmbeddedEditor::pixelsOnceShowing (const std::function<bool (const HostWindowPixels&)>& check,
                                                    std::chrono::milliseconds atMost)
{
    const auto until = std::chrono::steady_clock::now() + atMost;

    for (;;)
    {
        // Serves at least once before each capture; after the deadline the last pixels are
        // returned even if the check still fails.
        serve (50ms);
        auto pixels = hostWindow->grab();

        if (check (pixels) || std::chrono::steady_clock::now() > until)
            return pixels;
    }
}
} // namespace host
