// Path queries on a POSIX system: stat, realpath and the text of paths.
#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/letter_case.h"

namespace platform
{

bool is_directory(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// readdir straight on the folder: one open, one fstat and the reads, without the descriptor
// flag calls of the standard library's iterator.
bool directory_entries(const std::string& directory, std::vector<std::string>& names,
                       std::vector<bool>* links)
{
    names.clear();
    if (links != nullptr)
    {
        links->clear();
    }
    DIR* folder = ::opendir(directory.c_str());
    if (folder == nullptr)
    {
        return false;
    }
    // readdir gives null both at the end and on a failure; errno tells them apart.
    bool read_whole = true;
    for (;;)
    {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr)
        {
            read_whole = errno == 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
        {
            names.push_back(name);
            if (links != nullptr)
            {
                links->push_back(entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN);
            }
        }
    }
    ::closedir(folder);
    return read_whole;
}

FileStatus file_status(const std::string& path)
{
    FileStatus file;
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
    {
        file.there = true;
        file.directory = S_ISDIR(status.st_mode);
        file.device = static_cast<std::uint64_t>(status.st_dev);
        file.index = static_cast<std::uint64_t>(status.st_ino);
    }
    return file;
}

bool same_file(const std::string& first, const std::string& second)
{
    const FileStatus a = file_status(first);
    return a.there && a.is_same_file(file_status(second));
}

bool walk_links(const std::string& name, const std::function<bool(const std::string&)>& stop_at,
                std::string& end)
{
    end = name;
    for (int links = 0; links < 40; ++links)
    {
        if (stop_at(end))
        {
            return true;
        }
        struct stat status;
        if (::lstat(end.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        {
            return true;
        }
        char held[PATH_MAX];
        const ssize_t length = ::readlink(end.c_str(), held, sizeof held - 1);
        if (length <= 0)
        {
            return false;
        }
        const std::string link(held, static_cast<std::size_t>(length));
        const std::size_t slash = end.rfind('/');
        if (link[0] == '/' || slash == std::string::npos)
        {
            end = link;
        }
        else
        {
            end.resize(slash + 1);
            end += link;
        }
    }
    return false;
}

bool end_of_links(const std::string& name, std::string& target)
{
    return walk_links(
        name, [](const std::string&) { return false; }, target);
}

bool real_place(const std::string& path, std::string& place)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (resolved == nullptr)
    {
        return false;
    }
    place = resolved.get();
    return true;
}

bool with_real_folder(const std::string& place, std::string& resolved)
{
    const std::size_t slash = place.rfind('/');
    const std::string name = slash == std::string::npos ? place : place.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
    {
        return false;
    }
    // The folder is the text before the separators that end it, "/" for the root alone.
    std::string parent = ".";
    if (slash != std::string::npos)
    {
        const std::size_t kept = place.find_last_not_of('/', slash);
        parent = kept == std::string::npos ? "/" : place.substr(0, kept + 1);
    }
    std::string folder;
    if (!real_place(parent, folder))
    {
        return false;
    }
    resolved = folder + (folder == "/" ? "" : "/") + name;
    return true;
}

namespace
{

// A path as a root, the names, and whether a separator ends it.
struct PathParts
{
    bool root = false;
    std::vector<std::string> names;
    bool trailing = false;

    std::string text() const
    {
        std::string out = root ? "/" : "";
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            out += i == 0 ? "" : "/";
            out += names[i];
        }
        if (trailing && !names.empty())
        {
            out += '/';
        }
        return out;
    }
    // The path followed by a name.
    void add_name(const std::string& name)
    {
        names.push_back(name);
        trailing = false;
    }
    // The path followed by a separator: only after a name.
    void add_separator()
    {
        trailing = trailing || !names.empty();
    }
    // The path without its last name (a separator stays after the names before it).
    void drop_name()
    {
        names.pop_back();
        trailing = !names.empty();
    }
};

// The parts of a path's text: its root ("/" however many slashes begin it), each name between
// separators, and an empty part for the separators that end it.
std::vector<std::string> parts_of(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    if (!text.empty() && text[0] == '/')
    {
        parts.emplace_back("/");
        at = text.find_first_not_of('/');
    }
    while (at != std::string::npos && at < text.size())
    {
        const std::size_t separator = text.find('/', at);
        if (separator == std::string::npos)
        {
            parts.push_back(text.substr(at));
            break;
        }
        parts.push_back(text.substr(at, separator - at));
        at = text.find_first_not_of('/', separator);
        if (at == std::string::npos)
        {
            parts.emplace_back();
        }
    }
    return parts;
}

// The parts of an absolute path normalised by their text: "." and the separators after it
// gone, each name followed by ".." gone with it, and ".." right after the root gone.
std::string normal_text(const std::vector<std::string>& parts)
{
    PathParts out;
    for (const auto& part : parts)
    {
        if (part == "/")
        {
            out.root = true;
        }
        else if (part == "..")
        {
            if (!out.names.empty())
            {
                out.drop_name();
            }
        }
        else if (part == "." || part.empty())
        {
            out.add_separator();
        }
        else
        {
            out.add_name(part);
        }
    }
    return out.text();
}

// stat's answer for a place: there, not there (no such file, or a part of it no folder), or
// not to be told (any other failure).
enum class Presence
{
    kThere,
    kAbsent,
    kUnknown,
};

Presence presence_of(const std::string& place)
{
    struct stat status;
    if (::stat(place.c_str(), &status) == 0)
    {
        return Presence::kThere;
    }
    return errno == ENOENT || errno == ENOTDIR ? Presence::kAbsent : Presence::kUnknown;
}

// The text of parts[0, count) as a path, a separator between each two names.
std::string joined(const std::vector<std::string>& parts, std::size_t count)
{
    PathParts path;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (parts[i] == "/")
        {
            path.root = true;
        }
        else if (parts[i].empty())
        {
            path.add_separator();
        }
        else
        {
            path.add_name(parts[i]);
        }
    }
    return path.text();
}

// The place of an absolute path: its longest leading part that is there resolved to its real
// place, the rest after it, all normalised by its text; empty when it cannot be told.
std::string place_of_absolute(const std::string& absolute)
{
    std::string place;
    const Presence whole = presence_of(absolute);
    if (whole == Presence::kThere)
    {
        return real_place(absolute, place) ? place : std::string();
    }
    if (whole == Presence::kUnknown)
    {
        return std::string();
    }
    const std::vector<std::string> parts = parts_of(absolute);
    std::size_t there = 0;
    for (; there < parts.size(); ++there)
    {
        const Presence next = presence_of(joined(parts, there + 1));
        if (next == Presence::kUnknown)
        {
            return std::string();
        }
        if (next == Presence::kAbsent)
        {
            break;
        }
    }
    std::vector<std::string> rest;
    if (there > 0)
    {
        if (!real_place(joined(parts, there), place))
        {
            return std::string();
        }
        rest = parts_of(place);
    }
    rest.insert(rest.end(), parts.begin() + static_cast<std::ptrdiff_t>(there), parts.end());
    return normal_text(rest);
}

} // namespace

// A relative path is taken from the working directory first, so that "new.dem" and
// "./new.dem" have one place even where nothing of them is there yet. Memory that runs out on
// the way is not hidden as a place that cannot be told: the caller's check fails instead of
// passing.
std::string place_of(const std::string& path)
{
    std::string end;
    if (path.empty() || !end_of_links(path, end))
    {
        return std::string();
    }
    if (end[0] != '/')
    {
        const std::unique_ptr<char, decltype(&std::free)> directory(::getcwd(nullptr, 0),
                                                                    &std::free);
        if (directory == nullptr)
        {
            return std::string();
        }
        const std::string folder = directory.get();
        end = folder + (folder == "/" ? "" : "/") + end;
    }
    return place_of_absolute(end);
}

bool same_place(const std::string& first, const std::string& second)
{
    if (same_file(first, second))
    {
        return true;
    }
    const std::string a = place_of(first);
    return !a.empty() && a == place_of(second);
}

namespace
{

// True when the places a and b are one but for the case of the letters of their last parts.
bool places_but_for_case(const std::string& a, const std::string& b)
{
    const std::size_t directory = directory_length(a);
    return !a.empty() && !b.empty() && directory == directory_length(b) &&
           a.compare(0, directory, b, 0, directory) == 0 &&
           equal_but_for_case(a.substr(directory), b.substr(directory));
}

} // namespace

PlaceOfPath::PlaceOfPath(const std::string& path) : path_(path), status_(file_status(path)) {}

namespace
{

// The last part of the place of path, when it can be told without resolving path: the path's
// own last part, when that is a name ("." and "..", and the nothing after a final separator,
// are none) and no link; empty otherwise. no_link: path is known to be no link, and is not
// looked up to learn it.
std::string own_name(const std::string& path, bool no_link)
{
    std::string name = path.substr(directory_length(path));
    if (name.empty() || name == "." || name == "..")
    {
        return std::string();
    }
    struct stat status;
    if (!no_link && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
    {
        return std::string();
    }
    return name;
}

} // namespace

bool PlaceOfPath::is_but_for_case(const std::string& other, bool other_no_link)
{
    if (!name_known_)
    {
        name_ = own_name(path_, false);
        name_known_ = true;
    }
    // Places whose last parts differ but for case are not alike: neither needs resolving.
    const std::string other_name = own_name(other, other_no_link);
    if (!name_.empty() && !other_name.empty() && !equal_but_for_case(name_, other_name))
    {
        return false;
    }
    if (!place_known_)
    {
        place_ = place_of(path_);
        place_known_ = true;
    }
    return places_but_for_case(place_, place_of(other));
}

std::string name_as_compared(const std::string& name)
{
    return name;
}

bool is_there_but_not_regular(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

int look_up_error(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? 0 : errno;
}

} // namespace platform
