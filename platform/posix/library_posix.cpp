// Shared libraries loaded while the program runs, through the system's dynamic loader.
#include "platform/library.h"

#include <dlfcn.h>

namespace platform
{

void* open_library(const char* file)
{
    return dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

void* library_function(void* library, const char* name)
{
    return dlsym(library, name);
}

std::string loader_error()
{
    const char* text = dlerror();
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace platform
