#include "HostEditorWindow.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>

namespace host
{
using namespace Steinberg;

namespace
{
std::atomic<int> xErrors { 0 };

int countXError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}
} // namespace

bool prepareXlib()
{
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

HostEditorWindow::HostEditorWindow (HostRunLoop& runLoopToOffer)
    : runLoop (runLoopToOffer),
      display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;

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
    return reinterpret_cast<void*> (static_cast<std::uintptr_t> (window));
}

tresult PLUGIN_API HostEditorWindow::queryInterface (const TUID iid, void** obj)
{
    if (obj != nullptr && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
    {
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

    XResizeWindow (display, window, static_cast<unsigned int> (newSize->getWidth()),
                   static_cast<unsigned int> (newSize->getHeight()));
    XSync (display, False);
    return view->onSize (newSize);
}
} // namespace host
