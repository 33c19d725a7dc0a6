// One conversion without dialogue, as the command line asks for it.
#pragma once

#include <cstdint>
#include <string>

#include "control/run_result.h"

namespace control
{

// Converts the transfer whose module files are named prefix (path and four digits) and a
// module suffix in either case to the DEM file output, "-" for standard output, with
// z_steps steps of the z resolution per elevation unit (1, 10 or 100). The readers' messages
// go to the console; a failure is only returned, never printed.
RunResult convert(const std::string& prefix, const std::string& output, std::int32_t z_steps = 1);

} // namespace control
