// Standard error on Windows: whether it is a console, the console window's width, and writes
// that take no buffer (UTF-16 to a console, bytes to a file or pipe).
#include "platform/terminal.h"

#include <string>
#include <windows.h>

#include "platform/windows/utf16_windows.h"

namespace platform
{
namespace
{

HANDLE error_handle()
{
    return ::GetStdHandle(STD_ERROR_HANDLE);
}

} // namespace

bool error_is_terminal()
{
    // The status line is rewritten in place with ECMA-48 sequences, which a console takes
    // once asked to; a console that cannot shows none.
    DWORD mode = 0;
    HANDLE handle = error_handle();
    if (!is_console(handle) || ::GetConsoleMode(handle, &mode) == 0)
    {
        return false;
    }
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int error_terminal_columns()
{
    constexpr int kDefaultColumns = 80;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(error_handle(), &info) == 0)
    {
        return kDefaultColumns;
    }
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : kDefaultColumns;
}

void write_error_bytes(const std::string& text)
{
    write_error_data(text.data(), text.size());
}

void write_error_data(const char* data, std::size_t size)
{
    write_text(error_handle(), data, size);
}

} // namespace platform
