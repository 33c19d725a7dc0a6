// The output format options: --format, --compress, and what OUTPUT's name and the other
// options say with them.
#include "cli/format_options.h"

#include <string>

#include "cli/messages.h"
#include "cli/options.h"
#include "platform/letter_case.h"

namespace cli
{

// The two take_ functions run while argv is still being read: each records a choice in the shared
// Options, with a flag that it was given. settle_format needs the complete operands, so it runs
// after the last argument; it may still switch the format before it checks the other options
// against it. A refusal prints its own line and returns false, which the parser turns into its
// usage-error result. The last two functions turn a settled choice into text.
bool take_format(const std::string& value, Options& options)
{
    if (options.format_given)
    {
        print_usage_error("--format: given more than once");
        return false;
    }
    // An explicit --format dem must be told apart from no --format at all: only without one may
    // OUTPUT's name choose in settle_format.
    options.format_given = true;
    if (value == "dem" || value == "gtiff")
    {
        options.format = value == "dem" ? OutputFormat::kDem : OutputFormat::kGeoTiff;
        return true;
    }
    print_usage_error("--format: the format is dem or gtiff, not '" + value + "'");
    return false;
}

bool take_compression(const std::string& value, Options& options)
{
    if (options.compression_given)
    {
        print_usage_error("--compress: given more than once");
        return false;
    }
    options.compression_given = true;
    if (value == "lzw" || value == "deflate" || value == "none")
    {
        options.compression = value == "lzw"       ? platform::TiffCompression::kLzw
                              : value == "deflate" ? platform::TiffCompression::kDeflate
                                                   : platform::TiffCompression::kNone;
        return true;
    }
    print_usage_error("--compress: the compression is lzw, deflate or none, not '" + value + "'");
    return false;
}

bool settle_format(Options& options)
{
    // With -d every operand is an INPUT, so a second one named b.tif must not choose the format.
    // The size test also keeps operands[1] in range.
    if (!options.format_given && !options.batch && options.operands.size() == 2)
    {
        const std::string& output = options.operands[1];
        if (platform::ends_with_any_case(output, ".tif") ||
            platform::ends_with_any_case(output, ".tiff"))
        {
            options.format = OutputFormat::kGeoTiff;
        }
    }
    if (options.format == OutputFormat::kDem)
    {
        // Tested after the name has had its say: --compress lzw passes with out.tif and no
        // --format, but is refused with out.dem.
        if (options.compression_given)
        {
            print_usage_error("--compress: a DEM is not compressed; --compress goes with "
                              "--format gtiff");
            return false;
        }
        return true;
    }
    if (options.record_ends_given)
    {
        print_usage_error("--record-ends: a GeoTIFF has no records; --record-ends goes with a DEM");
        return false;
    }
    // Zero means that no -z was read, so even -z 1 is refused for a GeoTIFF.
    if (options.z_steps != 0)
    {
        print_usage_error("-z: a GeoTIFF of BFP32 elevations keeps every decimal; -z goes with a "
                          "DEM");
        return false;
    }
    if (!platform::tiff_supported())
    {
        std::string failure;
        platform::tiff_available(failure);
        print_error_line(nullptr, std::string(kErrorStart) + "--format gtiff: " + failure);
        return false;
    }
    return true;
}

const char* format_extension(OutputFormat format)
{
    return format == OutputFormat::kGeoTiff ? "tif" : "dem";
}

const char* compression_label(platform::TiffCompression compression)
{
    switch (compression)
    {
    case platform::TiffCompression::kLzw:
        return "LZW";
    case platform::TiffCompression::kDeflate:
        return "DEFLATE";
    case platform::TiffCompression::kNone:
        break;
    }
    return "uncompressed";
}

} // namespace cli
