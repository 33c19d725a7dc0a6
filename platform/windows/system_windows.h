// The Windows system's answers in the terms the rest of the program knows: its error codes
// as errno values, and what is at a path.
#pragma once

#include <string>
#include <windows.h>

namespace platform
{

// Opens an existing path with access (0 to ask about it only), letting others read, write
// and delete it meanwhile.
HANDLE open_existing(const std::wstring& path, DWORD access, DWORD flags);

// What is at a path: nothing, a directory, a file on a disk, or something else (a device such
// as NUL or CON, a pipe).
enum class Kind
{
    kMissing,
    kDirectory,
    kDiskFile,
    kOther,
};

Kind kind_of(const std::wstring& path);

// The errno value for a system error code: the C runtime's texts then say what the POSIX
// systems' texts say ("No such file or directory", "No space left on device").
int errno_of(DWORD error);

} // namespace platform
