// Grid storage: row tables with one allocation per row, the raw grid, and its
// reorientation into south-to-north profiles ordered west to east.
// Defines: allocate de_allocate allocate2 de_allocate2 allocate3 de_allocate3 setup_array
//          process_array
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

// Gives entries 0 to count a row of `length` elements each; false when one cannot be had
// (the rows already given stay in the table, to be freed with it).
template <typename T> bool allocate_rows(T** table, std::int16_t count, std::int16_t length)
{
    const auto elements = static_cast<std::size_t>(extent(length));
    for (int r = 0; r <= extent(count); ++r)
    {
        table[r] = platform::new_array<T>(elements);
        if (table[r] == nullptr)
        {
            return false;
        }
    }
    return true;
}

template <typename T> void free_rows(T** table, std::int16_t count)
{
    for (int r = 0; r <= extent(count); ++r)
    {
        platform::delete_array(table[r]);
    }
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

// Turns raw_array into rotated_array: profile p is column p read from the last row to
// the first, each value the 16-bit pattern read as unsigned. Frees every other grid.
bool kelvane4::process_array()
{
    const int rows = extent(nrows);
    const int columns = extent(ncols);

    processed_array = new_table<std::uint16_t>(nrows);
    if (processed_array == nullptr || !allocate2(processed_array, nrows, ncols))
    {
        report_no_memory(nrows, ncols);
        run_status = 1;
        return false;
    }
    for (int r = 0; r < rows; ++r)
    {
        const std::int16_t* from = raw_array[r];
        std::uint16_t* to = processed_array[r];
        for (int c = 0; c < columns; ++c)
        {
            to[c] = static_cast<std::uint16_t>(from[c]);
        }
    }
    if (raw_array != nullptr)
    {
        de_allocate(raw_array, nrows);
        raw_array = nullptr;
    }

    // Half a turn: rows and the values within each row both reversed.
    mirror_array = new_table<std::uint16_t>(nrows);
    if (mirror_array == nullptr || !allocate2(mirror_array, nrows, ncols))
    {
        report_no_memory(nrows, ncols);
        run_status = 1;
        return false;
    }
    // The running indexes live in locals: a store into a grid row could otherwise alias
    // the 16-bit members and force a memory round trip per element. The members end with
    // the values the loops leave.
    int to_row = 0;
    for (int i = rows - 1; i >= 0; --i)
    {
        const std::uint16_t* from = processed_array[i];
        std::uint16_t* to = mirror_array[to_row];
        for (int j = columns - 1, to_column = 0; j >= 0; --j, ++to_column)
        {
            to[to_column] = from[j];
        }
        ++to_row;
    }
    col_counter = 0;
    row_counter = static_cast<std::int16_t>(to_row);
    for (int r = 0; r < rows; ++r)
    {
        std::copy(mirror_array[r], mirror_array[r] + columns, processed_array[r]);
    }
    row_counter = static_cast<std::int16_t>(rows - 1);
    col_counter = static_cast<std::int16_t>(columns - 1);
    if (mirror_array != nullptr)
    {
        de_allocate2(mirror_array, nrows);
        mirror_array = nullptr;
    }

    // A quarter turn: profile p takes column ncols - 1 - p of the turned grid.
    rotated_array = new_table<std::int32_t>(ncols);
    if (rotated_array == nullptr || !allocate3(rotated_array, ncols, nrows))
    {
        report_no_memory(nrows, ncols);
        run_status = 1;
        return false;
    }
    // In tiles of rows and profiles, so that both grids are walked within the cache.
    constexpr int kTile = 64;
    const int last_column = col_counter;
    for (int p0 = 0; p0 < columns; p0 += kTile)
    {
        const int p_end = std::min(columns, p0 + kTile);
        for (int k0 = 0; k0 < rows; k0 += kTile)
        {
            const int k_end = std::min(rows, k0 + kTile);
            for (int k = k0; k < k_end; ++k)
            {
                const std::uint16_t* from = processed_array[k];
                for (int p = p0; p < p_end; ++p)
                {
                    rotated_array[p][k] = std::int32_t{from[last_column - p]};
                }
            }
        }
    }
    col_counter = static_cast<std::int16_t>(last_column - columns);
    if (processed_array != nullptr)
    {
        de_allocate2(processed_array, nrows);
        processed_array = nullptr;
    }
    return true;
}
