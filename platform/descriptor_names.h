// Names that stand for a descriptor the program already holds (/dev/stdout, /dev/fd/3):
// opening one opens whatever the descriptor is, a file the caller chose and may be writing.
#pragma once

#include <string>

namespace platform
{

// The descriptor that path names, for /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N, and (on POSIX systems) for any other spelling of those names or link that
// leads to one; -1 for any other path.
int descriptor_named(const std::string& path);

// Records which of the standard descriptors 0, 1 and 2 were closed when the program started
// and opens /dev/null on them, so that no file the program opens later takes the place of
// a standard stream and receives console text.
void open_missing_standard_streams();
// True when descriptor fd (0, 1 or 2) was closed when the program started: what is open on
// it now is the program's /dev/null, no place the caller meant output to go.
bool standard_stream_was_closed(int fd);

} // namespace platform
