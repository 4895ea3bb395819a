#pragma once

#include <utility>

// Counts the heap allocations, heap releases and lock acquisitions that the
// calling thread makes while it runs a function. AudioThreadMonitor.cpp
// replaces the global operator new and delete, the malloc family and the
// pthread lock functions of the whole test program to see them, so it is
// linked into a test program of its own.
namespace AudioThreadMonitor
{
struct Counts
{
    long allocations = 0;
    long deallocations = 0;
    long locks = 0;

    Counts& operator+= (const Counts& other) noexcept
    {
        allocations += other.allocations;
        deallocations += other.deallocations;
        locks += other.locks;
        return *this;
    }
};

void start() noexcept;
Counts stop() noexcept;

template <typename Function>
Counts countDuring (Function&& function)
{
    start();
    std::forward<Function> (function)();
    return stop();
}
} // namespace AudioThreadMonitor
