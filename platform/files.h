// Binary files: a buffered byte reader that tells a read error from the end of the file, and
// a buffered writer with a sticky failure flag; on disk or in an installed file store. The
// store and the path queries come with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_store.h"
#include "platform/paths.h"
#include "platform/signals.h"
#include "platform/system_file.h"

namespace platform
{

class InFile
{
  public:
    static constexpr std::size_t kBlockSize = kFileBlockSize;

    InFile();
    ~InFile();
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    // Opens `name` for binary reading; any earlier file is closed first. Only a regular
    // file (or a link to one) opens. A failed open leaves the stream closed and ready to be
    // opened again.
    bool open(const char* name);
    // Takes over the file that from has open, as it stands (the bytes it has read ahead
    // included), as if this stream had opened it: any earlier file is closed first, and from
    // is left closed. False, with this stream closed, when from has none open. The read
    // error this stream keeps stays; from's passes to it when it has none.
    bool take_over(InFile& from);
    // The file the last open (or take-over) opened, as it stood then; it stays readable once
    // the stream is closed. Nothing there after a failed open, and for a file of the
    // installed store.
    const FileStatus& status() const
    {
        return status_;
    }
    // True when the last open failed because the name is there but is no regular file
    // (a directory, a FIFO, a device).
    bool not_regular() const
    {
        return not_regular_;
    }
    // errno of the last failed open (ENOENT for a name the installed store lacks); 0 after
    // a successful one.
    int open_error() const
    {
        return open_error_;
    }
    bool is_open() const
    {
        return open_;
    }
    // Closing a closed stream does nothing.
    void close();

    // Next byte (0-255), or -1 at and after the end of the file (or when closed);
    // the first read past the end sets the end-of-file flag.
    int get()
    {
        if (next_ < end_)
        {
            return *next_++;
        }
        return refill_and_get();
    }
    // The bytes read ahead and not yet taken: buffered() of them from buffered_data() on,
    // none once the stream is closed. take_buffered(n) takes the first n of them, as n calls
    // of get() would; a reader of many bytes works on them in place and calls get() only
    // where the read-ahead ends.
    const std::uint8_t* buffered_data() const
    {
        return next_;
    }
    std::size_t buffered() const
    {
        return static_cast<std::size_t>(end_ - next_);
    }
    void take_buffered(std::size_t n)
    {
        next_ += n;
    }
    // Reads ahead until at least n bytes are buffered, without taking any; false when the file
    // ends first or n is more than a block.
    bool look_ahead(std::size_t n);
    // Gives back the last n bytes taken, when they are still held in the read-ahead (taken
    // since it was last filled): the next reads take them again, and the end-of-file flag is
    // cleared. False, with nothing changed, when they are not.
    bool step_back(std::size_t n);
    // True once a read has gone past the end of the file.
    bool eof() const
    {
        return eof_;
    }
    // True when no byte is left to read (looks ahead without consuming).
    bool at_end();
    // errno of the first read that failed since the stream was made, 0 when none did. A
    // failed read ends the data like the end of the file; unlike the end-of-file flag, the
    // error stays through later opens, so that a run that reads one file after another
    // through one stream learns of it when it asks.
    int read_error() const
    {
        return read_error_;
    }
    // The name of the file the read error happened in.
    const std::string& read_error_name() const
    {
        return read_error_name_;
    }

  private:
    // Opens name on disk, a regular file only; sets file_, or open_error_ and not_regular_.
    bool open_on_disk(const char* name);
    int refill_and_get();
    bool refill();
    // Reads up to room bytes into to, again after an interruption; 0 at the end of the file or
    // on an error (kept), either of which closes the file.
    std::size_t read_block(std::uint8_t* to, std::size_t room);

    // The read-ahead: from begin_ (where it was last filled) to end_, taken up to next_.
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* next_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    SystemFile file_ = kNoSystemFile;
    bool open_ = false;
    bool eof_ = false;
    bool not_regular_ = false;
    int open_error_ = 0;
    int read_error_ = 0;
    FileStatus status_;
    std::string name_;
    std::string read_error_name_;
    // Allocated by the first read from disk: a stream that is only opened, to be taken over,
    // holds none.
    std::unique_ptr<std::uint8_t[]> block_;
};

class OutFile
{
  public:
    // The block an output starts with, and the larger one it goes on in once kGrowAfter bytes
    // have gone out: a 10 m DEM goes out measurably faster in 256 KiB writes (the file system
    // has a cost for each call), while a small DEM is faster without the larger block's
    // pages to fault in.
    static constexpr std::size_t kBlockSize = kFileBlockSize;
    static constexpr std::size_t kLargeBlockSize = 4 * kFileBlockSize;
    static constexpr std::size_t kGrowAfter = std::size_t{2} << 20;

    OutFile();
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Opens `name` for binary writing. A regular file, or a name not yet there, is written
    // to a temporary file in the same directory that close() renames over the name once
    // every byte is written: until then an existing file stays as it was, and a failed or
    // interrupted write leaves nothing (a signal that ends the program, see signals.h,
    // removes the temporary file first).
    // Anything else (a FIFO, a device such as /dev/null) is opened and written directly, and
    // a name of a descriptor the program holds (/dev/stdout, /dev/fd/N) is written on that
    // descriptor as it is, like standard output. While the stream is open SIGXFSZ is
    // ignored: a write past the file-size limit is a failed write.
    bool open(const char* name);
    // Writes to standard output instead of a file; fails (EBADF) when the program was
    // started with standard output closed.
    bool open_stdout();
    // From now on close() writes the file whole but leaves it as a temporary file, for
    // put_in_place() or abandon() to settle: two outputs are put in place only when both
    // are whole. Until the next open.
    void hold_on_close()
    {
        hold_ = true;
    }
    // Puts a file that close() held in place of its name; false (error_number() set) when
    // the rename fails or the file had failed, and then nothing is left of it. True when
    // there is nothing to put in place.
    bool put_in_place();
    bool is_open() const
    {
        return open_;
    }

    void put(char c)
    {
        if (used_ < capacity_)
        {
            block_[used_++] = static_cast<std::uint8_t>(c);
            return;
        }
        write(&c, 1);
    }
    void write(const char* data, std::size_t size);
    // The buffer's next `size` bytes, when that many are left in it, for the caller to fill
    // in place and hand over with commit(); null when fewer are left (write() then takes
    // them). No bytes move until commit().
    char* room(std::size_t size)
    {
        return capacity_ - used_ >= size ? reinterpret_cast<char*>(block_.get() + used_) : nullptr;
    }
    // Takes the first `size` bytes of the room filled in place, size at most that of the room.
    void commit(std::size_t size)
    {
        used_ += size;
    }
    // Flushes and closes, putting the file in place of the name when nothing failed;
    // closing a closed stream does nothing. The failure flag stays readable afterwards,
    // until the next open.
    void close();
    // Closes without putting anything in place: the temporary file goes, an existing file
    // keeps what it held. Bytes not yet written are dropped. The destructor does this.
    void abandon();
    // True when any write since the last open failed (a short or refused write).
    bool failed() const
    {
        return failed_;
    }
    // errno of the last failed open, write or close on disk; 0 when there was none
    // since the last open, or the failure was not the system's.
    int error_number() const
    {
        return error_number_;
    }

  private:
    // Closes what is open and clears what the last open left, failure flag included.
    void start_open();
    void flush_block();
    // What open_temporary did: name is no regular file (or none yet) to replace, and is to be
    // opened directly; the temporary file is created; or it could not be created.
    enum class Temporary
    {
        kOpenDirectly,
        kCreated,
        kFailed,
    };
    // Creates the temporary file for name.
    Temporary open_temporary(const char* name);
    // Opens name, no regular file, for writing as it is (a FIFO, a device).
    bool open_directly(const char* name);
    bool open_descriptor(int fd);
    void close_descriptor();
    void forget_temporary();

    // The temporary file being written and the name it is to take; empty when the file
    // is written directly.
    std::string temporary_path_;
    std::string final_path_;
    SystemFile file_ = kNoSystemFile;
    bool open_ = false;
    bool owns_file_ = false;
    bool failed_ = false;
    int error_number_ = 0;
    std::vector<std::uint8_t>* stored_ = nullptr;
    bool store_unwritable_ = false;
    bool hold_ = false;
    std::optional<FileSizeSignalIgnored> file_size_signal_;
    std::size_t used_ = 0;
    // The block's size (kBlockSize, or kLargeBlockSize once grown: a grown block stays for the
    // outputs opened after), and the bytes written since the last open.
    std::size_t capacity_ = kBlockSize;
    std::size_t written_ = 0;
    std::unique_ptr<std::uint8_t[]> block_;
};

} // namespace platform
