/*
 * Embeds plug-in views in an X11 window as a host does, and answers their frame requests: the
 * constructor opens a display and maps a window, parent hands its ID to IPlugView::attached, and
 * resizeView either resizes the window and calls onSize at once or queues the request for
 * resizeAsRequested, depending on the Resizing mode. size and grab read back what the server
 * holds. The window and display live as long as the object and are released together in the
 * destructor.
 */
#include "HostEditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace host
{
using namespace Steinberg;

namespace
{
// Atomic because the handler runs on whichever thread made the failing request.
std::atomic<int> xErrors { 0 };

int countXError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}
} // namespace

bool prepareXlib()
{
    // A function-local static runs this once, even if the first calls race, and later calls return
    // the first result; XInitThreads has to come before any other Xlib call.
    static const auto prepared = []
    {
        const auto threadsReady = XInitThreads() != 0;
        XSetErrorHandler (countXError);
        return threadsReady;
    }();

    return prepared;
}

int numXErrors()
{
    return xErrors;
}

HostEditorWindow::HostEditorWindow (HostRunLoop& runLoopToOffer, Resizing resizingToUse)
    : runLoop (runLoopToOffer),
      resizing (resizingToUse),
      display (XOpenDisplay (nullptr))
{
    // Without a display the window stays 0, so isOpen reports false and the destructor does
    // nothing.
    if (display == nullptr)
        return;

    // A borderless black 480 x 300 window at the root's origin; XSync waits until the server has
    // processed the create and map requests, before any view is embedded.
    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 480, 300, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);
}

HostEditorWindow::~HostEditorWindow()
{
    if (display == nullptr)
        return;

    if (window != 0)
        XDestroyWindow (display, window);

    XCloseDisplay (display);
}

void* HostEditorWindow::parent() const noexcept
{
    // The X window ID carried as a pointer value, the form attached takes for an embed window ID.
    return reinterpret_cast<void*> (static_cast<std::uintptr_t> (window));
}

tresult PLUGIN_API HostEditorWindow::queryInterface (const TUID iid, void** obj)
{
    if (obj != nullptr && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
    {
        // The caller releases what it receives, so the run loop gets a reference for it.
        runLoop.addRef();
        *obj = static_cast<Linux::IRunLoop*> (&runLoop);
        return kResultOk;
    }

    return Base::queryInterface (iid, obj);
}

tresult PLUGIN_API HostEditorWindow::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;

    // The after-request modes only record the view and size and report success; nothing is resized
    // until resizeAsRequested.
    if (resizing == Resizing::afterRequest || resizing == Resizing::afterEachRequest)
    {
        requestingView = view;
        requestedSizes.push_back (*newSize);
        return kResultTrue;
    }

    auto size = *newSize;

    // checkSizeConstraint may adjust size, and the adjusted size is what gets applied; if the
    // check refuses, nothing is resized.
    if (resizing == Resizing::withinRequestAsChecked && view->checkSizeConstraint (&size) != kResultTrue)
        return kResultFalse;

    return resize (*view, size);
}

void HostEditorWindow::resizeAsRequested()
{
    // Taking the queue out first means sizes requested while these are being applied wait for the
    // next call. Example: requests for 840 x 525 then 480 x 300 give one resize to 480 x 300 with
    // afterRequest, and two resizes in turn with afterEachRequest.
    const auto sizes = std::exchange (requestedSizes, {});

    if (requestingView == nullptr || sizes.empty())
        return;

    if (resizing == Resizing::afterRequest)
        resize (*requestingView, sizes.back());
    else
        for (const auto& size : sizes)
            resize (*requestingView, size);
}

tresult HostEditorWindow::resize (IPlugView& view, ViewRect newSize)
{
    XResizeWindow (display, window, static_cast<unsigned int> (newSize.getWidth()),
                   static_cast<unsigned int> (newSize.getHeight()));
    // The server has the new size before the view is told of it; onSize's result becomes the
    // answer.
    XSync (display, False);
    return view.onSize (&newSize);
}

ViewRect HostEditorWindow::size() const
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // Position and border are dropped, so the rect always starts at 0, 0; if the call fails, width
    // and height stay 0.
    XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth);
    return { 0, 0, static_cast<int32> (width), static_cast<int32> (height) };
}

HostWindowPixels HostEditorWindow::grab() const
{
    // Has the server process every request sent so far before the image is taken.
    XSync (display, False);
    const auto geometry = size();
    HostWindowPixels pixels { geometry.getWidth(), geometry.getHeight(), {} };
    auto* image = XGetImage (display, window, 0, 0, static_cast<unsigned int> (pixels.width),
                             static_cast<unsigned int> (pixels.height), AllPlanes, ZPixmap);

    // A failed capture gives 0 x 0 with no pixels.
    if (image == nullptr)
        return {};

    pixels.rgb.reserve (static_cast<size_t> (pixels.width * pixels.height));

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            pixels.rgb.push_back (static_cast<std::uint32_t> (XGetPixel (image, x, y) & 0xffffff));

    XDestroyImage (image);
    return pixels;
}
} // namespace host
