// Memory: row allocation that reports failure instead of throwing, with a hook that tests use
// to make allocations fail, and the blocks that hold a grid's rows.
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

// A block of `bytes` bytes for the rows of a grid, or null when memory runs out (the hook is
// asked as for new_array). A large block comes straight from the system with its pages mapped
// in the same call, which costs less than a page fault at the first touch of each of its pages
// (BM_SetupAndProcessArray10m). Whatever was in the block is undefined.
void* allocate_block(std::size_t bytes);
// Gives back a block from allocate_block; null does nothing.
void release_block(void* block);

} // namespace platform
