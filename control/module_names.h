// The six modules a conversion reads, in the order they are opened, with the suffixes their
// file names are built from: the lower-case one first, then the upper-case one of USGS
// deliveries.
#pragma once

#include <string>

#include "control/KELVANE7.h"

namespace control
{

struct ModuleName
{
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

} // namespace control
