// The input file's open on a POSIX system: a regular file only, opened without waiting.
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

bool InFile::open_on_disk(const char* name)
{
    // Without blocking, so that a FIFO does not wait here for a writer before it is refused.
    int fd;
    do
    {
        fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        open_error_ = errno;
        return false;
    }
    // Only a regular file is a module: a FIFO or a device may never end or never answer, and a
    // directory reads as nothing.
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(fd);
        not_regular_ = true;
        return false;
    }
    // Reads wait again. The file was opened with no status flag but O_NONBLOCK, so clearing
    // them all needs no query of them first (the access mode is not a status flag).
    ::fcntl(fd, F_SETFL, 0);
    status_.there = true;
    status_.device = static_cast<std::uint64_t>(status.st_dev);
    status_.index = static_cast<std::uint64_t>(status.st_ino);
    file_ = fd;
    return true;
}

} // namespace platform
