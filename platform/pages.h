// Memory straight from the system, its pages in place: the large blocks of memory.cpp.
#pragma once

#include <cstddef>

namespace platform
{

// bytes of zeroed, readable and writable memory with every page present, or null.
void* map_pages(std::size_t bytes);
// Gives back memory from map_pages, of the same size.
void unmap_pages(void* pages, std::size_t bytes);

} // namespace platform
