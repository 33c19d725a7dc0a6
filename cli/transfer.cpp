// Finding a transfer: the forms an INPUT takes, the module names of a directory or an
// archive, and the one prefix among them.
#include "cli/transfer.h"

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "control/module_names.h"
#include "platform/archive.h"
#include "platform/letter_case.h"
#include "platform/paths.h"

namespace cli
{
namespace
{

// "1107" + "CEL0.DDF": a module file name ends in four letters or digits and ".DDF".
constexpr std::size_t kModuleSuffixLength = 8;

bool is_letter_or_digit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A module file name in either case: prefix, four letters or digits, ".DDF" ("1107catd.ddf").
bool is_module_file(const std::string& path)
{
    const std::string name = base_name(path);
    if (name.size() < kModuleSuffixLength || !platform::ends_with_any_case(name, ".DDF"))
    {
        return false;
    }
    for (std::size_t i = name.size() - kModuleSuffixLength; i < name.size() - 4; ++i)
    {
        if (!is_letter_or_digit(name[i]))
        {
            return false;
        }
    }
    return true;
}

// The name of one of the six modules the conversion reads, its letters in any case.
bool is_read_module(const std::string& path)
{
    if (!is_module_file(path))
    {
        return false;
    }
    for (const auto& module : control::kModules)
    {
        if (platform::ends_with_any_case(path, module.upper_suffix))
        {
            return true;
        }
    }
    return false;
}

// A failure line for two members that are one module but for the case of their names (or
// not even that), or empty when every module is there once.
std::string duplicate_members(const std::vector<platform::ArchiveMember>& members)
{
    std::map<std::string, std::string> seen; // the name in upper case -> as stored
    for (const auto& member : members)
    {
        const auto earlier = seen.emplace(platform::upper_cased(member.name), member.name);
        if (!earlier.second)
        {
            return "the archive holds " + earlier.first->second + " and " + member.name +
                   ", one module twice; it must hold each once";
        }
    }
    return std::string();
}

// A CEL0 module name, its letters in any case.
bool is_cel0_module(const std::string& path)
{
    return platform::ends_with_any_case(path, control::kCel0Module.upper_suffix);
}

std::string strip_module_name(const std::string& path)
{
    return path.substr(0, path.size() - kModuleSuffixLength);
}

bool is_archive_name(const std::string& path)
{
    return platform::ends_with_any_case(path, ".TAR.GZ") ||
           platform::ends_with_any_case(path, ".TGZ") || platform::ends_with_any_case(path, ".TAR");
}

// "1107, 1183" for a failure line: the first few, and how many more there are, so that the
// line stays short however many the archive or directory holds.
std::string listed(const std::set<std::string>& prefixes)
{
    constexpr std::size_t kShown = 5;
    std::string text;
    std::size_t shown = 0;
    for (const auto& prefix : prefixes)
    {
        if (shown == kShown)
        {
            text += " and " + std::to_string(prefixes.size() - kShown) + " more";
            break;
        }
        text += text.empty() ? "" : ", ";
        text += prefix.empty() ? std::string("(no prefix)") : prefix;
        ++shown;
    }
    return text;
}

// The prefixes of the CEL0 modules among names.
std::set<std::string> cel0_prefixes(const std::vector<std::string>& names)
{
    std::set<std::string> prefixes;
    for (const auto& name : names)
    {
        if (is_cel0_module(name))
        {
            prefixes.insert(strip_module_name(name));
        }
    }
    return prefixes;
}

bool cel0_opens(const std::string& prefix)
{
    platform::InFile probe;
    return !control::open_module(probe, prefix, control::kCel0Module).empty();
}

bool locate_in_archive(const std::string& input, Transfer& transfer, std::string& error)
{
    std::vector<platform::ArchiveMember> members;
    // Only the modules the conversion reads are kept; the rest of the archive is passed over.
    if (!platform::read_archive(input, is_read_module, members, error))
    {
        return false;
    }
    error = duplicate_members(members);
    if (!error.empty())
    {
        return false;
    }
    std::vector<std::string> names;
    names.reserve(members.size());
    for (const auto& member : members)
    {
        names.push_back(member.name);
    }
    const std::set<std::string> prefixes = cel0_prefixes(names);
    if (prefixes.empty())
    {
        error = "no transfer in the archive (no member named like 1107CEL0.DDF)";
        return false;
    }
    if (prefixes.size() > 1)
    {
        error = "the archive holds " + std::to_string(prefixes.size()) + " transfers (" +
                listed(prefixes) + "); it must hold one";
        return false;
    }
    transfer.prefix = *prefixes.begin();
    transfer.memory.reset(new ArchiveFiles);
    for (auto& member : members)
    {
        transfer.memory->put(member.name, std::move(member.bytes));
    }
    return true;
}

bool locate_in_directory(const std::string& input, Transfer& transfer, std::string& error)
{
    std::vector<std::string> names;
    std::vector<bool> links;
    if (!platform::directory_entries(input, names, &links))
    {
        error = "cannot read the directory";
        return false;
    }
    const std::set<std::string> prefixes = cel0_prefixes(names);
    if (prefixes.size() == 1)
    {
        transfer.prefix = join_path(input, *prefixes.begin());
        transfer.folder.emplace(transfer.prefix, std::move(names), std::move(links));
        return true;
    }
    if (prefixes.size() > 1)
    {
        error = "the directory holds " + std::to_string(prefixes.size()) + " transfers (" +
                listed(prefixes) + "); name one by its path and prefix";
        return false;
    }
    // A directory named like the prefix of modules beside it ("data/1107" with
    // "data/1107CEL0.DDF") names those modules.
    if (cel0_opens(input))
    {
        transfer.prefix = input;
        return true;
    }
    error = "no transfer in the directory (no file named like 1107CEL0.DDF)";
    return false;
}

} // namespace

void ArchiveFiles::put(const std::string& name, std::vector<std::uint8_t> bytes)
{
    files_[name] = std::move(bytes);
}

const std::vector<std::uint8_t>* ArchiveFiles::find(const std::string& name) const
{
    const auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
}

std::vector<std::string> ArchiveFiles::names() const
{
    std::vector<std::string> listed;
    listed.reserve(files_.size());
    for (const auto& file : files_)
    {
        listed.push_back(file.first);
    }
    return listed;
}

bool locate_transfer(const std::string& input, const platform::FileStatus& status,
                     Transfer& transfer, std::string& error)
{
    if (status.directory)
    {
        return locate_in_directory(input, transfer, error);
    }
    if (is_archive_name(input))
    {
        return locate_in_archive(input, transfer, error);
    }
    transfer.prefix = is_module_file(input) ? strip_module_name(input) : input;
    transfer.named_module = is_read_module(input) ? input : std::string();
    return true;
}

std::string base_name(const std::string& path)
{
    return path.substr(platform::directory_length(path));
}

std::string join_path(const std::string& directory, const std::string& name)
{
    if (platform::directory_length(directory) == directory.size())
    {
        return directory + name;
    }
    return directory + platform::kPathSeparator + name;
}

} // namespace cli
