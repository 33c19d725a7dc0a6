// Terminal queries on standard error: isatty and the window size.
#include "platform/terminal.h"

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

} // namespace platform
