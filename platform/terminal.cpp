// Standard error: whether it is a terminal, its window size, and writes that take no buffer.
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
    // The call can succeed on a terminal whose size was never set, which then reports 0 columns.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
    {
        return kDefaultColumns;
    }
    return size.ws_col;
}

void write_error_bytes(const std::string& text)
{
    write_error_data(text.data(), text.size());
}

void write_error_data(const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(STDERR_FILENO, data, size);
        // Nothing was taken, so the same bytes are offered again.
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        // Gives up on the rest; retrying here could loop forever.
        if (n <= 0)
        {
            return;
        }
        // If 60 of 100 bytes were taken, the next call offers the remaining 40.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace platform
