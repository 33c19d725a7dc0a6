// Memory: row allocation that reports failure instead of throwing, with a test hook
// that makes allocations fail.
#pragma once

#include <cstddef>
#include <new>

namespace platform
{

// Number of further allocations that succeed before every later one fails;
// negative means no limit. Tests set it through AllocationLimitGuard.
extern long g_allocations_left;

template <typename T> T* new_array(std::size_t count)
{
    if (g_allocations_left == 0)
    {
        return nullptr;
    }
    if (g_allocations_left > 0)
    {
        --g_allocations_left;
    }
    return new (std::nothrow) T[count];
}

template <typename T> void delete_array(T* array)
{
    delete[] array;
}

class AllocationLimitGuard
{
  public:
    explicit AllocationLimitGuard(long allowed) : previous_(g_allocations_left)
    {
        g_allocations_left = allowed;
    }
    ~AllocationLimitGuard()
    {
        g_allocations_left = previous_;
    }
    AllocationLimitGuard(const AllocationLimitGuard&) = delete;
    AllocationLimitGuard& operator=(const AllocationLimitGuard&) = delete;

  private:
    long previous_;
};

} // namespace platform
