// The output file's opens on Windows: the temporary file made beside the name (CREATE_NEW)
// and made known to the interruption handler, a device or a pipe opened as it is, and the
// standard output. Names are UTF-8 and reach the system as UTF-16.
#include "platform/files.h"

#include <cerrno>
#include <windows.h>

#include "platform/descriptor_names.h"
#include "platform/windows/system_windows.h"
#include "platform/windows/utf16_windows.h"

namespace platform
{
namespace
{

// A name for the temporary file beside the DEM, new at each call.
std::wstring temporary_name(const std::wstring& directory)
{
    static unsigned counter = 0;
    ++counter;
    unsigned mixed = static_cast<unsigned>(::GetCurrentProcessId()) * 2654435761U ^
                     static_cast<unsigned>(::GetTickCount()) ^ (counter * 40503U);
    std::wstring name = directory + L".kelvane2-";
    for (int digit = 0; digit < 8; ++digit)
    {
        name += L"0123456789abcdef"[mixed & 0xFU];
        mixed >>= 4;
    }
    return name;
}

} // namespace

OutFile::Temporary OutFile::open_temporary(const char* name)
{
    const std::string path = name;
    const std::wstring wide = wide_text(path);
    if (wide.empty())
    {
        return Temporary::kOpenDirectly;
    }
    const Kind kind = kind_of(wide);
    if (kind == Kind::kDirectory || kind == Kind::kOther)
    {
        return Temporary::kOpenDirectly;
    }
    const std::size_t split = directory_length(path);
    const std::string base = path.substr(split);
    if (base.empty() || base == "." || base == "..")
    {
        return Temporary::kOpenDirectly;
    }
    const std::wstring directory = wide_text(path.substr(0, split));
    bool created = false;
    for (int attempt = 0; attempt < 100 && !created; ++attempt)
    {
        const std::wstring temporary = temporary_name(directory);
        temporary_path_ = utf8_text(temporary);
        // Known to the interruption handler before it exists, so that no interruption between
        // its creation and then leaves it behind. Delete sharing lets the handler remove it
        // while it is open.
        if (!remove_on_signal(temporary_path_.c_str()))
        {
            // More outputs at once than the handler keeps: none is left behind unwatched.
            error_number_ = EMFILE;
            break;
        }
        HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        const DWORD error = ::GetLastError();
        if (handle != INVALID_HANDLE_VALUE)
        {
            file_ = handle;
            created = true;
            break;
        }
        forget_on_signal(temporary_path_.c_str());
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
        {
            error_number_ = errno_of(error);
            break;
        }
    }
    if (!created)
    {
        temporary_path_.clear();
        return Temporary::kFailed;
    }
    final_path_ = path;
    return Temporary::kCreated;
}

bool OutFile::open_directly(const char* name)
{
    const std::wstring path = wide_text(name);
    if (path.empty() || kind_of(path) == Kind::kDirectory)
    {
        error_number_ = EISDIR;
        return false;
    }
    // A device such as NUL, or a pipe: written directly.
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        error_number_ = errno_of(::GetLastError());
        return false;
    }
    file_ = handle;
    return true;
}

bool OutFile::open_descriptor(int fd)
{
    // Only the standard output is opened this way on Windows. A program started without one
    // holds its own NUL there, no place the caller meant output to go.
    HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (fd != 1 || standard_stream_was_closed(fd) || handle == nullptr ||
        handle == INVALID_HANDLE_VALUE)
    {
        error_number_ = EBADF;
        return false;
    }
    file_ = handle;
    owns_file_ = false;
    open_ = true;
    return true;
}

} // namespace platform
