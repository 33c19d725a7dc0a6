// Finding a transfer from what INPUT names: its path and prefix, the path of one of its
// modules, a directory holding it, or a tar archive of it.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace cli
{

// One transfer found from an INPUT.
struct Transfer
{
    // Path and prefix of the modules: the names are prefix + "cel0.ddf" and so on.
    std::string prefix;
    // The modules of an archive, served from memory; null for modules on disk.
    std::unique_ptr<platform::MemoryFiles> memory;
};

// Finds the transfer that input names; false with error set to one line when there is none.
bool locate_transfer(const std::string& input, Transfer& transfer, std::string& error);

// The part of path after its last '/'.
std::string base_name(const std::string& path);
// directory and name joined by one '/'.
std::string join_path(const std::string& directory, const std::string& name);

} // namespace cli
