// The GeoTIFF writer: the image's tags from the grid and its reference, and its tiles from the
// grid's cells.
#include "geotiff/geotiff.h"

#include <algorithm>
#include <cstddef>

#include "core/z_resolution.h"

namespace geotiff
{
namespace
{

using platform::kTiffTileSide;

// Copies row `row` of the tile from the grid, each cell as pixel(row, column) gives it, and
// pads the rest of the row with nodata.
template <typename Sample, typename Pixel>
void copy_row(const Grid& grid, int tile, int row, Sample* samples, Pixel pixel)
{
    const int across = (grid.columns + kTiffTileSide - 1) / kTiffTileSide;
    const int r = tile / across * kTiffTileSide + row;
    const int left = tile % across * kTiffTileSide;
    const int filled =
        r < grid.rows ? std::max(0, std::min(kTiffTileSide, grid.columns - left)) : 0;
    for (int c = 0; c < filled; ++c)
    {
        samples[c] = pixel(r, left + c);
    }
    std::fill(samples + filled, samples + kTiffTileSide, static_cast<Sample>(kNoData));
}

} // namespace

platform::TiffImage image_of(const Grid& grid, const Reference& reference,
                             platform::TiffCompression compression)
{
    platform::TiffImage image;
    image.width = grid.columns;
    image.height = grid.rows;
    image.sample =
        grid.values != nullptr ? platform::TiffSample::kFloat32 : platform::TiffSample::kInt16;
    image.compression = compression;
    const double s = grid.spacing;
    image.tags.pixel_scale = {s, s, 0.0};
    // PixelIsArea: the tie point is the outer corner of the north-west cell, whose centre is
    // the north-west post.
    image.tags.tie_point = {0.0, 0.0, 0.0, grid.west - s / 2, grid.north + s / 2, 0.0};
    GeoKeys keys = geo_keys(reference);
    image.tags.key_directory = std::move(keys.directory);
    image.tags.double_params = std::move(keys.doubles);
    image.tags.ascii_params = std::move(keys.ascii);
    image.tags.nodata = kNoDataText;
    return image;
}

bool holds_elevation(float value)
{
    // Written so that NaN fails: its truncation is no integer at all.
    if (!(value > -32769.0F && value < 32768.0F))
    {
        return false;
    }
    return !dem::is_void_elevation(static_cast<std::int32_t>(value));
}

void fill_tile_row(const Grid& grid, int tile, int row, void* samples)
{
    if (grid.values == nullptr)
    {
        const std::int16_t* const* elevations = grid.elevations;
        copy_row(grid, tile, row, static_cast<std::int16_t*>(samples),
                 [elevations](int r, int c)
                 {
                     const std::int16_t e = elevations[r][c];
                     return dem::is_void_elevation(e) ? kNoData : e;
                 });
        return;
    }
    const float* values = grid.values;
    const auto columns = static_cast<std::size_t>(grid.columns);
    copy_row(grid, tile, row, static_cast<float*>(samples),
             [values, columns](int r, int c)
             {
                 const float value =
                     values[static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c)];
                 return holds_elevation(value) ? value : static_cast<float>(kNoData);
             });
}

bool write_geotiff(const Grid& grid, const Reference& reference,
                   platform::TiffCompression compression, int threads, platform::OutFile& out,
                   std::string& error)
{
    const platform::TiffImage image = image_of(grid, reference, compression);
    if (threads <= 0)
    {
        threads = grid.values != nullptr ? kFloat32Threads : kInt16Threads;
    }
    return platform::write_tiff(
        image,
        [&grid](int tile, int row, void* samples) { fill_tile_row(grid, tile, row, samples); },
        threads, out, error);
}

} // namespace geotiff
