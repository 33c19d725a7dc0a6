// The row tables of the grids (raw_array and scaled_array): how one is made, filled and given
// back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/KELVANE7.h"
#include "platform/memory.h"

namespace grid
{

// A negative count of rows or columns is treated as 0.
inline int extent(std::int16_t count)
{
    return std::max(0, static_cast<int>(count));
}

// Rows of every grid block beyond the table's: the two column range rows after the spare row.
inline constexpr std::size_t kRangeRows = 2;

// Range row `which` (0 or 1) of a table of count + 1 rows of `length` cells that the converter's
// allocation made: the rows follow the spare row in the same block.
template <typename T>
T* range_row(T* const* table, std::int16_t count, std::int16_t length, int which)
{
    const auto elements = static_cast<std::size_t>(extent(length));
    return table[0] +
           (static_cast<std::size_t>(extent(count)) + 1 + static_cast<std::size_t>(which)) *
               elements;
}

// Frees the table, when there is one, with the converter's free for its type, and leaves it
// null.
template <typename T>
void release(kelvane4& k, T**& table, std::int16_t count,
             void (kelvane4::*free_table)(T**, std::int16_t))
{
    if (table != nullptr)
    {
        (k.*free_table)(table, count);
        table = nullptr;
    }
}

// Makes table a table of count + 1 rows of `length` cells each, every cell `fill`, with the
// converter's allocation and free for its type; false, with the table null and nothing held,
// when memory runs out.
template <typename T>
bool new_table(kelvane4& k, T**& table, std::int16_t count, std::int16_t length, T fill,
               bool (kelvane4::*allocate_table)(T**, std::int16_t, std::int16_t),
               void (kelvane4::*free_table)(T**, std::int16_t))
{
    const auto entries = static_cast<std::size_t>(extent(count)) + 1;
    table = platform::new_array<T*>(entries);
    if (table == nullptr)
    {
        return false;
    }
    std::fill(table, table + entries, nullptr);
    if (!(k.*allocate_table)(table, count, length))
    {
        release(k, table, count, free_table);
        return false;
    }
    for (std::size_t r = 0; r < entries; ++r)
    {
        std::fill(table[r], table[r] + extent(length), fill);
    }
    return true;
}

// Reports as the run's failure that the grid (named as "a grid") of rows x columns does not
// fit.
inline void report_no_memory(kelvane4& k, const char* grid, std::int16_t rows, std::int16_t columns)
{
    const std::string what = std::string("Not enough memory for ") + grid + " of " +
                             std::to_string(rows) + " rows and " + std::to_string(columns) +
                             " columns; no DEM written.";
    k.report_failure(control::RunResult::Failure::kMemory, "", what);
}

} // namespace grid
