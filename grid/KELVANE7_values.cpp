// The BFP32 values as they are, for a grid written in another format than the DEM.
// Defines: setup_value_grid
#include <algorithm>
#include <cstddef>
#include <limits>

#include "core/KELVANE7.h"
#include "grid/row_tables.h"
#include "platform/memory.h"

bool kelvane4::setup_value_grid()
{
    if (!grid_output || datatype != 'F' || value_grid != nullptr)
    {
        return true;
    }
    // One spare row, as raw_array has, for the records beyond those LDEF declares.
    const std::size_t cells = (static_cast<std::size_t>(grid::extent(nrows)) + 1) *
                              static_cast<std::size_t>(grid::extent(ncols));
    value_grid = static_cast<float*>(platform::allocate_block(cells * sizeof(float)));
    if (value_grid == nullptr)
    {
        grid::report_no_memory(*this, "the grid of values", nrows, ncols);
        return false;
    }
    // Cells that no CEL0 value reaches are void in raw_array; here they hold no number.
    std::fill(value_grid, value_grid + cells, std::numeric_limits<float>::quiet_NaN());
    return true;
}
