// The input file: 64 KiB blocks read from disk, or the bytes of a file in the installed store
// read in place.
#include "platform/files.h"

#include <cerrno>
#include <cstring>

namespace platform
{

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
    status_ = FileStatus();
    const FileStore* store = installed_file_store();
    if (store != nullptr)
    {
        const auto* bytes = store->find(name);
        if (bytes == nullptr)
        {
            open_error_ = ENOENT;
            return false;
        }
        begin_ = next_ = bytes->data();
        end_ = next_ + bytes->size();
        open_ = true;
        return true;
    }
    if (!open_on_disk(name))
    {
        return false;
    }
    open_ = true;
    name_ = name;
    return true;
}

bool InFile::take_over(InFile& from)
{
    if (&from == this)
    {
        return open_;
    }
    close();
    eof_ = from.eof_;
    not_regular_ = from.not_regular_;
    open_error_ = from.open_error_;
    status_ = from.status_;
    if (read_error_ == 0 && from.read_error_ != 0)
    {
        read_error_ = from.read_error_;
        read_error_name_ = from.read_error_name_;
    }
    open_ = from.open_;
    if (!open_)
    {
        return false;
    }
    file_ = from.file_;
    name_ = from.name_;
    begin_ = from.begin_;
    next_ = from.next_;
    end_ = from.end_;
    // Bytes from has read ahead go with its block (a file of the installed store is read in
    // place); a stream that has read nothing has no block to give, and this one keeps its own.
    if (from.block_)
    {
        block_.swap(from.block_);
    }
    from.file_ = kNoSystemFile;
    from.close();
    return true;
}

void InFile::close()
{
    if (file_ != kNoSystemFile)
    {
        int ignored = 0;
        close_system_file(file_, ignored);
        file_ = kNoSystemFile;
    }
    open_ = false;
    begin_ = next_ = end_ = nullptr;
}

std::size_t InFile::read_block(std::uint8_t* to, std::size_t room)
{
    int error = 0;
    const std::ptrdiff_t n = read_some(file_, to, room, error);
    if (n > 0)
    {
        return static_cast<std::size_t>(n);
    }
    // End of file, or a read error (a directory, a device fault): both end the data, and an
    // error is kept.
    if (n < 0 && read_error_ == 0)
    {
        read_error_ = error;
        read_error_name_ = name_;
    }
    int ignored = 0;
    close_system_file(file_, ignored);
    file_ = kNoSystemFile;
    return 0;
}

bool InFile::refill()
{
    if (file_ == kNoSystemFile)
    {
        return false;
    }
    if (!block_)
    {
        block_.reset(new std::uint8_t[kBlockSize]);
    }
    const std::size_t n = read_block(block_.get(), kBlockSize);
    if (n == 0)
    {
        return false;
    }
    begin_ = next_ = block_.get();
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

bool InFile::step_back(std::size_t n)
{
    if (n > static_cast<std::size_t>(next_ - begin_))
    {
        return false;
    }
    next_ -= n;
    eof_ = false;
    return true;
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
    if (file_ == kNoSystemFile || n > kBlockSize)
    {
        return false;
    }
    if (!block_)
    {
        block_.reset(new std::uint8_t[kBlockSize]);
    }
    // What is left moves to the start of the block, and the reads fill the block behind it.
    const std::size_t kept = buffered();
    if (kept > 0)
    {
        std::memmove(block_.get(), next_, kept);
    }
    begin_ = next_ = block_.get();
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

} // namespace platform
