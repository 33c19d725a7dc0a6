// The table of the linked libraries' functions, by name.
#include "platform/linked_functions.h"

#include <cstring>
#include <initializer_list>

#if KELVANE_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>

#include "platform/archive_functions.h"
#endif
#if KELVANE_HAVE_LIBPNG
#include <png.h>

#include "platform/png_functions.h"
#endif

namespace platform
{
namespace
{

// The functions the archive reader and the PNG writer look up, from their one lists. (Left as
// written: a table filled by a macro is no code clang-format can lay out.)
#define KELVANE_LINKED(member, function) {#function, address_of(&(function))},
// clang-format off
const LinkedFunction kLinked[] = {
#if KELVANE_HAVE_LIBARCHIVE
    KELVANE_ARCHIVE_FUNCTIONS(KELVANE_LINKED)
#endif
#if KELVANE_HAVE_LIBPNG
    KELVANE_PNG_FUNCTIONS(KELVANE_LINKED)
#endif
    {nullptr, nullptr},
};
// clang-format on
#undef KELVANE_LINKED

const char* g_last_missing = nullptr;

} // namespace

void* linked_function(const LinkedFunction* stand_ins, const char* name)
{
    const LinkedFunction none[] = {{nullptr, nullptr}};
    for (const LinkedFunction* table : {stand_ins != nullptr ? stand_ins : none, kLinked})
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

std::string linked_error()
{
    return g_last_missing != nullptr ? std::string(g_last_missing) + " is not linked in"
                                     : std::string();
}

} // namespace platform
