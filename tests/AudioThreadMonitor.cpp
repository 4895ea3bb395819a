/*
 * Counts, per thread, the heap allocations, heap releases and lock attempts made while monitoring
 * is on, by defining the program's own global operator new and delete, malloc family and pthread
 * lock functions. Each allocation entry point bumps a thread-local counter and then hands the
 * request to glibc's internal allocator. Each lock entry point bumps another counter and calls the
 * real function found through dlsym. start() zeroes the calling thread's counts and switches
 * counting on, and stop() switches it off and returns them, so a measured call must sit between
 * the two on the same thread.
 */
#include "AudioThreadMonitor.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <ctime>
#include <new>

// glibc's own allocator, under the names it keeps for programs that replace malloc.
extern "C"
{
// Going to these rather than to malloc and free keeps the replacements below from calling
// themselves.
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;
void __libc_free (void*) noexcept;
void* __libc_memalign (std::size_t, std::size_t) noexcept;
void* __libc_valloc (std::size_t) noexcept;
void* __libc_pvalloc (std::size_t) noexcept;
}

namespace
{
// Plain thread-local values: they need no initialisation code, so the
// allocator may touch them before anything else has run.
thread_local bool monitoring = false;
// Reset only by start(), so counts from one monitored stretch never carry into the next.
thread_local AudioThreadMonitor::Counts counts;

void countAllocation() noexcept
{
    // Counted before the request is made, so an allocation that then fails still counts.
    if (monitoring)
        ++counts.allocations;
}

void countDeallocation (void* pointer) noexcept
{
    // A null release frees nothing, so delete of nullptr and free(nullptr) are not counted.
    if (monitoring && pointer != nullptr)
        ++counts.deallocations;
}

void countLock() noexcept
{
    if (monitoring)
        ++counts.locks;
}

void* allocate (std::size_t size)
{
    countAllocation();
    // A zero-byte request becomes one byte, so operator new still returns a distinct non-null
    // pointer. On failure it throws std::bad_alloc, as the throwing forms must.
    if (auto* pointer = __libc_malloc (size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    // The requested alignment becomes memalign's first argument, and a zero size is handled as in
    // allocate().
    if (auto* pointer = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void release (void* pointer) noexcept
{
    countDeallocation (pointer);
    // One release path serves every delete form and free, since __libc_free takes blocks from both
    // __libc_malloc and __libc_memalign.
    __libc_free (pointer);
}

// The next definition of a libc function after ours, looked up on first use.
template <typename Function>
struct Forward
{
    const char* name;
    // Both members are constant-initialised, so a lock call made during static initialisation
    // already sees the name and a null pointer.
    std::atomic<Function> function { nullptr };

    Function get() noexcept
    {
        auto found = function.load (std::memory_order_relaxed);

        if (found == nullptr)
        {
            // RTLD_NEXT skips this program's own definition, so the call reaches the library's
            // function instead of recursing into the wrapper. Two threads arriving at once may
            // each look it up and store it.
            found = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
            function.store (found, std::memory_order_relaxed);
        }

        return found;
    }
};

// One forwarder per replaced lock function, each named after the symbol it resolves.
Forward<int (*) (pthread_mutex_t*)> mutexLock { "pthread_mutex_lock" };
Forward<int (*) (pthread_mutex_t*)> mutexTryLock { "pthread_mutex_trylock" };
Forward<int (*) (pthread_mutex_t*, const timespec*)> mutexTimedLock { "pthread_mutex_timedlock" };
Forward<int (*) (pthread_mutex_t*, clockid_t, const timespec*)> mutexClockLock { "pthread_mutex_clocklock" };
Forward<int (*) (pthread_rwlock_t*)> readLock { "pthread_rwlock_rdlock" };
Forward<int (*) (pthread_rwlock_t*)> writeLock { "pthread_rwlock_wrlock" };
Forward<int (*) (pthread_rwlock_t*)> readTryLock { "pthread_rwlock_tryrdlock" };
Forward<int (*) (pthread_rwlock_t*)> writeTryLock { "pthread_rwlock_trywrlock" };
Forward<int (*) (pthread_rwlock_t*, const timespec*)> readTimedLock { "pthread_rwlock_timedrdlock" };
Forward<int (*) (pthread_rwlock_t*, const timespec*)> writeTimedLock { "pthread_rwlock_timedwrlock" };
Forward<int (*) (pthread_spinlock_t*)> spinLock { "pthread_spin_lock" };
Forward<int (*) (pthread_spinlock_t*)> spinTryLock { "pthread_spin_trylock" };
} // namespace

namespace AudioThreadMonitor
{
void start() noexcept
{
    counts = {};
    monitoring = true;
}

Counts stop() noexcept
{
    // Counting stops before the counts are copied out, so nothing this thread does after this
    // point adds to them.
    monitoring = false;
    return counts;
}
} // namespace AudioThreadMonitor

//==============================================================================
void* operator new (std::size_t size)                                          { return allocate (size); }
void* operator new[] (std::size_t size)                                        { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment)              { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment)            { return allocateAligned (size, alignment); }

// The nothrow forms reuse the throwing path and turn its std::bad_alloc into a null result.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

// Sized and aligned deletes ignore the size and the alignment, since release() needs only the
// pointer.
void operator delete (void* pointer) noexcept                                               { release (pointer); }
void operator delete[] (void* pointer) noexcept                                             { release (pointer); }
void operator delete (void* pointer, std::size_t) noexcept                                  { release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept                                { release (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept                        { release (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept                      { release (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept                             { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept                           { release (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept                { release (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept              { release (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept      { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept    { release (pointer); }

//==============================================================================
extern "C"
{
// The C entry points count and then pass the request on unchanged, zero sizes included, unlike
// operator new.
void* malloc (std::size_t size) noexcept
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size) noexcept
{
    // Counted as an allocation whatever the pointer and size, whether the block grows, shrinks or
    // starts from null.
    countAllocation();
    return __libc_realloc (pointer, size);
}

void* reallocarray (void* pointer, std::size_t count, std::size_t size) noexcept
{
    countAllocation();
    // Rejects a product that would wrap size_t before multiplying. With a size of 16, any count
    // above the largest size_t divided by 16 sets ENOMEM and returns null, leaving the old block
    // as it was.
    if (size != 0 && count > static_cast<std::size_t> (-1) / size)
    {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc (pointer, count * size);
}

void free (void* pointer) noexcept
{
    release (pointer);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    // aligned_alloc is served by memalign with the same arguments.
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    // Only powers of two no smaller than a pointer are accepted. With 8-byte pointers, 4 fails the
    // first test and 24 fails the second, since 24 & 23 is 16. The attempt is counted even when
    // rejected, and result is written only on success.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    auto* pointer = __libc_memalign (alignment, size);
    if (pointer == nullptr)
        return ENOMEM;

    *result = pointer;
    return 0;
}

void* valloc (std::size_t size) noexcept
{
    countAllocation();
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size) noexcept
{
    countAllocation();
    return __libc_pvalloc (size);
}

//==============================================================================
int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    // Every lock function counts the attempt before forwarding, so try-locks and timed locks count
    // even when they fail to acquire.
    countLock();
    return mutexLock.get() (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    countLock();
    return mutexTryLock.get() (mutex);
}

int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* timeout) noexcept
{
    countLock();
    return mutexTimedLock.get() (mutex, timeout);
}

int pthread_mutex_clocklock (pthread_mutex_t* mutex, clockid_t clock, const timespec* timeout) noexcept
{
    countLock();
    return mutexClockLock.get() (mutex, clock, timeout);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    countLock();
    return readLock.get() (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    countLock();
    return writeLock.get() (lock);
}

int pthread_rwlock_tryrdlock (pthread_rwlock_t* lock) noexcept
{
    countLock();
    return readTryLock.get() (lock);
}

int pthread_rwlock_trywrlock (pthread_rwlock_t* lock) noexcept
{
    countLock();
    return writeTryLock.get() (lock);
}

int pthread_rwlock_timedrdlock (pthread_rwlock_t* lock, const timespec* timeout) noexcept
{
    countLock();
    return readTimedLock.get() (lock, timeout);
}

int pthread_rwlock_timedwrlock (pthread_rwlock_t* lock, const timespec* timeout) noexcept
{
    countLock();
    return writeTimedLock.get() (lock, timeout);
}

int pthread_spin_lock (pthread_spinlock_t* lock) noexcept
{
    countLock();
    return spinLock.get() (lock);
}

int pthread_spin_trylock (pthread_spinlock_t* lock) noexcept
{
    countLock();
    return spinTryLock.get() (lock);
}
} // extern "C"
