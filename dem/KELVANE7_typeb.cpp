// Type B record: one profile, south to north, in 1024-character blocks with CR LF.
// Defines: WriteTypeBRecord
#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "control/KELVANE7.h"
#include "dem/fields.h"
#include "dem/overflow.h"
#include "dem/z_resolution.h"

namespace
{

// Fields of the first block (after the 144-character header) and of every later one.
constexpr int kFirstBlockFields = 146;
constexpr int kLaterBlockFields = 170;
// What a void between two elevations is written as.
constexpr std::int16_t kVoidElevation = -32767;

// -1000 and below (void, fill) and above 30000 are not elevations; the finer z resolutions
// leave out the same posts.
inline bool is_void(std::int32_t elevation)
{
    return dem::is_void_elevation(elevation);
}

constexpr std::size_t kFieldWidth = 6;
constexpr char kBlockEnd[] = "    \r\n"; // positions 1021-1024 blank, then CR LF
constexpr std::size_t kBlockEndSize = sizeof kBlockEnd - 1;

// Takes the posts from `at` to `end` into the lowest and highest elevation: an elevation is
// above -1000; the lowest takes in those up to 30000, the highest those below 9000 (never
// above 9000, however high the profile reaches).
void profile_range(const std::int16_t* at, const std::int16_t* end, std::int16_t& lowest,
                   std::int16_t& highest)
{
#ifdef __SSE2__
    // Eight posts a step, with 16-bit compares, minima and maxima and selects for branches.
    if (end - at >= 8)
    {
        const __m128i fill = _mm_set1_epi16(-1000);
        const __m128i top = _mm_set1_epi16(30000);
        const __m128i high_end = _mm_set1_epi16(9000);
        __m128i low = _mm_set1_epi16(32767);
        __m128i high = _mm_setzero_si128();
        for (; end - at >= 8; at += 8)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i above_fill = _mm_cmpgt_epi16(v, fill);
            const __m128i low_ok = _mm_andnot_si128(_mm_cmpgt_epi16(v, top), above_fill);
            const __m128i high_ok = _mm_and_si128(_mm_cmpgt_epi16(high_end, v), above_fill);
            // Where low_ok, the lower of v and low, elsewhere low; where high_ok, the higher of
            // v and high, elsewhere high.
            const __m128i lower = _mm_and_si128(low_ok, _mm_cmpgt_epi16(low, v));
            low = _mm_or_si128(_mm_and_si128(lower, v), _mm_andnot_si128(lower, low));
            const __m128i higher = _mm_and_si128(high_ok, _mm_cmpgt_epi16(v, high));
            high = _mm_or_si128(_mm_and_si128(higher, v), _mm_andnot_si128(higher, high));
        }
        alignas(16) std::int16_t lows[8];
        alignas(16) std::int16_t highs[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
        for (int lane = 0; lane < 8; ++lane)
        {
            lowest = std::min(lowest, lows[lane]);
            highest = std::max(highest, highs[lane]);
        }
    }
#endif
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
    dem::i6_short(is_void(elevation) ? kVoidElevation : elevation, out);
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

// Puts the block end at `to` and returns the position after it.
char* end_block(char* to)
{
    std::memcpy(to, kBlockEnd, kBlockEndSize);
    return to + kBlockEndSize;
}

// Where the next block is put together: the output's buffer when `size` bytes fit there,
// else `scratch`.
char* block_room(platform::OutFile& out, char* scratch, std::size_t size)
{
    char* room = out.room(size);
    return room != nullptr ? room : scratch;
}

// Hands the block from `block` to `end` to the output: it is there already unless it was put
// together in `scratch`.
void hand_over_block(platform::OutFile& out, const char* block, const char* end,
                     const char* scratch)
{
    const auto size = static_cast<std::size_t>(end - block);
    if (block == scratch)
    {
        out.write(block, size);
    }
    else
    {
        out.commit(size);
    }
}

} // namespace

void kelvane4::WriteTypeBRecord(std::int16_t column_index, std::int16_t number_elevation_values,
                                float basex_ut, float basey_ut)
{
    if (scaled_array != nullptr)
    {
        WriteScaledTypeBRecord(column_index, number_elevation_values, basex_ut, basey_ut);
        return;
    }
    // The profile is grid column column_index - 1 from the last row (south) to the first,
    // gathered straight from raw_array with its neighbours (no turned copy of the grid is
    // kept). The profile's elevation range takes in its elevations only, so one pass finds the
    // first and the last elevation and keeps the range.
    const int rows = nrows > 0 ? nrows : 0;
    const int count =
        std::min(number_elevation_values > 0 ? int{number_elevation_values} : 0, rows);
    const int column = column_index - 1;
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
    int first = 0;
    while (first < count && is_void(profile[first]))
    {
        ++first;
    }
    int last = count - 1;
    while (last >= first && is_void(profile[last]))
    {
        --last;
    }
    std::int16_t lowest = 32767;
    std::int16_t highest = 0;
    profile_range(profile + first, profile + last + 1, lowest, highest);
    const std::int32_t min = lowest;
    const std::int32_t max = highest;
    // A profile that starts with voids starts that many posts farther north.
    const int written = last >= first ? last - first + 1 : 0;
    const std::int16_t temp_number_elevation_values = static_cast<std::int16_t>(written);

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

    // Each block's fields and its end are put straight into the output's buffer when it has
    // room for a whole block, or else together here and written at once; the two bytes past
    // the end take the scratch of the last field's 8-byte copy.
    char scratch[kLaterBlockFields * kFieldWidth + kBlockEndSize + 2];
    char* block = block_room(outfile1, scratch, sizeof scratch);
    char* next = block;
    int capacity = kFirstBlockFields;
    int in_block = 0;
    for (int i = first; i <= last;)
    {
        if (in_block == capacity)
        {
            next = end_block(next);
            hand_over_block(outfile1, block, next, scratch);
            block = block_room(outfile1, scratch, sizeof scratch);
            next = block;
            capacity = kLaterBlockFields;
            in_block = 0;
        }
        // The fields that fit the block, with no test for its end.
        const int run = std::min(capacity - in_block, last + 1 - i);
        // Four fields a turn of the loop: fewer counter tests and jumps a field.
        const std::int16_t* from = profile + i;
        const std::int16_t* const run_end = from + run;
        for (; run_end - from >= 4; from += 4)
        {
            put_elevation(from[0], next);
            put_elevation(from[1], next + kFieldWidth);
            put_elevation(from[2], next + 2 * kFieldWidth);
            put_elevation(from[3], next + 3 * kFieldWidth);
            next += 4 * kFieldWidth;
        }
        for (; from < run_end; ++from)
        {
            put_elevation(*from, next);
            next += kFieldWidth;
        }
        in_block += run;
        i += run;
    }
    const auto blank_fields = static_cast<std::size_t>(capacity - in_block);
    std::memset(next, ' ', blank_fields * kFieldWidth);
    next = end_block(next + blank_fields * kFieldWidth);
    hand_over_block(outfile1, block, next, scratch);
}
