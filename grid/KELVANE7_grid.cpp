// Grid storage: row tables whose rows share one allocation, the raw grid, and what is left of
// its reorientation into south-to-north profiles, which the Type B writer gathers.
// Defines: allocate de_allocate allocate2 de_allocate2 allocate3 de_allocate3 setup_array
//          process_array gather_profiles
#include <algorithm>

#include "control/KELVANE7.h"
#include "platform/console.h"
#include "platform/memory.h"

namespace
{

// The value of cells that no CEL0 value reaches.
constexpr std::int16_t kVoid = -32767;

// A negative count of rows or columns is treated as 0.
int extent(std::int16_t count)
{
    return std::max(0, static_cast<int>(count));
}

// Table of count + 1 row pointers, all null, or null when memory runs out.
template <typename T> T** new_table(std::int16_t count)
{
    const auto entries = static_cast<std::size_t>(extent(count)) + 1;
    T** table = platform::new_array<T*>(entries);
    if (table != nullptr)
    {
        std::fill(table, table + entries, nullptr);
    }
    return table;
}

// Gives entries 0 to count a row of `length` elements each, all rows in one allocation (row r
// at r * length), which saves a call to the allocator and its bookkeeping per row; false when
// the rows cannot be had (the table then holds none).
template <typename T> bool allocate_rows(T** table, std::int16_t count, std::int16_t length)
{
    const auto elements = static_cast<std::size_t>(extent(length));
    const auto rows = static_cast<std::size_t>(extent(count)) + 1;
    T* block = static_cast<T*>(platform::allocate_block(rows * elements * sizeof(T)));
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

void report_no_memory(std::int16_t rows, std::int16_t columns)
{
    platform::print("Not enough memory for a grid of ");
    platform::print_int(rows);
    platform::print(" rows and ");
    platform::print_int(columns);
    platform::print(" columns; no DEM written.");
    platform::end_line();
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

bool kelvane4::allocate2(std::uint16_t** tempArray, std::int16_t rows, std::int16_t columns)
{
    return allocate_rows(tempArray, rows, columns);
}

void kelvane4::de_allocate2(std::uint16_t** tempArray, std::int16_t rows)
{
    free_rows(tempArray, rows);
}

bool kelvane4::allocate3(std::int32_t** tempArray, std::int16_t columns, std::int16_t rows)
{
    return allocate_rows(tempArray, columns, rows);
}

void kelvane4::de_allocate3(std::int32_t** tempArray, std::int16_t columnss)
{
    free_rows(tempArray, columnss);
}

// Creates raw_array: number_rows + 1 rows of number_columns void cells. On failure it
// prints one line, sets run_status and returns false.
bool kelvane4::setup_array(std::int16_t number_rows, std::int16_t number_columns)
{
    // A new grid may take the place of an old one: no profile gathered from that is kept.
    profile_band_first = -1;
    raw_array = new_table<std::int16_t>(number_rows);
    if (raw_array == nullptr || !allocate(raw_array, number_rows, number_columns))
    {
        if (raw_array != nullptr)
        {
            de_allocate(raw_array, number_rows);
            raw_array = nullptr;
        }
        report_no_memory(number_rows, number_columns);
        run_status = 1;
        return false;
    }
    for (int r = 0; r <= extent(number_rows); ++r)
    {
        std::fill(raw_array[r], raw_array[r] + extent(number_columns), kVoid);
    }
    return true;
}

// The Type B writer gathers each profile straight from raw_array, so no turned copy of the
// grid is built: processed_array, mirror_array and rotated_array stay null, and raw_array
// lives until the destructor. The loop counters end as the turn's loops left them.
bool kelvane4::process_array()
{
    row_counter = static_cast<std::int16_t>(extent(nrows) - 1);
    col_counter = -1;
    profile_band_first = -1;
    return true;
}

// Profile p of the band is grid column first_profile + p read from the last row to the first.
// Each grid row gives its run of the band's columns at once, which the cache then holds for
// the whole band.
void kelvane4::gather_profiles(std::int16_t first_profile)
{
    const int rows = extent(nrows);
    const int columns = extent(ncols);
    const int most = std::min(kProfileBandMostProfiles, kProfileBandCells / std::max(rows, 1));
    const int width = std::max(0, std::min(most, columns - first_profile));
    for (int i = 0; i < rows; ++i)
    {
        const std::int16_t* from = raw_array[rows - 1 - i] + first_profile;
        // The next band's run of the row: its cache lines arrive while this band is written.
        __builtin_prefetch(from + width);
        __builtin_prefetch(from + width + 31);
        std::int16_t* to = profile_band + i;
        for (int p = 0; p < width; ++p)
        {
            to[static_cast<std::size_t>(p) * static_cast<std::size_t>(rows)] = from[p];
        }
    }
    profile_band_first = first_profile;
    profile_band_width = static_cast<std::int16_t>(width);
    profile_band_rows = static_cast<std::int16_t>(rows);
    profile_band_grid = raw_array;
}
