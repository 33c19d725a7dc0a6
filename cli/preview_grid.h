// The grid a conversion wrote its Type B records from, laid out as a map for shading.
#pragma once

#include "shade/hillshade.h"

class kelvane4;

namespace cli
{

// The grid of a finished conversion that its Type B records were gathered from (raw_array:
// rows from north to south, each west to east; profile p is column p read from the south),
// with the grid spacing and the elevation unit of the DEM's header. With a finer z resolution
// it is the whole-unit grid, whose voids the finer one shares. Empty when there is no grid.
shade::Grid preview_grid(const kelvane4& k);

} // namespace cli
