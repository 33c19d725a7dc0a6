// Binary files: a buffered byte reader and a buffered writer with a sticky failure flag,
// served from disk or, when a memory file set is installed, from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

// Files held in memory under their names. While a set is installed (MemoryFilesGuard),
// InFile opens only files of the set and, unless the guard serves input only, OutFile
// writes into the set.
class MemoryFiles
{
  public:
    void put(const std::string& name, std::vector<std::uint8_t> bytes);
    void remove(const std::string& name);
    const std::vector<std::uint8_t>* find(const std::string& name) const;
    std::vector<std::uint8_t>& create(const std::string& name);
    // Names that writes must fail on, like a full disk.
    void set_unwritable(const std::string& name);
    bool unwritable(const std::string& name) const;

  private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::vector<std::string> unwritable_;
};

enum class MemoryFilesMode
{
    kInputAndOutput, // InFile and OutFile both use the set
    kInputOnly       // InFile uses the set, OutFile writes to disk (an archive's modules)
};

class MemoryFilesGuard
{
  public:
    explicit MemoryFilesGuard(MemoryFiles& files,
                              MemoryFilesMode mode = MemoryFilesMode::kInputAndOutput);
    ~MemoryFilesGuard();
    MemoryFilesGuard(const MemoryFilesGuard&) = delete;
    MemoryFilesGuard& operator=(const MemoryFilesGuard&) = delete;

  private:
    MemoryFiles* previous_;
    MemoryFilesMode previous_mode_;
};

MemoryFiles* installed_memory_files();

// Paths on disk, whatever memory set is installed.

// True when path names a directory (a link to one counts).
bool is_directory(const std::string& path);
// The names of the entries of directory (no "." or ".."), in no set order; false when
// it cannot be read.
bool directory_entries(const std::string& directory, std::vector<std::string>& names);
// Removes path when it is a regular file itself (not a link, device or directory);
// false otherwise or when the removal fails.
bool remove_regular_file(const std::string& path);
// The system's text for an errno value ("No such file or directory").
std::string error_text(int error_number);
// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later takes the place of a standard stream and receives console text.
void open_missing_standard_streams();

class InFile
{
  public:
    static constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

    InFile();
    ~InFile();
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    // Opens `name` for binary reading; any earlier file is closed first. Only a regular
    // file (or a link to one) opens. A failed open leaves the stream closed and ready to be
    // opened again.
    bool open(const char* name);
    // True when the last open failed because the name is there but is no regular file
    // (a directory, a FIFO, a device).
    bool not_regular() const
    {
        return not_regular_;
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
    // True once a read has gone past the end of the file.
    bool eof() const
    {
        return eof_;
    }
    // True when no byte is left to read (looks ahead without consuming).
    bool at_end();

  private:
    int refill_and_get();
    bool refill();

    const std::uint8_t* next_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    int fd_ = -1;
    bool open_ = false;
    bool eof_ = false;
    bool not_regular_ = false;
    std::unique_ptr<std::uint8_t[]> block_;
};

class OutFile
{
  public:
    static constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

    OutFile();
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Creates or empties `name` for binary writing.
    bool open(const char* name);
    // Writes to standard output instead of a file.
    bool open_stdout();
    bool is_open() const
    {
        return open_;
    }

    void put(char c)
    {
        if (used_ < kBlockSize)
        {
            block_[used_++] = static_cast<std::uint8_t>(c);
            return;
        }
        write(&c, 1);
    }
    void write(const char* data, std::size_t size);
    // Flushes and closes; closing a closed stream does nothing. The failure flag
    // stays readable afterwards, until the next open.
    void close();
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
    void flush_block();

    int fd_ = -1;
    bool open_ = false;
    bool owns_fd_ = false;
    bool failed_ = false;
    int error_number_ = 0;
    std::vector<std::uint8_t>* memory_ = nullptr;
    bool memory_unwritable_ = false;
    std::size_t used_ = 0;
    std::unique_ptr<std::uint8_t[]> block_;
};

} // namespace platform
