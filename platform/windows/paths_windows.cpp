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

bool directory_entries(const std::string& directory, std::vector<std::string>& names)
{
    names.clear();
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
        }
    } while (::FindNextFileW(find, &entry) != 0);
    const bool whole = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(find);
    return whole;
}

bool same_file(const std::string& first, const std::string& second)
{
    // The volume's serial number and the file's index name a file, whatever path, case or
    // separators lead to it.
    BY_HANDLE_FILE_INFORMATION info[2];
    const std::string* paths[2] = {&first, &second};
    for (int i = 0; i < 2; ++i)
    {
        HANDLE handle = open_existing(wide_text(*paths[i]), 0, FILE_FLAG_BACKUP_SEMANTICS);
        if (handle == INVALID_HANDLE_VALUE)
        {
            return false;
        }
        const BOOL known = ::GetFileInformationByHandle(handle, &info[i]);
        ::CloseHandle(handle);
        if (known == 0)
        {
            return false;
        }
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
           info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool same_place(const std::string& first, const std::string& second)
{
    if (same_file(first, second))
    {
        return true;
    }
    // A file not there yet: the same full path, letters compared as the file system does.
    std::wstring full[2];
    const std::string* paths[2] = {&first, &second};
    for (int i = 0; i < 2; ++i)
    {
        const std::wstring wide = wide_text(*paths[i]);
        const DWORD size = wide.empty() ? 0 : ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (size == 0)
        {
            return false;
        }
        full[i].resize(size);
        const DWORD written = ::GetFullPathNameW(wide.c_str(), size, &full[i][0], nullptr);
        if (written == 0 || written >= size)
        {
            return false;
        }
        full[i].resize(written);
    }
    return full[0].size() == full[1].size() &&
           ::CompareStringOrdinal(full[0].data(), static_cast<int>(full[0].size()), full[1].data(),
                                  static_cast<int>(full[1].size()), TRUE) == CSTR_EQUAL;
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
