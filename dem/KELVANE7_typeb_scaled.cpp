// Type B record at a finer z resolution: one profile of scaled_array, each elevation a whole
// number of z steps, its range in the elevation unit with decimals.
// Defines: WriteScaledTypeBRecord
#include <algorithm>
#include <cstring>

#include "core/KELVANE7.h"
#include "core/elevation.h"
#include "core/elevation_range.h"
#include "core/scaled_elevation.h"
#include "core/z_resolution.h"
#include "dem/fields.h"
#include "dem/overflow.h"
#include "dem/typeb_parts.h"

// Written as WriteTypeBRecord writes a profile, with the same voids left out at the ends and
// the same start; only the elevations and the profile's range differ.
void kelvane4::WriteScaledTypeBRecord(std::int16_t profile_number, std::int16_t elevation_count,
                                      float basex_ut, float basey_ut)
{
    // Element k of the profile is grid row nrows - 1 - k of the profile's column.
    const int count = std::min<int>(std::max<int>(elevation_count, 0), nrows);
    const int column = profile_number - 1;
    const auto at = [this, column](int k) { return scaled_array[nrows - 1 - k][column]; };

    const auto [first, last] =
        dem::elevation_ends(count, [&at](int e) { return at(e) == sdts::kScaledVoid; });
    const int written = last >= first ? last - first + 1 : 0;

    // The range of the column's elevations, which the CEL0 reader kept; 32767 and 0 units
    // when it has none.
    const dem::ScaledRange range = dem::scaled_profile_range(*this, column);

    const auto per_unit = static_cast<long double>(z_steps);
    dem::put_profile_header(*this, profile_number, first, written, basex_ut, basey_ut,
                            static_cast<long double>(range.min) / per_unit,
                            static_cast<long double>(range.max) / per_unit);
    bool all_fit = true;
    const auto put = [&at, &all_fit](std::ptrdiff_t e, char* to)
    {
        const std::int32_t steps = at(static_cast<int>(e));
        const std::int32_t value = steps == sdts::kScaledVoid ? platform::kVoidElevation : steps;
        // settle_scaled_array has refused every elevation that would not fit, six digits
        // without a sign among them.
        if (value > dem::kHighestField || !dem::i6_fits(value, to))
        {
            std::memset(to, '*', dem::kFieldWidth);
            all_fit = false;
        }
    };
    dem::write_elevation_blocks(outfile1, dem::block_end(record_ends), first, last,
                                dem::field_by_field(put));
    if (!all_fit)
    {
        dem::report_overflow(*this);
    }
}
