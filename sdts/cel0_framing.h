// CEL0 records found by their framing: each record starts where the one before it ends, by the
// length its leader gives or, after an 'R' record, by that record's field area, and holds the
// record number that follows the one before it.
#pragma once

#include <cstddef>
#include <cstdint>

class kelvane4;

namespace sdts
{

// What the framing found at the stream's position.
struct Cel0Frame
{
    enum class Kind
    {
        // A record, lying from buffered_data() on in the read-ahead.
        kRecord,
        // The file ends inside the record: it is not whole.
        kCut,
        // No record can be framed here.
        kLost
    };
    Kind kind = Kind::kLost;
    // The record's bytes: where the next record starts.
    std::size_t length = 0;
    // A leader, directory, record number or terminator of the record is not as its framing
    // needs: its cells stay void.
    bool damaged = false;
    // The next record's number, or the end of the file, stands at the record's end, or the
    // record is whole and its end is taken as the next record's start. False: no next record
    // can be found.
    bool next_found = false;
    // The record's values: the offset of the first in the record, and their count.
    std::size_t values_at = 0;
    std::int32_t values = 0;
};

// Frames the record at infile1's position, `width` bytes a value. The leader members
// (leader_id, record_bytes, data_pointer, elements_field_width, data_offset_width, data_offset,
// data_elements) take the first record's and each later leader's values; the record numbers
// expected move on by one. A leaderless record that ends values early or late is measured by
// where its field terminator and the next record's number stand.
Cel0Frame frame_cel0_record(kelvane4& k, std::size_t width);

} // namespace sdts
