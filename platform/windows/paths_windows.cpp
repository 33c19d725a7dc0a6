// Path queries on Windows: names go to the system as UTF-16 through its wide-character calls;
// a file is known by its volume's serial number and its index.
#include "platform/paths.h"

#include <cerrno>
#include <windows.h>

#include "platform/windows/system_windows.h"
#include "platform/windows/utf16_windows.h"

namespace platform
{

bool is_directory(const std::string& path)
{
    return !path.empty() && kind_of(wide_text(path)) == Kind::kDirectory;
}

bool directory_entries(const std::string& directory, std::vector<std::string>& names,
                       std::vector<bool>* links)
{
    names.clear();
    if (links != nullptr)
    {
        links->clear();
    }
    std::wstring pattern = wide_text(directory);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
        pattern.back() != L':')
    {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
    {
        return false;
    }
    do
    {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
        {
            names.push_back(utf8_text(name));
            if (links != nullptr)
            {
                links->push_back((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
            }
        }
    } while (::FindNextFileW(find, &entry) != 0);
    const bool whole = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(find);
    return whole;
}

FileStatus file_status(const std::string& path)
{
    FileStatus file;
    const std::wstring wide = wide_text(path);
    if (wide.empty())
    {
        return file;
    }
    file.directory = kind_of(wide) == Kind::kDirectory;
    // The volume's serial number and the file's index name a file, whatever path, case or
    // separators lead to it.
    HANDLE handle = open_existing(wide, 0, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE)
    {
        return file;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(handle, &info) != 0)
    {
        file.there = true;
        file.device = info.dwVolumeSerialNumber;
        file.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    }
    ::CloseHandle(handle);
    return file;
}

bool same_file(const std::string& first, const std::string& second)
{
    const FileStatus a = file_status(first);
    return a.there && a.is_same_file(file_status(second));
}

namespace
{

bool is_separator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// path without the \\?\ or \\.\ before a drive ("C:\x" of "\\?\C:\x") or the \\?\UNC\ of a
// share ("\\server\share\x" of "\\?\UNC\server\share\x"): the same file by its usual name.
std::wstring without_namespace(const std::wstring& path)
{
    if (path.size() < 6 || !is_separator(path[0]) || !is_separator(path[1]) ||
        (path[2] != L'?' && path[2] != L'.') || !is_separator(path[3]))
    {
        return path;
    }
    if (path[5] == L':')
    {
        return path.substr(4);
    }
    if (path.size() > 8 &&
        ::CompareStringOrdinal(path.c_str() + 4, 3, L"UNC", 3, TRUE) == CSTR_EQUAL &&
        is_separator(path[7]))
    {
        return L"\\\\" + path.substr(8);
    }
    return path;
}

// The full path of path, its . and .. taken away by its text as the system does; empty when
// there is none.
std::wstring full_path(const std::wstring& path)
{
    const DWORD size = path.empty() ? 0 : ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
    {
        return std::wstring();
    }
    std::wstring full(size, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (written == 0 || written >= size)
    {
        return std::wstring();
    }
    full.resize(written);
    return full;
}

// The real path of a file or folder that is there (links and short names resolved), by its
// usual name; empty when the system does not tell it.
std::wstring final_path(const std::wstring& path)
{
    HANDLE handle = open_existing(path, 0, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE)
    {
        return std::wstring();
    }
    std::wstring final(32768, L'\0');
    const DWORD written =
        ::GetFinalPathNameByHandleW(handle, &final[0], static_cast<DWORD>(final.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(handle);
    if (written == 0 || written >= final.size())
    {
        return std::wstring();
    }
    final.resize(written);
    return without_namespace(final);
}

// The place a file at path has or would have: its full path, the longest part of it that is
// there resolved to its real path, the rest as it is; empty when it cannot be told.
std::wstring place_of(const std::string& path)
{
    std::wstring full = full_path(without_namespace(wide_text(path)));
    for (std::size_t end = full.size(); end > 0; --end)
    {
        if (end < full.size() && !is_separator(full[end]))
        {
            continue;
        }
        // A drive's root is its folder with the separator ("C:\\" of "C:"); no shorter part
        // stands for a folder of the path (a lone separator is the working drive's root).
        std::wstring part = full.substr(0, end);
        if (part.size() == 2 && part[1] == L':')
        {
            part += L'\\';
        }
        else if (part.size() < 3)
        {
            continue;
        }
        const std::wstring there = final_path(part);
        if (!there.empty())
        {
            std::wstring place = there;
            if (end < full.size() && !place.empty() && is_separator(place.back()))
            {
                place.pop_back();
            }
            return place + full.substr(end);
        }
    }
    return full;
}

} // namespace

namespace
{

// Letters compared as the file system does, without case.
bool same_places(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && a.size() == b.size() &&
           ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

bool same_place(const std::string& first, const std::string& second)
{
    return same_file(first, second) || same_places(place_of(first), place_of(second));
}

PlaceOfPath::PlaceOfPath(const std::string& path) : path_(path), status_(file_status(path)) {}

// The file system ignores case: two names that differ only in it are one place, told as
// same_place tells it. Both places are resolved whole, links or not.
bool PlaceOfPath::is_but_for_case(const std::string& other, bool)
{
    if (!place_known_)
    {
        place_ = place_of(path_);
        place_known_ = true;
    }
    return status_.is_same_file(file_status(other)) || same_places(place_, place_of(other));
}

std::string name_as_compared(const std::string& name)
{
    std::wstring wide = wide_text(name);
    if (!wide.empty())
    {
        ::CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
    }
    return utf8_text(wide);
}

bool is_there_but_not_regular(const std::string& path)
{
    const Kind kind = kind_of(wide_text(path));
    return kind == Kind::kDirectory || kind == Kind::kOther;
}

int look_up_error(const std::string& path)
{
    const std::wstring wide = wide_text(path);
    if (wide.empty())
    {
        return ENOENT;
    }
    return ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES
               ? 0
               : errno_of(::GetLastError());
}

} // namespace platform
