// Pages from mmap, populated in the same call.
#include "platform/pages.h"

#include <sys/mman.h>

namespace platform
{

void* map_pages(std::size_t bytes)
{
    void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void unmap_pages(void* pages, std::size_t bytes)
{
    ::munmap(pages, bytes);
}

} // namespace platform
