// Tiled TIFF files built in memory with libtiff, where the build has it: one band of 16-bit
// integers or 32-bit reals, compressed tile by tile, with tags of the caller's own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform
{

enum class TiffCompression
{
    kLzw,     // LZW with a predictor
    kDeflate, // DEFLATE (zlib's format) with a predictor
    kNone     // the samples as they are, no predictor
};

enum class TiffSample
{
    kInt16,  // signed 16-bit integers, with the horizontal predictor when compressed
    kFloat32 // IEEE single precision, with the floating-point predictor when compressed
};

// The tags of the georeferencing, written as they are given: the key directory, its double
// and ASCII parameters, the pixel scale and tie point, and the nodata text.
struct TiffGeoTags
{
    std::array<double, 3> pixel_scale{};
    std::array<double, 6> tie_point{};
    std::vector<std::uint16_t> key_directory;
    std::vector<double> double_params; // none: the tag is left out
    std::string ascii_params;          // empty: the tag is left out
    std::string nodata;
};

// One image: width x height pixels in tiles of kTiffTileSide x kTiffTileSide, the first tile
// at the north-west corner, tiles row by row.
constexpr int kTiffTileSide = 256;

struct TiffImage
{
    int width = 0;
    int height = 0;
    TiffSample sample = TiffSample::kInt16;
    TiffCompression compression = TiffCompression::kLzw;
    TiffGeoTags tags;
};

// Fills row `row` (0 the top) of tile `tile` (tiles row by row from the north-west) into
// `samples`: kTiffTileSide std::int16_t or float as the image's sample is, the part beyond the
// image what the caller pads with. Called from several threads at once, each with a buffer of
// its own, which the writer then changes.
using TiffTileSource = std::function<void(int tile, int row, void* samples)>;

// True when this build writes TIFF files at all.
bool tiff_supported();

// Loads libtiff when it is not yet loaded; false, with why (the missing library named) in
// failure, when it cannot be.
bool tiff_available(std::string& failure);

// Builds the file of image in memory, the image directory at offset 8 and its tag data after
// it, then the tiles in order, and writes it whole to out, which the caller has opened and
// closes. The tiles are compressed on up to `threads` threads (no more than the machine runs at
// once); the bytes are the same for any number. False, with error set and nothing
// written, when libtiff cannot be loaded, memory runs out or libtiff refuses.
bool write_tiff(const TiffImage& image, const TiffTileSource& source, int threads, OutFile& out,
                std::string& error);

} // namespace platform
