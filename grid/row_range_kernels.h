// The kernel that takes a stored grid row into the column keys and the Type A range, in three
// forms giving the same keys and range: `kScalarRowRange` cell by cell (the reference),
// `kSse2RowRange` eight cells a step, `kAvx2RowRange` sixteen. chosen_row_range() is the widest
// the processor runs.
#pragma once

#include <cstdint>

namespace grid
{

// Takes count cells into the column keys at low and high (one pair a cell, dem::low_key and
// dem::high_key, keeping the least low and the greatest high key) and into the Type A range
// [min, max], which only grows.
using TakeCells = void (*)(const std::int16_t* cells, int count, std::int16_t* low,
                           std::int16_t* high, std::int16_t& min, std::int16_t& max);

struct RowRangeKernel
{
    const char* name;
    TakeCells take;
};

extern const RowRangeKernel kScalarRowRange;
// On a processor without the instructions of a form (another architecture, or no AVX2) its
// kernel is the scalar one.
extern const RowRangeKernel kSse2RowRange;
extern const RowRangeKernel kAvx2RowRange;

const RowRangeKernel& chosen_row_range();

} // namespace grid
