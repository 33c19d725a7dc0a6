// Two DEM readers made like the readers that GIS tools commonly use, for tests that show which
// form of the DEM such readers take. Each reads the Type A record's fields at their columns
// and gives every elevation of every profile with its ground position. Both need no test
// framework.
//   read_block_aligned: reads the integers of a profile by skipping blanks and line ends and
//     taking a sign and digits up to the first other character, and the five reals of a
//     profile header at fixed width (24 characters each) right after its four integers. After
//     each profile it moves on to the next multiple of 1024 bytes from the start of the file
//     (skipping what some files have after a profile's elevations). It takes 1025-byte
//     records, and then moves on without seeking, only when the bytes at offsets 1024 and 2049
//     are both line feeds.
//   read_fixed_slices: takes every field at its columns: each 1024-character record, the
//     profile header and each I6 elevation field at its own six columns. The record length is
//     1024, 1025 or 1026 as the bytes after the first 1024 characters are none, a line feed,
//     or CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture
{

// One elevation as a reader gives it: the ground position and the stored integer (the
// elevation times 1 / the z resolution).
struct ReadPost
{
    double x = 0.0;
    double y = 0.0;
    std::int64_t stored = 0;

    bool operator==(const ReadPost& other) const
    {
        return x == other.x && y == other.y && stored == other.stored;
    }
};

struct CommonRead
{
    std::int32_t profiles_declared = 0; // Type A 859-864
    std::int32_t profiles_read = 0;
    double spacing_x = 0.0;    // Type A 817-828
    double spacing_y = 0.0;    // 829-840
    double z_resolution = 0.0; // 841-852
    // Profile after profile, each from its first elevation northward.
    std::vector<ReadPost> posts;
    // Where each profile's posts begin in posts, one entry per profile read.
    std::vector<std::size_t> profile_starts;
    // Why the reader stopped before the last profile; empty when it read them all.
    std::string error;
};

CommonRead read_block_aligned(const std::vector<std::uint8_t>& bytes);
CommonRead read_fixed_slices(const std::vector<std::uint8_t>& bytes);

} // namespace fixture
