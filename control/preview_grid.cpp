// Preview grid: the rows the Type B records gather their profiles from, copied in map order.
#include "control/preview_grid.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "control/KELVANE7.h"

namespace control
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
    // The Type B records step 30 m for spacing code 3 and 10 m for code 1.
    grid.spacing = k.grid_spacing == 3 ? 30.0 : (k.grid_spacing == 1 ? 10.0 : 0.0);
    // The header's elevation unit is feet exactly when DDSH says FEET.
    grid.metres_per_unit = std::strcmp(k.elevation_unit, "FEET") == 0 ? 0.3048 : 1.0;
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

} // namespace control
