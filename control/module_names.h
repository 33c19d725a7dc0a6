// The six modules a conversion reads, in the order they are opened, with the suffixes their
// file names are built from: the lower-case one first, then the upper-case one of USGS
// deliveries.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/KELVANE7.h"
#include "platform/files.h"

namespace control
{

struct ModuleName
{
    // The converter members that hold the module's file name and its file as found open.
    std::string kelvane4::*buffer;
    platform::InFile kelvane4::*opened;
    const char* lower_suffix;
    const char* upper_suffix;
};

inline const ModuleName kModules[] = {
    {&kelvane4::cel0_fileBuffer, &kelvane4::cel0_opened, "cel0.ddf", "CEL0.DDF"},
    {&kelvane4::ldef_fileBuffer, &kelvane4::ldef_opened, "ldef.ddf", "LDEF.DDF"},
    {&kelvane4::spdm_fileBuffer, &kelvane4::spdm_opened, "spdm.ddf", "SPDM.DDF"},
    {&kelvane4::ddsh_fileBuffer, &kelvane4::ddsh_opened, "ddsh.ddf", "DDSH.DDF"},
    {&kelvane4::iref_fileBuffer, &kelvane4::iref_opened, "iref.ddf", "IREF.DDF"},
    {&kelvane4::xref_fileBuffer, &kelvane4::xref_opened, "xref.ddf", "XREF.DDF"},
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
    // The folder of prefix as a listing of it gave it: its entries and whether each may be a
    // link (platform::directory_entries).
    FolderNames(const std::string& prefix, std::vector<std::string> entries,
                std::vector<bool> links);
    // False when the folder was read and holds no entry of path's name as the file system
    // tells names apart (on a file system that ignores case, "1107CEL0.DDF" holds
    // "1107cel0.ddf"). path is in the folder: the prefix and a suffix.
    bool may_hold(const std::string& path) const;
    // The name of an entry that is path but for the case of its letters, the first in byte
    // order; empty when there is none. Looked up on disk when the folder was not read.
    std::string in_any_case(const std::string& path) const;
    // True when the folder was read and its listing tells that the entry of path (the prefix
    // and a suffix, as named there) is no link.
    bool is_no_link(const std::string& path) const;

  private:
    bool read_ = false;
    std::size_t directory_length_ = 0;
    std::vector<std::string> entries_;
    // For each entry, whether it may be a link.
    std::vector<bool> links_;
    // The entries in the form the file system compares them in.
    std::vector<std::string> compared_;
    // Fills compared_ from entries_.
    void compare_entries();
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

// Opens the modules of a run for the converter's places for their files
// (kelvane4::cel0_opened and the rest), which keep them open for their readers, so that each
// module file is opened once. A module that opens under no name while others are kept open is
// tried again with those closed, as descriptors may have run short; from then on none is kept,
// and the readers open the modules by name, one at a time, as the limit allows.
class ModuleOpener
{
  public:
    ModuleOpener(kelvane4& converter, FolderNames folder)
        : converter_(converter), folder_(std::move(folder))
    {
    }
    // The names the modules are looked up in.
    const FolderNames& folder() const
    {
        return folder_;
    }

    // Opens module on file as open_module finds it, or first by the name named when that is
    // the prefix and the module's suffix in some case, and hands the file to the converter's
    // place for it; returns the name that opened, or an empty string when none did. The
    // place's status() tells the file opened, kept or not.
    std::string open(platform::InFile& file, const ModuleName& module, const std::string& prefix,
                     const std::string& named = std::string());

  private:
    std::string open_once(platform::InFile& file, const ModuleName& module,
                          const std::string& prefix, const std::string& named);

    kelvane4& converter_;
    FolderNames folder_;
    bool keep_ = true;
};

// Closes every module file the converter keeps open.
void close_opened_modules(kelvane4& k);

} // namespace control
