// The elevation ranges of the DEM: the Type A range of the whole grid and the range of each
// profile, both over the elevations the DEM writes and nothing else. Voids and fill, and the
// -32767 written between two elevations, are in no range.
#pragma once

#include <cstdint>
#include <limits>

#include "core/KELVANE7.h"
#include "core/elevation.h"
#include "core/z_resolution.h"

namespace dem
{

// The least and the greatest stored elevation the DEM writes as an elevation.
inline constexpr std::int16_t kLeastElevation = platform::kLowVoidBound + 1;
inline constexpr std::int16_t kGreatestElevation = platform::kHighVoidBound;
static_assert(!is_void_elevation(kLeastElevation) && is_void_elevation(kLeastElevation - 1));
static_assert(!is_void_elevation(kGreatestElevation) && is_void_elevation(kGreatestElevation + 1));

// The range a grid or a profile with no elevation reports: the Type A record's 9000 and 0, a
// profile's 32767 and 0.
inline constexpr std::int16_t kNoElevationTypeAMin = platform::kNoElevationTypeAMin;
inline constexpr std::int16_t kNoElevationProfileMin = 32767;
inline constexpr std::int16_t kNoElevationMax = 0;

// The running range of the stored elevations starts empty: min above max.
inline constexpr std::int16_t kEmptyMin = std::numeric_limits<std::int16_t>::max();
inline constexpr std::int16_t kEmptyMax = std::numeric_limits<std::int16_t>::min();
inline constexpr std::int32_t kEmptyScaledMin = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int32_t kEmptyScaledMax = std::numeric_limits<std::int32_t>::min();

// The range of each grid column is kept as two keys of 16 bits: the cell plus an offset,
// wrapping. The low key puts the elevations (-999 to 30000) first, at -32768 to -1769, and
// every other cell after them; the high key puts them last, at 1768 to 32767, and every other
// cell before them. So the least low key and the greatest high key of a run of cells are those
// of its least and greatest elevation whenever it has one, with no test of each cell: one
// add, one min and one max a cell, many cells a step.
inline constexpr std::uint16_t kLowKeyOffset =
    static_cast<std::uint16_t>(std::numeric_limits<std::int16_t>::min() - kLeastElevation);
inline constexpr std::uint16_t kHighKeyOffset =
    static_cast<std::uint16_t>(std::numeric_limits<std::int16_t>::max() - kGreatestElevation);
// A low key at or below this one, a high key at or above this one, is an elevation's.
inline constexpr std::int16_t kLastElevationLowKey =
    static_cast<std::int16_t>(kGreatestElevation + kLowKeyOffset - 65536);
inline constexpr std::int16_t kFirstElevationHighKey =
    static_cast<std::int16_t>(kLeastElevation + kHighKeyOffset);
// The keys of a column with no cell yet.
inline constexpr std::int16_t kEmptyLowKey = std::numeric_limits<std::int16_t>::max();
inline constexpr std::int16_t kEmptyHighKey = std::numeric_limits<std::int16_t>::min();

constexpr std::int16_t low_key(std::int16_t cell)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(cell) + kLowKeyOffset);
}

constexpr std::int16_t high_key(std::int16_t cell)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(cell) + kHighKeyOffset);
}

// The least and greatest elevation of a column's keys; min above max when it has none.
struct ElevationRange
{
    std::int16_t min;
    std::int16_t max;
    bool empty() const
    {
        return min > max;
    }
};

constexpr ElevationRange range_of_keys(std::int16_t low, std::int16_t high)
{
    if (low > kLastElevationLowKey)
    {
        return {kEmptyMin, kEmptyMax};
    }
    return {static_cast<std::int16_t>(static_cast<std::uint16_t>(low) - kLowKeyOffset),
            static_cast<std::int16_t>(static_cast<std::uint16_t>(high) - kHighKeyOffset)};
}

// The range of profile `column` (0 first): that of its elevations, or 32767 and 0 when it has
// none.
inline ElevationRange profile_range(const kelvane4& k, int column)
{
    const ElevationRange range =
        range_of_keys(k.column_low_keys[column], k.column_high_keys[column]);
    return range.empty() ? ElevationRange{kNoElevationProfileMin, kNoElevationMax} : range;
}

// The same in steps of the z resolution, from the ranges of scaled_array's columns.
struct ScaledRange
{
    std::int32_t min;
    std::int32_t max;
};
inline ScaledRange scaled_profile_range(const kelvane4& k, int column)
{
    const std::int32_t min = k.scaled_column_min[column];
    const std::int32_t max = k.scaled_column_max[column];
    if (min > max)
    {
        return {kNoElevationProfileMin * k.z_steps, kNoElevationMax};
    }
    return {min, max};
}

// The range the Type A record, the console echo and the summary line give: the least and the
// greatest elevation the DEM writes, in steps of the z resolution (whole units at 1 step a
// unit), or 9000 and 0 units when the grid has no elevation.
struct WrittenRange
{
    std::int32_t lowest;
    std::int32_t highest;
    std::int32_t steps_per_unit;
    bool has_elevation;

    long double lowest_units() const
    {
        return static_cast<long double>(lowest) / static_cast<long double>(steps_per_unit);
    }
    long double highest_units() const
    {
        return static_cast<long double>(highest) / static_cast<long double>(steps_per_unit);
    }
};

// The whole-unit Type A range of the grid k has read: min_elevation and max_elevation, or
// 9000 and 0 when it has no elevation.
inline ElevationRange whole_unit_range(const kelvane4& k)
{
    if (k.min_elevation > k.max_elevation)
    {
        return {kNoElevationTypeAMin, kNoElevationMax};
    }
    return {k.min_elevation, k.max_elevation};
}

// The written range of the grid k has read, in steps of its z resolution.
inline WrittenRange written_range(const kelvane4& k)
{
    if (k.z_steps > kWholeUnits)
    {
        if (k.scaled_min_elevation > k.scaled_max_elevation)
        {
            return {kNoElevationTypeAMin * k.z_steps, kNoElevationMax, k.z_steps, false};
        }
        return {k.scaled_min_elevation, k.scaled_max_elevation, k.z_steps, true};
    }
    const ElevationRange whole = whole_unit_range(k);
    return {whole.min, whole.max, kWholeUnits, k.min_elevation <= k.max_elevation};
}

} // namespace dem
