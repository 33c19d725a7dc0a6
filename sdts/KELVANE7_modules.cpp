// Metadata readers: encoding and unit (DDSH), rows and columns (LDEF), spacing (IREF), corners
// and grid origin (SPDM), UTM zone and datums (XREF). Each value is the subfield that the
// module's data descriptive record labels so, in the field of the first data record that the
// directory places.
// Defines: get_UTM_coordinates get_rows_cols2 get_datatype get_xy_spacing get_UTM_zone
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "core/KELVANE7.h"
#include "core/elevation.h"
#include "core/floating.h"
#include "core/numtext.h"
#include "platform/console.h"
#include "platform/letter_case.h"
#include "sdts/iso8211_structure.h"

namespace
{

const char kDdshLeader[] = "Not a legitimate 7.5' ddsh file or serious problems";
const char kIrefLeader[] = "Not a legitimate 7.5' iref file or serious problems";
const char kSpdmLeader[] = "Not a legitimate 7.5' spdm file or serious problems";
const char kXrefLeader[] = "Not a legitimate 7.5' xref file or serious problems";

// A code as a line shows it: in quotes, control bytes escaped, cut after 40 characters.
std::string shown(const std::string& code)
{
    constexpr std::size_t kShown = 40;
    const std::string cut = code.size() > kShown ? code.substr(0, kShown) + "..." : code;
    return "\"" + platform::escaped_name(cut) + "\"";
}

// One metadata module as its reader takes it: the file as it was found open, its name, the
// module's name and its structure. Each failure is one line naming the module, and notes that
// the modules are no transfer.
struct Module
{
    kelvane4& k;
    platform::InFile& opened;
    const std::string& file;
    const char* name;
    sdts::ModuleStructure structure;

    Module(kelvane4& converter, platform::InFile& opened_file, const std::string& module_file,
           const char* module_name)
        : k(converter), opened(opened_file), file(module_file), name(module_name)
    {
    }

    void refuse(const std::string& what)
    {
        k.report_problem(file, what);
    }

    // Reads the data descriptive record and the first data record; false when the file cannot
    // be read (the run reports that) or its structure is broken. A leader identifier other than
    // 'L' and 'D' prints leader_message (null: none is checked) once for each record, and
    // reading goes on.
    bool read(const char* leader_message)
    {
        k.open_module_file(opened, file);
        const bool whole = structure.read(k.infile1);
        k.infile1.close();
        if (k.infile1.read_error() != 0)
        {
            return false;
        }
        if (!whole)
        {
            refuse(std::string("the ") + name + " module is broken: " + structure.why());
            return false;
        }
        k.leader_id = structure.data_leader().identifier;
        if (leader_message != nullptr && structure.ddr_leader().identifier != 'L')
        {
            refuse(leader_message);
        }
        if (leader_message != nullptr && structure.data_leader().identifier != 'D')
        {
            refuse(leader_message);
        }
        return true;
    }

    // The subfield `label` of field `tag`; false, with the line, when the module has none.
    bool value(const char* tag, const char* label, std::string& text)
    {
        std::string why;
        if (!structure.subfield(tag, label, text, why))
        {
            refuse(std::string("the ") + name + " module " + why);
            return false;
        }
        return true;
    }

    // Every subfield of field tag; false, with the line, when the module has no such field.
    bool values(const char* tag, std::vector<std::string>& texts)
    {
        std::string why;
        if (!structure.subfields(tag, texts, why))
        {
            refuse(std::string("the ") + name + " module " + why);
            return false;
        }
        return true;
    }
};

// A count of LDEF: its value, or kelvane4::kNoCount when the text is no whole number.
std::int64_t count_of(const std::string& text)
{
    std::int64_t value = 0;
    return platform::whole_integer(text, value) ? value : kelvane4::kNoCount;
}

// A count as a 16-bit grid size: itself when it fits, else 0 (the run refuses such a count).
std::int16_t grid_size(std::int64_t count)
{
    return count >= std::numeric_limits<std::int16_t>::min() &&
                   count <= std::numeric_limits<std::int16_t>::max()
               ? static_cast<std::int16_t>(count)
               : std::int16_t{0};
}

// The DDSH unit: METERS or FEET in any case, blanks around it allowed.
kelvane4::ElevationUnit unit_of(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    const std::string unit = first == std::string::npos
                                 ? std::string()
                                 : text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (platform::equal_but_for_case(unit, "METERS"))
    {
        return kelvane4::ElevationUnit::kMetres;
    }
    if (platform::equal_but_for_case(unit, "FEET"))
    {
        return kelvane4::ElevationUnit::kFeet;
    }
    return kelvane4::ElevationUnit::kUnknown;
}

// The XREF horizontal datum codes.
kelvane4::HorizontalDatum horizontal_datum_of(const std::string& code)
{
    using Datum = kelvane4::HorizontalDatum;
    return code == "NAS"   ? Datum::kNad27
           : code == "NAX" ? Datum::kNad83
           : code == "WGC" ? Datum::kWgs72
           : code == "WGE" ? Datum::kWgs84
                           : Datum::kUnknown;
}

// The XREF vertical datum codes.
kelvane4::VerticalDatum vertical_datum_of(const std::string& code)
{
    using Datum = kelvane4::VerticalDatum;
    return code == "NGVD" ? Datum::kNgvd29 : code == "NAVD" ? Datum::kNavd88 : Datum::kUnknown;
}

// The eight corner numbers of DMSA, x and y of SW, NW, NE, SE, as written and as single
// precision; false when one is no decimal number or no finite single-precision value.
bool read_corners(const std::vector<std::string>& texts, double (&corners)[8], float (&values)[8])
{
    bool usable = true;
    for (std::size_t n = 0; n < 8; ++n)
    {
        corners[n] = 0.0;
        const bool number =
            platform::whole_decimal(texts[n], corners[n], platform::Exponent::kAllowed);
        values[n] = sdts::narrow_to_float(corners[n]);
        // A corner beyond single precision would be written as no coordinate at all.
        usable = usable && number && std::isfinite(values[n]);
    }
    return usable;
}

// The corners in their members, and the profile origin at the westernmost easting and the
// southernmost northing: a south edge that rises toward the east puts the north-west corner
// farthest west. True when the north-west corner is the westernmost.
bool set_corners(kelvane4& k, const float (&values)[8])
{
    k.sw_cornerx = values[0];
    k.sw_cornery = values[1];
    k.nw_cornerx = values[2];
    k.nw_cornery = values[3];
    k.ne_cornerx = values[4];
    k.ne_cornery = values[5];
    k.se_cornerx = values[6];
    k.se_cornery = values[7];
    const bool north_west_is_west =
        sdts::truncate_to_int32(k.sw_cornery) < sdts::truncate_to_int32(k.se_cornery);
    k.basex_float = north_west_is_west ? k.nw_cornerx : k.sw_cornerx;
    k.basey_float = north_west_is_west ? k.sw_cornery : k.se_cornery;
    return north_west_is_west;
}

// Moves the profile origin from the chosen corner onto the grid's posts, which lie on
// multiples of the grid step s: the west column is the first post at or east of the corner's
// easting, and the south row lies nrows - 1 steps below the north row, the last post at or
// south of the northernmost corner (NW or NE). A whole quadrangle's south row is then the first
// post north of its southernmost corner; a transfer cut to its first rows is placed where those
// rows lie. Worked in double precision on the corners as written, so that a corner within a
// single-precision step of a post is not moved across it.
void place_on_posts(kelvane4& k, double west_easting, double nw_northing, double ne_northing)
{
    const double step = platform::spacing_metres(k.grid_spacing);
    if (step == 0.0 || k.nrows < 1 || !std::isfinite(west_easting) || !std::isfinite(nw_northing) ||
        !std::isfinite(ne_northing))
    {
        return;
    }
    const double west = std::ceil(west_easting / step) * step;
    const double north = std::floor(std::max(nw_northing, ne_northing) / step) * step;
    const double south = north - (k.nrows - 1) * step;
    if (!std::isfinite(west) || !std::isfinite(south))
    {
        return;
    }
    // Adding +0.0 turns a -0.0 from ceil into 0.0.
    k.basex_float = sdts::narrow_to_float(west + 0.0);
    k.basey_float = sdts::narrow_to_float(south + 0.0);
}

} // namespace

void kelvane4::get_UTM_coordinates()
{
    Module spdm(*this, spdm_opened, spdm_fileBuffer, "SPDM");
    std::vector<std::string> texts;
    if (!spdm.read(kSpdmLeader) || !spdm.values("DMSA", texts))
    {
        return;
    }
    if (texts.size() != 8)
    {
        spdm.refuse("the SPDM field DMSA holds " + std::to_string(texts.size()) +
                    " coordinates, not the 8 of four corners");
        return;
    }
    double corners[8];
    float values[8];
    if (!read_corners(texts, corners, values))
    {
        report_problem(spdm_fileBuffer, "a corner coordinate is not a finite number");
    }
    const bool north_west_is_west = set_corners(*this, values);
    // The corners in file order: x, y of SW, NW, NE, SE.
    place_on_posts(*this, north_west_is_west ? corners[2] : corners[0], corners[3], corners[5]);
}

void kelvane4::get_rows_cols2()
{
    // No count until LDEF gives one: a module that cannot be read declares no grid.
    ldef_rows = ldef_cols = 0;
    nrows = ncols = 0;
    Module ldef(*this, ldef_opened, ldef_fileBuffer, "LDEF");
    std::string rows;
    std::string columns;
    if (!ldef.read(nullptr) || !ldef.value("LDEF", "NROW", rows) ||
        !ldef.value("LDEF", "NCOL", columns))
    {
        return;
    }
    // Each count is read whole, so that no count is taken by its low 16 bits alone.
    ldef_rows = count_of(rows);
    ldef_cols = count_of(columns);
    nrows = grid_size(ldef_rows);
    ncols = grid_size(ldef_cols);
}

char kelvane4::get_datatype()
{
    elevation_unit = ElevationUnit::kUnknown;
    Module ddsh(*this, ddsh_opened, ddsh_fileBuffer, "DDSH");
    std::string format;
    std::string unit;
    if (!ddsh.read(kDdshLeader) || !ddsh.value("DDSH", "FMT", format) ||
        !ddsh.value("DDSH", "UNIT", unit))
    {
        return 0;
    }
    // Only BI16 and BFP32 themselves are elevation types the reader knows (BI32 and BI8 have
    // the same first letters).
    const char code = format == "BI16" ? 'I' : format == "BFP32" ? 'F' : char{0};
    if (code == 0)
    {
        ddsh.refuse("the DDSH elevation type " + shown(format) + " is neither BI16 nor BFP32");
    }
    elevation_unit = unit_of(unit);
    if (elevation_unit == ElevationUnit::kUnknown)
    {
        ddsh.refuse("the DDSH elevation unit " + shown(unit) + " is neither METERS nor FEET");
    }
    return code;
}

std::int16_t kelvane4::get_xy_spacing()
{
    Module iref(*this, iref_opened, iref_fileBuffer, "IREF");
    std::string text;
    if (!iref.read(kIrefLeader) || !iref.value("IREF", "XHRS", text))
    {
        return 0;
    }
    // The whole number, so that 100000 or 1 is no 10 m grid and 30.5 no 30 m grid; digits and a
    // point only, as every transfer writes it.
    double metres = 0.0;
    if (!platform::whole_decimal(text, metres, platform::Exponent::kNone))
    {
        iref.refuse("the IREF spacing " + shown(text) + " is not a decimal number");
        return 0;
    }
    if (metres != 10.0 && metres != 30.0)
    {
        iref.refuse("error reading grid spacing");
        return 0;
    }
    platform::end_line();
    platform::print(metres == 10.0 ? "Detected 10m file type.  " : "Detected 30m file type.  ");
    platform::end_line();
    return metres == 10.0 ? std::int16_t{1} : std::int16_t{3};
}

void kelvane4::get_UTM_zone()
{
    utm_zone = -1;
    horizontal_datum = HorizontalDatum::kUnknown;
    vertical_datum = VerticalDatum::kUnknown;
    Module xref(*this, xref_opened, xref_fileBuffer, "XREF");
    std::string hdat;
    std::string zone_text;
    std::string vdat;
    if (!xref.read(kXrefLeader) || !xref.value("XREF", "HDAT", hdat) ||
        !xref.value("XREF", "ZONE", zone_text) || !xref.value("VATT", "VDAT", vdat))
    {
        return;
    }
    horizontal_datum = horizontal_datum_of(hdat);
    if (horizontal_datum == HorizontalDatum::kUnknown)
    {
        xref.refuse("the XREF horizontal datum " + shown(hdat) +
                    " is none of NAS (NAD27), NAX (NAD83), WGC (WGS72) and WGE (WGS84)");
    }
    // The zone: the whole subfield, one or two digits in a transfer, a UTM zone 1 to 60.
    std::int64_t zone = 0;
    if (!platform::whole_integer(zone_text, zone))
    {
        xref.refuse("the UTM zone is not a number");
    }
    else
    {
        utm_zone = zone >= 0 && zone <= 99 ? static_cast<std::int16_t>(zone) : std::int16_t{-1};
        if (zone < 1 || zone > 60)
        {
            xref.refuse("the UTM zone " + std::to_string(zone) + " is not one of 1 to 60");
        }
    }
    vertical_datum = vertical_datum_of(vdat);
    if (vertical_datum == VerticalDatum::kUnknown)
    {
        xref.refuse("the XREF vertical datum " + shown(vdat) + " is neither NGVD nor NAVD");
    }
}
