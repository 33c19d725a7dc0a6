// The codes the Type A record gives for units and datums, from the converter's values: the
// writer puts them in the record, and a summary line names them.
#pragma once

#include "core/KELVANE7.h"

namespace dem
{

// Ground units at position 534: always 2, metres.
constexpr char kGroundUnitMetres = '2';

// Elevation units at position 540: 1 for feet, 2 for metres (and for a unit not known).
inline char elevation_unit_code(const kelvane4& k)
{
    return k.elevation_unit == kelvane4::ElevationUnit::kFeet ? '1' : '2';
}

// Vertical datum at position 890: 2 for NGVD 29, 3 for NAVD 88; without either 4 when the
// fifth byte of datum (the writer's datum text, k.datum) is 'C', else 2.
inline char vertical_datum_code(const kelvane4& k, const char* datum)
{
    switch (k.vertical_datum)
    {
    case kelvane4::VerticalDatum::kNgvd29:
        return '2';
    case kelvane4::VerticalDatum::kNavd88:
        return '3';
    case kelvane4::VerticalDatum::kUnknown:
        break;
    }
    return datum[4] == 'C' ? '4' : '2';
}

// Horizontal datum at position 892: 1 for NAD 27 (and for a datum not known), 2 for WGS 72,
// 3 for WGS 84, 4 for NAD 83.
inline char horizontal_datum_code(const kelvane4& k)
{
    switch (k.horizontal_datum)
    {
    case kelvane4::HorizontalDatum::kNad83:
        return '4';
    case kelvane4::HorizontalDatum::kWgs72:
        return '2';
    case kelvane4::HorizontalDatum::kWgs84:
        return '3';
    case kelvane4::HorizontalDatum::kNad27:
    case kelvane4::HorizontalDatum::kUnknown:
        break;
    }
    return '1';
}

} // namespace dem
