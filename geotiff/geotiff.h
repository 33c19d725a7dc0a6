// The grid of a transfer as a GeoTIFF: one pixel per post, north row first, Int16 for BI16
// elevations and Float32 for BFP32 values, nodata where the DEM has no elevation.
#pragma once

#include <cstdint>
#include <string>

#include "geotiff/keys.h"
#include "platform/files.h"
#include "platform/tiff.h"

namespace geotiff
{

// The value of the nodata pixels and the padding of the edge tiles, and its tag's text.
constexpr std::int16_t kNoData = -32767;
constexpr const char* kNoDataText = "-32767";

struct Grid
{
    int rows = 0;
    int columns = 0;
    // The stored 16-bit elevations of BI16 transfers, a row per pointer, the north row first,
    // west first: a cell the DEM takes as void or fill there is nodata.
    const std::int16_t* const* elevations = nullptr;
    // Or the BFP32 values as single-precision values, row-major (row r at r * columns): a value
    // whose stored elevation (truncated toward zero) is beyond 16 bits, void or fill, and a
    // value that is no number, is nodata. The pixels are then Float32.
    const float* values = nullptr;
    // The north-west post and the spacing of the posts, in metres.
    double west = 0;
    double north = 0;
    double spacing = 0;
};

// True when the DEM writes value as an elevation: its truncation fits 16 bits and is neither
// void nor fill.
bool holds_elevation(float value);

// The TIFF image of grid: tags, keys and layout, without the pixels.
platform::TiffImage image_of(const Grid& grid, const Reference& reference,
                             platform::TiffCompression compression);

// Fills row `row` of tile `tile` of the grid's image (kTiffTileSide square, tiles row by row
// from the north-west) into samples, std::int16_t or float as the grid's pixels are, nodata
// beyond the grid and where the grid has no elevation.
void fill_tile_row(const Grid& grid, int tile, int row, void* samples);

// The threads the tiles are compressed on unless the caller says. Each holds libtiff's LZW
// encoder and a row of samples, some 200 KiB, beside the grid and libtiff, whose libraries take
// 2.3 MiB: with four, a 10 m BFP32 grid, whose values take 4 bytes a cell, stays within 6 bytes
// a cell and 4 MiB. (DEFLATE holds a whole tile a thread.)
constexpr int kInt16Threads = 8;
constexpr int kFloat32Threads = 4;

// Writes the GeoTIFF of grid to out (open; the caller closes it); false, with error set and
// nothing written, when it cannot be built. threads: as write_tiff takes them; 0 for those above.
bool write_geotiff(const Grid& grid, const Reference& reference,
                   platform::TiffCompression compression, int threads, platform::OutFile& out,
                   std::string& error);

} // namespace geotiff
