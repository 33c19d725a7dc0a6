// The line a conversion ends with: what was converted to what, as the DEM's header says it.
#pragma once

#include <string>

#include "platform/tiff.h"

class kelvane4;

namespace cli
{

// "1107.tar.gz -> dems/1107.dem: 472 x 339 posts, 30 m, BI16, UTM zone 16, NAD27, NGVD29,
// 182..345 m", from the values of the finished converter k that its Type A record was written
// from. Output "-" is standard output.
std::string conversion_summary(const std::string& input, const std::string& output,
                               const kelvane4& k);

// The line of a GeoTIFF: "1107.tar.gz -> 1107.tif: 472 x 339 posts, 30 m, Int16, UTM zone 16,
// NAD27 (EPSG:26716), NGVD29, 182..345 m, GeoTIFF LZW": the sample type for the elevation
// encoding, the EPSG code of the datum and zone (or "user-defined UTM"), and the compression.
std::string geotiff_summary(const std::string& input, const std::string& output, const kelvane4& k,
                            platform::TiffCompression compression);

// How the line words the parts of the header: a number as few digits show it (whole numbers
// without decimals, others with up to two), a unit code (1 ft, 2 m, 3 arc-seconds) and the
// datum codes; a code without a name is "code N".
std::string number_label(double value);
std::string unit_label(char code);
std::string horizontal_datum_label(char code);
std::string vertical_datum_label(char code);

} // namespace cli
