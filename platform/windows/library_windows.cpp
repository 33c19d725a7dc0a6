// The libraries on Windows are linked into the program: "loading" one finds its functions in a
// table of the linked ones, so the readers and writers that look them up work unchanged.
#include "platform/library.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "platform/windows/utf16_windows.h"

#if KELVANE_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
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

// Every function the archive reader and the PNG writer look up.
const LinkedFunction kLinked[] = {
#if KELVANE_HAVE_LIBARCHIVE
    {"archive_read_new", address_of(&archive_read_new)},
    {"archive_read_free", address_of(&archive_read_free)},
    {"archive_read_support_format_tar", address_of(&archive_read_support_format_tar)},
    {"archive_read_support_filter_gzip", address_of(&archive_read_support_filter_gzip)},
    {"archive_read_open_filename", address_of(&open_utf8_filename)},
    {"archive_read_next_header", address_of(&archive_read_next_header)},
    {"archive_read_data", address_of(&archive_read_data)},
    {"archive_error_string", address_of(&archive_error_string)},
    {"archive_entry_pathname", address_of(&archive_entry_pathname)},
    {"archive_entry_filetype", address_of(&archive_entry_filetype)},
    {"archive_entry_hardlink", address_of(&archive_entry_hardlink)},
    {"archive_entry_size", address_of(&archive_entry_size)},
    {"archive_entry_size_is_set", address_of(&archive_entry_size_is_set)},
    {"archive_filter_bytes", address_of(&archive_filter_bytes)},
#endif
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
    for (const LinkedFunction* f = kLinked; f->name != nullptr; ++f)
    {
        if (std::strcmp(f->name, name) == 0)
        {
            g_last_missing = nullptr;
            return f->address;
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
