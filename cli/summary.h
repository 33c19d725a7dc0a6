// The line a conversion ends with: what was converted to what, as the DEM's header says it.
#pragma once

#include <string>

class kelvane4;

namespace cli
{

// "1107.tar.gz -> dems/1107.dem: 472 x 339 posts, 30 m, BI16, UTM zone 16, NAD27, NGVD29,
// 182..345 m", from the values of the finished converter k that its Type A record was written
// from. Output "-" is standard output.
std::string conversion_summary(const std::string& input, const std::string& output,
                               const kelvane4& k);

// How the line words the parts of the header: a number as few digits show it (whole numbers
// without decimals, others with up to two), a unit code (1 ft, 2 m, 3 arc-seconds) and the
// datum codes; a code without a name is "code N".
std::string number_label(double value);
std::string unit_label(char code);
std::string horizontal_datum_label(char code);
std::string vertical_datum_label(char code);

} // namespace cli
