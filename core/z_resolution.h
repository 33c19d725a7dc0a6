// The DEM's z resolution: elevations in whole units, tenths or hundredths of the elevation
// unit, and what one elevation field of a Type B record can hold.
#pragma once

#include <cstdint>
#include <string>

#include "core/elevation.h"

namespace dem
{

// Steps per elevation unit: a stored elevation times 1 / steps is the elevation.
constexpr std::int32_t kWholeUnits = 1;

// An elevation field is I6: six characters, a minus sign counting as one. A value of six
// digits would fill its field and touch the field before it, and readers that split the
// elevations on blanks would take the two for one number: the highest is five digits. A
// negative value may fill the field, as its minus sign parts it from the field before.
constexpr std::int64_t kHighestField = 99999;
constexpr std::int64_t kLowestField = -99999;

// Void and fill, judged on the stored 16-bit elevation: -1000 and below, or above 30000.
constexpr bool is_void_elevation(std::int32_t elevation)
{
    return elevation <= platform::kLowVoidBound || elevation > platform::kHighVoidBound;
}

// Steps per unit for the resolution text "1", "0.1" or "0.01"; 0 for any other text.
std::int32_t steps_for_resolution(const std::string& text);

// "1", "0.1" or "0.01" for 1, 10 or 100 steps per unit.
const char* resolution_text(std::int32_t steps_per_unit);

// A count of steps as a decimal in the elevation unit, every step digit shown: 209837 at
// 100 steps a unit is "2098.37", -5 at 10 is "-0.5".
std::string steps_text(std::int64_t steps, std::int32_t steps_per_unit);

} // namespace dem
