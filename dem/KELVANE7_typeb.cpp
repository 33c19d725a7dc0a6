// Type B record: one profile, south to north, in 1024-character blocks with CR LF.
// Defines: WriteTypeBRecord
#include <cstring>

#include "control/KELVANE7.h"
#include "dem/fields.h"
#include "dem/overflow.h"

namespace
{

// Fields of the first block (after the 144-character header) and of every later one.
constexpr int kFirstBlockFields = 146;
constexpr int kLaterBlockFields = 170;
// What a void between two elevations is written as.
constexpr std::int16_t kVoidElevation = -32767;

// A profile value holds a raw elevation's 16 bits read as unsigned; as a signed
// elevation, -1000 and below (void, fill) and above 30000 are not elevations.
inline std::int32_t as_elevation(std::int32_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

inline bool is_void(std::int32_t elevation)
{
    return elevation <= -1000 || elevation > 30000;
}

constexpr std::size_t kFieldWidth = 6;
constexpr char kBlockEnd[] = "    \r\n"; // positions 1021-1024 blank, then CR LF
constexpr std::size_t kBlockEndSize = sizeof kBlockEnd - 1;

// Puts the block end at `to` and returns the position after it.
char* end_block(char* to)
{
    std::memcpy(to, kBlockEnd, kBlockEndSize);
    return to + kBlockEndSize;
}

} // namespace

void kelvane4::WriteTypeBRecord(std::int16_t column_index, std::int16_t number_elevation_values,
                                float basex_ut, float basey_ut)
{
    const std::int32_t* profile = rotated_array[column_index - 1];
    const int count = number_elevation_values > 0 ? number_elevation_values : 0;

    // Voids before the first and after the last elevation are left out; the profile
    // then starts that many posts farther north.
    int first = 0;
    while (first < count && is_void(as_elevation(profile[first])))
    {
        ++first;
    }
    int last = count - 1;
    while (last >= first && is_void(as_elevation(profile[last])))
    {
        --last;
    }
    const int written = last >= first ? last - first + 1 : 0;
    const std::int16_t temp_number_elevation_values = static_cast<std::int16_t>(written);

    std::int32_t min = 32767;
    std::int32_t max = 0;
    for (int i = first; i <= last; ++i)
    {
        const std::int32_t elevation = as_elevation(profile[i]);
        if (is_void(elevation))
        {
            continue;
        }
        if (elevation < min)
        {
            min = elevation;
        }
        // Never above 9000, however high the profile reaches.
        if (elevation > max && elevation < 9000)
        {
            max = elevation;
        }
    }

    const float step = grid_spacing == 3 ? 30.0F : (grid_spacing == 1 ? 10.0F : 0.0F);
    float start_y = basey_ut;
    if (written > 0)
    {
        const float offset = static_cast<float>(first) * step;
        start_y = basey_ut + offset;
    }

    // The elevation of the local datum is 0.0 in every record: rendered once.
    static const dem::Field kDatumElevation = dem::d24_15(0.0L);
    const dem::Field fields[9] = {
        dem::i6(1),
        dem::i6(column_index),
        dem::i6(temp_number_elevation_values),
        dem::i6(1),
        dem::d24_15(basex_ut),
        dem::d24_15(start_y),
        kDatumElevation,
        dem::d24_15(static_cast<float>(min)),
        dem::d24_15(static_cast<float>(max)),
    };
    for (const auto& field : fields)
    {
        dem::put_field(*this, field);
    }

    // Each block's fields and its end are put together here and written at once; the two
    // bytes past the end take the scratch of the last field's 8-byte copy.
    char block[kLaterBlockFields * kFieldWidth + kBlockEndSize + 2];
    char* next = block;
    int capacity = kFirstBlockFields;
    int in_block = 0;
    for (int i = first; i <= last; ++i)
    {
        if (in_block == capacity)
        {
            next = end_block(next);
            outfile1.write(block, static_cast<std::size_t>(next - block));
            next = block;
            capacity = kLaterBlockFields;
            in_block = 0;
        }
        // A 16-bit elevation always fits its six characters.
        auto elevation = static_cast<std::int16_t>(as_elevation(profile[i]));
        if (is_void(elevation))
        {
            elevation = kVoidElevation;
        }
        dem::i6_short(elevation, next);
        next += kFieldWidth;
        ++in_block;
    }
    const auto blank_fields = static_cast<std::size_t>(capacity - in_block);
    std::memset(next, ' ', blank_fields * kFieldWidth);
    next = end_block(next + blank_fields * kFieldWidth);
    outfile1.write(block, static_cast<std::size_t>(next - block));
}
