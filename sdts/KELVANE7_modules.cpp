// Metadata readers: encoding (DDSH), rows and columns (LDEF), spacing (IREF), corners and
// grid origin (SPDM), UTM zone and datums (XREF).
// Defines: get_UTM_coordinates get_rows_cols2 get_datatype get_xy_spacing get_UTM_zone
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/KELVANE7.h"
#include "core/elevation.h"
#include "core/floating.h"
#include "platform/console.h"
#include "sdts/iso8211.h"

namespace
{

// Reads the length and the identifier of the leader the module stands at, printing `message`
// when the identifier is not `expected`, and leaves the module at byte 7 of the record.
std::int16_t read_leader(kelvane4& k, std::uint8_t expected, const std::string& name,
                         const char* message)
{
    const std::int16_t length = k.get_length(k.infile1, 4);
    k.strip(k.infile1, 1);
    k.leader_id = k.ReadOneByte(k.infile1);
    if (k.leader_id != expected)
    {
        k.report_problem(name, message);
    }
    return length;
}

// Checks the leader identifiers of the data descriptive record ('L') and of the first
// data record ('D'), printing `message` for each that differs, and leaves the module
// open at byte 7 of its first data record. Returns that record's length.
std::int16_t leader_check(kelvane4& k, const std::string& name, const char* message)
{
    k.infile1.open(name.c_str());
    const std::int16_t ddr_length = read_leader(k, 'L', name, message);
    k.infile1.close();
    k.infile1.open(name.c_str());
    k.strip(k.infile1, ddr_length);
    return read_leader(k, 'D', name, message);
}

// From byte 7 of the first data record: passes the rest of the leader, the directory,
// the first field and `subfields` subfields of the second field.
void reach_subfield(kelvane4& k, int subfields)
{
    k.strip(k.infile1, 5);
    const std::int16_t base_address = k.get_length(k.infile1, 4);
    k.strip(k.infile1, static_cast<std::int16_t>(base_address - 17));
    sdts::skip_past(k, sdts::kFieldTerminator);
    for (int i = 0; i < subfields; ++i)
    {
        sdts::skip_past(k, sdts::kUnitTerminator);
    }
}

bool is_blank(char c)
{
    return c == ' ';
}

// The text from the stream's position up to the next byte that is `terminator` or `other`,
// which is read too; `ended_on` is set to that byte, or to kEndOfFileByte when the file ends
// first.
std::string text_before(kelvane4& k, std::uint8_t terminator, std::uint8_t other,
                        std::uint8_t& ended_on)
{
    std::string text;
    for (;;)
    {
        const std::uint8_t byte = k.ReadOneByte(k.infile1);
        if (k.infile1.eof())
        {
            ended_on = sdts::kEndOfFileByte;
            return text;
        }
        if (byte == terminator || byte == other)
        {
            ended_on = byte;
            return text;
        }
        text.push_back(static_cast<char>(byte));
    }
}

// True when text is a whole decimal number and nothing else: blanks, an optional sign, digits,
// blanks. Its value is held at the ends of 64 bits.
bool whole_number(const std::string& text, std::int64_t& value)
{
    std::size_t at = 0;
    while (at < text.size() && is_blank(text[at]))
    {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t first_digit = at;
    constexpr std::int64_t kHeld = std::numeric_limits<std::int64_t>::max();
    std::int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        const int digit = text[at] - '0';
        magnitude = magnitude > (kHeld - digit) / 10 ? kHeld : magnitude * 10 + digit;
    }
    if (at == first_digit)
    {
        return false;
    }
    while (at < text.size() && is_blank(text[at]))
    {
        ++at;
    }
    value = negative ? -magnitude : magnitude;
    return at == text.size();
}

// True when text is a decimal real number and nothing else (blanks around it allowed), by the
// usual text-to-floating-point conversion.
bool real_number(const std::string& text, double& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    value = std::strtod(start, &end);
    if (end == start)
    {
        return false;
    }
    std::size_t at = static_cast<std::size_t>(end - start);
    while (at < text.size() && is_blank(text[at]))
    {
        ++at;
    }
    return at == text.size();
}

// A count of LDEF: its value, or kelvane4::kNoCount when the text before its unit terminator
// is no whole number or the file ends first.
std::int64_t count_of(kelvane4& k)
{
    std::uint8_t ended_on = 0;
    const std::string text = text_before(k, sdts::kUnitTerminator, sdts::kUnitTerminator, ended_on);
    std::int64_t value = 0;
    if (ended_on != sdts::kUnitTerminator || !whole_number(text, value))
    {
        return kelvane4::kNoCount;
    }
    return value;
}

// A count as a 16-bit grid size: itself when it fits, else 0 (the run refuses such a count).
std::int16_t grid_size(std::int64_t count)
{
    return count >= std::numeric_limits<std::int16_t>::min() &&
                   count <= std::numeric_limits<std::int16_t>::max()
               ? static_cast<std::int16_t>(count)
               : std::int16_t{0};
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
    leader_check(*this, spdm_fileBuffer, "Not a legitimate 7.5' spdm file or serious problems");
    strip(infile1, 5);
    const std::int16_t base_address = get_length(infile1, 4);
    // To the last two digits of the directory's last entry: the position of the
    // coordinate field, which is listed last.
    strip(infile1, static_cast<std::int16_t>(base_address - 20));
    const std::int16_t field_position = get_length(infile1, 2);
    strip(infile1, static_cast<std::int16_t>(field_position - 1));
    strip(infile1, 1);
    double corners[8];
    float values[8];
    bool corners_usable = true;
    for (int n = 0; n < 8; ++n)
    {
        const std::uint8_t terminator = n < 7 ? sdts::kUnitTerminator : sdts::kFieldTerminator;
        std::string corner_text;
        for (;;)
        {
            const std::uint8_t byte = ReadOneByte(infile1);
            if (infile1.eof())
            {
                break;
            }
            corner_text.push_back(static_cast<char>(byte));
            if (byte == terminator)
            {
                break;
            }
        }
        // The terminator is no part of the number.
        if (!corner_text.empty() && static_cast<std::uint8_t>(corner_text.back()) == terminator)
        {
            corner_text.pop_back();
        }
        const bool number = real_number(corner_text, corners[n]);
        values[n] = sdts::narrow_to_float(corners[n]);
        // A corner beyond single precision would be written as no coordinate at all.
        if (!number || !std::isfinite(values[n]))
        {
            corners_usable = false;
        }
    }
    if (!corners_usable)
    {
        report_problem(spdm_fileBuffer, "a corner coordinate is not a finite number");
    }
    a11swx = values[0];
    a11swy = values[1];
    a11nwx = values[2];
    a11nwy = values[3];
    a11nex = values[4];
    a11ney = values[5];
    a11sex = values[6];
    a11sey = values[7];
    sw_cornerx = a11swx;
    sw_cornery = a11swy;
    nw_cornerx = a11nwx;
    nw_cornery = a11nwy;
    ne_cornerx = a11nex;
    ne_cornery = a11ney;
    se_cornerx = a11sex;
    se_cornery = a11sey;
    // Westernmost easting and southernmost northing: a south edge that rises toward
    // the east puts the north-west corner farthest west.
    const bool north_west_is_west =
        sdts::truncate_to_int32(a11swy) < sdts::truncate_to_int32(a11sey);
    if (north_west_is_west)
    {
        basex_float = a11nwx;
        basey_float = a11swy;
    }
    else
    {
        basex_float = a11swx;
        basey_float = a11sey;
    }
    // The corners in file order: x, y of SW, NW, NE, SE.
    place_on_posts(*this, north_west_is_west ? corners[2] : corners[0], corners[3], corners[5]);
    infile1.close();
}

void kelvane4::get_rows_cols2()
{
    infile1.open(ldef_fileBuffer.c_str());
    // NROW stands at byte 267 of every LDEF module of this layout, NCOL after it.
    // Each count is read whole, so that no count is taken by its low 16 bits alone.
    strip(infile1, 267);
    ldef_rows = count_of(*this);
    ldef_cols = ldef_rows == kNoCount ? kNoCount : count_of(*this);
    nrows = grid_size(ldef_rows);
    ncols = grid_size(ldef_cols);
    infile1.close();
}

char kelvane4::get_datatype()
{
    leader_check(*this, ddsh_fileBuffer, "Not a legitimate 7.5' ddsh file or serious problems");
    // The seventh subfield of the second field is the format code: BI16 or BFP32.
    reach_subfield(*this, 6);
    // Read whole: only BI16 and BFP32 themselves are elevation types the reader knows (BI32
    // and BI8 have the same first letters). Any other text gives 0. The unit subfield
    // follows the format code.
    std::uint8_t ended_on = 0;
    const std::string format =
        text_before(*this, sdts::kUnitTerminator, sdts::kUnitTerminator, ended_on);
    char code = 0;
    if (format == "BI16")
    {
        code = 'I';
    }
    else if (format == "BFP32")
    {
        code = 'F';
    }
    std::size_t n = 0;
    for (;;)
    {
        const std::uint8_t byte = ReadOneByte(infile1);
        if (infile1.eof() || byte == sdts::kUnitTerminator || byte == sdts::kFieldTerminator)
        {
            break;
        }
        if (n + 1 < sizeof elevation_unit)
        {
            elevation_unit[n++] = static_cast<char>(byte);
        }
    }
    elevation_unit[n] = '\0';
    infile1.close();
    return code;
}

std::int16_t kelvane4::get_xy_spacing()
{
    leader_check(*this, iref_fileBuffer, "Not a legitimate 7.5' iref file or serious problems");
    // The eleventh subfield of the second field is the x spacing in metres.
    reach_subfield(*this, 10);
    // The whole number, so that 100000 or 1 is no 10 m grid and 30.5 no 30 m grid.
    std::uint8_t ended_on = 0;
    const std::string text =
        text_before(*this, sdts::kUnitTerminator, sdts::kFieldTerminator, ended_on);
    double metres = 0.0;
    const bool number = ended_on != sdts::kEndOfFileByte && real_number(text, metres);
    std::int16_t spacing = 0;
    if (number && metres == 10.0)
    {
        spacing = 1;
        platform::end_line();
        platform::print("Detected 10m file type.  ");
        platform::end_line();
    }
    else if (number && metres == 30.0)
    {
        spacing = 3;
        platform::end_line();
        platform::print("Detected 30m file type.  ");
        platform::end_line();
    }
    else
    {
        report_problem(iref_fileBuffer, "error reading grid spacing");
    }
    infile1.close();
    return spacing;
}

void kelvane4::get_UTM_zone()
{
    record_bytes =
        leader_check(*this, xref_fileBuffer, "Not a legitimate 7.5' xref file or serious problems");
    // The first 'N' 'A' of the record begins the horizontal datum code (NAS or NAX).
    std::uint8_t first = ReadOneByte(infile1);
    std::uint8_t second = ReadOneByte(infile1);
    bool found = false;
    for (int compared = 1; compared <= 500 && !infile1.eof(); ++compared)
    {
        if (first == 'N' && second == 'A')
        {
            found = true;
            break;
        }
        first = second;
        second = ReadOneByte(infile1);
    }
    if (!found)
    {
        utm_zone = -1;
        report_problem(xref_fileBuffer, "error reading UTM zone");
        infile1.close();
        return;
    }
    const std::uint8_t letter = ReadOneByte(infile1);
    ReadOneByte(infile1);
    if (!infile1.eof())
    {
        horizontal_datum_letter = static_cast<char>(letter);
    }
    // The zone: the whole last subfield, one or two digits in a transfer, a UTM zone 1 to 60.
    std::uint8_t ended_on = 0;
    const std::string zone_text =
        text_before(*this, sdts::kFieldTerminator, sdts::kUnitTerminator, ended_on);
    std::int64_t zone = 0;
    if (ended_on == sdts::kEndOfFileByte || !whole_number(zone_text, zone))
    {
        utm_zone = -1;
        report_problem(xref_fileBuffer, "the UTM zone is not a number");
    }
    else
    {
        utm_zone = zone >= 0 && zone <= 99 ? static_cast<std::int16_t>(zone) : std::int16_t{-1};
        if (zone < 1 || zone > 60)
        {
            report_problem(xref_fileBuffer,
                           "the UTM zone " + std::to_string(zone) + " is not one of 1 to 60");
        }
    }
    // The vertical attribute field follows the field terminator after the zone.
    if (ended_on == sdts::kUnitTerminator)
    {
        sdts::skip_past(*this, sdts::kFieldTerminator);
    }
    std::size_t n = 0;
    while (n < 4)
    {
        const std::uint8_t byte = ReadOneByte(infile1);
        if (infile1.eof())
        {
            break;
        }
        vertical_datum[n++] = static_cast<char>(byte);
    }
    vertical_datum[n] = '\0';
    infile1.close();
}
