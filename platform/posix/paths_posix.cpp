// Path queries on a POSIX system: stat, and the standard library's file system calls.
#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/letter_case.h"

namespace platform
{

bool is_directory(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// readdir straight on the folder: one open, one fstat and the reads, without the descriptor
// flag calls of the standard library's iterator.
bool directory_entries(const std::string& directory, std::vector<std::string>& names)
{
    names.clear();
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
        }
    }
    ::closedir(folder);
    return read_whole;
}

bool same_file(const std::string& first, const std::string& second)
{
    struct stat a;
    struct stat b;
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

namespace
{

// The place a file at path has or would have, as an absolute path: the end of the links it
// starts, its longest part that is there resolved, the rest normalised by its text; empty
// when it cannot be told. A relative path is taken from the working directory first, so that
// "new.dem" and "./new.dem" have one place even where nothing of them is there yet.
std::string place_of(const std::string& path)
{
    std::string end;
    if (path.empty() || !end_of_links(path, end))
    {
        return std::string();
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(end, error);
    if (error)
    {
        return std::string();
    }
    const std::filesystem::path place = std::filesystem::weakly_canonical(absolute, error);
    return error ? std::string() : place.string();
}

} // namespace

bool same_place(const std::string& first, const std::string& second)
{
    if (same_file(first, second))
    {
        return true;
    }
    const std::string a = place_of(first);
    return !a.empty() && a == place_of(second);
}

bool same_place_but_for_case(const std::string& first, const std::string& second)
{
    const std::string a = place_of(first);
    const std::string b = place_of(second);
    const std::size_t directory = directory_length(a);
    return !a.empty() && !b.empty() && directory == directory_length(b) &&
           a.compare(0, directory, b, 0, directory) == 0 &&
           equal_but_for_case(a.substr(directory), b.substr(directory));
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
