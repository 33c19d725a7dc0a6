// Type A record: the DEM header of 1024 characters and its record end, with its console echo.
// Defines: WriteTypeAHeader WriteTypeABody
#include <algorithm>
#include <cstring>
#include <string>

#include "core/KELVANE7.h"
#include "core/elevation.h"
#include "core/elevation_range.h"
#include "core/z_resolution.h"
#include "dem/fields.h"
#include "dem/overflow.h"
#include "dem/typea_codes.h"
#include "platform/console.h"

namespace
{

void put_text(platform::OutFile& out, const char* text)
{
    out.write(text, std::strlen(text));
}

// Copies `text` with its terminating zero into `to`, cut to fit.
template <std::size_t N> void copy_text(char (&to)[N], const char* text)
{
    const std::size_t n = std::min(std::strlen(text), N - 1);
    std::memcpy(to, text, n);
    to[n] = '\0';
}

// Pads `text` with blanks to `length` characters and terminates it.
void fill_text(char* to, const char* text, std::size_t length)
{
    const std::size_t n = std::strlen(text);
    std::memcpy(to, text, n);
    std::memset(to + n, ' ', length - n);
    to[length] = '\0';
}

void echo_value(const char* label, long value, int line_ends)
{
    platform::print(label);
    platform::print_int(value);
    for (int i = 0; i < line_ends; ++i)
    {
        platform::end_line();
    }
}

void echo_text(const char* label, const std::string& value, int line_ends)
{
    platform::print(label);
    platform::print(value.c_str());
    for (int i = 0; i < line_ends; ++i)
    {
        platform::end_line();
    }
}

void echo_corner(const char* label, float value, int width, int line_ends)
{
    platform::print(label);
    platform::print_exp(value, 15, width);
    for (int i = 0; i < line_ends; ++i)
    {
        platform::end_line();
    }
}

} // namespace

// Positions 1-544: identification, codes, zone, projection parameters, units.
void kelvane4::WriteTypeAHeader(platform::OutFile& dem_file)
{
    DEM_Header Header;
    fill_text(Header.description, "SDTS to USGS DEM by kelvane4", 80);
    // DEM level code 1 at 150, elevation pattern 1 (regular grid) at 156.
    fill_text(Header.blanks1, "", 80);
    Header.blanks1[69] = '1';
    Header.blanks1[75] = '1';
    // Reference system 1 (UTM) at 162; the zone follows at 167-168.
    copy_text(Header.L0000A0, " 1    ");
    // Ground units at 534, elevation units at 540.
    copy_text(Header.L000210, "                ");
    Header.L000210[5] = dem::kGroundUnitMetres;
    Header.L000210[11] = dem::elevation_unit_code(*this);

    put_text(dem_file, Header.description);
    put_text(dem_file, Header.blanks1);
    put_text(dem_file, Header.L0000A0);
    dem::put_field(*this, dem_file, dem::width2(utm_zone));
    const dem::Field zero = dem::d24_15(0.0L);
    for (int i = 0; i < 15; ++i)
    {
        dem::put_field(*this, dem_file, zero);
    }
    put_text(dem_file, Header.L000210);
}

// Positions 545-1024 and the record end: polygon sides, corners, elevation range, resolution,
// profile counts, datums; echoes the header values on the console.
void kelvane4::WriteTypeABody(std::int16_t rows, std::int16_t columns, std::int16_t lowest,
                              std::int16_t highest, const char* datum_buffer)
{
    outfile1.put(' ');
    outfile1.put('4');
    const float corners[8] = {sw_cornerx, sw_cornery, nw_cornerx, nw_cornery,
                              ne_cornerx, ne_cornery, se_cornerx, se_cornery};
    for (const float corner : corners)
    {
        dem::put_field(*this, dem::d24_15(corner));
    }
    const dem::WrittenRange range = dem::written_range(*this);
    const bool in_steps = range.steps_per_unit > dem::kWholeUnits;
    if (in_steps)
    {
        // The real values that the range in steps stands for, decimals kept.
        dem::put_field(*this, dem::d24_15(range.lowest_units()));
        dem::put_field(*this, dem::d24_15(range.highest_units()));
    }
    else
    {
        dem::put_field(*this, dem::d24_15(static_cast<float>(lowest)));
        dem::put_field(*this, dem::d24_15(static_cast<float>(highest)));
    }

    platform::end_line();
    echo_value("utm_zone is:  ", utm_zone, 2);
    echo_corner("swx is:", sw_cornerx, 24, 1);
    echo_corner("swy is:   ", sw_cornery, 0, 2);
    echo_corner("nwx is:   ", nw_cornerx, 0, 1);
    echo_corner("nwy is:   ", nw_cornery, 0, 2);
    echo_corner("nex is:   ", ne_cornerx, 0, 1);
    echo_corner("ney is:   ", ne_cornery, 0, 2);
    echo_corner("sex is:   ", se_cornerx, 0, 1);
    echo_corner("sey is:   ", se_cornery, 0, 2);
    if (in_steps)
    {
        echo_text("min_elevation is:  ", dem::steps_text(range.lowest, range.steps_per_unit), 1);
        echo_text("max_elevation is:  ", dem::steps_text(range.highest, range.steps_per_unit), 2);
    }
    else
    {
        echo_value("min_elevation is:  ", lowest, 1);
        echo_value("max_elevation is:  ", highest, 2);
    }
    echo_value("nrows is:  ", rows, 1);
    echo_value("ncols is:  ", columns, 2);

    dem::put_field(*this, dem::d24_15(0.0L));
    dem::put_field(*this, dem::i6(0));
    const auto resolution = static_cast<float>(platform::spacing_metres(grid_spacing));
    dem::put_field(*this, dem::e12_6(resolution));
    dem::put_field(*this, dem::e12_6(resolution));
    // Spatial resolution z: 1 unit, or the step the elevations are written in.
    dem::put_field(
        *this, dem::e12_6(1.0L / static_cast<long double>(std::max(z_steps, dem::kWholeUnits))));
    dem::put_field(*this, dem::i6(1));
    dem::put_field(*this, dem::i6(columns));

    // Sixteen blanks: positions 865-880 here, and eight times over for 897-1024.
    char sixteen_blanks[17];
    fill_text(sixteen_blanks, "", 16);
    put_text(outfile1, sixteen_blanks);
    // Vertical datum at 890, horizontal at 892.
    char datum_text[17];
    copy_text(datum_text, "                ");
    datum_text[9] = dem::vertical_datum_code(*this, datum_buffer);
    datum_text[11] = dem::horizontal_datum_code(*this);
    put_text(outfile1, datum_text);
    for (int i = 0; i < 8; ++i)
    {
        put_text(outfile1, sixteen_blanks);
    }
    put_text(outfile1, dem::record_end_text(record_ends));
}
