// A reader of USGS native DEM files written from the DEM layout alone, for tests and the fuzz
// target: the Type A fields by position, each Type B header and its elevations by six-character
// fields across blocks, and the Type C record. It checks the framing as it goes and keeps the
// first fault it meets. It needs no test framework, so the fuzz target builds it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixture
{

// A record unit is 1024 characters followed by its record end: CR LF in the dialogue's DEM,
// nothing or a line feed as the command line may write it. The Type C record is 60 characters
// with no end.
inline constexpr std::size_t kDemUnit = 1024;
inline constexpr std::size_t kDemFramedUnit = 1026;
inline constexpr std::size_t kDemTypeCLength = 60;
inline const std::string kCrLf = "\r\n";

// The record ends of the command line's three forms, by their option names.
struct RecordEndForm
{
    const char* name; // "none", "lf", "crlf"
    std::string end;  // the bytes after each unit
};
inline const RecordEndForm kRecordEndForms[] = {{"none", ""}, {"lf", "\n"}, {"crlf", kCrLf}};

// The DEM of the dialogue's bytes (CR LF after each 1024-character unit) with `end` after
// each unit instead; empty when the bytes are not units with CR LF and a Type C record.
inline std::vector<std::uint8_t> with_record_ends(const std::vector<std::uint8_t>& crlf_dem,
                                                  const std::string& end)
{
    if (crlf_dem.size() < kDemTypeCLength ||
        (crlf_dem.size() - kDemTypeCLength) % kDemFramedUnit != 0)
    {
        return {};
    }
    const std::size_t units = (crlf_dem.size() - kDemTypeCLength) / kDemFramedUnit;
    std::vector<std::uint8_t> out;
    out.reserve(units * (kDemUnit + end.size()) + kDemTypeCLength);
    for (std::size_t u = 0; u < units; ++u)
    {
        const auto at = crlf_dem.begin() + static_cast<std::ptrdiff_t>(u * kDemFramedUnit);
        if (at[kDemUnit] != '\r' || at[kDemUnit + 1] != '\n')
        {
            return {};
        }
        out.insert(out.end(), at, at + static_cast<std::ptrdiff_t>(kDemUnit));
        out.insert(out.end(), end.begin(), end.end());
    }
    out.insert(out.end(), crlf_dem.end() - static_cast<std::ptrdiff_t>(kDemTypeCLength),
               crlf_dem.end());
    return out;
}

// The Type C record as this converter writes it: ten I6 zeros (the accuracy fields are not
// filled in).
inline const std::string kZeroTypeC =
    "     0     0     0     0     0     0     0     0     0     0";

// Characters from..to of a record, 1-based and inclusive as the DEM layout counts them; empty
// when the record is shorter.
inline std::string columns(const std::string& record, std::size_t from, std::size_t to)
{
    return record.size() < to ? std::string() : record.substr(from - 1, to - from + 1);
}

struct DemTypeA
{
    std::string description;
    std::int32_t level = 0;
    std::int32_t pattern = 0;
    std::int32_t reference_system = 0;
    std::int32_t zone = 0;
    std::vector<double> projection;
    std::int32_t ground_units = 0;
    std::int32_t elevation_units = 0;
    std::int32_t sides = 0;
    double corners[8] = {};
    double min_elevation = 0.0;
    double max_elevation = 0.0;
    double angle = 0.0;
    std::int32_t accuracy = 0;
    double resolution[3] = {};
    std::int32_t profile_rows = 0;
    std::int32_t profile_columns = 0;
    std::int32_t vertical_datum = 0;
    std::int32_t horizontal_datum = 0;
};

struct DemProfile
{
    std::int32_t row_id = 0;
    std::int32_t column_id = 0;
    std::int32_t count = 0;   // m
    std::int32_t columns = 0; // n
    double x = 0.0;
    double y = 0.0;
    // The x and y fields as written, for tests that hold the text itself.
    std::string x_text;
    std::string y_text;
    double local_datum = 0.0;
    double min_elevation = 0.0;
    double max_elevation = 0.0;
    std::vector<std::int32_t> elevations;
    std::size_t blocks = 0;
};

struct DemFile
{
    DemTypeA a;
    std::vector<DemProfile> profiles;
    std::string type_c;
    std::size_t type_b_blocks = 0;
};

// Reads the whole file on construction, each unit followed by unit_end. The profiles read are
// as many as the Type A record's columns of profiles; every unit must then be used, and the
// Type C record must be the one this converter writes.
class DemReader
{
  public:
    explicit DemReader(const std::vector<std::uint8_t>& bytes, std::string unit_end = kCrLf);

    // Reads bytes as one Type B record on its own, as its writer makes it: its blocks, each
    // 1024 characters and CR LF. The profile is dem().profiles[0].
    struct OneTypeBRecord
    {
    };
    DemReader(const std::vector<std::uint8_t>& bytes, OneTypeBRecord);

    bool ok() const
    {
        return error_.empty();
    }
    // The first fault met; empty when there is none.
    const std::string& error() const
    {
        return error_;
    }
    const DemFile& dem() const
    {
        return dem_;
    }

  private:
    void fail(const std::string& why);
    std::string text(std::size_t unit, std::size_t from, std::size_t to) const;
    std::optional<std::int32_t> integer(const std::string& field, const char* what);
    std::optional<double> real(const std::string& field, std::size_t digits, const char* what);
    bool read_units(std::size_t size);
    void read();
    void read_type_a();
    std::size_t read_profile(std::size_t unit);

    const std::vector<std::uint8_t>& bytes_;
    std::string unit_end_ = kCrLf;
    std::size_t framed_unit_ = kDemFramedUnit;
    std::size_t units_ = 0;
    DemFile dem_;
    std::string error_;
};

} // namespace fixture
