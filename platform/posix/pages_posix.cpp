// Pages from mmap with every page present. A block of a huge page or more starts on a huge
// page boundary and is asked to be backed by huge pages (transparent huge pages, where the
// system offers them), then populated writable in one call: a 10 m grid then costs a few huge
// page faults' worth of kernel work in place of one fault for each 4 KiB. Where the system
// refuses either request (huge pages switched off, a kernel without MADV_POPULATE_WRITE), the
// block is mapped as before, populated by the mmap call itself. Either way the mapping is
// exactly the block's pages, so unmapping takes the block's size alone.
#include "platform/pages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform
{
namespace
{

// The huge page of x86-64 and of 4 KiB-page AArch64 systems.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

void* map_populated(std::size_t bytes)
{
    void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
// bytes on huge pages from a huge page boundary on, or null when the system refuses them.
// The span mapped reaches a huge page further, so that a boundary lies within it; the parts
// before the boundary and after the block go back at once.
void* map_huge(std::size_t bytes)
{
    if (bytes > SIZE_MAX - kHugePage)
    {
        return nullptr;
    }
    const std::size_t span = bytes + kHugePage;
    void* mapped =
        ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
    {
        return nullptr;
    }
    char* const start = static_cast<char*>(mapped);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t head = (kHugePage - at % kHugePage) % kHugePage;
    char* const block = start + head;
    // mmap gives whole pages, and the block's last page ends within the span.
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t used = head + (bytes + page - 1) / page * page;
    if (head > 0)
    {
        ::munmap(start, head);
    }
    if (span > used)
    {
        ::munmap(start + used, span - used);
    }
    if (::madvise(block, bytes, MADV_HUGEPAGE) != 0 ||
        ::madvise(block, bytes, MADV_POPULATE_WRITE) != 0)
    {
        ::munmap(block, bytes);
        return nullptr;
    }
    return block;
}
#else
void* map_huge(std::size_t)
{
    return nullptr;
}
#endif

} // namespace

void* map_pages(std::size_t bytes)
{
    if (bytes >= kHugePage)
    {
        if (void* pages = map_huge(bytes))
        {
            return pages;
        }
    }
    return map_populated(bytes);
}

void unmap_pages(void* pages, std::size_t bytes)
{
    ::munmap(pages, bytes);
}

} // namespace platform
