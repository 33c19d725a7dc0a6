// Binary files on POSIX descriptors with 64 KiB blocks, or in an installed file store.
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/descriptor_names.h"

namespace platform
{
namespace
{

FileStore* g_file_store = nullptr;

// Permission bits for a new file: 0666 less the umask, as open() would give them.
mode_t new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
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
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool directory_entries(const std::string& directory, std::vector<std::string>& names)
{
    names.clear();
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    const std::filesystem::directory_iterator end;
    while (!error && it != end)
    {
        names.push_back(it->path().filename().string());
        it.increment(error);
    }
    return !error;
}

bool remove_regular_file(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
    {
        return false;
    }
    return std::filesystem::remove(path, error) && !error;
}

bool same_file(const std::string& first, const std::string& second)
{
    struct stat a;
    struct stat b;
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool same_place(const std::string& first, const std::string& second)
{
    if (same_file(first, second))
    {
        return true;
    }
    std::error_code error;
    const std::filesystem::path a = std::filesystem::weakly_canonical(first, error);
    if (error)
    {
        return false;
    }
    const std::filesystem::path b = std::filesystem::weakly_canonical(second, error);
    return !error && a == b;
}

namespace
{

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

} // namespace

std::string name_in_any_case(const std::string& path)
{
    if (g_file_store != nullptr)
    {
        return first_match(g_file_store->names(), path);
    }
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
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
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

int look_up_error(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? 0 : errno;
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
    // Without blocking, so that a FIFO does not wait here for a writer before it is refused.
    int fd;
    do
    {
        fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        open_error_ = errno;
        return false;
    }
    // Only a regular file is a module: a FIFO or a device may never end or never answer, and a
    // directory reads as nothing.
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(fd);
        not_regular_ = true;
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
    {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    fd_ = fd;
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
        ::close(fd_);
        fd_ = -1;
    }
    open_ = false;
    next_ = end_ = nullptr;
}

std::size_t InFile::read_block(std::uint8_t* to, std::size_t room)
{
    for (;;)
    {
        const ssize_t n = ::read(fd_, to, room);
        if (n > 0)
        {
            return static_cast<std::size_t>(n);
        }
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        // End of file, or a read error (a directory, a device fault): both end the data,
        // and an error is kept.
        if (n < 0 && read_error_ == 0)
        {
            read_error_ = errno;
            read_error_name_ = name_;
        }
        ::close(fd_);
        fd_ = -1;
        return 0;
    }
}

bool InFile::refill()
{
    if (fd_ < 0)
    {
        return false;
    }
    const std::size_t n = read_block(block_.get(), kBlockSize);
    if (n == 0)
    {
        return false;
    }
    next_ = block_.get();
    end_ = next_ + n;
    return true;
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

bool InFile::look_ahead(std::size_t n)
{
    if (buffered() >= n)
    {
        return true;
    }
    if (fd_ < 0 || n > kBlockSize)
    {
        return false;
    }
    // What is left moves to the start of the block, and the reads fill the block behind it.
    const std::size_t kept = buffered();
    if (kept > 0)
    {
        std::memmove(block_.get(), next_, kept);
    }
    next_ = block_.get();
    end_ = next_ + kept;
    while (buffered() < n)
    {
        const std::size_t got = read_block(block_.get() + buffered(), kBlockSize - buffered());
        if (got == 0)
        {
            return false;
        }
        end_ += got;
    }
    return true;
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
    const int named = descriptor_named(name);
    if (named >= 0)
    {
        return open_descriptor(named);
    }
    // A name ending in '/' names a directory, never a file to write: what is wrong with it
    // is what looking it up says ("o/c.dem/" with c.dem a file: Not a directory).
    const std::size_t length = std::strlen(name);
    if (length > 0 && name[length - 1] == '/')
    {
        const int error = look_up_error(name);
        error_number_ = error != 0 ? error : EISDIR;
        return false;
    }
    file_size_signal_.emplace();
    bool created = false;
    if (open_temporary(name, created))
    {
        if (!created)
        {
            file_size_signal_.reset();
            return false;
        }
        owns_fd_ = true;
        open_ = true;
        return true;
    }
    int fd;
    do
    {
        fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        error_number_ = errno;
        file_size_signal_.reset();
        return false;
    }
    fd_ = fd;
    owns_fd_ = true;
    open_ = true;
    return true;
}

bool OutFile::open_descriptor(int fd)
{
    // A descriptor the program was started without holds its own /dev/null, or nothing.
    if (standard_stream_was_closed(fd) || ::fcntl(fd, F_GETFD) < 0)
    {
        error_number_ = EBADF;
        return false;
    }
    file_size_signal_.emplace();
    fd_ = fd;
    owns_fd_ = false;
    open_ = true;
    return true;
}

bool OutFile::open_temporary(const char* name, bool& created)
{
    const std::string path = name;
    struct stat status;
    const bool there = ::stat(name, &status) == 0;
    if (path.empty() || (there && !S_ISREG(status.st_mode)))
    {
        return false;
    }
    // A link is followed: the file it names is the one replaced, the link stays.
    std::string target = path;
    struct stat link_status;
    if (there && ::lstat(name, &link_status) == 0 && S_ISLNK(link_status.st_mode))
    {
        char resolved[PATH_MAX];
        if (::realpath(name, resolved) == nullptr)
        {
            return false;
        }
        target = resolved;
    }
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
    {
        return false;
    }
    // The signals wait until their handlers know the file, so that none ends the program
    // between the file's creation and then and leaves it behind.
    int fd;
    int create_error;
    {
        const SignalsHeld held;
        temporary_path_ = directory + ".kelvane2-XXXXXX";
        fd = ::mkostemp(&temporary_path_[0], O_CLOEXEC);
        create_error = errno;
        if (fd >= 0 && !remove_on_signal(temporary_path_.c_str()))
        {
            // More outputs at once than the handlers keep: none is left behind unwatched.
            ::close(fd);
            ::unlink(temporary_path_.c_str());
            fd = -1;
            create_error = EMFILE;
        }
        if (fd >= 0)
        {
            final_path_ = target;
        }
    }
    if (fd < 0)
    {
        temporary_path_.clear();
        error_number_ = create_error;
        created = false;
        return true;
    }
    // The DEM gets the permissions of the file it replaces, or those of a new file.
    ::fchmod(fd, there ? static_cast<mode_t>(status.st_mode & 07777) : new_file_mode());
    fd_ = fd;
    created = true;
    return true;
}

bool OutFile::open_stdout()
{
    close();
    failed_ = false;
    error_number_ = 0;
    used_ = 0;
    hold_ = false;
    return open_descriptor(STDOUT_FILENO);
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
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            error_number_ = n < 0 ? errno : 0;
            failed_ = true;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void OutFile::close_descriptor()
{
    if (fd_ >= 0 && owns_fd_)
    {
        if (::close(fd_) != 0 && errno != EINTR)
        {
            if (!failed_)
            {
                error_number_ = errno;
            }
            failed_ = true;
        }
    }
    fd_ = -1;
    owns_fd_ = false;
    stored_ = nullptr;
    store_unwritable_ = false;
    open_ = false;
    file_size_signal_.reset();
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
    if (!failed_ && ::rename(temporary_path_.c_str(), final_path_.c_str()) != 0)
    {
        error_number_ = errno;
        failed_ = true;
    }
    if (failed_)
    {
        ::unlink(temporary_path_.c_str());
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
        ::unlink(temporary_path_.c_str());
        forget_temporary();
    }
}

} // namespace platform
