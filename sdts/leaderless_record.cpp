// The length of a leaderless CEL0 record, measured in the read-ahead before its values are
// read: where its field terminator and the next record's number stand.
#include "sdts/leaderless_record.h"

#include <algorithm>

#include "core/KELVANE7.h"
#include "sdts/iso8211.h"

namespace
{

// True when the bytes from `at` are a field terminator and the next record's record number
// field: seven digits and its terminator. Value bytes may be 0x1E too, but seldom so followed.
bool record_number_follows(const std::uint8_t* bytes, std::size_t at)
{
    return bytes[at] == sdts::kFieldTerminator && bytes[at + 8] == sdts::kFieldTerminator &&
           std::all_of(bytes + at + 1, bytes + at + 8,
                       [](std::uint8_t b) { return b >= '0' && b <= '9'; });
}

} // namespace

// The values a leaderless record holds, its value field starting at the stream's position,
// `width` bytes a value. Every record after the 'R' record has that record's field lengths, so
// its field terminator follows data_elements values, and the next record's record number field
// ends 8 bytes after it. Where they do not, a record that ended k values early has them k
// values before; the fewest such k are taken as missing. Where neither is, a record that holds
// k values more has them k values after, for at most as many k as the record declares and
// within what the read-ahead can show; the fewest such k are taken as held. When the read-ahead
// cannot show the record (it runs to the end of the file), it is taken as whole, and so is a
// record whose terminator is where it belongs with the file ending before the next record's
// number, and one whose terminator is found nowhere.
std::int16_t sdts::held_values(kelvane4& k, std::size_t width)
{
    const std::size_t count = k.data_elements > 0 ? static_cast<std::size_t>(k.data_elements) : 0;
    const std::size_t end = count * width;
    if (!k.infile1.look_ahead(end + 1))
    {
        return k.data_elements;
    }
    const std::uint8_t* bytes = k.infile1.buffered_data();
    if (bytes[end] == sdts::kFieldTerminator)
    {
        if (!k.infile1.look_ahead(end + 9))
        {
            return k.data_elements;
        }
        bytes = k.infile1.buffered_data();
        if (record_number_follows(bytes, end))
        {
            return k.data_elements;
        }
    }
    for (std::size_t held = count; held-- > 0;)
    {
        const std::size_t at = held * width;
        if (bytes[at] == sdts::kFieldTerminator && k.infile1.look_ahead(at + 9))
        {
            bytes = k.infile1.buffered_data();
            if (record_number_follows(bytes, at))
            {
                return static_cast<std::int16_t>(held);
            }
        }
        bytes = k.infile1.buffered_data();
    }
    constexpr std::size_t kMostHeld = 32767;
    for (std::size_t more = 1; more <= count && count + more <= kMostHeld; ++more)
    {
        const std::size_t at = (count + more) * width;
        // False past the end of the file and past the read-ahead's block: nothing further on.
        if (!k.infile1.look_ahead(at + 9))
        {
            break;
        }
        if (record_number_follows(k.infile1.buffered_data(), at))
        {
            return static_cast<std::int16_t>(count + more);
        }
    }
    return k.data_elements;
}
