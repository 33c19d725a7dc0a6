// Path queries on a POSIX system: stat, and the standard library's file system calls.
#include "platform/paths.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace platform
{

// Asks the file system afresh on each call and keeps nothing between calls. File system errors
// come back through error codes or stat's result instead of exceptions, so a false here can also
// mean that the look-up failed.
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
    // A failed open or increment ends the loop and makes the result false, with the names read up
    // to then left in the list.
    while (!error && it != end)
    {
        names.push_back(it->path().filename().string());
        it.increment(error);
    }
    return !error;
}

bool remove_regular_file(const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow a link at the end of the path, so a link to a regular file is
    // refused, not removed.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
    {
        return false;
    }
    return std::filesystem::remove(path, error) && !error;
}

bool same_file(const std::string& first, const std::string& second)
{
    struct stat a;
    struct stat b;
    // Inode numbers are unique only within one device, so both must match.
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool same_place(const std::string& first, const std::string& second)
{
    // Catches hard links, whose resolved paths differ though the file is one.
    if (same_file(first, second))
    {
        return true;
    }
    std::error_code error;
    // Accepts a path whose last parts do not exist: with /d/sub a real directory,
    // "/d/sub/../new.dem" becomes "/d/new.dem".
    const std::filesystem::path a = std::filesystem::weakly_canonical(first, error);
    if (error)
    {
        return false;
    }
    const std::filesystem::path b = std::filesystem::weakly_canonical(second, error);
    return !error && a == b;
}

bool is_there_but_not_regular(const std::string& path)
{
    struct stat status;
    // stat follows links, so a link to a FIFO counts, while a dangling link is taken as not there.
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

int look_up_error(const std::string& path)
{
    struct stat status;
    // errno is read only after a failure, as a successful stat need not reset it.
    return ::stat(path.c_str(), &status) == 0 ? 0 : errno;
}

} // namespace platform
