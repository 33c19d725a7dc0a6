// The output file: a buffer of 64 KiB, then of 256 KiB, written to disk, to a descriptor the
// program holds or into the installed store; on disk through a temporary file that takes the
// name once it is whole.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/descriptor_names.h"

namespace platform
{

// The block exists from the start, so a write to a stream that was never opened is
// buffered and then dropped like any write to a closed stream.
OutFile::OutFile() : block_(new std::uint8_t[kBlockSize]) {}

OutFile::~OutFile()
{
    abandon();
}

void OutFile::start_open()
{
    close();
    failed_ = false;
    error_number_ = 0;
    used_ = 0;
    written_ = 0;
    hold_ = false;
}

bool OutFile::open(const char* name)
{
    start_open();
    FileStore* store = installed_file_store();
    if (store != nullptr)
    {
        stored_ = store->create(name);
        if (stored_ != nullptr)
        {
            store_unwritable_ = !store->writable(name);
            open_ = true;
            return true;
        }
    }
    const int named = descriptor_named(name);
    if (named >= 0)
    {
        return open_descriptor(named);
    }
    // A name ending in a separator names a directory, never a file to write: what is wrong
    // with it is what looking it up says ("o/c.dem/" with c.dem a file: Not a directory).
    const std::size_t length = std::strlen(name);
    if (length > 0 && is_path_separator(name[length - 1]))
    {
        const int error = look_up_error(name);
        error_number_ = error != 0 ? error : EISDIR;
        return false;
    }
    file_size_signal_.emplace();
    const Temporary temporary = open_temporary(name);
    if (temporary == Temporary::kFailed)
    {
        file_size_signal_.reset();
        return false;
    }
    if (temporary == Temporary::kCreated)
    {
        owns_file_ = true;
        open_ = true;
        return true;
    }
    if (!open_directly(name))
    {
        file_size_signal_.reset();
        return false;
    }
    owns_file_ = true;
    open_ = true;
    return true;
}

bool OutFile::open_stdout()
{
    start_open();
    return open_descriptor(1);
}

void OutFile::write(const char* data, std::size_t size)
{
    while (size > 0)
    {
        if (used_ == capacity_)
        {
            flush_block();
        }
        const std::size_t n = std::min(size, capacity_ - used_);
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
    if (!write_all(file_, p, left, error_number_))
    {
        failed_ = true;
        return;
    }
    written_ += left;
    if (capacity_ < kLargeBlockSize && written_ >= kGrowAfter)
    {
        // The block is empty now; where the memory is not there the output goes on as it was.
        std::unique_ptr<std::uint8_t[]> large(new (std::nothrow) std::uint8_t[kLargeBlockSize]);
        if (large != nullptr)
        {
            block_ = std::move(large);
            capacity_ = kLargeBlockSize;
        }
    }
}

void OutFile::close_descriptor()
{
    if (file_ != kNoSystemFile && owns_file_)
    {
        int error = 0;
        if (!close_system_file(file_, error))
        {
            if (!failed_)
            {
                error_number_ = error;
            }
            failed_ = true;
        }
    }
    file_ = kNoSystemFile;
    owns_file_ = false;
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
    // The whole new file takes the name in one step; until then an existing file keeps what
    // it held.
    if (!failed_ && !replace_file(temporary_path_, final_path_, error_number_))
    {
        failed_ = true;
    }
    if (failed_)
    {
        remove_file(temporary_path_);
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
        remove_file(temporary_path_);
        forget_temporary();
    }
}

} // namespace platform
