// Files held in memory under their names.
#include "tests/support/memory_files.h"

#include <algorithm>
#include <utility>

namespace fixture
{

// Keeps each file as a byte vector in a map keyed by name. find and create hand out pointers into
// that map, which stay valid while other names come and go, until their own name is removed.
void MemoryFiles::put(const std::string& name, std::vector<std::uint8_t> bytes)
{
    files_[name] = std::move(bytes);
}

void MemoryFiles::remove(const std::string& name)
{
    files_.erase(name);
}

const std::vector<std::uint8_t>* MemoryFiles::find(const std::string& name) const
{
    const auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
}

std::vector<std::uint8_t>* MemoryFiles::create(const std::string& name)
{
    if (!takes_output_)
    {
        return nullptr;
    }
    auto& bytes = files_[name];
    // A name already present is emptied, so old bytes do not trail a shorter new output.
    bytes.clear();
    return &bytes;
}

bool MemoryFiles::writable(const std::string& name) const
{
    return !unwritable(name);
}

void MemoryFiles::set_unwritable(const std::string& name)
{
    unwritable_.push_back(name);
}

bool MemoryFiles::unwritable(const std::string& name) const
{
    return std::find(unwritable_.begin(), unwritable_.end(), name) != unwritable_.end();
}

} // namespace fixture
