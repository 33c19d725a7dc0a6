// Type B record: one profile, south to north, in 1024-character blocks, each with the record end.
// Defines: WriteTypeBRecord
#include <algorithm>

#include "core/KELVANE7.h"
#include "core/elevation.h"
#include "core/elevation_range.h"
#include "core/z_resolution.h"
#include "dem/i6_lanes.h"
#include "dem/typeb_parts.h"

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
    // kept).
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
    // Voids before the first and after the last elevation are left out. The range is that of
    // the column's elevations, which the CEL0 reader kept as it stored each row: those the
    // record writes (the voids between them count for neither bound).
    const auto [first, last] =
        dem::elevation_ends(count, [profile](int e) { return dem::is_void_elevation(profile[e]); });
    const dem::ElevationRange range = dem::profile_range(*this, column);
    // A profile that starts with voids starts that many posts farther north.
    const int written = last >= first ? last - first + 1 : 0;
    dem::put_profile_header(*this, profile_number, first, written, basex_ut, basey_ut,
                            static_cast<float>(range.min), static_cast<float>(range.max));
    // Each run of fields of a block through the vector kernel, the void text for a void.
    const auto put_fields = dem::i6_lanes::chosen().fields;
    dem::write_elevation_blocks(outfile1, dem::block_end(record_ends), first, last,
                                [profile, put_fields](std::ptrdiff_t e, int run, char* to)
                                { put_fields(profile + e, static_cast<std::size_t>(run), to); });
}
