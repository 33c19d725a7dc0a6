// Pages from VirtualAlloc, reserved and committed in one call.
#include "platform/pages.h"

#include <windows.h>

namespace platform
{

void* map_pages(std::size_t bytes)
{
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmap_pages(void* pages, std::size_t)
{
    ::VirtualFree(pages, 0, MEM_RELEASE);
}

} // namespace platform
