// Windows only: names and texts are UTF-8 inside the program and UTF-16 for the system's
// wide-character calls and for the console.
#pragma once

#include <cstddef>
#include <string>

namespace platform
{

// text as UTF-16; bytes that are no UTF-8 become U+FFFD, as the system converts them.
std::wstring wide_text(const std::string& text);
// UTF-16 text as UTF-8.
std::string utf8_text(const std::wstring& text);
std::string utf8_text(const wchar_t* text, std::size_t size);

// True when handle (a HANDLE) is a console.
bool is_console(void* handle);
// Writes size bytes of UTF-8 text to handle: as UTF-16 to a console, as they are to a file or a
// pipe, with as few calls as the system allows.
void write_text(void* handle, const char* data, std::size_t size);

} // namespace platform
