// ISO 8211 module writer for tests: computes leaders, directories and terminators.
#include "tests/support/iso8211_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace fixture
{

namespace
{

// Turns records described as lists of fields into module bytes, and then damages those bytes on
// request. Records are stored unrendered, and sizes, base addresses and offsets are worked out
// anew from them on each query, so a reshaped record needs no refresh. Rendering uses the same
// width rule as those queries, which is what makes a queried offset land on the byte meant.
// Damages are queued as plain offsets and applied in order once all records are joined, so
// reshaping has to come before them.
constexpr std::size_t kLeaderSize = 24;
// Tags are written as given, while sizes count four bytes for each, so a tag must be exactly four
// characters.
constexpr std::size_t kTagSize = 4;

// Digits needed to write value in decimal (at least 1).
std::int32_t digit_count(std::size_t value)
{
    // Starts at 1 so that 0 still takes one digit; 10 divides once and gives 2.
    std::int32_t count = 1;
    while (value >= 10)
    {
        value /= 10;
        ++count;
    }
    return count;
}

void append_text(Bytes& out, const std::string& text)
{
    for (const char c : text)
    {
        out.push_back(static_cast<std::uint8_t>(c));
    }
}

// The value must fit the width: digits are never cut, and base_address counts exactly width places
// for each number.
std::string number_text(std::size_t value, std::int32_t width)
{
    return zero_padded(static_cast<std::int64_t>(value), width);
}

// The entry map has one character for each width, so width must be a single digit.
std::string width_digit(std::int32_t width)
{
    return std::to_string(width);
}

// An index equal to count is refused too, so a count of 0 refuses every index.
void check_index(std::size_t index, std::size_t count, const char* what)
{
    if (index >= count)
    {
        throw std::out_of_range(what);
    }
}

} // namespace

Bytes text_bytes(const std::string& text)
{
    Bytes out;
    append_text(out, text);
    return out;
}

Bytes subfields(const std::vector<std::string>& values)
{
    Bytes out;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        append_text(out, values[i]);
        // Only the last value gets the field terminator: "a", "b" becomes a 1F b 1E.
        out.push_back(i + 1 < values.size() ? kUnitTerminator : kFieldTerminator);
    }
    // The loop writes nothing for an empty list, so the terminator is added here and the field
    // still has one byte.
    if (values.empty())
    {
        out.push_back(kFieldTerminator);
    }
    return out;
}

Bytes ddr_field(const std::string& controls, const std::string& name, const std::string& labels,
                const std::string& formats)
{
    // Controls and name form one subfield, with no terminator between them.
    return subfields({controls + name, labels, formats});
}

Bytes be16(const std::vector<std::int16_t>& values)
{
    Bytes out;
    out.reserve(values.size() * 2);
    for (const std::int16_t v : values)
    {
        // Going through the unsigned type keeps the two's complement bits: -12 is 0xFFF4 and is
        // written FF F4.
        const auto u = static_cast<std::uint16_t>(v);
        out.push_back(static_cast<std::uint8_t>(u >> 8));
        out.push_back(static_cast<std::uint8_t>(u & 0xFFu));
    }
    return out;
}

Bytes be32f(const std::vector<float>& values)
{
    static_assert(sizeof(float) == sizeof(std::uint32_t), "IEEE single expected");
    Bytes out;
    out.reserve(values.size() * 4);
    for (const float v : values)
    {
        std::uint32_t u = 0;
        // Copies the bit pattern instead of converting the value; the shifts then give the same
        // order on any host: 1.0 is written 3F 80 00 00.
        std::memcpy(&u, &v, sizeof u);
        out.push_back(static_cast<std::uint8_t>(u >> 24));
        out.push_back(static_cast<std::uint8_t>((u >> 16) & 0xFFu));
        out.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFFu));
        out.push_back(static_cast<std::uint8_t>(u & 0xFFu));
    }
    return out;
}

Bytes concat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::string zero_padded(std::int64_t value, std::int32_t width)
{
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    // The sign takes one of the width's places.
    const std::int64_t wanted = std::int64_t{width} - (negative ? 1 : 0);
    // Compared as signed numbers, because wanted is -1 for a negative value with width 0. For -12
    // in width 5, wanted is 4, "12" becomes "0012" and the result is "-0012".
    if (static_cast<std::int64_t>(digits.size()) < wanted)
    {
        digits.insert(0, static_cast<std::size_t>(wanted) - digits.size(), '0');
    }
    return negative ? "-" + digits : digits;
}

Field::Field(std::string field_tag, Bytes field_data)
    : tag(std::move(field_tag)), data(std::move(field_data))
{
}

// No terminator is added to the text, so it must already hold its own.
Field::Field(std::string field_tag, const std::string& field_text)
    : tag(std::move(field_tag)), data(text_bytes(field_text))
{
}

Iso8211Builder& Iso8211Builder::ddr(std::vector<Field> fields, Widths widths)
{
    // Widths left at 0 are stored as 0 and resolved at each use, so they follow later changes to
    // the fields.
    records_.push_back(Record{Kind::kDdr, std::move(fields), widths, {}});
    return *this;
}

Iso8211Builder& Iso8211Builder::record(std::vector<Field> fields, Widths widths)
{
    // Once a leader is reused, every record added here is written without leader and directory.
    const Kind kind = reusing_ ? Kind::kLeaderless : Kind::kData;
    records_.push_back(Record{kind, std::move(fields), widths, {}});
    return *this;
}

Iso8211Builder& Iso8211Builder::reuse_leader()
{
    // Index 0 is out of range only when no record has been added.
    check_index(0, records_.size(), "no record to reuse the leader of");
    records_.back().kind = Kind::kReused;
    reusing_ = true;
    return *this;
}

Iso8211Builder& Iso8211Builder::raw(Bytes data)
{
    records_.push_back(Record{Kind::kRaw, {}, {}, std::move(data)});
    return *this;
}

Iso8211Builder&
Iso8211Builder::reshape(std::size_t record,
                        const std::function<void(std::vector<Field>&, Widths&)>& change)
{
    check_index(record, records_.size(), "no such record");
    Record& r = records_[record];
    // Offsets of damages already queued are not moved by this change.
    change(r.fields, r.widths);
    return *this;
}

Iso8211Builder& Iso8211Builder::truncate(std::size_t size)
{
    edits_.push_back(Edit{EditKind::kTruncate, size, 0});
    return *this;
}

Iso8211Builder& Iso8211Builder::set_byte(std::size_t offset, std::uint8_t value)
{
    edits_.push_back(Edit{EditKind::kSet, offset, value});
    return *this;
}

Iso8211Builder& Iso8211Builder::remove_byte(std::size_t offset)
{
    // Later damages see the shortened bytes: after removing byte 10, offset 20 means the byte that
    // was at 21.
    edits_.push_back(Edit{EditKind::kRemove, offset, 0});
    return *this;
}

Iso8211Builder& Iso8211Builder::insert_byte(std::size_t offset, std::uint8_t value)
{
    edits_.push_back(Edit{EditKind::kInsert, offset, value});
    return *this;
}

Iso8211Builder& Iso8211Builder::set_leader_byte(std::size_t record, std::size_t index,
                                                std::uint8_t value)
{
    return set_byte(record_offset(record) + index, value);
}

Iso8211Builder& Iso8211Builder::drop_terminator(std::size_t record, std::size_t field)
{
    const std::size_t size = records_.at(record).fields.at(field).data.size();
    // With no bytes, size - 1 would point in front of the field.
    if (size == 0)
    {
        throw std::out_of_range("field has no bytes");
    }
    return remove_byte(field_offset(record, field) + size - 1);
}

Iso8211Builder& Iso8211Builder::drop_directory_terminator(std::size_t record)
{
    const std::size_t base = base_address(record);
    if (base == 0)
    {
        throw std::out_of_range("record has no directory");
    }
    // The base address counts the directory's terminator as its last byte, so that byte sits at
    // base - 1.
    return remove_byte(record_offset(record) + base - 1);
}

std::size_t Iso8211Builder::record_count() const
{
    return records_.size();
}

std::size_t Iso8211Builder::record_offset(std::size_t record) const
{
    std::size_t offset = 0;
    for (std::size_t i = 0; i < record; ++i)
    {
        offset += record_size(i);
    }
    // Catches record equal to the count; a larger one has already thrown from record_size in the
    // loop.
    check_index(record, records_.size(), "no such record");
    return offset;
}

std::size_t Iso8211Builder::record_size(std::size_t record) const
{
    const Record& r = records_.at(record);
    if (r.kind == Kind::kRaw)
    {
        return r.raw.size();
    }
    // The base is 0 for a leaderless record, which leaves just its field area.
    std::size_t size = base_address(record);
    for (const Field& f : r.fields)
    {
        size += f.data.size();
    }
    return size;
}

std::size_t Iso8211Builder::base_address(std::size_t record) const
{
    const Record& r = records_.at(record);
    if (r.kind == Kind::kRaw || r.kind == Kind::kLeaderless)
    {
        return 0;
    }
    const Widths w = resolved_widths(r);
    const std::size_t entry =
        kTagSize + static_cast<std::size_t>(w.length) + static_cast<std::size_t>(w.position);
    // The 1 is the directory's terminator. Two fields with widths 2 and 2 give entries of 8 bytes
    // and a base of 24 + 16 + 1 = 41.
    return kLeaderSize + entry * r.fields.size() + 1;
}

std::size_t Iso8211Builder::field_offset(std::size_t record, std::size_t field) const
{
    const Record& r = records_.at(record);
    std::size_t offset = record_offset(record) + base_address(record);
    for (std::size_t i = 0; i < field; ++i)
    {
        offset += r.fields.at(i).data.size();
    }
    // Refuses field equal to the field count, and so any field of a raw record, which has none.
    check_index(field, r.fields.size(), "no such field");
    return offset;
}

Widths Iso8211Builder::widths(std::size_t record) const
{
    return resolved_widths(records_.at(record));
}

Widths Iso8211Builder::resolved_widths(const Record& r) const
{
    std::size_t largest_length = 0;
    std::size_t largest_position = 0;
    std::size_t position = 0;
    for (const Field& f : r.fields)
    {
        largest_length = std::max(largest_length, f.data.size());
        // Takes the start of each field, not the end of the last. Lengths 6, 40 and 61 start at 0,
        // 6 and 46, so two digits do for positions although the total is 107.
        largest_position = std::max(largest_position, position);
        position += f.data.size();
    }
    Widths w = r.widths;
    if (w.length == 0)
    {
        w.length = digit_count(largest_length);
    }
    if (w.position == 0)
    {
        w.position = digit_count(largest_position);
    }
    return w;
}

Bytes Iso8211Builder::render(const Record& r) const
{
    if (r.kind == Kind::kRaw)
    {
        return r.raw;
    }
    Bytes out;
    if (r.kind != Kind::kLeaderless)
    {
        const Widths w = resolved_widths(r);
        const std::size_t entry =
            kTagSize + static_cast<std::size_t>(w.length) + static_cast<std::size_t>(w.position);
        // Must agree with base_address, or queried offsets would miss the rendered bytes.
        const std::size_t base = kLeaderSize + entry * r.fields.size() + 1;
        std::size_t length = base;
        for (const Field& f : r.fields)
        {
            length += f.data.size();
        }

        // Leader bytes 0-4 record length; 5 interchange level ('2' in the DDR); 6 leader id; 7
        // blank; 8 '1'; 9 blank; 10-11 field control length ("06" in the DDR); 12-16 base
        // address; 17-19 blanks; 20-23 entry map: L, P, '0', tag size 4.
        append_text(out, number_text(length, 5));
        // Both branches write seven characters, bytes 5 to 11, so the base address starts at byte
        // 12.
        if (r.kind == Kind::kDdr)
        {
            append_text(out, "2L 1 06");
        }
        else
        {
            append_text(out, r.kind == Kind::kReused ? " R 1   " : " D 1   ");
        }
        append_text(out, number_text(base, 5));
        append_text(out, "   ");
        append_text(out, width_digit(w.length) + width_digit(w.position) + "04");

        // Positions count from the base address, so the first field is at 0.
        std::size_t position = 0;
        for (const Field& f : r.fields)
        {
            append_text(out, f.tag);
            append_text(out, number_text(f.data.size(), w.length));
            append_text(out, number_text(position, w.position));
            position += f.data.size();
        }
        out.push_back(kFieldTerminator);
    }
    // Fields carry their own terminators, so none is added between them.
    for (const Field& f : r.fields)
    {
        out.insert(out.end(), f.data.begin(), f.data.end());
    }
    return out;
}

Bytes Iso8211Builder::bytes() const
{
    Bytes out;
    for (const Record& r : records_)
    {
        const Bytes b = render(r);
        out.insert(out.end(), b.begin(), b.end());
    }
    for (const Edit& e : edits_)
    {
        const auto at = static_cast<std::ptrdiff_t>(e.offset);
        switch (e.kind)
        {
        case EditKind::kTruncate:
            // Without this test, resize would lengthen a shorter file with zero bytes.
            if (e.offset < out.size())
            {
                out.resize(e.offset);
            }
            break;
        case EditKind::kSet:
            // at throws out_of_range when an earlier damage has left the bytes too short.
            out.at(e.offset) = e.value;
            break;
        case EditKind::kRemove:
            // Erasing at the end is undefined, so an offset equal to the size is refused first.
            check_index(e.offset, out.size(), "remove past the end");
            out.erase(out.begin() + at);
            break;
        case EditKind::kInsert:
            // An offset equal to the size is allowed and appends the byte.
            if (e.offset > out.size())
            {
                throw std::out_of_range("insert past the end");
            }
            out.insert(out.begin() + at, e.value);
            break;
        }
    }
    return out;
}

} // namespace fixture
