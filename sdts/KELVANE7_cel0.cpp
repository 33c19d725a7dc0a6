// CEL0 elevation records: 'D' records, the 'R' record and the leaderless records after it,
// in BI16 or BFP32, into one row of the raw grid with the running elevation range.
// Defines: get_data
#include "control/KELVANE7.h"
#include "platform/console.h"
#include "platform/floating.h"
#include "sdts/bfp32_elevation.h"
#include "sdts/iso8211.h"

namespace
{

// Stores one value and keeps the range of the values above -1000.
inline void store(kelvane4& k, std::int16_t* row, int i, int columns)
{
    // A record may hold more values than the grid has columns: the surplus is read
    // and dropped, so the stream stays in step with the records. A dropped value is in
    // no profile, so it takes no part in the range either.
    if (i >= columns)
    {
        return;
    }
    row[i] = k.elevation_value;
    if (k.elevation_value > -1000)
    {
        if (k.elevation_value <= k.min_elevation)
        {
            k.min_elevation = k.elevation_value;
        }
        if (k.elevation_value >= k.max_elevation)
        {
            k.max_elevation = k.elevation_value;
        }
    }
}

// Reads `count` BI16 values, most significant byte first; `leaderless` chooses the
// byte-order helper used (both give the same value).
void read_bi16(kelvane4& k, std::int16_t row_index, bool leaderless)
{
    std::int16_t* row = k.raw_array[row_index];
    for (int i = 0; i < k.data_elements; ++i)
    {
        k.highByte = k.ReadOneByte(k.infile1);
        k.lowByte = k.ReadOneByte(k.infile1);
        if (k.infile1.eof())
        {
            // The file ends inside the record: the cells not reached stay void.
            return;
        }
        const std::uint16_t word =
            leaderless ? k.LittleEndian(k.highByte, k.lowByte) : k.BigEndian(k.lowByte, k.highByte);
        k.elevation_value = static_cast<std::int16_t>(word);
        store(k, row, i, k.ncols);
    }
}

void read_bfp32(kelvane4& k, std::int16_t row_index)
{
    std::int16_t* row = k.raw_array[row_index];
    for (int i = 0; i < k.data_elements; ++i)
    {
        k.highbyte = k.ReadOneByte(k.infile1);
        k.midhighbyte = k.ReadOneByte(k.infile1);
        k.midlowbyte = k.ReadOneByte(k.infile1);
        k.lowbyte = k.ReadOneByte(k.infile1);
        if (k.infile1.eof())
        {
            return;
        }
        k.FourBytes = (std::uint32_t{k.highbyte} << 24) | (std::uint32_t{k.midhighbyte} << 16) |
                      (std::uint32_t{k.midlowbyte} << 8) | std::uint32_t{k.lowbyte};
        k.signbit = k.GetSignBit(k.FourBytes);
        k.exponent = k.GetExponent(k.FourBytes);
        k.mantissa = k.GetMantissa(k.FourBytes);
        k.result = k.GetResult(k.mantissa, k.signbit, k.exponent);
        k.elevation_value = sdts::bfp32_elevation(k.FourBytes, k.result);
        store(k, row, i, k.ncols);
    }
}

// Values of a 'D' or 'R' record, by data type; any other type reads none.
void read_values(kelvane4& k, std::int16_t row_index)
{
    if (k.datatype == 'I')
    {
        read_bi16(k, row_index, false);
    }
    else if (k.datatype == 'F')
    {
        k.data_elements = static_cast<std::int16_t>(k.data_elements / 2);
        read_bfp32(k, row_index);
    }
}

void skip_past_field_terminator(kelvane4& k)
{
    for (;;)
    {
        const std::uint8_t byte = k.ReadOneByte(k.infile1);
        if (k.infile1.eof() || byte == sdts::kFieldTerminator)
        {
            return;
        }
    }
}

} // namespace

void kelvane4::get_data(std::int16_t row_index)
{
    record_bytes = get_length(infile1, 4);
    strip(infile1, 1);
    leader_id = ReadOneByte(infile1);
    if (leader_id == 'D')
    {
        strip(infile1, 5);
        data_pointer = get_length(infile1, 4);
        // To position data_pointer - 7: the last directory entry's three-digit length
        // and three-digit position.
        strip(infile1, static_cast<std::int16_t>(data_pointer - 24));
        data_elements = get_length(infile1, 2);
        data_elements = static_cast<std::int16_t>((data_elements - 1) / 2);
        data_offset = get_length(infile1, 2);
        strip(infile1, static_cast<std::int16_t>(data_offset + 1));
        read_values(*this, row_index);
        ReadOneByte(infile1);
    }
    else if (leader_id == 'R')
    {
        strip(infile1, 5);
        data_pointer = get_length(infile1, 4);
        strip(infile1, 3);
        elements_field_width = static_cast<std::int16_t>(ReadOneByte(infile1) - '0');
        data_offset_width = static_cast<std::int16_t>(ReadOneByte(infile1) - '0');
        strip(infile1, static_cast<std::int16_t>(data_pointer - (elements_field_width + 25)));
        data_elements = get_length(infile1, static_cast<std::int16_t>(elements_field_width - 1));
        data_elements = static_cast<std::int16_t>((data_elements - 1) / 2);
        platform::print("data_elements is:  ");
        platform::print_int(data_elements / 2);
        platform::end_line();
        platform::end_line();
        platform::print("computing.....");
        platform::end_line();
        data_offset = get_length(infile1, static_cast<std::int16_t>(data_offset_width - 1));
        strip(infile1, data_offset);
        ReadOneByte(infile1);
        read_values(*this, row_index);
        ReadOneByte(infile1);
    }
    else if (datatype == 'I')
    {
        // Leaderless: the values follow the first field terminator from byte 8 on.
        ReadOneByte(infile1);
        skip_past_field_terminator(*this);
        read_bi16(*this, row_index, true);
        ReadOneByte(infile1);
    }
    else if (datatype == 'F')
    {
        // From byte 9 on; the field terminator after the values is left unread, and
        // the next record is entered on it.
        ReadOneByte(infile1);
        ReadOneByte(infile1);
        skip_past_field_terminator(*this);
        read_bfp32(*this, row_index);
    }
    else
    {
        platform::print("serious error");
        platform::end_line();
    }
}
