// Terminal queries on standard error: isatty and the window size.
#include "platform/terminal.h"

#include <cerrno>
#include <cstddef>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform
{

bool error_is_terminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

int error_terminal_columns()
{
    constexpr int kDefaultColumns = 80;
    struct winsize size = {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
    {
        return kDefaultColumns;
    }
    return size.ws_col;
}

void write_error_bytes(const std::string& text)
{
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0)
    {
        const ssize_t n = ::write(STDERR_FILENO, data, size);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace platform
