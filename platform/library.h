// Shared libraries loaded while the program runs, for the features only some runs use: the
// program neither starts slower nor maps them (and what they depend on) when it does not. The
// Windows program and the static Linux program have them linked in instead, and their forms of
// these functions find the linked functions by name.
#pragma once

#include <string>

namespace platform
{

// Opens the shared library called file, binding all its functions at once and keeping them
// to itself; null when it cannot be loaded, and then loader_error() says why.
void* open_library(const char* file);

// The address of the function called name in library, or null, and then loader_error()
// says why.
void* library_function(void* library, const char* name);

// Looks the function called name up in library into function; false when it is not there.
template <typename Function> bool look_up(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library_function(library, name));
    return function != nullptr;
}

// Why the last open_library or look-up failed, in the loader's words; empty when the loader
// gives none.
std::string loader_error();

} // namespace platform
