// Binary files on Windows handles with 64 KiB blocks, or in an installed file store. Names are
// UTF-8 and reach the system through its wide-character calls; the system's error codes are
// told as the errno values the rest of the program knows.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <windows.h>

#include "platform/descriptor_names.h"
#include "platform/paths.h"
#include "platform/signals.h"
#include "platform/utf16_windows.h"

namespace platform
{
namespace
{

FileStore* g_file_store = nullptr;

// The stream classes keep a descriptor number; here it holds the handle's value, which the
// system keeps within 32 bits so that it can be handed between 32- and 64-bit programs.
HANDLE handle_of(int fd)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
}

int descriptor_of(HANDLE handle)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

HANDLE open_existing(const std::wstring& path, DWORD access, DWORD flags)
{
    return ::CreateFileW(path.c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags, nullptr);
}

// What is at a path: nothing, a directory, a file on a disk, or something else (a device such
// as NUL or CON, a pipe).
enum class Kind
{
    kMissing,
    kDirectory,
    kDiskFile,
    kOther,
};

Kind kind_of(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        return Kind::kDirectory;
    }
    const HANDLE handle = open_existing(path, 0, 0);
    if (handle == INVALID_HANDLE_VALUE)
    {
        return attributes == INVALID_FILE_ATTRIBUTES ? Kind::kMissing : Kind::kOther;
    }
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    return type == FILE_TYPE_DISK ? Kind::kDiskFile : Kind::kOther;
}

char lower_case(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_but_for_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (lower_case(a[i]) != lower_case(b[i]))
        {
            return false;
        }
    }
    return true;
}

// The first in byte order of the candidates that equal_but_for_case matches with name.
std::string first_match(const std::vector<std::string>& candidates, const std::string& name)
{
    std::string found;
    for (const auto& candidate : candidates)
    {
        if (equal_but_for_case(candidate, name) && (found.empty() || candidate < found))
        {
            found = candidate;
        }
    }
    return found;
}

// The errno value for a system error code: the C runtime's texts then say what the POSIX
// systems' texts say ("No such file or directory", "No space left on device").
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
    default:
        return EIO;
    }
}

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

std::vector<std::uint8_t>* FileStore::create(const std::string&)
{
    return nullptr;
}

bool FileStore::writable(const std::string&) const
{
    return true;
}

std::vector<std::string> FileStore::names() const
{
    return {};
}

FileStoreGuard::FileStoreGuard(FileStore& store) : previous_(g_file_store)
{
    g_file_store = &store;
}

FileStoreGuard::~FileStoreGuard()
{
    g_file_store = previous_;
}

FileStore* installed_file_store()
{
    return g_file_store;
}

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
    const HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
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

bool remove_regular_file(const std::string& path)
{
    const std::wstring wide = wide_text(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        kind_of(wide) != Kind::kDiskFile)
    {
        return false;
    }
    return ::DeleteFileW(wide.c_str()) != 0;
}

bool same_file(const std::string& first, const std::string& second)
{
    // The volume's serial number and the file's index name a file, whatever path, case or
    // separators lead to it.
    BY_HANDLE_FILE_INFORMATION info[2];
    const std::string* paths[2] = {&first, &second};
    for (int i = 0; i < 2; ++i)
    {
        const HANDLE handle = open_existing(wide_text(*paths[i]), 0, FILE_FLAG_BACKUP_SEMANTICS);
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

std::string name_in_any_case(const std::string& path)
{
    if (g_file_store != nullptr)
    {
        return first_match(g_file_store->names(), path);
    }
    const std::string directory = path.substr(0, directory_length(path));
    std::vector<std::string> entries;
    if (!directory_entries(directory.empty() ? "." : directory, entries))
    {
        return std::string();
    }
    const std::string found = first_match(entries, path.substr(directory.size()));
    return found.empty() ? found : directory + found;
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

std::string error_text(int error_number)
{
    return std::strerror(error_number);
}

InFile::InFile() = default;

InFile::~InFile()
{
    close();
}

bool InFile::open(const char* name)
{
    close();
    eof_ = false;
    not_regular_ = false;
    open_error_ = 0;
    if (g_file_store != nullptr)
    {
        const auto* bytes = g_file_store->find(name);
        if (bytes == nullptr)
        {
            open_error_ = ENOENT;
            return false;
        }
        next_ = bytes->data();
        end_ = next_ + bytes->size();
        open_ = true;
        return true;
    }
    const std::wstring path = wide_text(name);
    if (path.empty())
    {
        open_error_ = ENOENT;
        return false;
    }
    // Others may read (and write) the module while it is read, as on other systems.
    const HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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
    fd_ = descriptor_of(handle);
    open_ = true;
    name_ = name;
    if (!block_)
    {
        block_.reset(new std::uint8_t[kBlockSize]);
    }
    return true;
}

void InFile::close()
{
    if (fd_ >= 0)
    {
        ::CloseHandle(handle_of(fd_));
        fd_ = -1;
    }
    open_ = false;
    next_ = end_ = nullptr;
}

bool InFile::refill()
{
    if (fd_ < 0)
    {
        return false;
    }
    DWORD n = 0;
    const BOOL read =
        ::ReadFile(handle_of(fd_), block_.get(), static_cast<DWORD>(kBlockSize), &n, nullptr);
    if (read != 0 && n > 0)
    {
        next_ = block_.get();
        end_ = next_ + n;
        return true;
    }
    // A successful read of nothing is the end of the file; a failed one is a read error (a
    // locked range, a device fault), which ends the data as well and is kept.
    if (read == 0)
    {
        const DWORD error = ::GetLastError();
        if (error != ERROR_HANDLE_EOF && error != ERROR_BROKEN_PIPE && read_error_ == 0)
        {
            read_error_ = errno_of(error);
            read_error_name_ = name_;
        }
    }
    ::CloseHandle(handle_of(fd_));
    fd_ = -1;
    return false;
}

int InFile::refill_and_get()
{
    if (refill())
    {
        return *next_++;
    }
    // A closed stream, or one whose open failed, reads as an empty file.
    eof_ = true;
    return -1;
}

bool InFile::at_end()
{
    return next_ >= end_ && !refill();
}

// The block exists from the start, so a write to a stream that was never opened is
// buffered and then dropped like any write to a closed stream.
OutFile::OutFile() : block_(new std::uint8_t[kBlockSize]) {}

OutFile::~OutFile()
{
    abandon();
}

bool OutFile::open(const char* name)
{
    close();
    failed_ = false;
    error_number_ = 0;
    used_ = 0;
    hold_ = false;
    if (g_file_store != nullptr)
    {
        stored_ = g_file_store->create(name);
        if (stored_ != nullptr)
        {
            store_unwritable_ = !g_file_store->writable(name);
            open_ = true;
            return true;
        }
    }
    // A name ending in a separator names a directory, never a file to write: what is wrong
    // with it is what looking it up says.
    const std::size_t length = std::strlen(name);
    if (length > 0 && is_path_separator(name[length - 1]))
    {
        const int error = look_up_error(name);
        error_number_ = error != 0 ? error : EISDIR;
        return false;
    }
    bool created = false;
    if (open_temporary(name, created))
    {
        if (!created)
        {
            return false;
        }
        owns_fd_ = true;
        open_ = true;
        return true;
    }
    const std::wstring path = wide_text(name);
    if (path.empty() || kind_of(path) == Kind::kDirectory)
    {
        error_number_ = EISDIR;
        return false;
    }
    // A device such as NUL, or a pipe: written directly.
    const HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        error_number_ = errno_of(::GetLastError());
        return false;
    }
    fd_ = descriptor_of(handle);
    owns_fd_ = true;
    open_ = true;
    return true;
}

bool OutFile::open_temporary(const char* name, bool& created)
{
    const std::string path = name;
    const std::wstring wide = wide_text(path);
    if (wide.empty())
    {
        return false;
    }
    const Kind kind = kind_of(wide);
    if (kind == Kind::kDirectory || kind == Kind::kOther)
    {
        return false;
    }
    const std::size_t split = directory_length(path);
    const std::string base = path.substr(split);
    if (base.empty() || base == "." || base == "..")
    {
        return false;
    }
    const std::wstring directory = wide_text(path.substr(0, split));
    created = false;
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
        const HANDLE handle = ::CreateFileW(
            temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        const DWORD error = ::GetLastError();
        if (handle != INVALID_HANDLE_VALUE)
        {
            fd_ = descriptor_of(handle);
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
        return true;
    }
    final_path_ = path;
    return true;
}

bool OutFile::open_stdout()
{
    close();
    failed_ = false;
    error_number_ = 0;
    used_ = 0;
    hold_ = false;
    return open_descriptor(1);
}

bool OutFile::open_descriptor(int fd)
{
    // Only the standard output is opened this way on Windows. A program started without one
    // holds its own NUL there, no place the caller meant output to go.
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (fd != 1 || standard_stream_was_closed(fd) || handle == nullptr ||
        handle == INVALID_HANDLE_VALUE)
    {
        error_number_ = EBADF;
        return false;
    }
    fd_ = descriptor_of(handle);
    owns_fd_ = false;
    open_ = true;
    return true;
}

void OutFile::write(const char* data, std::size_t size)
{
    while (size > 0)
    {
        if (used_ == kBlockSize)
        {
            flush_block();
        }
        const std::size_t n = std::min(size, kBlockSize - used_);
        std::memcpy(block_.get() + used_, data, n);
        used_ += n;
        data += n;
        size -= n;
    }
}

void OutFile::flush_block()
{
    const std::uint8_t* p = block_.get();
    std::size_t left = used_;
    used_ = 0;
    if (!open_ || failed_)
    {
        // After a failure every later write is skipped, as on a stream in error state.
        return;
    }
    if (stored_ != nullptr)
    {
        if (store_unwritable_)
        {
            failed_ = true;
            return;
        }
        stored_->insert(stored_->end(), p, p + left);
        return;
    }
    while (left > 0)
    {
        DWORD n = 0;
        if (::WriteFile(handle_of(fd_), p, static_cast<DWORD>(left), &n, nullptr) == 0 || n == 0)
        {
            error_number_ = errno_of(::GetLastError());
            failed_ = true;
            return;
        }
        p += n;
        left -= n;
    }
}

void OutFile::close_descriptor()
{
    if (fd_ >= 0 && owns_fd_)
    {
        if (::CloseHandle(handle_of(fd_)) == 0)
        {
            if (!failed_)
            {
                error_number_ = errno_of(::GetLastError());
            }
            failed_ = true;
        }
    }
    fd_ = -1;
    owns_fd_ = false;
    stored_ = nullptr;
    store_unwritable_ = false;
    open_ = false;
}

void OutFile::forget_temporary()
{
    forget_on_signal(temporary_path_.c_str());
    temporary_path_.clear();
    final_path_.clear();
}

void OutFile::close()
{
    if (!open_)
    {
        return;
    }
    flush_block();
    close_descriptor();
    if (!hold_ || failed_)
    {
        put_in_place();
    }
}

bool OutFile::put_in_place()
{
    if (temporary_path_.empty())
    {
        return !failed_;
    }
    // The whole new file takes the name in one step; until then an existing file keeps what
    // it held.
    if (!failed_ &&
        ::MoveFileExW(wide_text(temporary_path_).c_str(), wide_text(final_path_).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
    {
        error_number_ = errno_of(::GetLastError());
        failed_ = true;
    }
    if (failed_)
    {
        ::DeleteFileW(wide_text(temporary_path_).c_str());
    }
    forget_temporary();
    return !failed_;
}

void OutFile::abandon()
{
    if (!open_ && temporary_path_.empty())
    {
        return;
    }
    used_ = 0;
    close_descriptor();
    if (!temporary_path_.empty())
    {
        ::DeleteFileW(wide_text(temporary_path_).c_str());
        forget_temporary();
    }
}

} // namespace platform
