// Memory: row allocation that reports failure instead of throwing, with a hook that tests use
// to make allocations fail.
#pragma once

#include <cstddef>
#include <new>

namespace platform
{

// Asked before each allocation when set: false makes the allocation fail as when memory
// runs out. Null in normal runs.
using AllocationGate = bool (*)();
extern AllocationGate g_allocation_gate;

template <typename T> T* new_array(std::size_t count)
{
    if (g_allocation_gate != nullptr && !g_allocation_gate())
    {
        return nullptr;
    }
    return new (std::nothrow) T[count];
}

template <typename T> void delete_array(T* array)
{
    delete[] array;
}

} // namespace platform
