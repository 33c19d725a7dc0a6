// The codes the Type A record gives for units and datums, from the converter's values: the
// writer puts them in the record, and a summary line names them.
#pragma once

#include <cstring>

#include "core/KELVANE7.h"
#include "core/elevation.h"

namespace dem
{

// Ground units at position 534: always 2, metres.
constexpr char kGroundUnitMetres = '2';

// Elevation units at position 540: 1 for feet, 2 for metres.
inline char elevation_unit_code(const kelvane4& k)
{
    return platform::unit_is_feet(k.elevation_unit) ? '1' : '2';
}

// Vertical datum at position 890: 2 for NGVD 29, 3 for NAVD 88; without either 4 when the
// fifth byte of datum (the writer's datum text, k.datum) is 'C', else 2.
inline char vertical_datum_code(const kelvane4& k, const char* datum)
{
    if (std::strcmp(k.vertical_datum, "NGVD") == 0)
    {
        return '2';
    }
    if (std::strcmp(k.vertical_datum, "NAVD") == 0)
    {
        return '3';
    }
    return datum[4] == 'C' ? '4' : '2';
}

// Horizontal datum at position 892: 1 for NAD 27 (and without a letter), 4 for NAD 83.
inline char horizontal_datum_code(const kelvane4& k)
{
    return k.horizontal_datum_letter == 'X' ? '4' : '1';
}

} // namespace dem
