// Files held in memory under their names, in place of the disk: the modules a test serves,
// the DEM it catches, and outputs whose writes fail like a full disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"

namespace fixture
{

class MemoryFiles : public platform::FileStore
{
  public:
    void put(const std::string& name, std::vector<std::uint8_t> bytes);
    void remove(const std::string& name);
    const std::vector<std::uint8_t>* find(const std::string& name) const override;
    // Output goes into the set unless the set serves input only (MemoryFilesGuard).
    std::vector<std::uint8_t>* create(const std::string& name) override;
    bool writable(const std::string& name) const override;
    // Names that writes must fail on, like a full disk.
    void set_unwritable(const std::string& name);
    bool unwritable(const std::string& name) const;
    bool takes_output() const
    {
        return takes_output_;
    }
    void set_takes_output(bool takes_output)
    {
        takes_output_ = takes_output;
    }

  private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::vector<std::string> unwritable_;
    bool takes_output_ = true;
};

enum class MemoryFilesMode
{
    kInputAndOutput, // InFile and OutFile both use the set
    kInputOnly       // InFile uses the set, OutFile writes to disk
};

// Installs files for the guard's lifetime, the earlier store back after.
class MemoryFilesGuard
{
  public:
    explicit MemoryFilesGuard(MemoryFiles& files,
                              MemoryFilesMode mode = MemoryFilesMode::kInputAndOutput)
        : files_(files), takes_output_before_(files.takes_output()), guard_(files)
    {
        files.set_takes_output(mode == MemoryFilesMode::kInputAndOutput);
    }
    ~MemoryFilesGuard()
    {
        files_.set_takes_output(takes_output_before_);
    }
    MemoryFilesGuard(const MemoryFilesGuard&) = delete;
    MemoryFilesGuard& operator=(const MemoryFilesGuard&) = delete;

  private:
    MemoryFiles& files_;
    bool takes_output_before_;
    platform::FileStoreGuard guard_;
};

} // namespace fixture
