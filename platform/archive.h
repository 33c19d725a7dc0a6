// Tar archives (plain or gzip-compressed) read into memory, member by member, with libarchive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform
{

// Sizes past which an archive is refused rather than read on. The largest grid accepted,
// 4096 rows of 4096 BFP32 values, makes a CEL0 module of 4096 x (4 x 4096 + 64) bytes, under
// 68 MB; any larger member or archive is no transfer.
// Each member kept (a module the conversion reads), by its data:
constexpr std::uint64_t kArchiveMemberLimit = std::uint64_t{128} << 20;
// The members kept, together:
constexpr std::uint64_t kArchiveTotalLimit = std::uint64_t{256} << 20;
// The archive as a whole, uncompressed, members passed over included: reading it stays
// bounded in time whatever it holds beside the modules.
constexpr std::uint64_t kArchiveReadLimit = std::uint64_t{1} << 30;

struct ArchiveMember
{
    std::string name; // as stored in the archive, folders included ("1107/1107CEL0.DDF")
    std::vector<std::uint8_t> bytes;
};

// Reads the regular-file members of the tar archive at path whose names `wanted`
// accepts, in archive order; the others are passed over without being kept. A hard link
// among them is read as the member it links to. Nothing is written to disk. On failure (not
// an archive, a corrupt or truncated one, a member or a total past the limits, a hard link to
// a member not kept, memory running out) it returns false, sets error to one line saying why
// and leaves members empty. Reading stops as soon as a limit is passed.
bool read_archive(const std::string& path, const std::function<bool(const std::string&)>& wanted,
                  std::vector<ArchiveMember>& members, std::string& error);

} // namespace platform
