// Reading, writing, closing, renaming and removing files on POSIX descriptors; a call that a
// signal interrupts is made again.
#include "platform/system_file.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace platform
{

std::ptrdiff_t read_some(SystemFile file, std::uint8_t* data, std::size_t size, int& error)
{
    for (;;)
    {
        const ssize_t n = ::read(file, data, size);
        if (n >= 0)
        {
            return n;
        }
        if (errno != EINTR)
        {
            error = errno;
            return -1;
        }
    }
}

bool write_all(SystemFile file, const std::uint8_t* data, std::size_t size, int& error)
{
    while (size > 0)
    {
        const ssize_t n = ::write(file, data, size);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            error = n < 0 ? errno : 0;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool close_system_file(SystemFile file, int& error)
{
    // After EINTR the descriptor is closed all the same, and closing it again could close
    // another file's.
    if (::close(file) != 0 && errno != EINTR)
    {
        error = errno;
        return false;
    }
    return true;
}

bool replace_file(const std::string& from, const std::string& to, int& error)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
    {
        error = errno;
        return false;
    }
    return true;
}

void remove_file(const std::string& path)
{
    ::unlink(path.c_str());
}

} // namespace platform
