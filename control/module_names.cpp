// Module file names: a transfer's modules are named in either case, or in a mix of both.
#include "control/module_names.h"

#include <utility>

#include "platform/file_store.h"
#include "platform/letter_case.h"
#include "platform/paths.h"

namespace control
{

// Turns a prefix and a module's suffix into the file that opens, whatever the case of its name. A
// listing of the prefix's folder is taken once and answers the later questions about names, so
// that names absent from it cost no attempt to open them. ModuleOpener tries the name given by the
// user first, then the search through the listing, and leaves the opened file in the converter's
// member for that module. Once keep_ has turned false, modules are only found and named, no longer
// held open.
FolderNames::FolderNames(const std::string& prefix)
{
    if (platform::installed_file_store() != nullptr)
    {
        return;
    }
    directory_length_ = platform::directory_length(prefix);
    const std::string directory = prefix.substr(0, directory_length_);
    // A prefix without a folder part, such as "1107", has an empty directory, so the current one
    // is listed.
    read_ = platform::directory_entries(directory.empty() ? "." : directory, entries_, &links_);
    compare_entries();
}

FolderNames::FolderNames(const std::string& prefix, std::vector<std::string> entries,
                         std::vector<bool> links)
    : read_(true), directory_length_(platform::directory_length(prefix)),
      entries_(std::move(entries)), links_(std::move(links))
{
    compare_entries();
}

void FolderNames::compare_entries()
{
    compared_.reserve(entries_.size());
    for (const auto& entry : entries_)
    {
        // Folded once here, as may_hold() runs for several names of each module.
        compared_.push_back(platform::name_as_compared(entry));
    }
}

bool FolderNames::may_hold(const std::string& path) const
{
    if (!read_)
    {
        // Without a listing nothing can be ruled out; the attempt to open decides.
        return true;
    }
    const std::string name = platform::name_as_compared(path.substr(directory_length_));
    for (const auto& entry : compared_)
    {
        if (entry == name)
        {
            return true;
        }
    }
    return false;
}

bool FolderNames::is_no_link(const std::string& path) const
{
    if (!read_)
    {
        return false;
    }
    // Compared exactly, unlike in may_hold(): the link flag belongs to one spelling, and links_
    // shares its index with entries_.
    const std::string name = path.substr(directory_length_);
    for (std::size_t i = 0; i < entries_.size(); ++i)
    {
        if (entries_[i] == name)
        {
            return !links_[i];
        }
    }
    return false;
}

std::string FolderNames::in_any_case(const std::string& path) const
{
    if (!read_)
    {
        return platform::name_in_any_case(path);
    }
    const std::string name = path.substr(directory_length_);
    const std::string* found = nullptr;
    for (const auto& entry : entries_)
    {
        // The smallest match wins, so the choice does not depend on the order of the listing:
        // "1107CEL0.ddf" goes before "1107Cel0.ddf".
        if (platform::equal_but_for_case(entry, name) && (found == nullptr || entry < *found))
        {
            found = &entry;
        }
    }
    return found == nullptr ? std::string() : path.substr(0, directory_length_) + *found;
}

std::string open_module(platform::InFile& file, const std::string& prefix, const ModuleName& module,
                        const FolderNames& folder)
{
    std::string name = prefix + module.lower_suffix;
    if (folder.may_hold(name) && file.open(name.c_str()))
    {
        return name;
    }
    name = prefix + module.upper_suffix;
    if (folder.may_hold(name) && file.open(name.c_str()))
    {
        return name;
    }
    // Neither: a name of mixed case ("1107Cel0.ddf") is the module too.
    name = folder.in_any_case(prefix + module.lower_suffix);
    if (!name.empty() && file.open(name.c_str()))
    {
        return name;
    }
    return std::string();
}

std::string open_module(platform::InFile& file, const std::string& prefix, const ModuleName& module)
{
    return open_module(file, prefix, module, FolderNames());
}

namespace
{

// True when path is prefix and module's suffix in some case.
bool names_module(const std::string& path, const std::string& prefix, const ModuleName& module)
{
    const std::string upper = module.upper_suffix;
    // The equal length keeps the index into path within range in the loop below.
    if (path.size() != prefix.size() + upper.size() || path.compare(0, prefix.size(), prefix) != 0)
    {
        return false;
    }
    for (std::size_t i = 0; i < upper.size(); ++i)
    {
        const char c = path[prefix.size() + i];
        const char lower = module.lower_suffix[i];
        // Each character may be in either case by itself, so "Cel0.ddf" matches; both suffixes
        // must therefore have the same length.
        if (c != upper[i] && c != lower)
        {
            return false;
        }
    }
    return true;
}

} // namespace

std::string ModuleOpener::open_once(platform::InFile& file, const ModuleName& module,
                                    const std::string& prefix, const std::string& named)
{
    // A named file that does not open is no failure yet: the usual search follows.
    if (names_module(named, prefix, module) && file.open(named.c_str()))
    {
        return named;
    }
    return open_module(file, prefix, module, folder_);
}

// Returns the name found, or an empty string when the second attempt fails too.
std::string ModuleOpener::open(platform::InFile& file, const ModuleName& module,
                               const std::string& prefix, const std::string& named)
{
    std::string name = open_once(file, module, prefix, named);
    if (name.empty() && keep_)
    {
        for (const auto& other : kModules)
        {
            platform::InFile& kept = converter_.*other.opened;
            if (kept.is_open())
            {
                // Files held for earlier modules use up descriptors; keep_ changes only if one was
                // really closed, so a retry happens only when something was freed, and at most
                // once per opener.
                keep_ = false;
                kept.close();
            }
        }
        if (!keep_)
        {
            name = open_once(file, module, prefix, named);
        }
    }
    platform::InFile& place = converter_.*module.opened;
    if (!name.empty())
    {
        place.take_over(file);
    }
    if (!keep_)
    {
        place.close();
    }
    return name;
}

void close_opened_modules(kelvane4& k)
{
    for (const auto& module : kModules)
    {
        (k.*module.opened).close();
    }
}

} // namespace control
