/*
 * Keeps the handler and descriptor pairs a plug-in registers and serves them with poll on the
 * thread that calls runFor. One mutex guards the registration list and the callback count. runFor
 * polls and calls handlers from a copy taken under that mutex, so a handler may register or
 * unregister during its own callback.
 */
#include "HostRunLoop.h"

#include <algorithm>

#include <poll.h>

namespace host
{
using namespace Steinberg;

tresult PLUGIN_API HostRunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    // A null handler is refused, but duplicates are kept: a pair registered twice is polled and
    // called twice.
    if (handler == nullptr)
        return kInvalidArgument;

    const std::lock_guard<std::mutex> guard (lock);
    registrations.push_back ({ handler, fd });
    return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Removes every registration of the handler, whatever its descriptor, and succeeds even when
    // none matched.
    const auto removed = std::remove_if (registrations.begin(), registrations.end(),
                                         [handler] (const Registration& r) { return r.handler == handler; });
    registrations.erase (removed, registrations.end());
    return kResultTrue;
}

bool HostRunLoop::isRegistered (const Registration& registration) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return std::any_of (registrations.begin(), registrations.end(), [&registration] (const Registration& r)
    {
        return r.handler == registration.handler && r.fd == registration.fd;
    });
}

void HostRunLoop::runFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
    {
        // The copy lets handlers run without the lock held; an unregister from inside a callback
        // would otherwise deadlock on the non-recursive mutex.
        std::vector<Registration> snapshot;

        {
            const std::lock_guard<std::mutex> guard (lock);
            snapshot = registrations;
        }

        std::vector<pollfd> fds;

        for (const auto& registration : snapshot)
            fds.push_back ({ registration.fd, POLLIN, 0 });

        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds> (end - now);

        // duration_cast truncates, so 0.4 ms left becomes 0, and the added millisecond keeps poll
        // from returning at once and spinning. A timeout or an error leads back to the time check.
        if (poll (fds.data(), fds.size(), static_cast<int> (remaining.count()) + 1) <= 0)
            continue;

        for (size_t i = 0; i < fds.size(); ++i)
        {
            // A callback may unregister handlers; those must not be called again.
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || ! isRegistered (snapshot[i]))
                continue;

            snapshot[i].handler->onFDIsSet (snapshot[i].fd);

            const std::lock_guard<std::mutex> guard (lock);
            ++callbacks;
        }
    }
}

int HostRunLoop::numCallbacks() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return callbacks;
}
} // namespace host
