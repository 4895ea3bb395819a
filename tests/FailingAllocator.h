#pragma once

#include <cstddef>

// Lets a test make one heap allocation fail, as an exhausted heap would.
// FailingAllocator.cpp replaces malloc and calloc for the whole test program,
// so it is linked into a program of its own.
namespace FailingAllocator
{
// The calling thread's next malloc or calloc of at least this many bytes
// returns null; later ones succeed again.
void failNextAllocationOfAtLeast (std::size_t numBytes) noexcept;

// Whether that allocation has been made (and failed) since.
bool hasFailed() noexcept;
} // namespace FailingAllocator
