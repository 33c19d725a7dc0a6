// A reader of the TIFF files the GeoTIFF writer makes, for tests: the first image directory
// parsed from the bytes by hand (classic little-endian TIFF), and the pixels of every tile as
// libtiff decodes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fixture
{

// One directory entry: its type and count, and its values as numbers or, for ASCII, as text
// (the terminating zero left out).
struct TiffEntry
{
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::vector<double> numbers;
    std::string text;
};

struct TiffRead
{
    std::string fault; // the first thing wrong, empty when the file was read
    std::uint32_t directory_offset = 0;
    std::uint32_t next_directory = 0;
    // The offset past the directory's last byte and past its tag data (the largest end of
    // any value stored outside its entry).
    std::uint32_t directory_end = 0;
    std::uint32_t tag_data_end = 0;
    std::map<std::uint16_t, TiffEntry> entries;
    // Through libtiff: the image and its tiles, every sample of every tile (padding included)
    // as a double, row-major over tiles_across x tiles_down tiles.
    int width = 0;
    int height = 0;
    int tile_side = 0;
    int padded_width = 0;
    int padded_height = 0;
    std::vector<double> samples;

    double sample(int row, int column) const
    {
        return samples[static_cast<std::size_t>(row) * static_cast<std::size_t>(padded_width) +
                       static_cast<std::size_t>(column)];
    }
    // The entry's single number, or -1 when it is missing.
    double number(std::uint16_t tag) const;
};

// Reads the file at path.
TiffRead read_tiff(const std::filesystem::path& path);

} // namespace fixture
