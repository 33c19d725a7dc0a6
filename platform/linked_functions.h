// The functions of the libraries linked into the program (the Windows program, and the static
// Linux one), found by name, so that the archive reader and the PNG writer, which look their
// functions up, work the same whether a library is loaded or linked in.
#pragma once

#include <string>

namespace platform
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

// The linked function called `name`: from stand_ins first (a table ending in a null name; none
// for nullptr), then the archive reader's and the PNG writer's; nullptr when none is linked in,
// which linked_error() then names.
void* linked_function(const LinkedFunction* stand_ins, const char* name);

// The function the last linked_function() did not find, as a loader's message; empty if it did.
std::string linked_error();

} // namespace platform
