// What the two Type B writers (whole units and the finer z resolutions) share: the voids left
// out at a profile's ends, the record's header fields, and the blocks of its elevations.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/KELVANE7.h"
#include "core/elevation.h"
#include "core/record_ends.h"
#include "dem/fields.h"
#include "dem/overflow.h"

namespace dem
{

// Fields of the first block (after the 144-character header) and of every later one.
inline constexpr int kFirstBlockFields = 146;
inline constexpr int kLaterBlockFields = 170;
// The most a block end takes (dem::BlockEnd): four blanks, CR LF, two scratch bytes.
inline constexpr std::size_t kBlockEndRoom = sizeof BlockEnd{}.bytes;

// The first and the last of elements 0 to count - 1 that void_at does not take: the voids
// before the first and after the last elevation are left out of the record. last < first
// when there is no elevation.
struct ProfileEnds
{
    int first;
    int last;
};
template <typename VoidAt> ProfileEnds elevation_ends(int count, VoidAt void_at)
{
    int first = 0;
    while (first < count && void_at(first))
    {
        ++first;
    }
    int last = count - 1;
    while (last >= first && void_at(last))
    {
        --last;
    }
    return {first, last};
}

// The record's header: four I6 fields and five D24.15.
inline constexpr std::size_t kProfileHeaderSize = 4 * kFieldWidth + 5 * std::size_t{24};

// Puts the record's nine header fields: row 1 and column column_index, the `written`
// elevations, one profile, the start (basey_ut moved north past the `first` posts left out
// when there are elevations), the local datum's elevation 0.0 and the range. Inlined into
// each writer, renderings and all: as a call it made each whole-unit record measurably
// slower (BM_TypeBRecord; the figure is in the README's benchmark notes). The fields are
// rendered straight into the output's buffer where it has room for all of them, as the
// elevation blocks are, else together in a scratch header written at once.
[[gnu::always_inline]] inline void put_profile_header(kelvane4& k, std::int16_t column_index,
                                                      int first, int written, float basex_ut,
                                                      float basey_ut, long double min,
                                                      long double max)
{
    const auto step = static_cast<float>(platform::spacing_metres(k.grid_spacing));
    float start_y = basey_ut;
    if (written > 0)
    {
        const float offset = static_cast<float>(first) * step;
        start_y = basey_ut + offset;
    }
    // The elevation of the local datum is 0.0 in every record: rendered once.
    static const Field kDatumElevation = d24_15(0.0L);
    char scratch[kProfileHeaderSize];
    char* const room = k.outfile1.room(kProfileHeaderSize);
    char* const header = room != nullptr ? room : scratch;
    char* at = header;
    // Each field that does not fit is reported as it is put, as put_field does.
    const auto put_i6 = [&k, &at](std::int32_t value)
    {
        if (!i6_fits(value, at))
        {
            std::memset(at, '*', kFieldWidth);
            report_overflow(k);
        }
        at += kFieldWidth;
    };
    const auto put_real = [&k, &at](auto value)
    {
        if (!put_d24_15(value, at))
        {
            report_overflow(k);
        }
        at += 24;
    };
    put_i6(1);                                         // row
    put_i6(column_index);                              // column
    put_i6(written);                                   // elevations in the profile
    put_i6(1);                                         // profiles in the record
    put_real(double{basex_ut});                        // start, easting
    put_real(double{start_y});                         // start, northing
    std::memcpy(at, kDatumElevation.bytes.data(), 24); // local datum
    at += 24;
    put_real(min);
    put_real(max);
    if (room != nullptr)
    {
        k.outfile1.commit(kProfileHeaderSize);
    }
    else
    {
        k.outfile1.write(scratch, kProfileHeaderSize);
    }
}

// Puts the block end at `to` (with scratch bytes up to eight) and returns the position after it.
inline char* end_block(char* to, const BlockEnd& end)
{
    std::memcpy(to, end.bytes, sizeof end.bytes);
    return to + end.size;
}

// Where the next block is put together: the output's buffer when `size` bytes fit there,
// else `scratch`.
inline char* block_room(platform::OutFile& out, char* scratch, std::size_t size)
{
    char* room = out.room(size);
    return room != nullptr ? room : scratch;
}

// Hands the block from `block` to `end` to the output: it is there already unless it was put
// together in `scratch`.
inline void hand_over_block(platform::OutFile& out, const char* block, const char* end,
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

// Writes elements first to last of the profile (none when last < first) after the header, each
// block ended by `end`.
// Each block's fields and its end are put straight into the output's buffer when it has room
// for a whole block, or else together in a scratch block and written at once; the last block
// is filled with blank fields. put_run(e, n, to) renders the n elements from e on into
// to[0..6n-1], the runs of fields that fit a block; it may write two bytes of scratch after
// them, which the next field or the block end overwrites.
template <typename PutRun>
void write_elevation_blocks(platform::OutFile& out, const BlockEnd& end, int first, int last,
                            PutRun put_run)
{
    char scratch[kLaterBlockFields * kFieldWidth + kBlockEndRoom];
    char* block = block_room(out, scratch, sizeof scratch);
    char* next = block;
    int capacity = kFirstBlockFields;
    int in_block = 0;
    for (int i = first; i <= last;)
    {
        if (in_block == capacity)
        {
            next = end_block(next, end);
            hand_over_block(out, block, next, scratch);
            block = block_room(out, scratch, sizeof scratch);
            next = block;
            capacity = kLaterBlockFields;
            in_block = 0;
        }
        // The fields that fit the block, with no test for its end.
        const int run = std::min(capacity - in_block, last + 1 - i);
        put_run(std::ptrdiff_t{i}, run, next);
        next += static_cast<std::size_t>(run) * kFieldWidth;
        in_block += run;
        i += run;
    }
    const auto blank_fields = static_cast<std::size_t>(capacity - in_block);
    std::memset(next, ' ', blank_fields * kFieldWidth);
    next = end_block(next + blank_fields * kFieldWidth, end);
    hand_over_block(out, block, next, scratch);
}

// The run renderer of write_elevation_blocks from put(e, to), which renders element e into
// to[0..5] and may write two bytes of scratch to to[6..7].
template <typename Put> auto field_by_field(Put put)
{
    return [put](std::ptrdiff_t e, int run, char* next) mutable
    {
        // Four fields a turn of the loop: fewer counter tests and jumps a field.
        // Indices as wide as pointers: no widening of each one where put takes its element.
        const std::ptrdiff_t run_end = e + run;
        for (; run_end - e >= 4; e += 4)
        {
            put(e, next);
            put(e + 1, next + kFieldWidth);
            put(e + 2, next + 2 * kFieldWidth);
            put(e + 3, next + 3 * kFieldWidth);
            next += 4 * kFieldWidth;
        }
        for (; e < run_end; ++e)
        {
            put(e, next);
            next += kFieldWidth;
        }
    };
}

} // namespace dem
