// The input file's open on Windows: a file on a disk only, shared with other readers, its
// UTF-8 name handed to the system as UTF-16.
#include "platform/files.h"

#include <cerrno>
#include <windows.h>

#include "platform/windows/system_windows.h"
#include "platform/windows/utf16_windows.h"

namespace platform
{

bool InFile::open_on_disk(const char* name)
{
    const std::wstring path = wide_text(name);
    if (path.empty())
    {
        open_error_ = ENOENT;
        return false;
    }
    // Others may read (and write) the module while it is read, as on other systems.
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        open_error_ = errno_of(::GetLastError());
        // A directory cannot be opened this way; it is there, but no module.
        not_regular_ = kind_of(path) == Kind::kDirectory;
        return false;
    }
    // Only a file on a disk is a module: a device or a pipe may never end or never answer.
    if (::GetFileType(handle) != FILE_TYPE_DISK)
    {
        ::CloseHandle(handle);
        not_regular_ = true;
        return false;
    }
    // The file as same_file knows it, to compare with the outputs of the run.
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(handle, &info) != 0)
    {
        status_.there = true;
        status_.device = info.dwVolumeSerialNumber;
        status_.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    }
    file_ = handle;
    return true;
}

} // namespace platform
