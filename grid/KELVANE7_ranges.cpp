// The elevation ranges, kept row by row as the CEL0 reader stores each record: the range of
// every grid column (one profile each) and the Type A range of the grid, over the elevations
// the DEM writes only.
// Defines: take_row_range
#include <algorithm>
#include <cstring>

#include "core/KELVANE7.h"
#include "core/elevation_range.h"
#include "core/z_resolution.h"
#include "grid/row_range_kernels.h"
#include "grid/row_tables.h"
#include "platform/processor.h"

namespace
{

// The Type A range grown by a row's least low and greatest high key.
void take_row_keys(std::int16_t least_low, std::int16_t greatest_high, std::int16_t& min,
                   std::int16_t& max)
{
    const dem::ElevationRange row = dem::range_of_keys(least_low, greatest_high);
    if (!row.empty())
    {
        min = std::min(min, row.min);
        max = std::max(max, row.max);
    }
}

// Cells from `from` to count one at a time, on top of the row's keys so far.
void take_cells_from(const std::int16_t* cells, int from, int count, std::int16_t* low,
                     std::int16_t* high, std::int16_t& least_low, std::int16_t& greatest_high)
{
    for (int i = from; i < count; ++i)
    {
        const std::int16_t low_key = dem::low_key(cells[i]);
        const std::int16_t high_key = dem::high_key(cells[i]);
        low[i] = std::min(low[i], low_key);
        high[i] = std::max(high[i], high_key);
        least_low = std::min(least_low, low_key);
        greatest_high = std::max(greatest_high, high_key);
    }
}

void take_cells_scalar(const std::int16_t* cells, int count, std::int16_t* low, std::int16_t* high,
                       std::int16_t& min, std::int16_t& max)
{
    std::int16_t least_low = dem::kEmptyLowKey;
    std::int16_t greatest_high = dem::kEmptyHighKey;
    take_cells_from(cells, 0, count, low, high, least_low, greatest_high);
    take_row_keys(least_low, greatest_high, min, max);
}

#if defined(__x86_64__) || defined(__i386__)
// The compiler's own vectors of 16-bit lanes: as many cells a step as the vector holds, two adds
// (on unsigned lanes, which wrap), and a min and a max for the columns and for the row each.
// The body is inlined into a function compiled for the instructions of its width, so the
// vectors never cross a call.
template <typename Signed, typename Unsigned>
[[gnu::always_inline]] inline void take_cells_lanes(const std::int16_t* cells, int count,
                                                    std::int16_t* low, std::int16_t* high,
                                                    std::int16_t& min, std::int16_t& max)
{
    constexpr int kLanes = static_cast<int>(sizeof(Signed) / sizeof(std::int16_t));
    std::int16_t least_low = dem::kEmptyLowKey;
    std::int16_t greatest_high = dem::kEmptyHighKey;
    int i = 0;
    if (count >= kLanes)
    {
        const Unsigned low_offset = Unsigned{} + dem::kLowKeyOffset;
        const Unsigned high_offset = Unsigned{} + dem::kHighKeyOffset;
        Signed row_low = Signed{} + dem::kEmptyLowKey;
        Signed row_high = Signed{} + dem::kEmptyHighKey;
        const auto step = [&](int at)
        {
            Unsigned v;
            Signed column_low;
            Signed column_high;
            std::memcpy(&v, cells + at, sizeof v);
            std::memcpy(&column_low, low + at, sizeof column_low);
            std::memcpy(&column_high, high + at, sizeof column_high);
            const auto low_keys = reinterpret_cast<Signed>(v + low_offset);
            const auto high_keys = reinterpret_cast<Signed>(v + high_offset);
            column_low = column_low < low_keys ? column_low : low_keys;
            column_high = column_high > high_keys ? column_high : high_keys;
            std::memcpy(low + at, &column_low, sizeof column_low);
            std::memcpy(high + at, &column_high, sizeof column_high);
            row_low = row_low < low_keys ? row_low : low_keys;
            row_high = row_high > high_keys ? row_high : high_keys;
        };
        for (; count - i >= kLanes; i += kLanes)
        {
            step(i);
        }
        // The last cells in one more step that ends with the row: the cells it takes again
        // leave their keys as they were, a min or a max of a key with itself.
        if (i < count)
        {
            step(count - kLanes);
            i = count;
        }
        for (int lane = 0; lane < kLanes; ++lane)
        {
            least_low = std::min<std::int16_t>(least_low, row_low[lane]);
            greatest_high = std::max<std::int16_t>(greatest_high, row_high[lane]);
        }
    }
    take_cells_from(cells, i, count, low, high, least_low, greatest_high);
    take_row_keys(least_low, greatest_high, min, max);
}

using Int16x8 = std::int16_t __attribute__((vector_size(16)));
using Uint16x8 = std::uint16_t __attribute__((vector_size(16)));
using Int16x16 = std::int16_t __attribute__((vector_size(32)));
using Uint16x16 = std::uint16_t __attribute__((vector_size(32)));

void take_cells_sse2(const std::int16_t* cells, int count, std::int16_t* low, std::int16_t* high,
                     std::int16_t& min, std::int16_t& max)
{
    take_cells_lanes<Int16x8, Uint16x8>(cells, count, low, high, min, max);
}

// Compiled for AVX2 in this function only, and called only where the processor has it.
[[gnu::target("avx2")]] void take_cells_avx2(const std::int16_t* cells, int count,
                                             std::int16_t* low, std::int16_t* high,
                                             std::int16_t& min, std::int16_t& max)
{
    take_cells_lanes<Int16x16, Uint16x16>(cells, count, low, high, min, max);
}
#else
constexpr grid::TakeCells take_cells_sse2 = take_cells_scalar;
constexpr grid::TakeCells take_cells_avx2 = take_cells_scalar;
#endif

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

namespace grid
{

const RowRangeKernel kScalarRowRange{"scalar", take_cells_scalar};
const RowRangeKernel kSse2RowRange{"sse2", take_cells_sse2};
const RowRangeKernel kAvx2RowRange{"avx2", take_cells_avx2};

const RowRangeKernel& chosen_row_range()
{
    static const RowRangeKernel& kernel = platform::has_avx2() ? kAvx2RowRange : kSse2RowRange;
    return kernel;
}

} // namespace grid

void kelvane4::take_row_range(std::int16_t row)
{
    if (row < 0 || row >= nrows || raw_array == nullptr)
    {
        return;
    }
    const int columns = grid::extent(ncols);
    grid::chosen_row_range().take(raw_array[row], columns, column_low_keys, column_high_keys,
                                  min_elevation, max_elevation);
    if (scaled_array != nullptr)
    {
        take_scaled_cells(raw_array[row], scaled_array[row], columns, scaled_column_min,
                          scaled_column_max, scaled_min_elevation, scaled_max_elevation);
    }
}
