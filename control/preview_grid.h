// The grid a conversion wrote its Type B records from, laid out as a map for shading.
#pragma once

#include "shade/hillshade.h"

class kelvane4;

namespace control
{

// The profiles of a finished conversion (rotated_array: profile p is column p from south to
// north, each value a 16-bit pattern) turned back into rows from north to south, with the
// grid spacing and the elevation unit of the DEM's header. Empty when there are no profiles.
shade::Grid preview_grid(const kelvane4& k);

} // namespace control
