// The libraries of the static program (scripts/release.sh) are linked into it: "loading" one
// finds its functions in the table of the linked ones, so the archive reader and the PNG writer
// that look them up work unchanged, and no run pays for the dynamic loader.
#include "platform/library.h"

#include <string>

#include "platform/linked_functions.h"

namespace platform
{
namespace
{

// Any non-null value: the table serves every library.
char g_linked_libraries;

} // namespace

void* open_library(const char*)
{
    return &g_linked_libraries;
}

void* library_function(void*, const char* name)
{
    return linked_function(nullptr, name);
}

std::string loader_error()
{
    return linked_error();
}

} // namespace platform
