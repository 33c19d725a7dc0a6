// ISO 8211 structure of a module: the field descriptions of its data descriptive record and the
// fields of its first data record, each found where the leader and the directory put it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
class InFile;
}

namespace sdts
{

// One field description of the data descriptive record: field controls, name, array
// descriptor and format controls, the descriptor split into its subfield labels.
struct FieldDescription
{
    std::string tag;
    std::string name;
    // The array descriptor split at '!'; a leading '*' (the labels repeat) is dropped.
    std::vector<std::string> labels;
    std::string formats;
};

// One field of a data record: its tag and its bytes less the closing field terminator.
struct DataField
{
    std::string tag;
    std::string data;
};

// What the leader of a record gives.
struct Leader
{
    std::size_t record_length = 0;
    std::uint8_t identifier = 0; // byte 6: 'L' for the DDR, 'D' or 'R' for data records
    std::size_t field_control_length = 0;
    std::size_t base_address = 0;
    std::size_t length_width = 0;
    std::size_t position_width = 0;
    std::size_t tag_width = 0;
};

// The fields of a record as its directory places them, each checked to end with its field
// terminator; false, with `why` (a clause such as "its first data record's directory ..."),
// when the leader, the directory or a terminator is broken. `record` is the whole record,
// leader included; `ddr` reads the field control length as well (data records leave it blank).
bool split_record(const std::string& record, bool ddr, Leader& leader,
                  std::vector<DataField>& fields, std::string& why);

// The text of a field split at its unit terminators: n - 1 terminators give n subfields.
std::vector<std::string> split_subfields(const std::string& data);

// A module's data descriptive record and first data record.
class ModuleStructure
{
  public:
    // Reads both records from the stream's position on. False when either is broken (its
    // leader, its directory or its terminators) or the file ends inside it; why() then says
    // which and how.
    bool read(platform::InFile& file);
    const std::string& why() const
    {
        return why_;
    }
    const Leader& ddr_leader() const
    {
        return ddr_leader_;
    }
    const Leader& data_leader() const
    {
        return data_leader_;
    }
    // The description of field tag; null when the data descriptive record has none.
    const FieldDescription* description(const std::string& tag) const;
    // Field tag of the first data record; null when it has none.
    const DataField* field(const std::string& tag) const;
    // The subfields of field tag of the first data record. False, with `why`, when the record
    // has no such field.
    bool subfields(const std::string& tag, std::vector<std::string>& values,
                   std::string& why) const;
    // The subfield of field tag that the description labels `label`. False, with `why`, when
    // the description names no such subfield or the field holds too few.
    bool subfield(const std::string& tag, const std::string& label, std::string& value,
                  std::string& why) const;

  private:
    bool read_record(platform::InFile& file, bool ddr, Leader& leader,
                     std::vector<DataField>& fields);

    std::string why_;
    Leader ddr_leader_;
    Leader data_leader_;
    std::vector<FieldDescription> descriptions_;
    std::vector<DataField> fields_;
};

} // namespace sdts
