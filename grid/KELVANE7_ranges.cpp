// The elevation ranges, kept row by row as the CEL0 reader stores each record: the range of
// every grid column (one profile each) and the Type A range of the grid, over the elevations
// the DEM writes only.
// Defines: take_row_range
#include <algorithm>

#include "core/KELVANE7.h"
#include "core/elevation_range.h"
#include "core/lanes16.h"
#include "core/z_resolution.h"
#include "grid/row_tables.h"

namespace
{

namespace lanes = platform::lanes16::simd;

// Takes count cells into the column keys at low and high (one pair a cell) and into the Type A
// range [min, max]. Eight cells a step: two adds, and a min and a max for the columns and for
// the row each.
void take_cells(const std::int16_t* cells, int count, std::int16_t* low, std::int16_t* high,
                std::int16_t& min, std::int16_t& max)
{
    std::int16_t least_low = dem::kEmptyLowKey;
    std::int16_t greatest_high = dem::kEmptyHighKey;
    int i = 0;
    if (count >= lanes::kLanes)
    {
        const lanes::Lanes low_offset = lanes::splat(static_cast<std::int16_t>(dem::kLowKeyOffset));
        const lanes::Lanes high_offset =
            lanes::splat(static_cast<std::int16_t>(dem::kHighKeyOffset));
        lanes::Lanes row_low = lanes::splat(dem::kEmptyLowKey);
        lanes::Lanes row_high = lanes::splat(dem::kEmptyHighKey);
        for (; count - i >= lanes::kLanes; i += lanes::kLanes)
        {
            const lanes::Lanes v = lanes::load(cells + i);
            const lanes::Lanes low_keys = lanes::add(v, low_offset);
            const lanes::Lanes high_keys = lanes::add(v, high_offset);
            lanes::store(lanes::min(lanes::load(low + i), low_keys), low + i);
            lanes::store(lanes::max(lanes::load(high + i), high_keys), high + i);
            row_low = lanes::min(row_low, low_keys);
            row_high = lanes::max(row_high, high_keys);
        }
        least_low = lanes::lowest(row_low);
        greatest_high = lanes::highest(row_high);
    }
    for (; i < count; ++i)
    {
        const std::int16_t low_key = dem::low_key(cells[i]);
        const std::int16_t high_key = dem::high_key(cells[i]);
        low[i] = std::min(low[i], low_key);
        high[i] = std::max(high[i], high_key);
        least_low = std::min(least_low, low_key);
        greatest_high = std::max(greatest_high, high_key);
    }
    const dem::ElevationRange row = dem::range_of_keys(least_low, greatest_high);
    if (!row.empty())
    {
        min = std::min(min, row.min);
        max = std::max(max, row.max);
    }
}

// The same for the values in steps of the cells whose stored elevation is written.
void take_scaled_cells(const std::int16_t* cells, const std::int32_t* steps, int count,
                       std::int32_t* low, std::int32_t* high, std::int32_t& min, std::int32_t& max)
{
    std::int32_t least = dem::kEmptyScaledMin;
    std::int32_t greatest = dem::kEmptyScaledMax;
    for (int i = 0; i < count; ++i)
    {
        if (dem::is_void_elevation(cells[i]))
        {
            continue;
        }
        const std::int32_t value = steps[i];
        low[i] = std::min(low[i], value);
        high[i] = std::max(high[i], value);
        least = std::min(least, value);
        greatest = std::max(greatest, value);
    }
    min = std::min(min, least);
    max = std::max(max, greatest);
}

} // namespace

void kelvane4::take_row_range(std::int16_t row)
{
    if (row < 0 || row >= nrows || raw_array == nullptr)
    {
        return;
    }
    const int columns = grid::extent(ncols);
    take_cells(raw_array[row], columns, column_low_keys, column_high_keys, min_elevation,
               max_elevation);
    if (scaled_array != nullptr)
    {
        take_scaled_cells(raw_array[row], scaled_array[row], columns, scaled_column_min,
                          scaled_column_max, scaled_min_elevation, scaled_max_elevation);
    }
}
