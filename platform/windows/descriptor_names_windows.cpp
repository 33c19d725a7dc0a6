// Windows has no names that stand for a descriptor the program holds; its standard handles,
// where the program was started without one, read and write NUL instead.
#include "platform/descriptor_names.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform
{
namespace
{

bool g_closed_at_start[3] = {false, false, false};

} // namespace

int descriptor_named(const std::string&)
{
    return -1;
}

void open_missing_standard_streams()
{
    // The console and the DEM on standard output go through the system's standard handles.
    const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int fd = 0; fd <= 2; ++fd)
    {
        HANDLE handle = ::GetStdHandle(standard[fd]);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        {
            continue;
        }
        g_closed_at_start[fd] = true;
        HANDLE null_device =
            ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (null_device != INVALID_HANDLE_VALUE)
        {
            ::SetStdHandle(standard[fd], null_device);
        }
    }
    // The C runtime's streams translate no byte either: a DEM keeps its CR LF and nothing
    // more, and answers come in as typed.
    for (int fd = 0; fd <= 2; ++fd)
    {
        ::_setmode(fd, _O_BINARY);
    }
}

bool standard_stream_was_closed(int fd)
{
    return fd >= 0 && fd <= 2 && g_closed_at_start[fd];
}

} // namespace platform
