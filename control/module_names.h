// The six modules a conversion reads, in the order they are opened, with the suffixes their
// file names are built from: the lower-case one first, then the upper-case one of USGS
// deliveries.
#pragma once

#include <string>

#include "core/KELVANE7.h"
#include "platform/files.h"

namespace control
{

struct ModuleName
{
    // The converter member that holds the module's file name.
    std::string kelvane4::*buffer;
    const char* lower_suffix;
    const char* upper_suffix;
};

inline const ModuleName kModules[] = {
    {&kelvane4::cel0_fileBuffer, "cel0.ddf", "CEL0.DDF"},
    {&kelvane4::ldef_fileBuffer, "ldef.ddf", "LDEF.DDF"},
    {&kelvane4::spdm_fileBuffer, "spdm.ddf", "SPDM.DDF"},
    {&kelvane4::ddsh_fileBuffer, "ddsh.ddf", "DDSH.DDF"},
    {&kelvane4::iref_fileBuffer, "iref.ddf", "IREF.DDF"},
    {&kelvane4::xref_fileBuffer, "xref.ddf", "XREF.DDF"},
};

inline const ModuleName& kCel0Module = kModules[0];

// Opens in file the module of the transfer named by prefix (path and four digits): prefix
// and the lower-case suffix, else prefix and the upper-case one, else a name that differs
// from them only in the case of its letters. Returns the name that opened, or an empty
// string (and file closed) when none did.
std::string open_module(platform::InFile& file, const std::string& prefix,
                        const ModuleName& module);

} // namespace control
