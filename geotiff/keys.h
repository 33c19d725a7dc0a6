// The georeferencing of a UTM grid as GeoTIFF 1.0 keys: the EPSG code of its datum and zone (or
// a user-defined UTM zone where there is none), its vertical datum and units, its citation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace geotiff
{

enum class Datum
{
    kNad27,
    kWgs72,
    kWgs84,
    kNad83
};

enum class VerticalDatum
{
    kNgvd29,
    kNavd88,
    kOther // local mean sea level, or none known: no vertical datum keys
};

enum class ElevationUnit
{
    kMetres,
    kUsFeet
};

// What the keys are chosen from: the datums, zone and unit the DEM's labels give.
struct Reference
{
    Datum datum = Datum::kNad27;
    int zone = 0; // UTM zone, 1 to 60, north
    VerticalDatum vertical = VerticalDatum::kNgvd29;
    ElevationUnit unit = ElevationUnit::kMetres;
};

// The reference the Type A codes stand for: horizontal datum '1' NAD 27, '2' WGS 72, '3' WGS 84,
// '4' NAD 83 (any other: NAD 27); vertical '2' NGVD 29, '3' NAVD 88 (any other: neither);
// elevation unit '1' feet (US survey feet), else metres.
Reference reference_of_codes(char horizontal, int zone, char vertical, char unit);

// Key ids and codes used in the key directory.
constexpr std::uint16_t kUserDefined = 32767;

// The EPSG code of the projected system of datum and UTM zone (north), or 0 when EPSG has none
// (NAD 27 zones 23 to 58, NAD 83 zones 24 to 58, any zone outside 1 to 60).
std::uint16_t projected_code(Datum datum, int zone);

// The EPSG code of the geographic system of the datum (4267, 4322, 4326, 4269).
std::uint16_t geographic_code(Datum datum);

// The EPSG code of the vertical system (NGVD29 in metres 7968, in US feet 5702; NAVD88 in
// metres 5703, in US feet 6360), or 0 for another vertical datum.
std::uint16_t vertical_code(VerticalDatum vertical, ElevationUnit unit);

// "NAD27 / UTM zone 16N + NGVD29 height (m)"; feet are "(ftUS)".
std::string citation(const Reference& reference);

// The key directory (header 1, 1, 0, N, then N keys of four shorts, sorted by key id) and the
// parameters its keys point into: the doubles of tag 34736 and the ASCII text of tag 34737,
// each text ending in '|'.
struct GeoKeys
{
    std::vector<std::uint16_t> directory;
    std::vector<double> doubles;
    std::string ascii;
};

GeoKeys geo_keys(const Reference& reference);

} // namespace geotiff
