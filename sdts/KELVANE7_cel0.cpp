// CEL0 elevation records: 'D' records, the 'R' record and the leaderless records after it,
// in BI16 or BFP32, into one row of the raw grid with the running elevation range.
// Defines: get_data
#include <algorithm>
#include <cstring>

#include "core/KELVANE7.h"
#include "core/floating.h"
#include "core/lanes16.h"
#include "core/scaled_elevation.h"
#include "platform/console.h"
#include "sdts/bfp32_elevation.h"
#include "sdts/bfp32_lanes.h"
#include "sdts/iso8211.h"
#include "sdts/leaderless_record.h"

namespace
{

namespace lanes = platform::lanes16::simd;

// The running elevation range of the values above -1000. A record's values are read with
// the range, the bytes and the value in locals, and the members are written once after the
// record: a store into a grid row could otherwise alias the 16-bit and byte members and
// force a memory round trip for each of them per value.
struct Range
{
    std::int16_t min;
    std::int16_t max;

    // take() of each of count values. With max at -1000 or above (it starts at 0 and only
    // grows), a value of -1000 or below leaves both bounds as they are when it is counted as
    // 32767 for min and as -1000 for max: selects the compiler takes many values a step.
    void take_all(const std::int16_t* values, int count)
    {
        if (max < -1000)
        {
            for (int i = 0; i < count; ++i)
            {
                take(values[i]);
            }
            return;
        }
        const std::int16_t* at = values;
        const std::int16_t* const end = values + count;
        std::int16_t low_bound = min;
        std::int16_t high_bound = max;
        // Eight values a step. A value above -1000 stands for itself, any other as 32767 for
        // the low and as -1000 for the high.
        if (end - at >= lanes::kLanes)
        {
            const lanes::Lanes fill = lanes::splat(-1000);
            const lanes::Lanes no_low = lanes::splat(32767);
            lanes::Lanes low = lanes::splat(low_bound);
            lanes::Lanes high = lanes::splat(high_bound);
            for (; end - at >= lanes::kLanes; at += lanes::kLanes)
            {
                const lanes::Lanes v = lanes::load(at);
                const lanes::Lanes above_fill = lanes::greater(v, fill);
                low = lanes::min(low, lanes::select(above_fill, v, no_low));
                high = lanes::max(high, lanes::max(v, fill));
            }
            low_bound = lanes::lowest(low);
            high_bound = lanes::highest(high);
        }
        std::int32_t lowest = low_bound;
        std::int32_t highest = high_bound;
        for (; at < end; ++at)
        {
            const std::int32_t value = *at;
            lowest = std::min(lowest, value > -1000 ? value : 32767);
            highest = std::max(highest, std::max(value, std::int32_t{-1000}));
        }
        min = static_cast<std::int16_t>(lowest);
        max = static_cast<std::int16_t>(highest);
    }

    void take(std::int16_t value)
    {
        if (value > -1000)
        {
            if (value <= min)
            {
                min = value;
            }
            if (value >= max)
            {
                max = value;
            }
        }
    }
};

// Stores one value into its cell and the range. A record may hold more values than the grid
// has columns: the surplus is read and dropped, so the stream stays in step with the records.
// A dropped value is in no profile, so it takes no part in the range either.
inline void store(std::int16_t* row, int i, int columns, std::int16_t value, Range& range)
{
    if (i >= columns)
    {
        return;
    }
    row[i] = value;
    range.take(value);
}

// Reads data_elements BI16 values, most significant byte first; `leaderless` chooses the
// byte-order helper used where a value is read byte by byte (both give the same value). The
// values are taken in blocks straight from the stream's read-ahead, and byte by byte only where
// a value straddles its end or the file ends; either way the locals end as the byte loop
// leaves them. Flattened: inlining the byte reader where the linker can makes that path
// several times faster.
[[gnu::flatten]] void read_bi16(kelvane4& k, std::int16_t row_index, bool leaderless)
{
    std::int16_t* row = k.raw_array[row_index];
    const int count = k.data_elements;
    const int columns = k.ncols;
    Range range{k.min_elevation, k.max_elevation};
    std::uint8_t high = k.highByte;
    std::uint8_t low = k.lowByte;
    std::int16_t value = k.elevation_value;
    int i = 0;
    while (i < count)
    {
        const int in_block = std::min(count - i, static_cast<int>(k.infile1.buffered() / 2));
        if (in_block > 0)
        {
            const std::uint8_t* bytes = k.infile1.buffered_data();
            // Values past the grid's columns are read and dropped.
            const int stored = std::max(0, std::min(in_block, columns - i));
            std::int16_t* cells = row + i;
            for (int j = 0; j < stored; ++j)
            {
                const std::uint8_t* b = bytes + 2 * static_cast<std::size_t>(j);
                cells[j] = static_cast<std::int16_t>((static_cast<unsigned>(b[0]) << 8) | b[1]);
            }
            range.take_all(cells, stored);
            const std::size_t taken = 2 * static_cast<std::size_t>(in_block);
            high = bytes[taken - 2];
            low = bytes[taken - 1];
            value = static_cast<std::int16_t>((static_cast<unsigned>(high) << 8) | low);
            k.infile1.take_buffered(taken);
            i += in_block;
            continue;
        }
        high = k.ReadOneByte(k.infile1);
        low = k.ReadOneByte(k.infile1);
        if (k.infile1.eof())
        {
            // The file ends inside the record: the cells not reached stay void.
            break;
        }
        const std::uint16_t word = leaderless ? k.LittleEndian(high, low) : k.BigEndian(low, high);
        value = static_cast<std::int16_t>(word);
        store(row, i, columns, value, range);
        ++i;
    }
    k.highByte = high;
    k.lowByte = low;
    k.elevation_value = value;
    k.min_elevation = range.min;
    k.max_elevation = range.max;
}

// Decodes `word` into FourBytes, signbit, exponent, mantissa and result, in this order.
void decode(kelvane4& k, std::uint32_t word)
{
    k.FourBytes = word;
    k.signbit = k.GetSignBit(k.FourBytes);
    k.exponent = k.GetExponent(k.FourBytes);
    k.mantissa = k.GetMantissa(k.FourBytes);
    k.result = k.GetResult(k.mantissa, k.signbit, k.exponent);
}

// The values of `count` words at bytes as the single-precision values they are (for the
// reserved exponent fields too: the tiny values and the infinities and NaNs of IEEE 754).
void keep_values(const std::uint8_t* bytes, float* values, int count)
{
    for (std::size_t t = 0; t < static_cast<std::size_t>(count); ++t)
    {
        const std::uint32_t word = sdts::bfp32_lanes::scalar::word_at(bytes + 4 * t);
        std::memcpy(values + t, &word, 4);
    }
}

// Reads data_elements BFP32 values. Only the stored elevation of a value is used; the extended
// decoding runs for the two reserved exponent fields of words read byte by byte, and once for
// the last word so that the decoding members end as they would after decoding every value.
// With kScaled each value is also kept, in z steps, in scaled_array; with kValues as its
// single-precision value in value_grid. The words are taken in blocks straight from the
// stream's read-ahead by the row kernels, byte by byte only where a word straddles its end or
// the file ends.
template <bool kScaled, bool kValues>
[[gnu::flatten]] void read_bfp32(kelvane4& k, std::int16_t row_index)
{
    std::int16_t* row = k.raw_array[row_index];
    std::int32_t* scaled_row = kScaled ? k.scaled_array[row_index] : nullptr;
    const std::int32_t steps = k.z_steps;
    const int count = k.data_elements;
    const int columns = k.ncols;
    // Row r of value_grid starts at r * columns (setup_value_grid made it for columns > 0).
    float* value_row = kValues ? k.value_grid + static_cast<std::size_t>(row_index) *
                                                    static_cast<std::size_t>(columns)
                               : nullptr;
    Range range{k.min_elevation, k.max_elevation};
    std::uint8_t high = k.highbyte;
    std::uint8_t mid_high = k.midhighbyte;
    std::uint8_t mid_low = k.midlowbyte;
    std::uint8_t low = k.lowbyte;
    std::int16_t value = k.elevation_value;
    bool decoded_any = false;
    std::uint32_t word = 0;
    const sdts::bfp32_lanes::Kernels& kernels = sdts::bfp32_lanes::chosen();
    // The i-th word of the record.
    const auto take = [&](std::uint32_t w, int i)
    {
        if (sdts::decodes_as_single(w))
        {
            value = sdts::single_elevation(w);
        }
        else
        {
            decode(k, w);
            value = sdts::bfp32_elevation(w, k.result);
        }
        if (kScaled && i < columns)
        {
            scaled_row[i] = sdts::decodes_as_single(w) ? sdts::scaled_single(w, steps)
                                                       : sdts::scaled_result(k.result, steps);
        }
        if (kValues && i < columns)
        {
            value_row[i] = sdts::float_from_bits(w);
        }
        store(row, i, columns, value, range);
    };
    int i = 0;
    while (i < count)
    {
        const int in_block = std::min(count - i, static_cast<int>(k.infile1.buffered() / 4));
        if (in_block > 0)
        {
            const std::uint8_t* bytes = k.infile1.buffered_data();
            // Values past the grid's columns are read and dropped.
            const int stored = std::max(0, std::min(in_block, columns - i));
            std::int16_t* cells = row + i;
            kernels.elevations(bytes, cells, static_cast<std::size_t>(stored), range.min,
                               range.max);
            if (kScaled)
            {
                kernels.scaled(bytes, scaled_row + i, static_cast<std::size_t>(stored), steps);
            }
            if (kValues)
            {
                keep_values(bytes, value_row + i, stored);
            }
            word = sdts::bfp32_lanes::scalar::word_at(bytes +
                                                      4 * static_cast<std::size_t>(in_block - 1));
            value = sdts::bfp32_lanes::scalar::elevation(word);
            high = static_cast<std::uint8_t>(word >> 24);
            mid_high = static_cast<std::uint8_t>(word >> 16);
            mid_low = static_cast<std::uint8_t>(word >> 8);
            low = static_cast<std::uint8_t>(word);
            decoded_any = true;
            k.infile1.take_buffered(4 * static_cast<std::size_t>(in_block));
            i += in_block;
            continue;
        }
        high = k.ReadOneByte(k.infile1);
        mid_high = k.ReadOneByte(k.infile1);
        mid_low = k.ReadOneByte(k.infile1);
        low = k.ReadOneByte(k.infile1);
        if (k.infile1.eof())
        {
            break;
        }
        // The first byte read ends up in bits 31 to 24.
        word = (std::uint32_t{high} << 24) | (std::uint32_t{mid_high} << 16) |
               (std::uint32_t{mid_low} << 8) | std::uint32_t{low};
        decoded_any = true;
        take(word, i);
        ++i;
    }
    if (decoded_any)
    {
        decode(k, word);
    }
    k.highbyte = high;
    k.midhighbyte = mid_high;
    k.midlowbyte = mid_low;
    k.lowbyte = low;
    k.elevation_value = value;
    k.min_elevation = range.min;
    k.max_elevation = range.max;
}

void read_bfp32(kelvane4& k, std::int16_t row_index)
{
    if (k.scaled_array != nullptr)
    {
        read_bfp32<true, false>(k, row_index);
    }
    else if (k.value_grid != nullptr)
    {
        read_bfp32<false, true>(k, row_index);
    }
    else
    {
        read_bfp32<false, false>(k, row_index);
    }
}

// Notes a 'D' or 'R' record whose value count differs from the grid's columns, so that a
// layout the reader takes wrongly is reported rather than passing for a DEM. A record cut
// short by the end of the file is left to the row count.
void count_values(kelvane4& k)
{
    if (k.data_elements == k.ncols || k.infile1.eof())
    {
        return;
    }
    if (k.miscounted_records == 0 || k.data_elements < k.miscounted_fewest)
    {
        k.miscounted_fewest = k.data_elements;
    }
    if (k.miscounted_records == 0 || k.data_elements > k.miscounted_most)
    {
        k.miscounted_most = k.data_elements;
    }
    k.miscounted_records = static_cast<std::int16_t>(k.miscounted_records + 1);
}

// Values of a 'D' or 'R' record, by data type; any other type reads none.
void read_values(kelvane4& k, std::int16_t row_index)
{
    if (k.datatype == 'I')
    {
        count_values(k);
        read_bi16(k, row_index, false);
    }
    else if (k.datatype == 'F')
    {
        k.data_elements = static_cast<std::int16_t>(k.data_elements / 2);
        count_values(k);
        read_bfp32(k, row_index);
    }
}

// Sets data_elements to the values the leaderless record at the stream holds, counting a lack
// or a surplus for the warnings, and returns the count it held before, which the caller puts
// back after the values: the cells of the values lacking stay void, and the values beyond the
// grid's columns are read and dropped, so the stream stays in step with the records. Kept out
// of line: it runs once a record.
[[gnu::noinline]] std::int16_t hold_to_record(kelvane4& k, std::size_t width)
{
    const std::int16_t expected = k.data_elements;
    const std::int16_t held = sdts::held_values(k, width);
    if (held < expected)
    {
        k.short_records = static_cast<std::int16_t>(k.short_records + 1);
        k.missing_values += expected - held;
        k.data_elements = held;
    }
    else if (held > expected)
    {
        k.data_elements = held;
        count_values(k);
    }
    return expected;
}

} // namespace

// A 'D' or 'R' record's leader positions 20 and 21 give the widths of every directory
// entry's field length (L) and field position (P). The last entry's length is the L
// characters at data_pointer - 1 - P - L and its position the P characters after them; the
// directory's FT follows. Digits that are 0 or not digits give widths that read nothing, or
// more than the entry; the count is then whatever they give, and no value lands outside the
// row.
void kelvane4::get_data(std::int16_t row)
{
    record_bytes = get_length(infile1, 4);
    strip(infile1, 1);
    leader_id = ReadOneByte(infile1);
    if (leader_id == 'D' || leader_id == 'R')
    {
        strip(infile1, 5);
        data_pointer = get_length(infile1, 4);
        strip(infile1, 3);
        elements_field_width = static_cast<std::int16_t>(ReadOneByte(infile1) - '0');
        data_offset_width = static_cast<std::int16_t>(ReadOneByte(infile1) - '0');
        // From leader position 22 to the last entry's field length.
        strip(infile1, static_cast<std::int16_t>(data_pointer -
                                                 (elements_field_width + data_offset_width + 23)));
        data_elements = get_length(infile1, static_cast<std::int16_t>(elements_field_width - 1));
        data_elements = static_cast<std::int16_t>((data_elements - 1) / 2);
        if (leader_id == 'R')
        {
            platform::print("data_elements is:  ");
            platform::print_int(data_elements / 2);
            platform::end_line();
            platform::end_line();
            platform::print("computing.....");
            platform::end_line();
        }
        data_offset = get_length(infile1, static_cast<std::int16_t>(data_offset_width - 1));
        // Past the directory's FT and the fields before the last one.
        if (leader_id == 'D')
        {
            strip(infile1, static_cast<std::int16_t>(data_offset + 1));
        }
        else
        {
            strip(infile1, data_offset);
            ReadOneByte(infile1);
        }
        read_values(*this, row);
        // The last field's terminator.
        ReadOneByte(infile1);
    }
    else if (datatype == 'I')
    {
        // Leaderless: the values follow the first field terminator from byte 8 on.
        ReadOneByte(infile1);
        sdts::skip_past(*this, sdts::kFieldTerminator);
        const std::int16_t expected = hold_to_record(*this, 2);
        read_bi16(*this, row, true);
        data_elements = expected;
        ReadOneByte(infile1);
    }
    else if (datatype == 'F')
    {
        // From byte 9 on; the field terminator after the values is left unread, and
        // the next record is entered on it.
        ReadOneByte(infile1);
        ReadOneByte(infile1);
        sdts::skip_past(*this, sdts::kFieldTerminator);
        const std::int16_t expected = hold_to_record(*this, 4);
        read_bfp32(*this, row);
        data_elements = expected;
    }
    else
    {
        platform::print("serious error");
        platform::end_line();
    }
}
