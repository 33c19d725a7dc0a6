// Preview grid: the rows the Type B records gather their profiles from, copied in map order.
#include "cli/preview_grid.h"

#include <cstddef>
#include <cstdint>

#include "core/KELVANE7.h"
#include "core/elevation.h"

namespace cli
{

shade::Grid preview_grid(const kelvane4& k)
{
    shade::Grid grid;
    if (k.raw_array == nullptr || k.nrows <= 0 || k.ncols <= 0)
    {
        return grid;
    }
    grid.rows = k.nrows;
    grid.columns = k.ncols;
    // The step of the Type B records.
    grid.spacing = platform::spacing_metres(k.grid_spacing);
    // The unit the Type A header gives the elevations.
    grid.metres_per_unit = k.elevation_unit == kelvane4::ElevationUnit::kFeet ? 0.3048 : 1.0;
    grid.elevations.reserve(static_cast<std::size_t>(grid.rows) *
                            static_cast<std::size_t>(grid.columns));
    // raw_array's rows run from north to south as a map's do; profile c is its column c.
    for (int r = 0; r < grid.rows; ++r)
    {
        grid.elevations.insert(grid.elevations.end(), k.raw_array[r],
                               k.raw_array[r] + grid.columns);
    }
    return grid;
}

} // namespace cli
