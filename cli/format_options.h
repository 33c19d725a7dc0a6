// The options that choose the output's format: --format dem|gtiff and --compress for a GeoTIFF,
// and the rules that follow from OUTPUT's name.
#pragma once

#include <string>

#include "platform/tiff.h"

namespace cli
{

struct Options;

enum class OutputFormat
{
    kDem,
    kGeoTiff
};

// Takes the value of --format; false, with a usage error given, for an unknown value or a
// second --format.
bool take_format(const std::string& value, Options& options);
// The same for --compress lzw|deflate|none.
bool take_compression(const std::string& value, Options& options);

// Once every argument is read: an OUTPUT ending in .tif or .tiff (any case) means a GeoTIFF
// unless --format says otherwise; then the options that do not go with the format are refused.
// False, with a usage error given, when one is given.
bool settle_format(Options& options);

// "tif" or "dem": the extension of the files of that format that -d OUTDIR writes.
const char* format_extension(OutputFormat format);

// "LZW", "DEFLATE" or "uncompressed", as the summary line names the compression.
const char* compression_label(platform::TiffCompression compression);

} // namespace cli
