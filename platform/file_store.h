// The file store: bytes held in memory that stand in for the disk while installed, so that
// the modules of an archive are read, and outputs in tests written, without a file on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// Stands in for the disk while installed (FileStoreGuard): InFile opens only the files the
// store holds, and OutFile writes into the store when the store takes output. The command
// line serves the modules of an archive this way; tests install stores of their own.
class FileStore
{
  public:
    virtual ~FileStore() = default;
    // The bytes of the file `name`, or null when the store holds none of that name. They
    // stay in place while the store is installed and the file is not written.
    virtual const std::vector<std::uint8_t>* find(const std::string& name) const = 0;
    // The emptied bytes that writes to `name` go into, or null to write `name` on disk.
    virtual std::vector<std::uint8_t>* create(const std::string& name);
    // False when the writes to `name`, a file created in the store, are to fail.
    virtual bool writable(const std::string& name) const;
    // The names of the files the store holds, for a look-up without regard to case; none
    // unless the store lists them.
    virtual std::vector<std::string> names() const;
};

class FileStoreGuard
{
  public:
    explicit FileStoreGuard(FileStore& store);
    ~FileStoreGuard();
    FileStoreGuard(const FileStoreGuard&) = delete;
    FileStoreGuard& operator=(const FileStoreGuard&) = delete;

  private:
    FileStore* previous_;
};

// The installed store, or null for the disk.
FileStore* installed_file_store();

} // namespace platform
