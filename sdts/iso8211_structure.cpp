// ISO 8211 structure reader: leaders, directories, field descriptions and subfields.
#include "sdts/iso8211_structure.h"

#include "platform/files.h"
#include "sdts/iso8211.h"

namespace sdts
{
namespace
{

// Reads the first two records of a module from a stream and answers lookups by tag and label. The
// data descriptive record comes first, because its leader's field control length is needed to
// describe its fields; the first data record follows. Each record is gathered whole, then its
// leader, directory and fields are checked in that order, so later steps can index by numbers
// already proved in range. A subfield is found by matching its label's place in the description to
// the same place in the data, so lookups need a successful read before them. Failures leave a
// clause that the caller completes with a subject.
constexpr std::size_t kLeaderSize = 24;

// The value of the decimal digits record[at, at + width); false when any byte is no digit.
bool digits_at(const std::string& record, std::size_t at, std::size_t width, std::size_t& value)
{
    // On failure this holds the digits read so far, so it counts only after true. The caller makes
    // sure the range lies inside the record.
    value = 0;
    for (std::size_t i = at; i < at + width; ++i)
    {
        const char c = record[i];
        if (c < '0' || c > '9')
        {
            return false;
        }
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

// A one-digit width of the entry map, 1 to 9.
bool width_at(const std::string& record, std::size_t at, std::size_t& width)
{
    // Zero is refused, which keeps the entry size that split_fields divides by above zero.
    return digits_at(record, at, 1, width) && width > 0;
}

// Reads the leader at the start of record (kLeaderSize bytes at least). Bytes the real
// transfers fill differently (5, 7-9, 17-19, 22, and 10-11 of data records) are not read.
bool parse_leader(const std::string& record, bool ddr, Leader& leader, std::string& why)
{
    leader = Leader();
    leader.identifier = static_cast<std::uint8_t>(record[6]);
    // Bytes 0-4: the record length; 12-16: the base address of the field area.
    if (!digits_at(record, 0, 5, leader.record_length))
    {
        why = "leader gives no record length";
        return false;
    }
    // read_record takes this length as its reading goal, so it must reach past the 24 bytes
    // already held.
    if (leader.record_length <= kLeaderSize)
    {
        why = "leader gives a record length no longer than the leader";
        return false;
    }
    // Bytes 10-11 of the data descriptive record: the length of every field's controls.
    if (ddr && !digits_at(record, 10, 2, leader.field_control_length))
    {
        why = "leader gives no field control length";
        return false;
    }
    if (!digits_at(record, 12, 5, leader.base_address))
    {
        why = "leader gives no base address";
        return false;
    }
    // The directory's field terminator stands at the base address less one.
    if (leader.base_address <= kLeaderSize || leader.base_address > leader.record_length)
    {
        why = "leader gives a base address outside the record";
        return false;
    }
    // Bytes 20, 21 and 23: the widths of an entry's length, position and tag.
    if (!width_at(record, 20, leader.length_width) ||
        !width_at(record, 21, leader.position_width) || !width_at(record, 23, leader.tag_width))
    {
        why = "leader gives no widths for its directory entries";
        return false;
    }
    return true;
}

// The fields the directory lists, each checked to lie where the one before it ended and to end
// with its field terminator; the last one ends where the record does.
bool split_fields(const std::string& record, const Leader& leader, std::vector<DataField>& fields,
                  std::string& why)
{
    // With widths of 4, 3 and 4 an entry is 11 bytes; a base address of 58 then leaves 58 - 1 - 24
    // = 33 bytes, three entries.
    const std::size_t entry = leader.tag_width + leader.length_width + leader.position_width;
    const std::size_t directory = leader.base_address - 1 - kLeaderSize;
    if (static_cast<std::uint8_t>(record[leader.base_address - 1]) != kFieldTerminator)
    {
        why = "directory does not end with a field terminator at the base address";
        return false;
    }
    // Whole entries mean that the loop below reads no digits past the directory's terminator.
    if (directory % entry != 0)
    {
        why = "directory does not hold whole entries";
        return false;
    }
    const std::size_t area = leader.record_length - leader.base_address;
    std::size_t next = 0;
    for (std::size_t at = kLeaderSize; at < leader.base_address - 1; at += entry)
    {
        DataField field;
        field.tag = record.substr(at, leader.tag_width);
        std::size_t length = 0;
        std::size_t position = 0;
        if (!digits_at(record, at + leader.tag_width, leader.length_width, length) ||
            !digits_at(record, at + leader.tag_width + leader.length_width, leader.position_width,
                       position))
        {
            why = "directory entry " + std::to_string((at - kLeaderSize) / entry + 1) +
                  " gives no field length or position";
            return false;
        }
        // The order of these tests matters: position equals next, which is at most the area, so
        // area - position cannot wrap. A zero length would put the terminator check on the byte
        // before the field. In an area of 20, lengths 5 and 15 at positions 0 and 5 pass and take
        // next to 20.
        if (position != next || length == 0 || length > area - position)
        {
            why = "field " + field.tag + " does not follow the field before it";
            return false;
        }
        const std::size_t start = leader.base_address + position;
        if (static_cast<std::uint8_t>(record[start + length - 1]) != kFieldTerminator)
        {
            why = "field " + field.tag + " does not end with a field terminator";
            return false;
        }
        // The terminator is left off, so a field of length 1 gives empty data.
        field.data = record.substr(start, length - 1);
        fields.push_back(std::move(field));
        next = position + length;
    }
    if (next != area)
    {
        why = "fields do not fill the record";
        return false;
    }
    return true;
}

// A data descriptive field: the field controls, then name UT array descriptor UT format
// controls. Parts that are not there are empty.
bool describe(const DataField& field, std::size_t controls, FieldDescription& description,
              std::string& why)
{
    if (field.data.size() < controls)
    {
        why = "field " + field.tag + " is shorter than its field controls";
        return false;
    }
    description.tag = field.tag;
    const std::vector<std::string> parts = split_subfields(field.data.substr(controls));
    // split_subfields gives at least one part, even for empty data, so the first is there to take.
    description.name = parts[0];
    std::string labels = parts.size() > 1 ? parts[1] : std::string();
    if (!labels.empty() && labels[0] == '*')
    {
        labels.erase(0, 1);
    }
    // Running while start is at most the size keeps an empty label after a closing '!': "A!" gives
    // "A" and "", while "A!B" gives "A" and "B". Empty labels must stay, since a label's index
    // selects its value.
    for (std::size_t start = 0; !labels.empty() && start <= labels.size();)
    {
        const std::size_t bang = labels.find('!', start);
        const std::size_t stop = bang == std::string::npos ? labels.size() : bang;
        description.labels.push_back(labels.substr(start, stop - start));
        start = stop + 1;
    }
    description.formats = parts.size() > 2 ? parts[2] : std::string();
    return true;
}

} // namespace

// The size test comes before parse_leader, which indexes up to byte 23, and the length test before
// split_fields, which indexes up to the record length. When a later field fails, fields still
// holds those split before it.
bool split_record(const std::string& record, bool ddr, Leader& leader,
                  std::vector<DataField>& fields, std::string& why)
{
    fields.clear();
    if (record.size() < kLeaderSize)
    {
        why = "leader is not whole";
        return false;
    }
    if (!parse_leader(record, ddr, leader, why))
    {
        return false;
    }
    if (record.size() != leader.record_length)
    {
        why = "record is not as long as its leader says";
        return false;
    }
    return split_fields(record, leader, fields, why);
}

std::vector<std::string> split_subfields(const std::string& data)
{
    // Starting with one empty value makes n unit terminators give n + 1 values, so a terminator at
    // the end adds an empty last one.
    std::vector<std::string> values(1);
    for (const char c : data)
    {
        if (static_cast<std::uint8_t>(c) == kUnitTerminator)
        {
            values.emplace_back();
        }
        else
        {
            values.back().push_back(c);
        }
    }
    return values;
}

bool ModuleStructure::read_record(platform::InFile& file, bool ddr, Leader& leader,
                                  std::vector<DataField>& fields)
{
    const char* const name = ddr ? "the data descriptive record" : "the first data record";
    std::string record;
    // The goal is the leader alone at first, then the record length it gives. Stopping exactly
    // there leaves the stream at the next record, where the second call from read starts.
    std::size_t wanted = kLeaderSize;
    while (record.size() < wanted)
    {
        const int c = file.get();
        if (c < 0)
        {
            why_ = std::string("the file ends inside ") + name;
            return false;
        }
        record.push_back(static_cast<char>(c));
        if (record.size() == kLeaderSize)
        {
            std::string clause;
            if (!parse_leader(record, ddr, leader, clause))
            {
                why_ = std::string(name) + "'s " + clause;
                return false;
            }
            wanted = leader.record_length;
        }
    }
    std::string clause;
    if (!split_record(record, ddr, leader, fields, clause))
    {
        why_ = std::string(name) + "'s " + clause;
        return false;
    }
    return true;
}

// Earlier results are cleared first, so an object can read again. A failure may leave descriptions
// without fields, or part of either.
bool ModuleStructure::read(platform::InFile& file)
{
    why_.clear();
    descriptions_.clear();
    fields_.clear();
    std::vector<DataField> ddr_fields;
    if (!read_record(file, true, ddr_leader_, ddr_fields))
    {
        return false;
    }
    for (const DataField& field : ddr_fields)
    {
        FieldDescription description;
        std::string clause;
        if (!describe(field, ddr_leader_.field_control_length, description, clause))
        {
            why_ = "the data descriptive record's " + clause;
            return false;
        }
        descriptions_.push_back(std::move(description));
    }
    return read_record(file, false, data_leader_, fields_);
}

// The first description with the tag wins. The pointer is into this object's vector, so another
// read invalidates it.
const FieldDescription* ModuleStructure::description(const std::string& tag) const
{
    for (const FieldDescription& d : descriptions_)
    {
        if (d.tag == tag)
        {
            return &d;
        }
    }
    return nullptr;
}

// As with description, the first match is given, and the pointer lasts until the next read.
const DataField* ModuleStructure::field(const std::string& tag) const
{
    for (const DataField& f : fields_)
    {
        if (f.tag == tag)
        {
            return &f;
        }
    }
    return nullptr;
}

bool ModuleStructure::subfields(const std::string& tag, std::vector<std::string>& values,
                                std::string& why) const
{
    const DataField* f = field(tag);
    if (f == nullptr)
    {
        why = "has no field " + tag + " in its first data record";
        return false;
    }
    values = split_subfields(f->data);
    return true;
}

// With labels A, B and C, label C has index 2 and takes the third value of the field. The index
// stays below the label count, so values beyond one run of the labels are not reached. On failure
// value is left as it was.
bool ModuleStructure::subfield(const std::string& tag, const std::string& label, std::string& value,
                               std::string& why) const
{
    const FieldDescription* d = description(tag);
    std::size_t index = 0;
    // A missing description ends the loop at once, so the test below covers an unknown tag and an
    // unknown label alike.
    while (d != nullptr && index < d->labels.size() && d->labels[index] != label)
    {
        ++index;
    }
    if (d == nullptr || index == d->labels.size())
    {
        why = "names no subfield " + label + " of field " + tag;
        return false;
    }
    std::vector<std::string> values;
    if (!subfields(tag, values, why))
    {
        return false;
    }
    if (index >= values.size())
    {
        why = "holds " + std::to_string(values.size()) + " subfields in field " + tag +
              ", too few for " + label;
        return false;
    }
    value = values[index];
    return true;
}

} // namespace sdts
