// The program's operator new and operator delete, on malloc and free, with a count of the
// allocations left before operator new throws. In a file of its own, so that no new
// expression is compiled beside these definitions.
#include "tests/support/failing_new.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{

// -1: no limit.
long g_allocations_left = -1;

} // namespace

void* operator new(std::size_t size)
{
    if (g_allocations_left == 0)
    {
        throw std::bad_alloc();
    }
    if (g_allocations_left > 0)
    {
        --g_allocations_left;
    }
    if (void* block = std::malloc(size == 0 ? 1 : size))
    {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace fixture
{

NewLimitGuard::NewLimitGuard(long allowed) : previous_(g_allocations_left)
{
    g_allocations_left = allowed;
}

NewLimitGuard::~NewLimitGuard()
{
    g_allocations_left = previous_;
}

} // namespace fixture
