/*
 * Injects pointer motion, button and key events into the X server through its test extension,
 * aimed at one window. The constructor opens the default display and records whether the extension
 * is there. The other methods use the display without checking it, so callers check isReady first.
 * Each method sends its event and flushes it right away.
 */
#include "HostUser.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace host
{
HostUser::HostUser (unsigned long windowToUse)
    : display (XOpenDisplay (nullptr)),
      window (windowToUse)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ready = display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
}

HostUser::~HostUser()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

void HostUser::moveTo (int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    // The faked motion takes root-window coordinates, so the point is first mapped from the
    // window's coordinates; the child window result is not used.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
    XFlush (display);
}

void HostUser::press (Button button)
{
    XTestFakeButtonEvent (display, button, True, CurrentTime);
    XFlush (display);
}

void HostUser::release (Button button)
{
    XTestFakeButtonEvent (display, button, False, CurrentTime);
    XFlush (display);
}

void HostUser::pressKey (const std::string& keyName)
{
    XTestFakeKeyEvent (display, XKeysymToKeycode (display, XStringToKeysym (keyName.c_str())), True, CurrentTime);
    XFlush (display);
}

void HostUser::releaseKey (const std::string& keyName)
{
    XTestFakeKeyEvent (display, XKeysymToKeycode (display, XStringToKeysym (keyName.c_str())), False, CurrentTime);
    XFlush (display);
}
} // namespace host
