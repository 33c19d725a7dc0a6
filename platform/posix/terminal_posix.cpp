// Standard error: whether it is a terminal, its window size, and writes that take no buffer.
#include "platform/terminal.h"

#include <cstddef>
#include <cstdint>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/system_file.h"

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
    write_error_data(text.data(), text.size());
}

void write_error_data(const char* data, std::size_t size)
{
    // Nothing is left to tell a failure to.
    int ignored = 0;
    write_all(STDERR_FILENO, reinterpret_cast<const std::uint8_t*>(data), size, ignored);
}

} // namespace platform
