// Preview grid: the profiles read back post by post into map order.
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
    if (k.rotated_array == nullptr || k.nrows <= 0 || k.ncols <= 0)
    {
        return grid;
    }
    grid.rows = k.nrows;
    grid.columns = k.ncols;
    // The Type B records step 30 m for spacing code 3 and 10 m for code 1.
    grid.spacing = k.grid_spacing == 3 ? 30.0 : (k.grid_spacing == 1 ? 10.0 : 0.0);
    // The header's elevation unit is feet exactly when DDSH says FEET.
    grid.metres_per_unit = std::strcmp(k.elevation_unit, "FEET") == 0 ? 0.3048 : 1.0;
    grid.elevations.resize(static_cast<std::size_t>(grid.rows) *
                           static_cast<std::size_t>(grid.columns));
    for (int c = 0; c < grid.columns; ++c)
    {
        const std::int32_t* profile = k.rotated_array[c];
        for (int r = 0; r < grid.rows; ++r)
        {
            // Post r of the map's row order is post nrows - 1 - r of the profile.
            const auto bits = static_cast<std::uint16_t>(profile[grid.rows - 1 - r]);
            grid.elevations[static_cast<std::size_t>(r) * static_cast<std::size_t>(grid.columns) +
                            static_cast<std::size_t>(c)] = static_cast<std::int16_t>(bits);
        }
    }
    return grid;
}

} // namespace control
