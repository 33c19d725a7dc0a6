// Module file names: a transfer's modules are named in either case, or in a mix of both.
#include "control/module_names.h"

#include "platform/file_store.h"
#include "platform/letter_case.h"
#include "platform/paths.h"

namespace control
{

FolderNames::FolderNames(const std::string& prefix)
{
    if (platform::installed_file_store() != nullptr)
    {
        return;
    }
    directory_length_ = platform::directory_length(prefix);
    const std::string directory = prefix.substr(0, directory_length_);
    read_ = platform::directory_entries(directory.empty() ? "." : directory, entries_);
    compared_.reserve(entries_.size());
    for (const auto& entry : entries_)
    {
        compared_.push_back(platform::name_as_compared(entry));
    }
}

bool FolderNames::may_hold(const std::string& path) const
{
    if (!read_)
    {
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

} // namespace control
