// The six modules a conversion reads, in the order they are opened, with the suffixes their
// file names are built from: the lower-case one first, then the upper-case one of USGS
// deliveries.
#pragma once

#include <string>
#include <vector>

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

// The names in the folder of a transfer, read once, so that the names of its modules are
// looked up in the listing instead of tried one after another on disk. When the folder
// cannot be read, or the modules come from an archive, nothing is read and every name is
// taken as one that may be there.
class FolderNames
{
  public:
    // Reads nothing: every name may be there.
    FolderNames() = default;
    explicit FolderNames(const std::string& prefix);
    // False when the folder was read and holds no entry of path's name as the file system
    // tells names apart (on a file system that ignores case, "1107CEL0.DDF" holds
    // "1107cel0.ddf"). path is in the folder: the prefix and a suffix.
    bool may_hold(const std::string& path) const;
    // The name of an entry that is path but for the case of its letters, the first in byte
    // order; empty when there is none. Looked up on disk when the folder was not read.
    std::string in_any_case(const std::string& path) const;

  private:
    bool read_ = false;
    std::size_t directory_length_ = 0;
    std::vector<std::string> entries_;
    // The entries in the form the file system compares them in.
    std::vector<std::string> compared_;
};

// Opens in file the module of the transfer named by prefix (path and four digits): prefix
// and the lower-case suffix, else prefix and the upper-case one, else a name that differs
// from them only in the case of its letters. Returns the name that opened, or an empty
// string (and file closed) when none did.
std::string open_module(platform::InFile& file, const std::string& prefix,
                        const ModuleName& module);
// The same, trying only the names that folder may hold.
std::string open_module(platform::InFile& file, const std::string& prefix, const ModuleName& module,
                        const FolderNames& folder);

} // namespace control
