// ISO 8211 module writer for tests: computes leaders, directories and terminators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixture
{

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kFieldTerminator = 0x1E;
constexpr std::uint8_t kUnitTerminator = 0x1F;

// The bytes of text, without any terminator.
Bytes text_bytes(const std::string& text);

// v1 UT v2 UT ... vn FT: a field made of text subfields.
Bytes subfields(const std::vector<std::string>& values);

// A data descriptive field: controls name UT array descriptor UT format controls FT.
Bytes ddr_field(const std::string& controls, const std::string& name, const std::string& labels,
                const std::string& formats);

// 16-bit two's complement values, most significant byte first.
Bytes be16(const std::vector<std::int16_t>& values);

// IEEE 754 single-precision values, most significant byte first.
Bytes be32f(const std::vector<float>& values);

// a followed by b.
Bytes concat(const Bytes& a, const Bytes& b);

// value in decimal, left-padded with '0' to width digits. A value wider than width is written
// in full.
std::string zero_padded(std::int64_t value, std::int32_t width);

// One field of a record: its tag and its bytes, which include the field's own terminator.
struct Field
{
    Field(std::string field_tag, Bytes field_data);
    Field(std::string field_tag, const std::string& field_text);

    std::string tag;
    Bytes data;
};

// Directory widths of one record. 0 means the smallest width that holds the record's largest
// field length (or position); any other value forces that width.
struct Widths
{
    std::int32_t length = 0;
    std::int32_t position = 0;
};

// Builds a module file record by record. Records are written in the order they are added; record
// 0 is the first one added (normally the DDR). Defects are applied to the finished bytes one
// after another, in the order they are added, each to the bytes the ones before it left; the
// record and field numbers of the record-relative defects are turned into offsets of the
// well-formed file when the defect is added. An offset outside the bytes throws out_of_range.
class Iso8211Builder
{
  public:
    // Adds a data descriptive record: leader id 'L', level '2', field control length "06".
    Iso8211Builder& ddr(std::vector<Field> fields, Widths widths = {});

    // Adds a data record with its own leader (id 'D') and directory.
    Iso8211Builder& record(std::vector<Field> fields, Widths widths = {});

    // Gives the last added record the leader id 'R': its leader and directory then stand for
    // every record added after it, and those are written as their field area only.
    Iso8211Builder& reuse_leader();

    // Adds bytes as they are, outside any record structure (garbage, a stray line end).
    Iso8211Builder& raw(Bytes data);

    // Hands record's fields and directory widths to change: the leader and the directory then
    // follow the fields as changed, so the module stays well formed (renamed, reordered, added or
    // removed fields, other widths). Call it before adding defects.
    Iso8211Builder& reshape(std::size_t record,
                            const std::function<void(std::vector<Field>&, Widths&)>& change);

    // Defects. truncate keeps the first size bytes (no effect on a shorter file).
    Iso8211Builder& truncate(std::size_t size);
    Iso8211Builder& set_byte(std::size_t offset, std::uint8_t value);
    Iso8211Builder& remove_byte(std::size_t offset);
    Iso8211Builder& insert_byte(std::size_t offset, std::uint8_t value);
    // Sets byte index of record's leader (of a leaderless record: of its field area).
    Iso8211Builder& set_leader_byte(std::size_t record, std::size_t index, std::uint8_t value);
    // Removes the last byte (its terminator) of field number field of record.
    Iso8211Builder& drop_terminator(std::size_t record, std::size_t field);
    // Removes the FT that ends record's directory.
    Iso8211Builder& drop_directory_terminator(std::size_t record);

    // Layout of the well-formed file.
    std::size_t record_count() const;
    std::size_t record_offset(std::size_t record) const;
    std::size_t record_size(std::size_t record) const;
    // Base address of the record's field area (0 for raw and leaderless records).
    std::size_t base_address(std::size_t record) const;
    // File offset of the first byte of field number field of record.
    std::size_t field_offset(std::size_t record, std::size_t field) const;
    // Directory widths used for record (forced or smallest).
    Widths widths(std::size_t record) const;

    Bytes bytes() const;

  private:
    enum class Kind
    {
        kDdr,
        kData,
        kReused,
        kLeaderless,
        kRaw
    };

    struct Record
    {
        Kind kind;
        std::vector<Field> fields;
        Widths widths;
        Bytes raw;
    };

    enum class EditKind
    {
        kTruncate,
        kSet,
        kRemove,
        kInsert
    };

    struct Edit
    {
        EditKind kind;
        std::size_t offset;
        std::uint8_t value;
    };

    Widths resolved_widths(const Record& r) const;
    Bytes render(const Record& r) const;

    std::vector<Record> records_;
    std::vector<Edit> edits_;
    bool reusing_ = false;
};

} // namespace fixture
