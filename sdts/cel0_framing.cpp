// CEL0 records found by their framing: leaders, directories, record numbers and terminators
// checked once a record, in the read-ahead, before any value is read.
#include "sdts/cel0_framing.h"

#include <algorithm>
#include <cstring>

#include "core/KELVANE7.h"
#include "sdts/iso8211.h"

namespace
{

using sdts::Cel0Frame;
using sdts::kFieldTerminator;

constexpr std::size_t kLeaderSize = 24;
// Every CEL0 record has three fields: the record number, CELL and the values.
constexpr std::size_t kFields = 3;
// No row of a grid the converter takes is longer (4096 BFP32 values are 16 KiB), and the record
// length member holds no more.
constexpr std::size_t kLongestRecord = 32767;
// Enough bytes past a record's end to show the next record's number: a leader, a directory of
// three entries of the widest numbers, its terminator and a record number field.
constexpr std::size_t kNextNumberView = kLeaderSize + kFields * (4 + 9 + 9) + 1 + 10;

// The value of the n decimal digits at b (1 to 9 of them); false when any is no digit.
bool read_digits(const std::uint8_t* b, std::size_t n, std::int32_t& value)
{
    if (n == 0 || n > 9)
    {
        return false;
    }
    std::int32_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const unsigned d = b[i] - unsigned{'0'};
        if (d > 9)
        {
            return false;
        }
        v = v * 10 + static_cast<std::int32_t>(d);
    }
    value = v;
    return true;
}

constexpr std::int32_t kPowersOfTen[10] = {1,      10,      100,      1000,      10000,
                                           100000, 1000000, 10000000, 100000000, 1000000000};

// True when the record number field of field_size bytes at b (its digits, then FT) holds
// `number` written `width` digits wide, zero-padded (1: unpadded): as many digits as the wider
// of the width and the number's own, and their value.
bool holds_number(const std::uint8_t* b, std::size_t field_size, std::int32_t number,
                  std::size_t width)
{
    if (field_size < 2 || field_size > 10 || b[field_size - 1] != kFieldTerminator)
    {
        return false;
    }
    // n digits hold the number at its width where it is below 10^n and, where n is more than
    // the width, has n digits of its own: at or above 10^(n - 1), or 0 for one digit.
    const std::size_t n = field_size - 1;
    const std::int32_t lowest = n == 1 ? 0 : kPowersOfTen[n - 1];
    std::int32_t value = 0;
    return n >= width && number >= 0 && number < kPowersOfTen[n] &&
           (n == width || number >= lowest) && read_digits(b, n, value) && value == number;
}

// The stream's read-ahead from its position, looked ahead to n bytes where the file and the
// block allow; `visible` is what it shows, and `ended` tells that the file ends within n.
struct View
{
    const std::uint8_t* bytes;
    std::size_t visible;
    bool ended;
};

View view(kelvane4& k, std::size_t n)
{
    const bool whole = k.infile1.look_ahead(n);
    return View{k.infile1.buffered_data(), k.infile1.buffered(),
                !whole && n <= platform::InFile::kBlockSize};
}

// A leader and its directory of three entries.
struct Directory
{
    bool parsed = false;      // leader numbers, sizes, entries and the directory's FT
    bool contiguous = false;  // the fields follow each other from position 0
    std::int32_t length = -1; // the leader's record length; -1 when no number
    std::int32_t base = 0;
    std::int32_t size_of_length = 0;
    std::int32_t size_of_position = 0;
    std::int32_t field_length[kFields] = {};
    std::int32_t field_at[kFields] = {};

    // The record's length as the directory gives it.
    std::int32_t fields_end() const
    {
        return base + field_at[kFields - 1] + field_length[kFields - 1];
    }
};

// Reads the leader and directory of the record at b; bytes 5, 7-11, 17-19, 22 and 23 of the
// leader are not looked at (real transfers fill them differently).
Directory read_directory(const std::uint8_t* b, std::size_t visible)
{
    Directory d;
    if (visible < kLeaderSize)
    {
        return d;
    }
    if (!read_digits(b, 5, d.length))
    {
        d.length = -1;
    }
    if (!read_digits(b + 12, 5, d.base) || !read_digits(b + 20, 1, d.size_of_length) ||
        !read_digits(b + 21, 1, d.size_of_position) || d.size_of_length == 0 ||
        d.size_of_position == 0)
    {
        return d;
    }
    const std::size_t entry = 4 + static_cast<std::size_t>(d.size_of_length) +
                              static_cast<std::size_t>(d.size_of_position);
    const auto base = static_cast<std::size_t>(d.base);
    if (base != kLeaderSize + kFields * entry + 1 || base > visible ||
        b[base - 1] != kFieldTerminator)
    {
        return d;
    }
    for (std::size_t f = 0; f < kFields; ++f)
    {
        const std::uint8_t* e = b + kLeaderSize + f * entry + 4;
        if (!read_digits(e, static_cast<std::size_t>(d.size_of_length), d.field_length[f]) ||
            !read_digits(e + d.size_of_length, static_cast<std::size_t>(d.size_of_position),
                         d.field_at[f]))
        {
            return d;
        }
    }
    d.parsed = true;
    d.contiguous = d.field_at[0] == 0 && d.field_length[0] >= 2 &&
                   d.field_at[1] == d.field_length[0] && d.field_length[1] >= 1 &&
                   d.field_at[2] == d.field_at[1] + d.field_length[1] && d.field_length[2] >= 1;
    return d;
}

// True when the field of `size` bytes at b ends with its FT and holds no other.
bool one_field(const std::uint8_t* b, std::size_t size)
{
    return size >= 1 && b[size - 1] == kFieldTerminator &&
           std::memchr(b, kFieldTerminator, size - 1) == nullptr;
}

// The whole values in the `visible` bytes from `values` on of a record the end of the file
// cuts, up to a field terminator that stands where a value would start: a record that ends
// its values early has its terminator there, and the bytes after it are none of its values.
std::size_t values_before_cut(const std::uint8_t* values, std::size_t visible, std::size_t width)
{
    const std::size_t whole = visible / width;
    for (std::size_t j = 0; j < whole; ++j)
    {
        if (values[j * width] == kFieldTerminator)
        {
            return j;
        }
    }
    return whole;
}

// What a record must hold at its number: the number expected and its width.
struct Numbering
{
    std::int32_t number;
    std::size_t width;
};

// A record's leader and directory as read, and where they stand.
struct ReadDirectory
{
    const std::uint8_t* bytes;
    const Directory* d;
};

// The directory of the record at b: that of `known` where b holds the same leader and directory
// bytes (the records of a grid's rows mostly have the same ones), else read.
Directory directory_at(const std::uint8_t* b, std::size_t visible, const ReadDirectory& known)
{
    if (known.d != nullptr && known.d->parsed)
    {
        const auto size = static_cast<std::size_t>(known.d->base);
        if (size <= visible && std::memcmp(b, known.bytes, size) == 0)
        {
            return *known.d;
        }
    }
    return read_directory(b, visible);
}

// True when a 'D' record holding `next` stands at b; `known`, a directory read before, may be
// its own.
bool d_record_at(const std::uint8_t* b, std::size_t visible, const Numbering& next,
                 const ReadDirectory& known)
{
    const Directory d = directory_at(b, visible, known);
    if (!d.parsed || b[6] != 'D' || d.field_at[0] != 0)
    {
        return false;
    }
    const auto at = static_cast<std::size_t>(d.base);
    const auto size = static_cast<std::size_t>(d.field_length[0]);
    return at + size <= visible && holds_number(b + at, size, next.number, next.width);
}

// True when, at offset `end` of the view, the file ends or a record holding `next` starts: a
// 'D' record, or a leaderless one after an 'R' record. `known` is a directory read before (the
// record's at the view's start), or none.
bool next_at(const View& v, std::size_t end, bool leaderless, const Numbering& next,
             const ReadDirectory& known = ReadDirectory{nullptr, nullptr})
{
    if (end > v.visible)
    {
        return false;
    }
    if (end == v.visible)
    {
        return v.ended;
    }
    const std::uint8_t* b = v.bytes + end;
    const std::size_t visible = v.visible - end;
    if (leaderless)
    {
        const std::size_t size = next.width + 1;
        return size <= visible && holds_number(b, size, next.number, next.width);
    }
    return d_record_at(b, visible, next, known);
}

// The first record's number gives the numbering, written as wide as it is: 0 for a 'D'
// record, 1 for an 'R' record, as the real layouts number them (a 'D' record numbered 1 is the
// second, its first lost). Where it is not, the record is damaged and the numbering is the
// real layouts': 'D' records from 0 unpadded, 'R' records from 1 as wide as the number field.
Numbering first_numbering(const std::uint8_t* field, std::size_t size, std::uint8_t id,
                          bool& number_ok)
{
    std::int32_t value = -1;
    number_ok = size >= 2 && field[size - 1] == kFieldTerminator &&
                read_digits(field, size - 1, value) && value == (id == 'R' ? 1 : 0);
    if (number_ok)
    {
        return Numbering{value, size - 1};
    }
    return id == 'R' ? Numbering{1, size >= 2 ? size - 1 : 1} : Numbering{0, 1};
}

// A record with a leader, as far as the read-ahead shows it.
struct LedRecord
{
    Directory d;
    bool first = false;  // the first data record
    std::uint8_t id = 0; // its leader identifier
    bool usable = false; // its directory places its fields
    // The lengths it may have: its leader's and its directory's (0: none).
    std::size_t ends[2] = {0, 0};
};

LedRecord read_led_record(const kelvane4& k, const View& v)
{
    LedRecord r;
    r.first = k.leader_id != 'D';
    r.id = v.bytes[6];
    r.d = read_directory(v.bytes, v.visible);
    r.usable = r.d.parsed && r.d.contiguous;
    if (r.d.length >= r.d.base && static_cast<std::size_t>(r.d.length) <= kLongestRecord)
    {
        r.ends[0] = static_cast<std::size_t>(r.d.length);
    }
    if (r.usable && static_cast<std::size_t>(r.d.fields_end()) <= kLongestRecord)
    {
        r.ends[1] = static_cast<std::size_t>(r.d.fields_end());
    }
    return r;
}

// Checks the record number of r, and gives the numbering it stands in: the first record's sets
// it. False where the number is not the one expected (or cannot be read).
bool check_number(const kelvane4& k, const View& v, const LedRecord& r, Numbering& numbering)
{
    numbering = Numbering{k.cel0_record_number, static_cast<std::size_t>(k.cel0_number_width)};
    if (!r.usable)
    {
        return false;
    }
    const auto at = static_cast<std::size_t>(r.d.base);
    const auto size = static_cast<std::size_t>(r.d.field_length[0]);
    const bool visible = at + size <= v.visible;
    bool number_ok = false;
    if (r.first && visible)
    {
        numbering = first_numbering(v.bytes + at, size, r.id, number_ok);
        return number_ok;
    }
    return visible && holds_number(v.bytes + at, size, numbering.number, numbering.width);
}

// The first of r's lengths at whose end the next record holding `next` stands (or the file
// ends); 0 when none. `cut` tells that a length runs past the end of the file.
std::size_t confirmed_end(const View& v, const LedRecord& r, const Numbering& next, bool& cut)
{
    const bool leaderless_next = r.first && r.id == 'R';
    std::size_t chosen = 0;
    cut = false;
    for (const std::size_t end : r.ends)
    {
        if (end != 0 && chosen == 0 &&
            next_at(v, end, leaderless_next, next, ReadDirectory{v.bytes, &r.d}))
        {
            chosen = end;
        }
        cut = cut || (end > v.visible && v.ended);
    }
    return chosen;
}

// The values of a record of `length` bytes, or of what the file holds of it (`cut`), and the
// checks of its CELL field and its end.
void place_values(const View& v, const LedRecord& r, std::size_t length, bool cut,
                  std::size_t width, Cel0Frame& f)
{
    const auto base = static_cast<std::size_t>(r.d.base);
    const std::size_t values_at = base + static_cast<std::size_t>(r.d.field_at[2]);
    const std::size_t cell_at = base + static_cast<std::size_t>(r.d.field_at[1]);
    const std::size_t end = cut ? v.visible : length;
    if (!r.usable || end <= values_at)
    {
        f.damaged = true;
        return;
    }
    f.damaged = f.damaged ||
                !one_field(v.bytes + cell_at, static_cast<std::size_t>(r.d.field_length[1])) ||
                (!cut && v.bytes[length - 1] != kFieldTerminator);
    f.values_at = values_at;
    const std::size_t held = cut ? (static_cast<std::size_t>(r.d.field_length[2]) - 1) / width
                                 : (length - values_at - 1) / width;
    const std::size_t whole = cut ? values_before_cut(v.bytes + values_at, end - values_at, width)
                                  : (end - values_at) / width;
    f.values = static_cast<std::int32_t>(std::min(held, whole));
}

// The leader members of a record taken: of the 'R' record they frame every record after it.
void keep_leader(kelvane4& k, const LedRecord& r, std::size_t length, const Cel0Frame& f)
{
    k.record_bytes = static_cast<std::int16_t>(length);
    k.data_pointer = static_cast<std::int16_t>(r.d.base);
    k.elements_field_width = static_cast<std::int16_t>(r.d.size_of_length);
    k.data_offset_width = static_cast<std::int16_t>(r.d.size_of_position);
    k.data_offset = static_cast<std::int16_t>(r.d.field_at[2]);
    k.data_elements = static_cast<std::int16_t>(f.values);
}

// The record with a leader at the stream's position: the first record, or a 'D' record after
// one. Its length is its leader's; where that and its directory's disagree, the record is
// damaged and its end is the one at which the next record's number stands. A record with
// nothing wrong gives its end even where the next record's number is not there; that record is
// then damaged, and the one after it must be found.
Cel0Frame frame_led_record(kelvane4& k, std::size_t width)
{
    Cel0Frame f;
    View v = view(k, kLeaderSize + kFields * (4 + 9 + 9) + 1);
    if (v.visible < kLeaderSize)
    {
        f.kind = v.ended ? Cel0Frame::Kind::kCut : Cel0Frame::Kind::kLost;
        return f;
    }
    const LedRecord r = read_led_record(k, v);
    if ((r.first && ((r.id != 'D' && r.id != 'R') || !r.usable)) ||
        (r.ends[0] == 0 && r.ends[1] == 0))
    {
        return f;
    }
    v = view(k, std::max(r.ends[0], r.ends[1]) + kNextNumberView);
    Numbering numbering{};
    const bool number_ok = check_number(k, v, r, numbering);
    f.damaged = !r.usable || r.ends[0] != r.ends[1] || (!r.first && r.id != 'D') || !number_ok;
    const Numbering next{numbering.number + 1, numbering.width};
    bool cut = false;
    std::size_t length = confirmed_end(v, r, next, cut);
    const bool confirmed = length != 0;
    f.next_found = confirmed || !f.damaged;
    if (length == 0 && cut)
    {
        // The values before the end of the file are kept where the record's start is whole.
        f.kind = Cel0Frame::Kind::kCut;
        place_values(v, r, 0, true, width, f);
        return f;
    }
    length = length != 0 ? length : (r.ends[0] != 0 ? r.ends[0] : r.ends[1]);
    if (length > v.visible)
    {
        return f;
    }
    if (!confirmed && r.first && r.id == 'R')
    {
        // Without the next record's number at its end, the 'R' record is whole only where the
        // leaderless record after that starts one field area further on (or the file ends
        // there): else the terminator at its end may be the next record's, behind a cut.
        const std::size_t after_next = 2 * length - static_cast<std::size_t>(r.d.base);
        const View far = view(k, after_next + kNextNumberView);
        f.damaged =
            f.damaged || !next_at(far, after_next, true, Numbering{next.number + 1, next.width});
        v = view(k, std::max(r.ends[0], r.ends[1]) + kNextNumberView);
    }
    f.kind = Cel0Frame::Kind::kRecord;
    f.length = length;
    place_values(v, r, length, false, width, f);
    if (r.first)
    {
        k.leader_id = r.id;
        k.cel0_number_width = static_cast<std::int16_t>(numbering.width);
    }
    if (r.first || !f.damaged)
    {
        keep_leader(k, r, length, f);
    }
    k.cel0_record_number = next.number;
    return f;
}

// Checks of the start of a leaderless record at b, up to its values: the record number and the
// CELL field, placed as the 'R' record's directory places them.
bool leaderless_start_whole(const kelvane4& k, const std::uint8_t* b)
{
    const auto number_size = static_cast<std::size_t>(k.cel0_number_width) + 1;
    const auto values_at = static_cast<std::size_t>(k.data_offset);
    return values_at > number_size &&
           holds_number(b, number_size, k.cel0_record_number,
                        static_cast<std::size_t>(k.cel0_number_width)) &&
           one_field(b + number_size, values_at - number_size);
}

// The same checks of a leaderless record of `length` bytes, and the value field's FT at its end.
bool leaderless_whole(const kelvane4& k, const std::uint8_t* b, std::size_t length)
{
    return length > static_cast<std::size_t>(k.data_offset) && leaderless_start_whole(k, b) &&
           b[length - 1] == kFieldTerminator;
}

// A leaderless record: the 'R' record's field area long. Where the next record's number does
// not stand at its end, a record that ended k values early or late has it k values before or
// after, behind the record's own FT; the fewest such k are taken. Nothing else is searched.
Cel0Frame frame_leaderless_record(kelvane4& k, std::size_t width)
{
    Cel0Frame f;
    const auto standard = static_cast<std::size_t>(k.record_bytes - k.data_pointer);
    const auto values_at = static_cast<std::size_t>(k.data_offset);
    const Numbering next{k.cel0_record_number + 1, static_cast<std::size_t>(k.cel0_number_width)};
    if (standard <= values_at)
    {
        // The 'R' record's lengths leave no room for values: no record can be framed by them.
        return f;
    }
    View v = view(k, standard + kNextNumberView);
    if (standard > v.visible)
    {
        f.kind = v.ended ? Cel0Frame::Kind::kCut : Cel0Frame::Kind::kLost;
        // The values before the end of the file are kept where the record's start is whole.
        if (v.visible > values_at)
        {
            f.damaged = !leaderless_start_whole(k, v.bytes);
            f.values_at = values_at;
            f.values = static_cast<std::int32_t>(std::min<std::size_t>(
                values_before_cut(v.bytes + values_at, v.visible - values_at, width),
                static_cast<std::size_t>(std::max<std::int32_t>(k.data_elements, 0))));
        }
        return f;
    }
    std::size_t chosen = next_at(v, standard, true, next) ? standard : 0;
    const auto count = static_cast<std::size_t>(std::max<std::int32_t>(k.data_elements, 0));
    for (std::size_t fewer = 1; chosen == 0 && fewer <= count; ++fewer)
    {
        const std::size_t end = standard - fewer * width;
        if (v.bytes[end - 1] == kFieldTerminator && next_at(v, end, true, next))
        {
            chosen = end;
        }
    }
    for (std::size_t more = 1; chosen == 0 && more <= count; ++more)
    {
        const std::size_t end = standard + more * width;
        if (end > kLongestRecord)
        {
            break;
        }
        v = view(k, end + kNextNumberView);
        if (end > v.visible)
        {
            break;
        }
        if (v.bytes[end - 1] == kFieldTerminator && next_at(v, end, true, next))
        {
            chosen = end;
        }
    }
    // Where the next record's number is not found, the record is whole only where the record
    // after that starts one record's length further on (or the file ends there): else the
    // terminator at its end may be another's, of a record that follows one cut short.
    bool after_next = true;
    if (chosen == 0)
    {
        const View far = view(k, 2 * standard + kNextNumberView);
        after_next = next_at(far, 2 * standard, true, Numbering{next.number + 1, next.width});
    }
    v = view(k, std::max(chosen, standard));
    f.kind = Cel0Frame::Kind::kRecord;
    f.next_found = chosen != 0;
    if (chosen == 0)
    {
        // Taken at its standard length when whole; else the next record cannot be found.
        chosen = standard;
        f.next_found = leaderless_whole(k, v.bytes, standard);
    }
    f.length = chosen;
    f.damaged = !leaderless_whole(k, v.bytes, chosen) || !after_next;
    f.values_at = values_at;
    f.values = chosen > values_at ? static_cast<std::int32_t>((chosen - values_at - 1) / width) : 0;
    k.cel0_record_number = next.number;
    return f;
}

} // namespace

Cel0Frame sdts::frame_cel0_record(kelvane4& k, std::size_t width)
{
    return k.leader_id == 'R' ? frame_leaderless_record(k, width) : frame_led_record(k, width);
}
