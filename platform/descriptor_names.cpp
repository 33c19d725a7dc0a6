// Descriptor names and the standard descriptors found closed at start.
#include "platform/descriptor_names.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{
namespace
{

bool g_closed_at_start[3] = {false, false, false};

// The number that text holds from `from` on, digits only and not too long; -1 otherwise.
int descriptor_number(const std::string& text, std::size_t from)
{
    if (from >= text.size() || text.size() - from > 9)
    {
        return -1;
    }
    int number = 0;
    for (std::size_t i = from; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
        {
            return -1;
        }
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

bool starts_with(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

int descriptor_named(const std::string& path)
{
    if (path == "/dev/stdin")
    {
        return 0;
    }
    if (path == "/dev/stdout")
    {
        return 1;
    }
    if (path == "/dev/stderr")
    {
        return 2;
    }
    for (const char* start : {"/dev/fd/", "/proc/self/fd/"})
    {
        if (starts_with(path, start))
        {
            return descriptor_number(path, std::string(start).size());
        }
    }
    return -1;
}

void open_missing_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd)
    {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
        {
            continue;
        }
        g_closed_at_start[fd] = true;
        // open takes the lowest free descriptor, which is this one: the lower ones are open.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd)
        {
            ::close(opened);
        }
    }
}

bool standard_stream_was_closed(int fd)
{
    return fd >= 0 && fd <= 2 && g_closed_at_start[fd];
}

} // namespace platform
