// Facts about the elevation grid that the CEL0 and IREF readers, the grid and the DEM writers
// share, kept once here at the bottom of the build so that each of them can include it.
#pragma once

#include <cstdint>

namespace platform
{

// The void: what a cell that no CEL0 value reaches holds, what a BFP32 value with no 64-bit
// integer is stored as, and what a void between two elevations is written as.
inline constexpr std::int16_t kVoidElevation = -32767;

// The bounds of the elevations, judged on the stored 16-bit value: a value at or below
// kLowVoidBound, or above kHighVoidBound, is a void or fill, no elevation.
inline constexpr std::int16_t kLowVoidBound = -1000;
inline constexpr std::int16_t kHighVoidBound = 30000;
// The Type A minimum of a grid that holds no elevation (its maximum is 0).
inline constexpr std::int16_t kNoElevationTypeAMin = 9000;

// The metres between posts that an IREF spacing code stands for.
struct SpacingCode
{
    std::int16_t code;
    int metres;
};
inline constexpr SpacingCode kSpacingCodes[] = {{1, 10}, {3, 30}};

// The metres between posts for `code`; 0 for a code the table does not hold.
constexpr int spacing_metres(std::int16_t code)
{
    for (const SpacingCode& entry : kSpacingCodes)
    {
        if (entry.code == code)
        {
            return entry.metres;
        }
    }
    return 0;
}

} // namespace platform
