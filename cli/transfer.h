// Finding a transfer from what INPUT names: its path and prefix, the path of one of its
// modules, a directory holding it, or a tar archive of it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/module_names.h"
#include "platform/files.h"

namespace cli
{

// The module files of an archive, read into memory, under their member names. Installed,
// the converter reads its modules from here and writes the DEM to disk.
class ArchiveFiles : public platform::FileStore
{
  public:
    void put(const std::string& name, std::vector<std::uint8_t> bytes);
    const std::vector<std::uint8_t>* find(const std::string& name) const override;
    std::vector<std::string> names() const override;

  private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
};

// One transfer found from an INPUT.
struct Transfer
{
    // Path and prefix of the modules: the names are prefix + "cel0.ddf" and so on.
    std::string prefix;
    // The modules of an archive; null for modules on disk.
    std::unique_ptr<ArchiveFiles> memory;
    // The module file INPUT named by its path, read by that name whatever other case of it
    // is there too; empty when INPUT named none.
    std::string named_module;
    // The names of the modules' folder when INPUT is that folder, as finding the prefix in it
    // listed them; none otherwise.
    std::optional<control::FolderNames> folder;
};

// Finds the transfer that input names, whose status file_status has told; false with error
// set to one line when there is none.
bool locate_transfer(const std::string& input, const platform::FileStatus& status,
                     Transfer& transfer, std::string& error);

// The part of path after its directory (platform::directory_length).
std::string base_name(const std::string& path);
// directory and name joined by one separator ('/'; '\\' on Windows).
std::string join_path(const std::string& directory, const std::string& name);

} // namespace cli
