// Descriptor names and the standard descriptors found closed at start.
#include "platform/descriptor_names.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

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

// The descriptor that path names as /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N, spelt exactly; -1 otherwise.
int descriptor_spelt(const std::string& path)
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

// The descriptor that a path in a directory resolved to its real place names: this
// process's /proc/PID/fd/N or /proc/PID/task/TID/fd/N; -1 otherwise.
int descriptor_in_proc(const std::string& path)
{
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
    if (!starts_with(path, own))
    {
        return -1;
    }
    std::size_t from = own.size();
    if (starts_with(path.substr(from), "task/"))
    {
        const std::size_t slash = path.find('/', from + 5);
        if (slash == std::string::npos || descriptor_number(path.substr(0, slash), from + 5) < 0)
        {
            return -1;
        }
        from = slash + 1;
    }
    return starts_with(path.substr(from), "fd/") ? descriptor_number(path, from + 3) : -1;
}

// True when name may end the path of a descriptor: "stdin", "stdout", "stderr" or a number.
bool may_end_descriptor_path(const std::string& name)
{
    if (name == "stdin" || name == "stdout" || name == "stderr")
    {
        return true;
    }
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// True when path is a link.
bool is_link(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

} // namespace

// Besides the exact names, any path that leads to one of them: another spelling of it
// (/dev//stdout, /dev/./fd/1), a link to it, /proc/thread-self/fd/N. Each link on the way
// is read, with its directory resolved, until one names a descriptor; the last link, the
// descriptor's own, is never read, since what it leads to is the file the descriptor holds.
int descriptor_named(const std::string& path)
{
    const int exact = descriptor_spelt(path);
    if (exact >= 0)
    {
        return exact;
    }
    int named = -1;
    std::string end;
    walk_links(
        path,
        [&named](const std::string& place)
        {
            const std::size_t slash = place.rfind('/');
            const std::string name = slash == std::string::npos ? place : place.substr(slash + 1);
            // A place of another name ("out.dem") that is no link ends the walk naming no
            // descriptor, whatever folder it is in: that folder is not resolved.
            std::string resolved;
            if ((!may_end_descriptor_path(name) && !is_link(place)) ||
                !with_real_folder(place, resolved))
            {
                return true;
            }
            named = resolved.compare(0, 6, "/proc/") == 0 ? descriptor_in_proc(resolved)
                                                          : descriptor_spelt(resolved);
            return named >= 0;
        },
        end);
    return named;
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
