// UTF-8 and UTF-16 through the system's own converters, and text written to a console or not.
#include "platform/windows/utf16_windows.h"

#include <climits>
#include <cstdint>
#include <windows.h>

#include "platform/system_file.h"

namespace platform
{

// Converts between UTF-8 and UTF-16 and writes UTF-8 text to a handle. Each conversion asks the
// system twice, first for the length and then for the text. An empty result means either empty
// input or a failed conversion. write_text converts for a console and passes bytes through
// write_all otherwise.
std::wstring wide_text(const std::string& text)
{
    // The converter takes an int length and treats 0 as an error.
    if (text.empty() || text.size() > INT_MAX)
    {
        return std::wstring();
    }
    const int size = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (needed <= 0)
    {
        return std::wstring();
    }
    // With an explicit length no terminator is counted: the two bytes of "é" give 1.
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], needed);
    return wide;
}

std::string utf8_text(const wchar_t* text, std::size_t size)
{
    if (size == 0 || size > INT_MAX)
    {
        return std::string();
    }
    const int length = static_cast<int>(size);
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
    {
        return std::string();
    }
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &utf8[0], needed, nullptr, nullptr);
    return utf8;
}

std::string utf8_text(const std::wstring& text)
{
    return utf8_text(text.data(), text.size());
}

bool is_console(void* handle)
{
    DWORD mode = 0;
    // GetConsoleMode fails for files and pipes, which makes it the test; the mode itself is
    // unused.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetConsoleMode(handle, &mode) != 0;
}

void write_text(void* handle, const char* data, std::size_t size)
{
    if (size == 0)
    {
        return;
    }
    if (is_console(handle))
    {
        // Each call is converted alone, so data must not end inside a multi-byte character.
        const std::wstring text = wide_text(std::string(data, size));
        DWORD written = 0;
        ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    int ignored = 0;
    write_all(handle, reinterpret_cast<const std::uint8_t*>(data), size, ignored);
}

} // namespace platform
