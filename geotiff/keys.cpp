// GeoTIFF keys of a UTM grid: the EPSG tables of the projected and vertical systems, and the
// key directory of a grid with an EPSG code or of a user-defined UTM zone.
#include "geotiff/keys.h"

namespace geotiff
{
namespace
{

// Key ids.
constexpr std::uint16_t kModelType = 1024;
constexpr std::uint16_t kRasterType = 1025;
constexpr std::uint16_t kCitation = 1026;
constexpr std::uint16_t kGeographicType = 2048;
constexpr std::uint16_t kGeogAngularUnits = 2054;
constexpr std::uint16_t kProjectedType = 3072;
constexpr std::uint16_t kProjection = 3074;
constexpr std::uint16_t kProjCoordTrans = 3075;
constexpr std::uint16_t kProjLinearUnits = 3076;
constexpr std::uint16_t kNatOriginLong = 3080;
constexpr std::uint16_t kNatOriginLat = 3081;
constexpr std::uint16_t kFalseEasting = 3082;
constexpr std::uint16_t kFalseNorthing = 3083;
constexpr std::uint16_t kScaleAtNatOrigin = 3092;
constexpr std::uint16_t kVerticalType = 4096;
constexpr std::uint16_t kVerticalDatum = 4098;
constexpr std::uint16_t kVerticalUnits = 4099;

// Where a key's value is: in the entry itself, or at an index of a parameter tag.
constexpr std::uint16_t kInEntry = 0;
constexpr std::uint16_t kInDoubles = 34736;
constexpr std::uint16_t kInAscii = 34737;

// Codes.
constexpr std::uint16_t kModelProjected = 1;
constexpr std::uint16_t kPixelIsArea = 1;
constexpr std::uint16_t kDegree = 9102;
constexpr std::uint16_t kTransverseMercator = 1;
constexpr std::uint16_t kMetre = 9001;
constexpr std::uint16_t kUsSurveyFoot = 9003;
// Projection "UTM zone ZN" is 16000 + Z.
constexpr std::uint16_t kUtmNorthProjections = 16000;

// Appends one entry of four shorts at the end of the directory. It neither sorts nor looks for an
// id already there, so the order of the calls is the order of the keys and callers must add them
// by ascending id.
void add_key(GeoKeys& keys, std::uint16_t id, std::uint16_t location, std::uint16_t count,
             std::uint16_t value)
{
    keys.directory.insert(keys.directory.end(), {id, location, count, value});
}

void add_value(GeoKeys& keys, std::uint16_t id, std::uint16_t value)
{
    add_key(keys, id, kInEntry, 1, value);
}

void add_double(GeoKeys& keys, std::uint16_t id, double value)
{
    // The index is the size before the push: the first double gets index 0, the second 1. Pushing
    // first would make each key point one past its value.
    add_key(keys, id, kInDoubles, 1, static_cast<std::uint16_t>(keys.doubles.size()));
    keys.doubles.push_back(value);
}

} // namespace

// No code is rejected: an unknown one falls to the last choice of its chain. The zone is stored as
// given, and its range is first tested in projected_code.
Reference reference_of_codes(char horizontal, int zone, char vertical, char unit)
{
    Reference reference;
    reference.datum = horizontal == '2'   ? Datum::kWgs72
                      : horizontal == '3' ? Datum::kWgs84
                      : horizontal == '4' ? Datum::kNad83
                                          : Datum::kNad27;
    reference.zone = zone;
    reference.vertical = vertical == '2'   ? VerticalDatum::kNgvd29
                         : vertical == '3' ? VerticalDatum::kNavd88
                                           : VerticalDatum::kOther;
    reference.unit = unit == '1' ? ElevationUnit::kUsFeet : ElevationUnit::kMetres;
    return reference;
}

// A result of 0 is what sends geo_keys to its user-defined branch.
std::uint16_t projected_code(Datum datum, int zone)
{
    // Tested before the cast below, where a negative zone would wrap to a large unsigned number.
    if (zone < 1 || zone > 60)
    {
        return 0;
    }
    const auto z = static_cast<std::uint16_t>(zone);
    switch (datum)
    {
    case Datum::kNad27:
        // Zones 1 to 22 are a plain offset, so zone 16 gives 26716. Zones 59 and 60 have codes
        // outside that run and are matched one by one.
        return zone <= 22   ? static_cast<std::uint16_t>(26700 + z)
               : zone == 59 ? std::uint16_t{3370}
               : zone == 60 ? std::uint16_t{3371}
                            : std::uint16_t{0};
    case Datum::kNad83:
        // Zone 24 (9712) is newer than the databases many readers carry: left user-defined.
        return zone <= 23   ? static_cast<std::uint16_t>(26900 + z)
               : zone == 59 ? std::uint16_t{3372}
               : zone == 60 ? std::uint16_t{3373}
                            : std::uint16_t{0};
    case Datum::kWgs72:
        // Every zone from 1 to 60 has a code here, so this datum and WGS 84 reach 0 only through
        // the range test above.
        return static_cast<std::uint16_t>(32200 + z);
    case Datum::kWgs84:
        return static_cast<std::uint16_t>(32600 + z);
    }
    return 0;
}

std::uint16_t geographic_code(Datum datum)
{
    switch (datum)
    {
    case Datum::kNad27:
        return 4267;
    case Datum::kWgs72:
        return 4322;
    case Datum::kWgs84:
        return 4326;
    case Datum::kNad83:
        return 4269;
    }
    return 0;
}

// The unit is part of the system, so the same datum gives a different code in feet and in metres.
// A result of 0 makes geo_keys leave out both the vertical system and its datum.
std::uint16_t vertical_code(VerticalDatum vertical, ElevationUnit unit)
{
    const bool feet = unit == ElevationUnit::kUsFeet;
    switch (vertical)
    {
    case VerticalDatum::kNgvd29:
        return feet ? 5702 : 7968;
    case VerticalDatum::kNavd88:
        return feet ? 6360 : 5703;
    case VerticalDatum::kOther:
        break;
    }
    return 0;
}

std::string citation(const Reference& reference)
{
    // The datums as EPSG names them in the names of the systems.
    static const char* const kHorizontal[] = {"NAD27", "WGS 72", "WGS 84", "NAD83"};
    // The enumerator's value is the index, so the table must keep the order of Datum; a datum
    // added or moved there needs the same change here.
    std::string text = std::string(kHorizontal[static_cast<int>(reference.datum)]) +
                       " / UTM zone " + std::to_string(reference.zone) + "N";
    // Without a known vertical datum the text ends after the zone, as in "WGS 84 / UTM zone 33N",
    // and does not mention the elevation unit.
    if (reference.vertical != VerticalDatum::kOther)
    {
        text += reference.vertical == VerticalDatum::kNgvd29 ? " + NGVD29" : " + NAVD88";
        text += reference.unit == ElevationUnit::kUsFeet ? " height (ftUS)" : " height (m)";
    }
    return text;
}

// Both branches and the vertical keys after them add ids in ascending order, which the format
// requires of the directory. A new key has to go in at the place its id gives it.
GeoKeys geo_keys(const Reference& reference)
{
    GeoKeys keys;
    // GeoTIFF 1.0: version 1, revision 1.0; the key count is set at the end.
    keys.directory = {1, 1, 0, 0};
    add_value(keys, kModelType, kModelProjected);
    add_value(keys, kRasterType, kPixelIsArea);
    keys.ascii = citation(reference) + "|";
    // The count takes in the closing bar, so the text must be complete first: "WGS 84 / UTM zone
    // 33N" has 21 characters and gives 22. The index is 0 because this is the only text.
    add_key(keys, kCitation, kInAscii, static_cast<std::uint16_t>(keys.ascii.size()), 0);
    const std::uint16_t code = projected_code(reference.datum, reference.zone);
    if (code != 0)
    {
        add_value(keys, kProjectedType, code);
        // The unit of eastings and northings, which stays metres even when elevations are in feet.
        add_value(keys, kProjLinearUnits, kMetre);
    }
    else
    {
        // A UTM zone of the datum spelt out: the datum's geographic system, degrees, and
        // Transverse Mercator with the zone's central meridian.
        add_value(keys, kGeographicType, geographic_code(reference.datum));
        add_value(keys, kGeogAngularUnits, kDegree);
        add_value(keys, kProjectedType, kUserDefined);
        add_value(keys, kProjection,
                  static_cast<std::uint16_t>(kUtmNorthProjections + reference.zone));
        add_value(keys, kProjCoordTrans, kTransverseMercator);
        add_value(keys, kProjLinearUnits, kMetre);
        // Zones are 6 degrees wide from 180 west, and this is the middle of one: NAD 27 zone 30
        // gives 180 - 183 = -3, or 3 degrees west, with projection 16030 above.
        add_double(keys, kNatOriginLong, 6.0 * reference.zone - 183.0);
        add_double(keys, kNatOriginLat, 0.0);
        // The usual UTM offset in metres, which keeps eastings west of the central meridian
        // positive.
        add_double(keys, kFalseEasting, 500000.0);
        add_double(keys, kFalseNorthing, 0.0);
        add_double(keys, kScaleAtNatOrigin, 0.9996);
    }
    const std::uint16_t vertical = vertical_code(reference.vertical, reference.unit);
    if (vertical != 0)
    {
        add_value(keys, kVerticalType, vertical);
        // Two choices are enough, since a nonzero system code rules out kOther.
        add_value(keys, kVerticalDatum,
                  reference.vertical == VerticalDatum::kNgvd29 ? std::uint16_t{5102}
                                                               : std::uint16_t{5103});
    }
    // Added even when the vertical datum is unknown, so the elevations still carry their unit.
    add_value(keys, kVerticalUnits,
              reference.unit == ElevationUnit::kUsFeet ? kUsSurveyFoot : kMetre);
    // The header fills four shorts like a key, hence the 1 taken off. With an EPSG code and a
    // known vertical datum there are 36 shorts, and 36 / 4 - 1 = 8 keys. This has to follow the
    // last key added.
    keys.directory[3] = static_cast<std::uint16_t>(keys.directory.size() / 4 - 1);
    return keys;
}

} // namespace geotiff
