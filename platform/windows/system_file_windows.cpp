// Reading, writing, closing, renaming and removing files on Windows handles; names are UTF-8
// and reach the system through its wide-character calls.
#include "platform/system_file.h"

#include <windows.h>

#include "platform/windows/system_windows.h"
#include "platform/windows/utf16_windows.h"

namespace platform
{

std::ptrdiff_t read_some(SystemFile file, std::uint8_t* data, std::size_t size, int& error)
{
    DWORD n = 0;
    if (::ReadFile(file, data, static_cast<DWORD>(size), &n, nullptr) != 0)
    {
        return static_cast<std::ptrdiff_t>(n);
    }
    // A failed read is a read error (a locked range, a device fault), unless it says that
    // the file or the pipe has ended.
    const DWORD code = ::GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE)
    {
        return 0;
    }
    error = errno_of(code);
    return -1;
}

bool write_all(SystemFile file, const std::uint8_t* data, std::size_t size, int& error)
{
    while (size > 0)
    {
        DWORD n = 0;
        if (::WriteFile(file, data, static_cast<DWORD>(size), &n, nullptr) == 0 || n == 0)
        {
            error = errno_of(::GetLastError());
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool close_system_file(SystemFile file, int& error)
{
    if (::CloseHandle(file) == 0)
    {
        error = errno_of(::GetLastError());
        return false;
    }
    return true;
}

bool replace_file(const std::string& from, const std::string& to, int& error)
{
    if (::MoveFileExW(wide_text(from).c_str(), wide_text(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
    {
        error = errno_of(::GetLastError());
        return false;
    }
    return true;
}

void remove_file(const std::string& path)
{
    ::DeleteFileW(wide_text(path).c_str());
}

} // namespace platform
