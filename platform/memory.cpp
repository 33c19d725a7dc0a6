// The allocation hook, unset in normal runs, and the blocks of grid rows.
#include "platform/memory.h"

#include <cstdint>
#include <cstdlib>

#include "platform/pages.h"

namespace platform
{

AllocationGate g_allocation_gate = nullptr;

namespace
{

// Each block starts with its whole size, in a header that keeps the rows' alignment.
constexpr std::size_t kHeader = 64;
// From this size on a block is mapped with its pages in place. Under AddressSanitizer every
// block comes from malloc, whose bounds the sanitizer checks.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kMappedFrom = SIZE_MAX;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kMappedFrom = SIZE_MAX;
#else
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;
#endif
#else
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;
#endif

} // namespace

void* allocate_block(std::size_t bytes)
{
    if ((g_allocation_gate != nullptr && !g_allocation_gate()) || bytes > SIZE_MAX - kHeader)
    {
        return nullptr;
    }
    const std::size_t total = bytes + kHeader;
    void* base = nullptr;
    if (total >= kMappedFrom)
    {
        base = map_pages(total);
        if (base == nullptr)
        {
            return nullptr;
        }
    }
    else
    {
        base = std::malloc(total);
        if (base == nullptr)
        {
            return nullptr;
        }
    }
    *static_cast<std::size_t*>(base) = total;
    return static_cast<char*>(base) + kHeader;
}

void release_block(void* block)
{
    if (block == nullptr)
    {
        return;
    }
    char* base = static_cast<char*>(block) - kHeader;
    const std::size_t total = *reinterpret_cast<const std::size_t*>(base);
    if (total >= kMappedFrom)
    {
        unmap_pages(base, total);
    }
    else
    {
        std::free(base);
    }
}

} // namespace platform
