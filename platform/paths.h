// Where the parts of a path divide: at '/', and on Windows also at '\' and after a drive's ':'.
#pragma once

#include <cstddef>
#include <string>

namespace platform
{

#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

inline bool is_path_separator(char c)
{
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// The length of the directory part of path, its last separator included ("data/" of
// "data/1107"; "C:" of "C:1107" on Windows); 0 when path has none.
inline std::size_t directory_length(const std::string& path)
{
    for (std::size_t i = path.size(); i > 0; --i)
    {
        if (is_path_separator(path[i - 1]))
        {
            return i;
        }
    }
#if defined(_WIN32)
    if (path.size() >= 2 && path[1] == ':')
    {
        return 2;
    }
#endif
    return 0;
}

} // namespace platform
