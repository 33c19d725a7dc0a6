// Type B record: one profile, south to north, in 1024-character blocks, each with the record end.
// Defines: WriteTypeBRecord
#include <algorithm>
#include <cstring>

#include "core/KELVANE7.h"
#include "core/elevation.h"
#include "core/lanes16.h"
#include "core/z_resolution.h"
#include "dem/fields.h"
#include "dem/typeb_parts.h"

namespace
{

namespace lanes = platform::lanes16::simd;

// Takes the posts from `at` to `end` into the lowest and highest elevation: an elevation is
// above -1000; the lowest takes in those up to 30000, the highest those below 9000 (never
// above 9000, however high the profile reaches).
void profile_range(const std::int16_t* at, const std::int16_t* end, std::int16_t& lowest,
                   std::int16_t& highest)
{
    // Eight posts a step: in the lanes where a post counts for a bound it is taken in, elsewhere
    // the bound's neutral value (32767 for the lowest, -32768 for the highest).
    if (end - at >= lanes::kLanes)
    {
        const lanes::Lanes fill = lanes::splat(-1000);
        const lanes::Lanes top = lanes::splat(30000);
        const lanes::Lanes high_end = lanes::splat(9000);
        const lanes::Lanes no_low = lanes::splat(32767);
        const lanes::Lanes no_high = lanes::splat(-32768);
        lanes::Lanes low = no_low;
        lanes::Lanes high = lanes::splat(0);
        for (; end - at >= lanes::kLanes; at += lanes::kLanes)
        {
            const lanes::Lanes v = lanes::load(at);
            const lanes::Lanes above_fill = lanes::greater(v, fill);
            const lanes::Lanes low_ok = lanes::but_not(lanes::greater(v, top), above_fill);
            const lanes::Lanes high_ok = lanes::both(lanes::greater(high_end, v), above_fill);
            low = lanes::min(low, lanes::select(low_ok, v, no_low));
            high = lanes::max(high, lanes::select(high_ok, v, no_high));
        }
        lowest = std::min(lowest, lanes::lowest(low));
        highest = std::max(highest, lanes::highest(high));
    }
    for (; at < end; ++at)
    {
        const std::int16_t elevation = *at;
        const bool above_fill = elevation > -1000;
        if (above_fill && elevation <= 30000)
        {
            lowest = std::min(lowest, elevation);
        }
        if (above_fill && elevation < 9000)
        {
            highest = std::max(highest, elevation);
        }
    }
}

// The posts outside the table: voids, and elevations of 10000 and above, out of the loop.
[[gnu::noinline]] void put_rare_elevation(std::int16_t elevation, char* out)
{
    // A 16-bit elevation always fits its six characters.
    dem::i6_short(dem::is_void_elevation(elevation) ? platform::kVoidElevation : elevation, out);
}

// Writes the I6 text of a post (the void text for a void) to out[0..5], with two scratch bytes
// after it. The elevations of the table but its first, which is void, take one test.
inline void put_elevation(std::int16_t elevation, char* out)
{
    constexpr std::int32_t kFirstElevation = dem::kI6TableFirst + 1;
    const auto index = static_cast<std::uint32_t>(elevation - kFirstElevation);
    if (index < static_cast<std::uint32_t>(dem::kI6TableEnd - kFirstElevation))
    {
        std::memcpy(out, &dem::kI6Table.text[std::size_t{8} * (index + 1)], 8);
        return;
    }
    put_rare_elevation(elevation, out);
}

} // namespace

void kelvane4::WriteTypeBRecord(std::int16_t profile_number, std::int16_t elevation_count,
                                float basex_ut, float basey_ut)
{
    if (scaled_array != nullptr)
    {
        WriteScaledTypeBRecord(profile_number, elevation_count, basex_ut, basey_ut);
        return;
    }
    // The profile is grid column profile_number - 1 from the last row (south) to the first,
    // gathered straight from raw_array with its neighbours (no turned copy of the grid is
    // kept). The profile's elevation range takes in its elevations only, so one pass finds the
    // first and the last elevation and keeps the range.
    const int rows = nrows > 0 ? nrows : 0;
    const int count = std::min(elevation_count > 0 ? int{elevation_count} : 0, rows);
    const int column = profile_number - 1;
    if (column < profile_band_first || column >= profile_band_first + profile_band_width ||
        profile_band_rows != rows || profile_band_grid != raw_array)
    {
        gather_profiles(static_cast<std::int16_t>(column));
    }
    const std::int16_t* profile =
        profile_band +
        static_cast<std::size_t>(column - profile_band_first) * static_cast<std::size_t>(rows);
    // Voids before the first and after the last elevation are left out; the range takes in
    // the elevations between them (the voids there count for neither bound).
    const auto [first, last] =
        dem::elevation_ends(count, [profile](int e) { return dem::is_void_elevation(profile[e]); });
    std::int16_t lowest = 32767;
    std::int16_t highest = 0;
    profile_range(profile + first, profile + last + 1, lowest, highest);
    // A profile that starts with voids starts that many posts farther north.
    const int written = last >= first ? last - first + 1 : 0;
    dem::put_profile_header(*this, profile_number, first, written, basex_ut, basey_ut,
                            static_cast<float>(lowest), static_cast<float>(highest));
    dem::write_elevation_blocks(outfile1, dem::block_end(record_ends), first, last,
                                [profile](std::ptrdiff_t e, char* to)
                                { put_elevation(profile[e], to); });
}
