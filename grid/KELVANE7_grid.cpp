// Grid storage: row tables whose rows share one allocation, the raw grid, and what is left of
// its reorientation into south-to-north profiles, which the Type B writer gathers.
// Defines: allocate de_allocate allocate3 de_allocate3 setup_array
//          process_array gather_profiles
#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/KELVANE7.h"
#include "core/elevation.h"
#include "core/elevation_range.h"
#include "grid/row_tables.h"
#include "platform/memory.h"

namespace
{

using grid::extent;

// Gives entries 0 to count a row of `length` elements each, all rows in one allocation (row r
// at r * length), which saves a call to the allocator and its bookkeeping per row, and the
// column range rows after them (grid::range_row); false when the rows cannot be had (the table
// then holds none).
template <typename T> bool allocate_rows(T** table, std::int16_t count, std::int16_t length)
{
    const auto elements = static_cast<std::size_t>(extent(length));
    const auto rows = static_cast<std::size_t>(extent(count)) + 1;
    T* block =
        static_cast<T*>(platform::allocate_block((rows + grid::kRangeRows) * elements * sizeof(T)));
    if (block == nullptr)
    {
        return false;
    }
    for (std::size_t r = 0; r < rows; ++r)
    {
        table[r] = block + r * elements;
    }
    return true;
}

// Frees the rows (the one block that row 0 starts) and the table.
template <typename T> void free_rows(T** table, std::int16_t /*count*/)
{
    platform::release_block(table[0]);
    platform::delete_array(table);
}

} // namespace

bool kelvane4::allocate(std::int16_t** tempArray, std::int16_t rows, std::int16_t columns)
{
    return allocate_rows(tempArray, rows, columns);
}

void kelvane4::de_allocate(std::int16_t** tempArray, std::int16_t rows)
{
    free_rows(tempArray, rows);
}

bool kelvane4::allocate3(std::int32_t** tempArray, std::int16_t rows, std::int16_t columns)
{
    return allocate_rows(tempArray, rows, columns);
}

void kelvane4::de_allocate3(std::int32_t** tempArray, std::int16_t rows)
{
    free_rows(tempArray, rows);
}

// Creates raw_array: number_rows + 1 rows of number_columns void cells, and the first time the
// band the Type B writer gathers its profiles into. When memory runs out for either, it reports
// that the grid does not fit as the run's failure, holds no grid and returns false.
bool kelvane4::setup_array(std::int16_t number_rows, std::int16_t number_columns)
{
    // A new grid may take the place of an old one: no profile gathered from that is kept.
    profile_band_first = -1;
    if (!grid::new_table(*this, raw_array, number_rows, number_columns, platform::kVoidElevation,
                         &kelvane4::allocate, &kelvane4::de_allocate))
    {
        grid::report_no_memory(*this, "a grid", number_rows, number_columns);
        return false;
    }
    column_low_keys = grid::range_row(raw_array, number_rows, number_columns, 0);
    column_high_keys = grid::range_row(raw_array, number_rows, number_columns, 1);
    std::fill_n(column_low_keys, extent(number_columns), dem::kEmptyLowKey);
    std::fill_n(column_high_keys, extent(number_columns), dem::kEmptyHighKey);
    min_elevation = dem::kEmptyMin;
    max_elevation = dem::kEmptyMax;
    if (profile_band == nullptr)
    {
        profile_band = platform::new_array<std::int16_t>(kProfileBandCells);
        if (profile_band == nullptr)
        {
            grid::release(*this, raw_array, number_rows, &kelvane4::de_allocate);
            grid::report_no_memory(*this, "a grid", number_rows, number_columns);
            return false;
        }
    }
    return true;
}

// The Type B writer gathers each profile straight from raw_array, so no turned copy of the
// grid is built (the converter has no member for one any more), and raw_array
// lives until the destructor. A band gathered before is dropped.
void kelvane4::process_array()
{
    profile_band_first = -1;
}

namespace
{

#ifdef __SSE2__
// Turns the 8 x 8 cells at rows[0..7] (eight grid rows, from the column of the block on) into
// eight profiles of eight posts: profile j is stored at to + j * stride.
void turn_block(const std::int16_t* const* rows, std::size_t column, std::int16_t* to,
                std::size_t stride)
{
    __m128i r[8];
    for (int k = 0; k < 8; ++k)
    {
        r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + column));
    }
    // Pairs of rows, then fours, then eights: each step doubles the run of one column.
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]);
    const __m128i a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]);
    const __m128i a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]);
    const __m128i a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]);
    const __m128i a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
    const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
    const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
    const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
    const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
    const __m128i columns[8] = {
        _mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4), _mm_unpacklo_epi64(b1, b5),
        _mm_unpackhi_epi64(b1, b5), _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
        _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7),
    };
    for (std::size_t j = 0; j < 8; ++j)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j * stride), columns[j]);
    }
}
#endif

} // namespace

// Profile p of the band is grid column first_profile + p read from the last row to the first.
// Eight rows give their runs of the band's columns at once, turned eight by eight in
// registers; the cache then holds the band's rows for the whole band.
void kelvane4::gather_profiles(std::int16_t first_profile)
{
    const int rows = extent(nrows);
    const int columns = extent(ncols);
    const int most = std::min(kProfileBandMostProfiles, kProfileBandCells / std::max(rows, 1));
    const int width = std::max(0, std::min(most, columns - first_profile));
    const auto stride = static_cast<std::size_t>(rows);
    int turned_rows = 0;
    int turned_width = 0;
#ifdef __SSE2__
    turned_width = width - width % 8;
    for (; turned_rows + 8 <= rows; turned_rows += 8)
    {
        const std::int16_t* from[8];
        for (int k = 0; k < 8; ++k)
        {
            from[k] = raw_array[rows - 1 - (turned_rows + k)] + first_profile;
            // The next band's run of the row: its cache lines arrive while this band is
            // written.
            __builtin_prefetch(from[k] + width);
            __builtin_prefetch(from[k] + width + 31);
        }
        for (int p = 0; p < turned_width; p += 8)
        {
            turn_block(from, static_cast<std::size_t>(p),
                       profile_band + static_cast<std::size_t>(p) * stride +
                           static_cast<std::size_t>(turned_rows),
                       stride);
        }
    }
#endif
    // The rest one cell at a time: the columns past the last eight for every row, and the
    // rows past the last eight for the columns turned above.
    for (int i = 0; i < rows; ++i)
    {
        const std::int16_t* from = raw_array[rows - 1 - i] + first_profile;
        std::int16_t* to = profile_band + i;
        const int p_first = i < turned_rows ? turned_width : 0;
        for (int p = p_first; p < width; ++p)
        {
            to[static_cast<std::size_t>(p) * stride] = from[p];
        }
    }
    profile_band_first = first_profile;
    profile_band_width = static_cast<std::int16_t>(width);
    profile_band_rows = static_cast<std::int16_t>(rows);
    profile_band_grid = raw_array;
}
