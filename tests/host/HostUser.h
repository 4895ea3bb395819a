#pragma once

#include <string>

struct _XDisplay;

namespace host
{
// A user at the host's window: real pointer and key events, made by the X
// server itself through its test extension, at positions in the window's
// coordinates. Each call flushes its events; the host's run loop then has to
// serve the plug-in for them to arrive.
class HostUser
{
public:
    explicit HostUser (unsigned long windowToUse);
    ~HostUser();

    HostUser (const HostUser&) = delete;
    HostUser& operator= (const HostUser&) = delete;

    // False without a display or without the test extension.
    bool isReady() const noexcept { return ready; }

    enum Button : unsigned int { left = 1, wheelUp = 4, wheelDown = 5 };

    void moveTo (int x, int y);
    void press (Button button);
    void release (Button button);

    // Keys by their X names: "Up", "Return", "Alt_L", "5", "period", "space".
    void pressKey (const std::string& keyName);
    void releaseKey (const std::string& keyName);

private:
    _XDisplay* display = nullptr;
    unsigned long window = 0;
    bool ready = false;
};
} // namespace host
