// Tar archives (plain or gzip-compressed) read into memory, member by member, with libarchive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform
{

// Sizes past which an archive is refused rather than read on.
constexpr std::uint64_t kArchiveMemberLimit = std::uint64_t{1} << 30; // 1 GiB
constexpr std::uint64_t kArchiveTotalLimit = std::uint64_t{2} << 30;  // 2 GiB

struct ArchiveMember
{
    std::string name; // as stored in the archive, folders included ("1107/1107CEL0.DDF")
    std::vector<std::uint8_t> bytes;
};

// Reads the regular-file members of the tar archive at path whose names `wanted`
// accepts, in archive order. Nothing is written to disk. On failure (not an archive,
// a corrupt or truncated one, a member or a total past the limits) it returns false
// and sets error to one line saying why; members then holds what was read before.
bool read_archive(const std::string& path, const std::function<bool(const std::string&)>& wanted,
                  std::vector<ArchiveMember>& members, std::string& error);

} // namespace platform
