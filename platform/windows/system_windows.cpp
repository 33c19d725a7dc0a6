// What is at a path, and the system's error codes told as errno values.
#include "platform/windows/system_windows.h"

#include <cerrno>

namespace platform
{

// Opens existing paths, tells what stands at them, and turns system error codes into errno values.
// kind_of goes from the cheap question to the dearer one: attributes first, then a handle from
// open_existing, which whoever asked for it must close. No state is kept between calls, and
// errno_of works only on the code it is given.
HANDLE open_existing(const std::wstring& path, DWORD access, DWORD flags)
{
    return ::CreateFileW(path.c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags, nullptr);
}

Kind kind_of(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        return Kind::kDirectory;
    }
    // Attributes do not tell a disk file from a device, so an open handle is asked. Flags of 0
    // suffice because directories, which need FILE_FLAG_BACKUP_SEMANTICS, have already returned.
    HANDLE handle = open_existing(path, 0, 0);
    if (handle == INVALID_HANDLE_VALUE)
    {
        // Attributes without a handle still prove something is there, so only their absence gives
        // kMissing.
        return attributes == INVALID_FILE_ATTRIBUTES ? Kind::kMissing : Kind::kOther;
    }
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    return type == FILE_TYPE_DISK ? Kind::kDiskFile : Kind::kOther;
}

int errno_of(DWORD error)
{
    switch (error)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    // Codes not listed, 0 included, become EIO, so the result is never 0.
    default:
        return EIO;
    }
}

} // namespace platform
