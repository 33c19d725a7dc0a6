// The grid of a finer z resolution: BFP32 values in tenths or hundredths of the elevation
// unit, row-major beside raw_array, with its voids, its range and the check that it fits.
// Defines: setup_scaled_array settle_scaled_array
#include <algorithm>
#include <limits>
#include <string>

#include "core/KELVANE7.h"
#include "core/elevation_range.h"
#include "core/scaled_elevation.h"
#include "core/z_resolution.h"
#include "grid/row_tables.h"

namespace
{

using grid::extent;

// The extreme elevation as a decimal; a value held at the end of the 32-bit range stands for
// that value or one beyond it.
std::string extreme_text(std::int32_t steps, std::int32_t steps_per_unit)
{
    const bool held =
        steps == std::numeric_limits<std::int32_t>::max() || steps == sdts::kScaledVoid + 1;
    return (held ? (steps > 0 ? "at least " : "at most ") : "") +
           dem::steps_text(steps, steps_per_unit);
}

// The finest resolution coarser than steps_per_unit that holds both extremes; whole units hold
// every elevation.
std::int32_t fitting_steps(std::int32_t lowest, std::int32_t highest, std::int32_t steps_per_unit)
{
    for (std::int32_t steps = steps_per_unit / 10; steps > dem::kWholeUnits; steps /= 10)
    {
        // Truncating a truncated value again gives the value truncated at the coarser step.
        const std::int32_t divisor = steps_per_unit / steps;
        if (highest / divisor <= dem::kHighestField && lowest / divisor >= dem::kLowestField)
        {
            return steps;
        }
    }
    return dem::kWholeUnits;
}

} // namespace

bool kelvane4::setup_scaled_array()
{
    if (z_steps <= dem::kWholeUnits)
    {
        return true;
    }
    if (datatype != 'F')
    {
        const std::string what =
            std::string("z resolution ") + dem::resolution_text(z_steps) +
            " needs BFP32 elevations; " +
            (datatype == 'I' ? "BI16 elevations are whole units" : "the elevations are not BFP32");
        report_failure(control::RunResult::Failure::kData, ddsh_fileBuffer, what);
        return false;
    }
    // Cells that no CEL0 value reaches are void in raw_array, and marked so here too.
    if (!grid::new_table(*this, scaled_array, nrows, ncols, sdts::kScaledVoid, &kelvane4::allocate3,
                         &kelvane4::de_allocate3))
    {
        grid::report_no_memory(*this, "the z resolution grid", nrows, ncols);
        return false;
    }
    scaled_column_min = grid::range_row(scaled_array, nrows, ncols, 0);
    scaled_column_max = grid::range_row(scaled_array, nrows, ncols, 1);
    std::fill_n(scaled_column_min, extent(ncols), dem::kEmptyScaledMin);
    std::fill_n(scaled_column_max, extent(ncols), dem::kEmptyScaledMax);
    scaled_min_elevation = dem::kEmptyScaledMin;
    scaled_max_elevation = dem::kEmptyScaledMax;
    return true;
}

bool kelvane4::settle_scaled_array()
{
    if (scaled_array == nullptr)
    {
        return true;
    }
    const int rows = extent(nrows);
    const int columns = extent(ncols);
    for (int r = 0; r < rows; ++r)
    {
        const std::int16_t* stored = raw_array[r];
        std::int32_t* scaled = scaled_array[r];
        for (int c = 0; c < columns; ++c)
        {
            if (dem::is_void_elevation(stored[c]))
            {
                scaled[c] = sdts::kScaledVoid;
            }
        }
    }
    // The extremes of the values to be written: the Type A range in steps, which the CEL0
    // reader has kept (take_row_range); 0 fits, so a grid with none fits.
    const bool any = scaled_min_elevation <= scaled_max_elevation;
    const std::int32_t highest = any ? scaled_max_elevation : 0;
    const std::int32_t lowest = any ? scaled_min_elevation : 0;
    const bool high_fits = highest <= dem::kHighestField;
    if (high_fits && lowest >= dem::kLowestField)
    {
        return true;
    }
    const std::string what =
        std::string(high_fits ? "the lowest elevation, " : "the largest elevation, ") +
        extreme_text(high_fits ? lowest : highest, z_steps) +
        ", does not fit a DEM elevation field at z resolution " + dem::resolution_text(z_steps) +
        "; z resolution " + dem::resolution_text(fitting_steps(lowest, highest, z_steps)) + " fits";
    report_failure(control::RunResult::Failure::kData, cel0_fileBuffer, what);
    return false;
}
