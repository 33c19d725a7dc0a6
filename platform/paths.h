// Paths: where their parts divide (at '/', and on Windows also at '\' and after a drive's
// ':'), and what is at them on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// Paths on disk, whatever file store is installed.

// True when path names a directory (a link to one counts).
bool is_directory(const std::string& path);
// What one look-up of a path tells, links followed: whether a file is there, whether it is a
// directory, and which file it is, whatever path leads to it (its device and inode; on Windows
// its volume's serial number and its index).
struct FileStatus
{
    bool there = false;
    bool directory = false;
    std::uint64_t device = 0;
    std::uint64_t index = 0;

    // True when both are there and are one file.
    bool is_same_file(const FileStatus& other) const
    {
        return there && other.there && device == other.device && index == other.index;
    }
};
// The status of the file at path; nothing there when it cannot be looked up.
FileStatus file_status(const std::string& path);
// The names of the entries of directory (no "." or ".."), in no set order; false when
// it cannot be read. With links, also for each name whether its entry may be a link: false
// where the listing tells it is none (some file systems tell no entry's kind).
bool directory_entries(const std::string& directory, std::vector<std::string>& names,
                       std::vector<bool>* links = nullptr);
// True when both paths name the same file (device and inode), links followed; false when
// either is not there.
bool same_file(const std::string& first, const std::string& second);
#if !defined(_WIN32)
// Walks the chain of links that name starts, a relative link read from the folder that holds
// it: stop_at(place) sees name and then each place a link leads to, before that place is read
// as a link, and ends the walk there by returning true. True, with end the last place seen,
// when the walk ends at a place that is no link or where stop_at ends it; false when a link
// cannot be read or the chain is longer than 40 links.
bool walk_links(const std::string& name, const std::function<bool(const std::string&)>& stop_at,
                std::string& end);
// The name a file made at name takes: name itself, or the end of the chain of links it
// starts (for a link to a file not yet there); false when the chain cannot be read or
// does not end.
bool end_of_links(const std::string& name, std::string& target);
// The real place of a path that is there, as an absolute path with every link followed and
// "." and ".." resolved; false when it is not there or cannot be resolved.
bool real_place(const std::string& path, std::string& place);
// The path of place with the folder before its last name resolved to its real place and that
// name kept as it is, a link or not ("/proc/1234/fd/1" for "/dev/./fd/1"); false when place
// ends in no name (a separator, "." or "..") or its folder cannot be resolved.
bool with_real_folder(const std::string& place, std::string& resolved);
// The place a file at path has or would have, as an absolute path: the end of the links it
// starts, its longest leading part that is there resolved to its real place, and the rest
// after it normalised by its text ("." and the name before each ".." dropped); empty when it
// cannot be told.
std::string place_of(const std::string& path);
#endif
// True when both paths name one file, or one place in the file system for a file that is
// not there yet, however they are spelt: "new.dem", "./new.dem", "sub/../new.dem", its
// absolute path, a link to it, and on Windows its \\?\ and \\.\ forms and its letters in
// another case. Each path is compared as its longest part that is there, resolved to its
// real place (links followed, a link at the end to a file not yet there too), and then the
// rest of it normalised by its text.
bool same_place(const std::string& first, const std::string& second);
// A path whose file and place are worked out once, for many files to be compared with them
// (the outputs of a run with each module it finds): the file when it is made, the place when
// first needed.
class PlaceOfPath
{
  public:
    explicit PlaceOfPath(const std::string& path);
    // True when file, looked up or opened, is the file at the path when this was made.
    bool is_file(const FileStatus& file) const
    {
        return status_.is_same_file(file);
    }
    // True when other is the path's place, as same_place tells places, but for the case of
    // the letters of the last parts ("d/1107ldef.ddf" and "d/./1107LDEF.DDF"): the two would
    // be one file on a file system that ignores case, and are two names for one module on one
    // that tells it. The path's side is worked out the first time; other_no_link: other is
    // known to be no link, and is not looked up to learn it.
    bool is_but_for_case(const std::string& other, bool other_no_link = false);

  private:
    std::string path_;
    FileStatus status_;
    bool place_known_ = false;
#if defined(_WIN32)
    std::wstring place_;
#else
    std::string place_;
    // The last part of the place as the path tells it without being resolved; empty when it
    // does not.
    bool name_known_ = false;
    std::string name_;
#endif
};
// The form of a file name under which the file system tells names apart: the name as it is,
// or on Windows, which ignores case, the name in upper case ("AB12.DEM" for "ab12.dem").
std::string name_as_compared(const std::string& name);
// The name of a file that is path but for the case of the letters of its last part
// ("data/1107Cel0.ddf" for "data/1107cel0.ddf"), in the installed store or else on disk;
// empty when there is none. Of several, the first in byte order.
std::string name_in_any_case(const std::string& path);
// True when path is there but is no regular file (a directory, a FIFO, a device).
bool is_there_but_not_regular(const std::string& path);
// errno of looking path up (ENOENT when it is not there, EACCES, ENOTDIR); 0 when it is there.
int look_up_error(const std::string& path);
// The system's text for an errno value ("No such file or directory").
std::string error_text(int error_number);

} // namespace platform
