// Path queries on a POSIX system: stat, and the standard library's file system calls.
#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform
{

bool is_directory(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool directory_entries(const std::string& directory, std::vector<std::string>& names)
{
    names.clear();
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    const std::filesystem::directory_iterator end;
    while (!error && it != end)
    {
        names.push_back(it->path().filename().string());
        it.increment(error);
    }
    return !error;
}

bool same_file(const std::string& first, const std::string& second)
{
    struct stat a;
    struct stat b;
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool end_of_links(const std::string& name, std::string& target)
{
    target = name;
    for (int links = 0; links < 40; ++links)
    {
        struct stat status;
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        {
            return true;
        }
        char held[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), held, sizeof held - 1);
        if (length <= 0)
        {
            return false;
        }
        const std::string link(held, static_cast<std::size_t>(length));
        const std::size_t slash = target.rfind('/');
        // A relative link is read from the folder that holds it.
        if (link[0] == '/' || slash == std::string::npos)
        {
            target = link;
        }
        else
        {
            target.resize(slash + 1);
            target += link;
        }
    }
    return false;
}

bool same_place(const std::string& first, const std::string& second)
{
    if (same_file(first, second))
    {
        return true;
    }
    // A link to a file not yet there stands for the file it would make.
    std::string first_end;
    std::string second_end;
    if (!end_of_links(first, first_end) || !end_of_links(second, second_end))
    {
        return false;
    }
    std::error_code error;
    const std::filesystem::path a = std::filesystem::weakly_canonical(first_end, error);
    if (error)
    {
        return false;
    }
    const std::filesystem::path b = std::filesystem::weakly_canonical(second_end, error);
    return !error && a == b;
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
