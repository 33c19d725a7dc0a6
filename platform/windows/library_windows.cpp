// The libraries on Windows are linked into the program: "loading" one finds its functions in a
// table of the linked ones, so the readers and writers that look them up work unchanged.
#include "platform/library.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "platform/windows/utf16_windows.h"

#if KELVANE_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>

#include "platform/archive_functions.h"
#endif
#if KELVANE_HAVE_LIBPNG
#include <png.h>
#endif

namespace platform
{
namespace
{

struct LinkedFunction
{
    const char* name;
    void* address;
};

template <typename Function> void* address_of(Function* function)
{
    return reinterpret_cast<void*>(function);
}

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

// The functions the archive reader looks up, from their one list. (Left as written: a table
// filled by a macro is no code clang-format can lay out.)
#define KELVANE_LINKED(member, function) {#function, address_of(&(function))},
// clang-format off
const LinkedFunction kArchiveFunctions[] = {
#if KELVANE_HAVE_LIBARCHIVE
    KELVANE_ARCHIVE_FUNCTIONS(KELVANE_LINKED)
#endif
    {nullptr, nullptr},
};
// clang-format on
#undef KELVANE_LINKED

// Every other function looked up: the PNG writer's.
const LinkedFunction kLinked[] = {
#if KELVANE_HAVE_LIBPNG
    {"png_create_write_struct", address_of(&png_create_write_struct)},
    {"png_create_info_struct", address_of(&png_create_info_struct)},
    {"png_destroy_write_struct", address_of(&png_destroy_write_struct)},
    {"png_get_error_ptr", address_of(&png_get_error_ptr)},
    {"png_set_write_fn", address_of(&png_set_write_fn)},
    {"png_get_io_ptr", address_of(&png_get_io_ptr)},
    {"png_set_IHDR", address_of(&png_set_IHDR)},
    {"png_write_info", address_of(&png_write_info)},
    {"png_write_row", address_of(&png_write_row)},
    {"png_write_end", address_of(&png_write_end)},
#endif
    {nullptr, nullptr},
};

// Any non-null value: the table serves every library.
char g_linked_libraries;
const char* g_last_missing = nullptr;

} // namespace

void* open_library(const char*)
{
    return &g_linked_libraries;
}

void* library_function(void*, const char* name)
{
    for (const LinkedFunction* table : {kStandIns, kArchiveFunctions, kLinked})
    {
        for (const LinkedFunction* f = table; f->name != nullptr; ++f)
        {
            if (std::strcmp(f->name, name) == 0)
            {
                g_last_missing = nullptr;
                return f->address;
            }
        }
    }
    g_last_missing = name;
    return nullptr;
}

std::string loader_error()
{
    return g_last_missing != nullptr ? std::string(g_last_missing) + " is not linked in"
                                     : std::string();
}

} // namespace platform
