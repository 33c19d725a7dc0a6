// Binary files on POSIX descriptors with 64 KiB blocks, or in an installed file store.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform
{
namespace
{

FileStore* g_file_store = nullptr;

} // namespace

std::vector<std::uint8_t>* FileStore::create(const std::string&)
{
    return nullptr;
}

bool FileStore::writable(const std::string&) const
{
    return true;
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

std::string error_text(int error_number)
{
    return std::strerror(error_number);
}

void open_missing_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd)
    {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
        {
            continue;
        }
        // open takes the lowest free descriptor, which is this one: the lower ones are open.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd)
        {
            ::close(opened);
        }
    }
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
    if (g_file_store != nullptr)
    {
        const auto* bytes = g_file_store->find(name);
        if (bytes == nullptr)
        {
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

bool InFile::refill()
{
    if (fd_ < 0)
    {
        return false;
    }
    for (;;)
    {
        const ssize_t n = ::read(fd_, block_.get(), kBlockSize);
        if (n > 0)
        {
            next_ = block_.get();
            end_ = next_ + n;
            return true;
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
        return false;
    }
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
    close();
}

bool OutFile::open(const char* name)
{
    close();
    failed_ = false;
    error_number_ = 0;
    used_ = 0;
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
    int fd;
    do
    {
        fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        error_number_ = errno;
        return false;
    }
    fd_ = fd;
    owns_fd_ = true;
    open_ = true;
    return true;
}

bool OutFile::open_stdout()
{
    close();
    failed_ = false;
    error_number_ = 0;
    used_ = 0;
    fd_ = STDOUT_FILENO;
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

void OutFile::close()
{
    if (!open_)
    {
        return;
    }
    flush_block();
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
}

} // namespace platform
