// Standard error on Windows: whether it is a console, the console window's width, and writes
// that take no buffer (UTF-16 to a console, bytes to a file or pipe).
#include "platform/terminal.h"

#include <string>
#include <windows.h>

#include "platform/utf16_windows.h"

namespace platform
{
namespace
{

HANDLE error_handle()
{
    return ::GetStdHandle(STD_ERROR_HANDLE);
}

bool is_console(HANDLE handle, DWORD& mode)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetConsoleMode(handle, &mode) != 0;
}

} // namespace

bool error_is_terminal()
{
    // The status line is rewritten in place with ECMA-48 sequences, which a console takes
    // once asked to; a console that cannot shows none.
    DWORD mode = 0;
    const HANDLE handle = error_handle();
    if (!is_console(handle, mode))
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
    const HANDLE handle = error_handle();
    DWORD mode = 0;
    if (size > 0 && is_console(handle, mode))
    {
        const std::wstring text = wide_text(std::string(data, size));
        DWORD written = 0;
        ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    while (size > 0)
    {
        DWORD n = 0;
        if (::WriteFile(handle, data, static_cast<DWORD>(size), &n, nullptr) == 0 || n == 0)
        {
            return;
        }
        data += n;
        size -= n;
    }
}

} // namespace platform
