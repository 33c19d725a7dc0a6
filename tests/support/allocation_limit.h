// Allocations that fail after a number of them have succeeded, for the memory failure paths.
#pragma once

#include "platform/memory.h"

namespace fixture
{

// While the guard lives, `allowed` more allocations succeed and every later one fails;
// a negative `allowed` sets no limit. The limit in force before comes back after.
class AllocationLimitGuard
{
  public:
    explicit AllocationLimitGuard(long allowed)
        : previous_left_(left()), previous_gate_(platform::g_allocation_gate)
    {
        left() = allowed;
        platform::g_allocation_gate = &take_one;
    }
    ~AllocationLimitGuard()
    {
        left() = previous_left_;
        platform::g_allocation_gate = previous_gate_;
    }
    AllocationLimitGuard(const AllocationLimitGuard&) = delete;
    AllocationLimitGuard& operator=(const AllocationLimitGuard&) = delete;

  private:
    static long& left()
    {
        static long allocations_left = -1;
        return allocations_left;
    }
    static bool take_one()
    {
        if (left() == 0)
        {
            return false;
        }
        if (left() > 0)
        {
            --left();
        }
        return true;
    }

    long previous_left_;
    platform::AllocationGate previous_gate_;
};

} // namespace fixture
