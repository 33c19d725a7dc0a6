// The libraries on Windows are linked into the program: "loading" one finds its functions in a
// table of the linked ones, so the readers and writers that look them up work unchanged.
#include "platform/library.h"

#include <string>
#include <type_traits>

#include "platform/linked_functions.h"
#include "platform/windows/utf16_windows.h"

#if KELVANE_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

namespace platform
{
namespace
{

#if KELVANE_HAVE_LIBARCHIVE
// The archive reader hands over a UTF-8 name; libarchive would read a narrow name in the code
// page of the system, so the name goes to its wide-character open instead.
int open_utf8_filename(struct archive* a, const char* name, std::size_t block_size)
{
    return archive_read_open_filename_w(a, wide_text(name).c_str(), block_size);
}
static_assert(
    std::is_same<decltype(&open_utf8_filename), decltype(&archive_read_open_filename)>::value,
    "the same type as the function it stands in for");
#endif

// Functions served under a library function's name in its place; looked for first.
const LinkedFunction kStandIns[] = {
#if KELVANE_HAVE_LIBARCHIVE
    {"archive_read_open_filename", address_of(&open_utf8_filename)},
#endif
    {nullptr, nullptr},
};

// Any non-null value: the table serves every library.
char g_linked_libraries;

} // namespace

void* open_library(const char*)
{
    return &g_linked_libraries;
}

void* library_function(void*, const char* name)
{
    return linked_function(kStandIns, name);
}

std::string loader_error()
{
    return linked_error();
}

} // namespace platform
