// Type B record at a finer z resolution: one profile of scaled_array, each elevation a whole
// number of z steps, its range in the elevation unit with decimals.
// Defines: WriteScaledTypeBRecord
#include <algorithm>
#include <cstring>

#include "control/KELVANE7.h"
#include "dem/fields.h"
#include "dem/overflow.h"
#include "dem/z_resolution.h"
#include "sdts/scaled_elevation.h"

namespace
{

constexpr int kFirstBlockFields = 146;
constexpr int kLaterBlockFields = 170;
constexpr std::int32_t kVoidElevation = -32767;
constexpr std::size_t kFieldWidth = 6;
constexpr char kBlockEnd[] = "    \r\n"; // positions 1021-1024 blank, then CR LF
constexpr std::size_t kBlockEndSize = sizeof kBlockEnd - 1;

} // namespace

// Written as WriteTypeBRecord writes a profile, with the same voids left out at the ends and
// the same start; only the elevations and the profile's range differ.
void kelvane4::WriteScaledTypeBRecord(std::int16_t column_index,
                                      std::int16_t number_elevation_values, float basex_ut,
                                      float basey_ut)
{
    // Element k of the profile is grid row nrows - 1 - k of the profile's column.
    const int count = std::min<int>(std::max<int>(number_elevation_values, 0), nrows);
    const int column = column_index - 1;
    const auto at = [this, column](int k) { return scaled_array[nrows - 1 - k][column]; };

    int first = 0;
    while (first < count && at(first) == sdts::kScaledVoid)
    {
        ++first;
    }
    int last = count - 1;
    while (last >= first && at(last) == sdts::kScaledVoid)
    {
        --last;
    }
    const int written = last >= first ? last - first + 1 : 0;

    // From 32767 and 0 units, the maximum below 9000 units, as in whole units.
    std::int32_t min = 32767 * z_steps;
    std::int32_t max = 0;
    const std::int32_t max_bound = 9000 * z_steps;
    for (int k = first; k <= last; ++k)
    {
        const std::int32_t steps = at(k);
        if (steps == sdts::kScaledVoid)
        {
            continue;
        }
        min = std::min(min, steps);
        if (steps > max && steps < max_bound)
        {
            max = steps;
        }
    }

    const float step = grid_spacing == 3 ? 30.0F : (grid_spacing == 1 ? 10.0F : 0.0F);
    float start_y = basey_ut;
    if (written > 0)
    {
        start_y = basey_ut + static_cast<float>(first) * step;
    }
    const auto per_unit = static_cast<long double>(z_steps);
    const dem::Field fields[9] = {
        dem::i6(1),
        dem::i6(column_index),
        dem::i6(written),
        dem::i6(1),
        dem::d24_15(basex_ut),
        dem::d24_15(start_y),
        dem::d24_15(0.0L),
        dem::d24_15(static_cast<long double>(min) / per_unit),
        dem::d24_15(static_cast<long double>(max) / per_unit),
    };
    for (const auto& field : fields)
    {
        dem::put_field(*this, field);
    }

    char block[kLaterBlockFields * kFieldWidth + kBlockEndSize];
    char* next = block;
    int capacity = kFirstBlockFields;
    int in_block = 0;
    bool all_fit = true;
    for (int k = first; k <= last; ++k)
    {
        if (in_block == capacity)
        {
            std::memcpy(next, kBlockEnd, kBlockEndSize);
            outfile1.write(block, static_cast<std::size_t>(next + kBlockEndSize - block));
            next = block;
            capacity = kLaterBlockFields;
            in_block = 0;
        }
        const std::int32_t steps = at(k);
        // settle_scaled_array has refused every elevation that would not fit.
        if (!dem::i6_fits(steps == sdts::kScaledVoid ? kVoidElevation : steps, next))
        {
            std::memset(next, '*', kFieldWidth);
            all_fit = false;
        }
        next += kFieldWidth;
        ++in_block;
    }
    const auto blank_fields = static_cast<std::size_t>(capacity - in_block);
    std::memset(next, ' ', blank_fields * kFieldWidth);
    next += blank_fields * kFieldWidth;
    std::memcpy(next, kBlockEnd, kBlockEndSize);
    outfile1.write(block, static_cast<std::size_t>(next + kBlockEndSize - block));
    if (!all_fit)
    {
        dem::report_overflow(*this);
    }
}
