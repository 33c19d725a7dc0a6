// The GeoTIFF keys: the EPSG tables by datum and zone, the vertical codes, and the key
// directories of a zone with a code and of a user-defined one.
#include "geotiff/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using geotiff::Datum;
using geotiff::ElevationUnit;
using geotiff::Reference;
using geotiff::VerticalDatum;

const char* datum_name(Datum datum)
{
    switch (datum)
    {
    case Datum::kNad27:
        return "NAD27";
    case Datum::kWgs72:
        return "WGS72";
    case Datum::kWgs84:
        return "WGS84";
    case Datum::kNad83:
        return "NAD83";
    }
    // Reached only by a value outside the four enumerators. The switch has no default, so a
    // compiler that checks enum switches can still warn when a datum is added without a name.
    return "";
}

// One row of the lookup table: the zone is a plain int so that rows can also hold zones outside 1
// to 60.
struct ProjectedCase
{
    Datum datum;
    int zone;
    std::uint16_t code; // 0: user-defined
};

// The rows sit on both sides of each change in the tables. NAD27 zone 22 gives 26700 + 22 = 26722
// and zone 23 gives 0, then zones 59 and 60 leave that pattern with 3370 and 3371. NAD83 breaks
// one zone later, between 23 and 24. Zones 0, 61 and -1 must give 0 instead of a number computed
// from the base.
const ProjectedCase kProjected[] = {
    {Datum::kNad27, 1, 26701},  {Datum::kNad27, 16, 26716}, {Datum::kNad27, 22, 26722},
    {Datum::kNad27, 23, 0},     {Datum::kNad27, 28, 0},     {Datum::kNad27, 58, 0},
    {Datum::kNad27, 59, 3370},  {Datum::kNad27, 60, 3371},  {Datum::kNad83, 1, 26901},
    {Datum::kNad83, 13, 26913}, {Datum::kNad83, 23, 26923}, {Datum::kNad83, 24, 0},
    {Datum::kNad83, 58, 0},     {Datum::kNad83, 59, 3372},  {Datum::kNad83, 60, 3373},
    {Datum::kWgs72, 1, 32201},  {Datum::kWgs72, 60, 32260}, {Datum::kWgs84, 1, 32601},
    {Datum::kWgs84, 16, 32616}, {Datum::kWgs84, 60, 32660}, {Datum::kWgs84, 0, 0},
    {Datum::kWgs84, 61, 0},     {Datum::kNad27, -1, 0},
};

TEST(GeoKeys, ProjectedCodeByDatumAndZone)
{
    for (const auto& c : kProjected)
    {
        // All rows share one EXPECT line, so the trace is what tells which datum and zone failed.
        SCOPED_TRACE(std::string(datum_name(c.datum)) + " zone " + std::to_string(c.zone));
        EXPECT_EQ(geotiff::projected_code(c.datum, c.zone), c.code);
    }
}

TEST(GeoKeys, GeographicAndVerticalCodes)
{
    EXPECT_EQ(geotiff::geographic_code(Datum::kNad27), 4267);
    EXPECT_EQ(geotiff::geographic_code(Datum::kNad83), 4269);
    EXPECT_EQ(geotiff::geographic_code(Datum::kWgs72), 4322);
    EXPECT_EQ(geotiff::geographic_code(Datum::kWgs84), 4326);
    // The code depends on datum and unit together, and no fixed step leads from metres to feet:
    // NGVD29 goes from 7968 down to 5702, NAVD88 from 5703 up to 6360.
    EXPECT_EQ(geotiff::vertical_code(VerticalDatum::kNgvd29, ElevationUnit::kMetres), 7968);
    EXPECT_EQ(geotiff::vertical_code(VerticalDatum::kNgvd29, ElevationUnit::kUsFeet), 5702);
    EXPECT_EQ(geotiff::vertical_code(VerticalDatum::kNavd88, ElevationUnit::kMetres), 5703);
    EXPECT_EQ(geotiff::vertical_code(VerticalDatum::kNavd88, ElevationUnit::kUsFeet), 6360);
    // A vertical datum without a code gives 0, the same "no code" value that projected_code
    // returns.
    EXPECT_EQ(geotiff::vertical_code(VerticalDatum::kOther, ElevationUnit::kMetres), 0);
}

// The Type A codes the converter gives, as the keys take them.
struct CodesCase
{
    char horizontal;
    char vertical;
    char unit;
    Datum datum;
    VerticalDatum vertical_datum;
    ElevationUnit elevation_unit;
};

// The first four rows take each horizontal code from '1' to '4' with the known vertical and unit
// codes. The last two fix the fallbacks: a blank or '5' gives NAD27, vertical '1' or '4' gives
// kOther, and unit '3' gives metres.
const CodesCase kCodes[] = {
    {'1', '2', '2', Datum::kNad27, VerticalDatum::kNgvd29, ElevationUnit::kMetres},
    {'2', '3', '1', Datum::kWgs72, VerticalDatum::kNavd88, ElevationUnit::kUsFeet},
    {'3', '2', '1', Datum::kWgs84, VerticalDatum::kNgvd29, ElevationUnit::kUsFeet},
    {'4', '3', '2', Datum::kNad83, VerticalDatum::kNavd88, ElevationUnit::kMetres},
    {' ', '1', '2', Datum::kNad27, VerticalDatum::kOther, ElevationUnit::kMetres},
    {'5', '4', '3', Datum::kNad27, VerticalDatum::kOther, ElevationUnit::kMetres},
};

TEST(GeoKeys, ReferenceOfTheTypeACodes)
{
    for (const auto& c : kCodes)
    {
        // The inner parentheses keep the commas of the braced list from splitting the macro's
        // argument. The braces build a string of the three characters, such as "122" for the first
        // row.
        SCOPED_TRACE((std::string{c.horizontal, c.vertical, c.unit}));
        // The zone is the same for every row because it must pass through unchanged, whatever the
        // codes are.
        const Reference r = geotiff::reference_of_codes(c.horizontal, 17, c.vertical, c.unit);
        EXPECT_EQ(r.datum, c.datum);
        EXPECT_EQ(r.zone, 17);
        EXPECT_EQ(r.vertical, c.vertical_datum);
        EXPECT_EQ(r.unit, c.elevation_unit);
    }
}

struct CitationCase
{
    Reference reference;
    const char* text;
};

// The expected texts are written out in full because the citation spells "WGS 84" and "WGS 72"
// with a space, unlike datum_name. Zone 5 is not padded to 05, and with kOther the text stops
// after the zone, without a " + " part.
const CitationCase kCitations[] = {
    {{Datum::kNad27, 16, VerticalDatum::kNgvd29, ElevationUnit::kMetres},
     "NAD27 / UTM zone 16N + NGVD29 height (m)"},
    {{Datum::kNad83, 13, VerticalDatum::kNavd88, ElevationUnit::kUsFeet},
     "NAD83 / UTM zone 13N + NAVD88 height (ftUS)"},
    {{Datum::kWgs84, 5, VerticalDatum::kNgvd29, ElevationUnit::kUsFeet},
     "WGS 84 / UTM zone 5N + NGVD29 height (ftUS)"},
    {{Datum::kWgs72, 60, VerticalDatum::kOther, ElevationUnit::kMetres}, "WGS 72 / UTM zone 60N"},
};

TEST(GeoKeys, Citation)
{
    for (const auto& c : kCitations)
    {
        EXPECT_EQ(geotiff::citation(c.reference), c.text);
    }
}

TEST(GeoKeys, DirectoryOfAZoneWithAnEpsgCode)
{
    const geotiff::GeoKeys keys =
        geotiff::geo_keys({Datum::kNad83, 13, VerticalDatum::kNavd88, ElevationUnit::kUsFeet});
    // The closing '|' ends an ASCII value in GeoTIFF. It is not part of what citation() returns,
    // but the key's count includes it: 43 characters of text give a length of 44.
    const std::string ascii = "NAD83 / UTM zone 13N + NAVD88 height (ftUS)|";
    const auto length = static_cast<std::uint16_t>(ascii.size());
    // Each row is key id, location, count and value. Location 0 means that the value stands in the
    // row itself; 34737 means that it is an offset into the ASCII text. Since 26913 defines the
    // whole projection, no geographic or projection parameter keys follow. The ground unit stays
    // metres although the heights are in feet.
    const std::vector<std::uint16_t> expected = {
        1,    1,     0,      8,     // GeoTIFF 1.0, eight keys
        1024, 0,     1,      1,     // projected
        1025, 0,     1,      1,     // PixelIsArea
        1026, 34737, length, 0,     // the citation
        3072, 0,     1,      26913, // NAD83 / UTM zone 13N
        3076, 0,     1,      9001,  // metres on the ground
        4096, 0,     1,      6360,  // NAVD88 height (ftUS)
        4098, 0,     1,      5103,  // NAVD88
        4099, 0,     1,      9003,  // US survey feet
    };
    EXPECT_EQ(keys.directory, expected);
    EXPECT_TRUE(keys.doubles.empty());
    EXPECT_EQ(keys.ascii, ascii);
}

TEST(GeoKeys, DirectoryOfAUserDefinedZone)
{
    const geotiff::GeoKeys keys =
        geotiff::geo_keys({Datum::kNad27, 23, VerticalDatum::kNgvd29, ElevationUnit::kMetres});
    const std::string ascii = "NAD27 / UTM zone 23N + NGVD29 height (m)|";
    const auto length = static_cast<std::uint16_t>(ascii.size());
    // NAD27 zone 23 has no code, so nine keys join the eight of a coded zone: 2048, 2054, 3074,
    // 3075, 3080 to 3083 and 3092. Rows with location 34736 hold an index into the doubles, and
    // 16023 is 16000 + zone 23.
    const std::vector<std::uint16_t> expected = {
        1,    1,     0,      17,    //
        1024, 0,     1,      1,     //
        1025, 0,     1,      1,     //
        1026, 34737, length, 0,     //
        2048, 0,     1,      4267,  // NAD27
        2054, 0,     1,      9102,  // degrees
        3072, 0,     1,      32767, // user-defined
        3074, 0,     1,      16023, // UTM zone 23N
        3075, 0,     1,      1,     // Transverse Mercator
        3076, 0,     1,      9001,  //
        3080, 34736, 1,      0,     // central meridian
        3081, 34736, 1,      1,     // latitude of origin
        3082, 34736, 1,      2,     // false easting
        3083, 34736, 1,      3,     // false northing
        3092, 34736, 1,      4,     // scale
        4096, 0,     1,      7968,  //
        4098, 0,     1,      5102,  //
        4099, 0,     1,      9001,  //
    };
    EXPECT_EQ(keys.directory, expected);
    // The order must match the indexes 0 to 4 in the directory above. The central meridian is 6 x
    // 23 - 183 = -45 degrees.
    EXPECT_EQ(keys.doubles, (std::vector<double>{-45.0, 0.0, 500000.0, 0.0, 0.9996}));
    EXPECT_EQ(keys.ascii, ascii);
}

// Every datum, zone, vertical datum and unit: a 1.0 header with the right count, keys sorted by
// id, every location inside its parameters, the central meridian of the zone where it is
// spelt out, and a code or a user-defined zone, never both.
TEST(GeoKeys, EveryZoneGivesAWellFormedDirectory)
{
    const Datum datums[] = {Datum::kNad27, Datum::kWgs72, Datum::kWgs84, Datum::kNad83};
    const VerticalDatum verticals[] = {VerticalDatum::kNgvd29, VerticalDatum::kNavd88,
                                       VerticalDatum::kOther};
    for (const Datum datum : datums)
    {
        for (int zone = 1; zone <= 60; ++zone)
        {
            for (const VerticalDatum vertical : verticals)
            {
                for (const ElevationUnit unit : {ElevationUnit::kMetres, ElevationUnit::kUsFeet})
                {
                    SCOPED_TRACE(std::string(datum_name(datum)) + " zone " + std::to_string(zone));
                    const geotiff::GeoKeys keys = geotiff::geo_keys({datum, zone, vertical, unit});
                    const auto& d = keys.directory;
                    // These two checks are fatal because the code below reads the header and then
                    // whole groups of four; a shorter or uneven directory would be read past its
                    // end.
                    ASSERT_GE(d.size(), 4U);
                    ASSERT_EQ(d.size() % 4, 0U);
                    EXPECT_EQ(d[0], 1);
                    EXPECT_EQ(d[1], 1);
                    EXPECT_EQ(d[2], 0);
                    // The count leaves out the header's own group: 36 values make 9 groups and 8
                    // keys.
                    EXPECT_EQ(d[3], d.size() / 4 - 1);
                    // Stays 0 if key 3072 is absent, and the comparison after the loop then fails.
                    std::uint16_t projected = 0;
                    for (std::size_t k = 4; k < d.size(); k += 4)
                    {
                        // The first key has only the header before it, which is no key id. The
                        // strict comparison for the others also rules out a repeated key.
                        if (k > 4)
                        {
                            EXPECT_LT(d[k - 4], d[k]) << "keys out of order";
                        }
                        if (d[k + 1] == 34736)
                        {
                            EXPECT_LT(d[k + 3], keys.doubles.size());
                        }
                        else if (d[k + 1] == 34737)
                        {
                            // Offset plus count may equal the size, as the text can end exactly
                            // there: 0 + 41 for a text of 41 characters. The last character is
                            // then at 40 and must be the '|'.
                            EXPECT_LE(d[k + 3] + d[k + 2], keys.ascii.size());
                            EXPECT_EQ(keys.ascii[d[k + 3] + d[k + 2] - 1U], '|');
                        }
                        else
                        {
                            // Any other key must hold its single value in place, so a location
                            // other than the two parameter tags fails here.
                            EXPECT_EQ(d[k + 1], 0);
                            EXPECT_EQ(d[k + 2], 1);
                        }
                        if (d[k] == 3072)
                        {
                            projected = d[k + 3];
                        }
                    }
                    const std::uint16_t code = geotiff::projected_code(datum, zone);
                    EXPECT_EQ(projected, code != 0 ? code : geotiff::kUserDefined);
                    if (code == 0)
                    {
                        // Fatal, because the next line reads the first double.
                        ASSERT_EQ(keys.doubles.size(), 5U);
                        // Zone 1 gives -177 and zone 60 gives 177. Whole numbers of this size are
                        // exact in a double, so plain equality holds.
                        EXPECT_EQ(keys.doubles[0], 6.0 * zone - 183.0);
                    }
                    else
                    {
                        EXPECT_TRUE(keys.doubles.empty());
                    }
                }
            }
        }
    }
}

} // namespace
