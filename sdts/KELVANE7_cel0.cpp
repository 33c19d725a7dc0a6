// CEL0 elevation records: 'D' records, the 'R' record and the leaderless records after it, each
// found by its framing, in BI16 or BFP32, into one row of the raw grid; each row read is taken
// into the ranges.
// Defines: get_data
#include <algorithm>
#include <cstring>

#include "core/KELVANE7.h"
#include "platform/console.h"
#include "platform/processor.h"
#include "sdts/bfp32_lanes.h"
#include "sdts/cel0_framing.h"

namespace
{

// Values count BI16 values, most significant byte first, from `from` on, into cells.
void bi16_values_from(const std::uint8_t* bytes, std::int16_t* cells, int from, int count)
{
    for (int j = from; j < count; ++j)
    {
        const std::uint8_t* b = bytes + 2 * static_cast<std::size_t>(j);
        cells[j] = static_cast<std::int16_t>((static_cast<unsigned>(b[0]) << 8) | b[1]);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen values a step where the processor has AVX2 (the compiler's own loop takes eight):
// each 16-bit lane's two bytes swapped, as the x86 processors hold the values least
// significant byte first.
[[gnu::target("avx2")]] void bi16_values_avx2(const std::uint8_t* bytes, std::int16_t* cells,
                                              int count)
{
    using Uint16x16 = std::uint16_t __attribute__((vector_size(32)));
    int j = 0;
    const auto step = [bytes, cells](int at)
    {
        Uint16x16 v;
        std::memcpy(&v, bytes + 2 * static_cast<std::size_t>(at), sizeof v);
        v = static_cast<Uint16x16>((v << 8) | (v >> 8));
        std::memcpy(cells + at, &v, sizeof v);
    };
    for (; count - j >= 16; j += 16)
    {
        step(j);
    }
    // The last values in one more step that ends with them, storing again what the step
    // before stored.
    if (j < count && count >= 16)
    {
        step(count - 16);
        j = count;
    }
    bi16_values_from(bytes, cells, j, count);
}
#endif

// Stores count BI16 values into the row's first cells and takes them into the ranges.
void read_bi16(kelvane4& k, std::int16_t row_index, const std::uint8_t* bytes, int count)
{
    std::int16_t* cells = k.raw_array[row_index];
#if defined(__x86_64__) || defined(__i386__)
    if (platform::has_avx2())
    {
        bi16_values_avx2(bytes, cells, count);
        k.take_row_range(row_index);
        return;
    }
#endif
    bi16_values_from(bytes, cells, 0, count);
    k.take_row_range(row_index);
}

// Stores count BFP32 values into the row's first cells (and, while z steps are finer than
// whole units, into scaled_array, in z steps; for a grid written as it is, into value_grid as
// the single-precision values the words are) and takes them into the ranges. The row kernels
// decode the whole record in place in the read-ahead.
void read_bfp32(kelvane4& k, std::int16_t row_index, const std::uint8_t* bytes, int count)
{
    const sdts::bfp32_lanes::Kernels& kernels = sdts::bfp32_lanes::chosen();
    const auto n = static_cast<std::size_t>(count);
    kernels.elevations(bytes, k.raw_array[row_index], n);
    if (k.scaled_array != nullptr)
    {
        kernels.scaled(bytes, k.scaled_array[row_index], n, k.z_steps);
    }
    if (k.value_grid != nullptr)
    {
        // Row r of value_grid starts at r * ncols; the words of the reserved exponent fields
        // too are the IEEE values they are (tiny values, infinities, NaN).
        float* values =
            k.value_grid + static_cast<std::size_t>(row_index) * static_cast<std::size_t>(k.ncols);
        for (std::size_t t = 0; t < n; ++t)
        {
            const std::uint32_t word = sdts::bfp32_lanes::scalar::word_at(bytes + 4 * t);
            std::memcpy(values + t, &word, 4);
        }
    }
    k.take_row_range(row_index);
}

// Notes a record with a leader whose value count differs from the grid's columns, so that a
// layout the reader takes wrongly is reported rather than passing for a DEM.
void count_values(kelvane4& k, std::int32_t held)
{
    if (held == k.ncols)
    {
        return;
    }
    const auto values = static_cast<std::int16_t>(held);
    if (k.miscounted_records == 0 || values < k.miscounted_fewest)
    {
        k.miscounted_fewest = values;
    }
    if (k.miscounted_records == 0 || values > k.miscounted_most)
    {
        k.miscounted_most = values;
    }
    k.miscounted_records = static_cast<std::int16_t>(k.miscounted_records + 1);
}

// Counts what a whole record held against what it should: a record with a leader against the
// grid's columns; a leaderless record against the 'R' record's count, a lack for the warning
// of values lacking and a surplus for the one of values held.
void count_held(kelvane4& k, bool leaderless, std::int32_t held)
{
    if (leaderless && held < k.data_elements)
    {
        k.short_records = static_cast<std::int16_t>(k.short_records + 1);
        k.missing_values += k.data_elements - held;
    }
    else if (!leaderless || held > k.data_elements)
    {
        count_values(k, held);
    }
}

// Stores the values of a whole record by data type; any other type stores none.
void store_values(kelvane4& k, std::int16_t row_index, const std::uint8_t* bytes, std::int32_t held)
{
    // Values past the grid's columns are dropped: they are in no profile, nor in the range.
    const int count = std::max(0, std::min<int>(held, k.ncols));
    if (k.datatype == 'I')
    {
        read_bi16(k, row_index, bytes, count);
    }
    else if (k.datatype == 'F')
    {
        read_bfp32(k, row_index, bytes, count);
    }
}

// Takes the rest of the file; with `past_end` also reads past its end, so that the record is
// not counted as read.
void skip_to_end(kelvane4& k, bool past_end)
{
    do
    {
        k.infile1.take_buffered(k.infile1.buffered());
    } while (!k.infile1.at_end());
    if (past_end)
    {
        k.ReadOneByte(k.infile1);
    }
}

// The line the 'R' record prints: half its value count for BI16, the count for BFP32.
void print_r_record(std::int32_t values, std::size_t width)
{
    platform::print("data_elements is:  ");
    platform::print_int(width == 4 ? values : values / 2);
    platform::end_line();
    platform::end_line();
    platform::print("computing.....");
    platform::end_line();
}

} // namespace

// Reads the CEL0 record that stands where the one before it ended (the first where the data
// descriptive record ends) into row `row`. Its cells stay void where the record is damaged
// or cut by the end of the file; where no next record can be found, the rest of the file is
// passed over and cel0_lost set.
void kelvane4::get_data(std::int16_t row)
{
    if (cel0_lost)
    {
        return;
    }
    const std::size_t width = datatype == 'F' ? 4 : 2;
    const bool first = leader_id != 'D' && leader_id != 'R';
    const bool leaderless = leader_id == 'R';
    const sdts::Cel0Frame frame = sdts::frame_cel0_record(*this, width);
    if (frame.kind == sdts::Cel0Frame::Kind::kCut && !frame.damaged && frame.values > 0)
    {
        // The file ends inside the record: the cells it does not reach stay void.
        store_values(*this, row, infile1.buffered_data() + frame.values_at, frame.values);
    }
    if (frame.kind != sdts::Cel0Frame::Kind::kRecord)
    {
        cel0_lost = frame.kind == sdts::Cel0Frame::Kind::kLost;
        skip_to_end(*this, true);
        return;
    }
    if (first && leader_id == 'R')
    {
        print_r_record(frame.values, width);
    }
    if (leaderless && datatype != 'I' && datatype != 'F')
    {
        platform::print("serious error");
        platform::end_line();
    }
    if (frame.damaged)
    {
        ++damaged_records;
    }
    else
    {
        count_held(*this, leaderless, frame.values);
        store_values(*this, row, infile1.buffered_data() + frame.values_at, frame.values);
    }
    infile1.take_buffered(frame.length);
    if (!frame.next_found)
    {
        cel0_lost = true;
        skip_to_end(*this, false);
    }
}
