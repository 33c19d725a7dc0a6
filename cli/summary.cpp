// Summary line of one conversion, from the values the Type A record was written from.
#include "cli/summary.h"

#include <cmath>
#include <cstdint>

#include "cli/format_options.h"
#include "core/KELVANE7.h"
#include "core/elevation.h"
#include "core/elevation_range.h"
#include "core/floating.h"
#include "core/z_resolution.h"
#include "dem/typea_codes.h"
#include "geotiff/keys.h"
#include "platform/console.h"

namespace cli
{

// Builds one line of text from a finished converter's header values and hands it back without
// printing it or ending the line. Both public summaries go through summary_line, where a null
// compression pointer selects the DEM wording and a non-null one the GeoTIFF wording. The label
// functions it joins together depend only on their argument and share no changing state.
std::string number_label(double value)
{
    // Rounding to whole hundredths before splitting lets a carry reach the whole part: 29.999
    // becomes 3000 and shows as "30". The sign is taken after rounding, so -0.001 shows as "0",
    // not "-0".
    const double hundredths = sdts::round_half_away(value * 100.0);
    const bool negative = hundredths < 0.0;
    // The split works on the magnitude because a whole part of 0 has no sign: -0.5 gives whole 0
    // and fraction 50, and the separate minus makes it "-0.5".
    const auto whole = static_cast<long long>(std::fabs(hundredths)) / 100;
    const auto fraction = static_cast<long long>(std::fabs(hundredths)) % 100;
    std::string text = (negative ? "-" : "") + std::to_string(whole);
    if (fraction != 0)
    {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        // A trailing zero is dropped but a leading one stays: 50 gives ".5", 5 gives ".05".
        if (fraction % 10 != 0)
        {
            text += static_cast<char>('0' + fraction % 10);
        }
    }
    return text;
}

namespace
{

// The name of a record's code, names[0] for '1'; "code N" for one without a name.
std::string code_label(char code, const char* const* names, int count)
{
    // Codes count up from '1', so '2' gives index 1; '0' and a blank give negative indexes and
    // take the fallback below.
    const int index = code - '1';
    if (index >= 0 && index < count)
    {
        return names[index];
    }
    return std::string("code ") + (code == ' ' ? std::string("blank") : std::string(1, code));
}

} // namespace

std::string unit_label(char code)
{
    static const char* const kUnits[] = {"ft", "m", "arc-seconds"};
    // The count must match the array's length, since code_label reads any index below it.
    return code_label(code, kUnits, 3);
}

std::string horizontal_datum_label(char code)
{
    static const char* const kHorizontal[] = {"NAD27", "WGS72", "WGS84", "NAD83"};
    return code_label(code, kHorizontal, 4);
}

std::string vertical_datum_label(char code)
{
    static const char* const kVertical[] = {"local mean sea level", "NGVD29", "NAVD88"};
    return code_label(code, kVertical, 3);
}

namespace
{

// The line of either output; with a GeoTIFF's compression, the GeoTIFF's.
std::string summary_line(const std::string& input, const std::string& output, const kelvane4& k,
                         const platform::TiffCompression* geotiff_compression)
{
    const bool geotiff = geotiff_compression != nullptr;
    std::string line =
        platform::escaped_name(input) + " -> " +
        (output == "-" ? std::string("standard output") : platform::escaped_name(output));
    const std::string type = k.datatype == 'I'   ? std::string(geotiff ? "Int16" : "BI16")
                             : k.datatype == 'F' ? std::string(geotiff ? "Float32" : "BFP32")
                                                 : std::string("elevation type unknown");
    // The range the Type A record holds: in steps of the z resolution, or whole units.
    const dem::WrittenRange range = dem::written_range(k);
    // Dividing as double keeps the fraction: 1823 steps at 10 per unit give 182.3.
    const double lowest = static_cast<double>(range.lowest) / range.steps_per_unit;
    const double highest = static_cast<double>(range.highest) / range.steps_per_unit;
    const char datum = dem::horizontal_datum_code(k);
    std::string datum_text = horizontal_datum_label(datum);
    if (geotiff)
    {
        // A code of 0 means the datum and zone have no EPSG code to show.
        const std::uint16_t code = geotiff::projected_code(
            geotiff::reference_of_codes(datum, k.utm_zone, ' ', ' ').datum, k.utm_zone);
        datum_text +=
            code != 0 ? " (EPSG:" + std::to_string(code) + ")" : std::string(" (user-defined UTM)");
    }
    // The spacing is converted to metres, so its unit is fixed, while the elevations keep the
    // header's own unit.
    line += ": " + std::to_string(k.nrows) + " x " + std::to_string(k.ncols) + " posts, " +
            number_label(platform::spacing_metres(k.grid_spacing)) + " " +
            unit_label(dem::kGroundUnitMetres) + ", " + type + ", UTM zone " +
            std::to_string(k.utm_zone) + ", " + datum_text + ", " +
            vertical_datum_label(dem::vertical_datum_code(k, k.datum)) + ", " +
            number_label(lowest) + ".." + number_label(highest) + " " +
            unit_label(dem::elevation_unit_code(k));
    if (geotiff)
    {
        line += std::string(", GeoTIFF ") + compression_label(*geotiff_compression);
    }
    return line;
}

} // namespace

std::string conversion_summary(const std::string& input, const std::string& output,
                               const kelvane4& k)
{
    return summary_line(input, output, k, nullptr);
}

std::string geotiff_summary(const std::string& input, const std::string& output, const kelvane4& k,
                            platform::TiffCompression compression)
{
    // The pointer to the by-value parameter is used only during this call.
    return summary_line(input, output, k, &compression);
}

} // namespace cli
