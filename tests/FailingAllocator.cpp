#include "FailingAllocator.h"

#include <cerrno>

// glibc's own allocator, under the names it keeps for programs that replace malloc.
extern "C"
{
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
}

namespace
{
// Plain thread-local values: the allocator may touch them before anything else has run.
thread_local std::size_t failureThreshold = 0; // 0: no failure waiting
thread_local bool failed = false;

bool shouldFail (std::size_t numBytes) noexcept
{
    if (failureThreshold == 0 || numBytes < failureThreshold)
        return false;

    failureThreshold = 0;
    failed = true;
    errno = ENOMEM;
    return true;
}
} // namespace

namespace FailingAllocator
{
void failNextAllocationOfAtLeast (std::size_t numBytes) noexcept
{
    failureThreshold = numBytes;
    failed = false;
}

bool hasFailed() noexcept
{
    return failed;
}
} // namespace FailingAllocator

extern "C"
{
void* malloc (std::size_t size)
{
    return shouldFail (size) ? nullptr : __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    // An overflowing product is left to glibc, which refuses it.
    std::size_t numBytes = 0;

    if (! __builtin_mul_overflow (count, size, &numBytes) && shouldFail (numBytes))
        return nullptr;

    return __libc_calloc (count, size);
}
}
