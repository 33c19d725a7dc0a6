// The line a conversion ends with: what was converted to what, as the DEM's header says it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cli
{

// "1107.tar.gz -> dems/1107.dem: 472 x 339 posts, 30 m, BI16, UTM zone 16, NAD27, NGVD29,
// 182..345 m": rows of the grid, then the labels of type_a (the DEM's first type_a_size bytes),
// with datatype the DDSH elevation type ('I' BI16, 'F' BFP32). Output "-" is standard output.
std::string conversion_summary(const std::string& input, const std::string& output,
                               std::int32_t rows, char datatype, const std::uint8_t* type_a,
                               std::size_t type_a_size);

} // namespace cli
