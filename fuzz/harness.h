// What the fuzz targets share: module files served from memory and a silent console, so a
// run touches neither the disk nor the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "control/KELVANE7.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/memory_files.h"

namespace fuzzing
{

// Installs `files` and a silent console for the lifetime of the object.
class Sandbox
{
  public:
    explicit Sandbox(fixture::MemoryFiles& files) : files_guard_(files), console_guard_(quiet_) {}

  private:
    fixture::MemoryFilesGuard files_guard_;
    platform::MessageConsole quiet_{true};
    platform::ConsoleGuard console_guard_;
};

// Serves the input as the module `name`, points `buffer` of a fresh converter at it and
// runs `read` on that converter.
template <typename Read>
void run_reader(const std::uint8_t* data, std::size_t size, const char* name,
                std::string kelvane4::*buffer, Read read)
{
    fixture::MemoryFiles files;
    files.put(name, std::vector<std::uint8_t>(data, data + size));
    Sandbox sandbox(files);
    kelvane4 k{kelvane4::NoRun{}};
    k.*buffer = name;
    read(k);
}

} // namespace fuzzing
