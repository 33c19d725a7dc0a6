// Type A labels read back from records the Type A writer made and from hand-set fields.
#include "core/KELVANE7.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/cli/typea_labels.h"
#include "tests/support/reader_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Checks that fixture::read_type_a_labels recovers the right wording from a Type A record by two
// routes. Table cases set a converter's values, have it write the record in memory and compare the
// labels read back with those the table expects. A second test builds a blank record by hand, to
// reach decimals and unit and datum codes that the table does not produce. The last test covers
// the size check that comes before any field is read.
struct WriterCase
{
    const char* what;
    std::int16_t zone;
    // A spacing of 3 reads back as "30 m" and 1 as "10 m".
    std::int16_t spacing;
    std::int16_t min_elevation;
    std::int16_t max_elevation;
    kelvane4::HorizontalDatum horizontal;
    kelvane4::VerticalDatum vertical;
    kelvane4::ElevationUnit unit;
    // Filled by position in TypeALabels' order: resolution, zone, horizontal datum, vertical
    // datum, elevation range, profiles. All six are strings, so two swapped entries still compile.
    fixture::TypeALabels expected;
};

// The last case pins the fallbacks: unknown datums and unit read back as NAD27, NGVD29 and metres.
const WriterCase kWritten[] = {
    {"30 m in metres",
     16,
     3,
     182,
     345,
     kelvane4::HorizontalDatum::kNad27,
     kelvane4::VerticalDatum::kNgvd29,
     kelvane4::ElevationUnit::kMetres,
     {"30 m", "16", "NAD27", "NGVD29", "182..345 m", "339"}},
    {"10 m in feet, NAD 83, NAVD 88",
     9,
     1,
     -12,
     4021,
     kelvane4::HorizontalDatum::kNad83,
     kelvane4::VerticalDatum::kNavd88,
     kelvane4::ElevationUnit::kFeet,
     {"10 m", "9", "NAD83", "NAVD88", "-12..4021 ft", "339"}},
    {"WGS 72",
     17,
     3,
     5,
     7,
     kelvane4::HorizontalDatum::kWgs72,
     kelvane4::VerticalDatum::kNgvd29,
     kelvane4::ElevationUnit::kMetres,
     {"30 m", "17", "WGS72", "NGVD29", "5..7 m", "339"}},
    {"WGS 84",
     18,
     3,
     5,
     7,
     kelvane4::HorizontalDatum::kWgs84,
     kelvane4::VerticalDatum::kNavd88,
     kelvane4::ElevationUnit::kMetres,
     {"30 m", "18", "WGS84", "NAVD88", "5..7 m", "339"}},
    {"no datum known",
     60,
     3,
     0,
     0,
     kelvane4::HorizontalDatum::kUnknown,
     kelvane4::VerticalDatum::kUnknown,
     kelvane4::ElevationUnit::kUnknown,
     {"30 m", "60", "NAD27", "NGVD29", "0..0 m", "339"}},
};

// The first 1024 characters and CR LF the Type A writer makes from these values.
Bytes write_type_a(const WriterCase& c)
{
    kelvane4 k{kelvane4::NoRun{}};
    k.utm_zone = c.zone;
    k.grid_spacing = c.spacing;
    k.horizontal_datum = c.horizontal;
    k.vertical_datum = c.vertical;
    k.elevation_unit = c.unit;
    const std::string record =
        fixture::write_record(k,
                              [&c](kelvane4& writer)
                              {
                                  writer.WriteTypeAHeader(writer.outfile1);
                                  // The elevations go in as arguments, not through k's fields. The
                                  // fixed 339 columns are why every case expects "339" profiles.
                                  writer.WriteTypeABody(25, 339, c.min_elevation, c.max_elevation,
                                                        writer.datum);
                              })
            .record;
    return Bytes(record.begin(), record.end());
}

// Uses EXPECT, so one mismatch does not hide the others. Failures are reported at these shared
// lines, and only the caller's SCOPED_TRACE tells which table case was running.
void expect_labels(const fixture::TypeALabels& actual, const fixture::TypeALabels& expected)
{
    EXPECT_EQ(actual.resolution, expected.resolution);
    EXPECT_EQ(actual.zone, expected.zone);
    EXPECT_EQ(actual.horizontal_datum, expected.horizontal_datum);
    EXPECT_EQ(actual.vertical_datum, expected.vertical_datum);
    EXPECT_EQ(actual.elevation_range, expected.elevation_range);
    EXPECT_EQ(actual.profiles, expected.profiles);
}

TEST(TypeALabelsReadBack, ReadBackFromWhatTheWriterWrote)
{
    for (const auto& c : kWritten)
    {
        SCOPED_TRACE(c.what);
        const Bytes record = write_type_a(c);
        // 1024 characters of record plus CR LF.
        ASSERT_EQ(record.size(), 1026U);
        fixture::TypeALabels labels;
        ASSERT_TRUE(fixture::read_type_a_labels(record.data(), record.size(), labels));
        expect_labels(labels, c.expected);
    }
}

// A record of blanks with text placed at from (counted from 1).
void place(Bytes& record, std::size_t from, const char* text)
{
    // Copies without the terminating zero, so the blanks after the text survive. There is no
    // bounds check: from - 1 plus the text's length must stay within the record.
    std::memcpy(record.data() + from - 1, text, std::strlen(text));
}

TEST(TypeALabelsReadBack, DecimalsAndCodesTheWriterDoesNotUse)
{
    Bytes record(1024, ' ');
    place(record, 167, " 4");
    place(record, 534, "3");
    place(record, 540, "0");
    // 0.209837D+04 must come out as 2098.37, which needs the D exponent read as E. The text is 23
    // characters, so column 762, the field's last, stays blank.
    place(record, 739, "  0.209837000000000D+04");
    place(record, 763, " -0.500000000000000D-01");
    place(record, 817, " 0.10000E+01");
    place(record, 859, "  1050");
    place(record, 890, "7");
    place(record, 892, "3");
    fixture::TypeALabels labels;
    ASSERT_TRUE(fixture::read_type_a_labels(record.data(), record.size(), labels));
    expect_labels(labels,
                  {"1 arc-seconds", "4", "WGS84", "code 7", "2098.37..-0.05 code 0", "1050"});

    // Index 889 is column 890, the vertical datum code set to 7 above.
    record[889] = ' ';
    ASSERT_TRUE(fixture::read_type_a_labels(record.data(), record.size(), labels));
    EXPECT_EQ(labels.vertical_datum, "code blank");
}

TEST(TypeALabelsReadBack, RecordShorterThanTypeAHasNoLabels)
{
    fixture::TypeALabels labels;
    // One byte short of the 1024 required. The null call below relies on the size being tested
    // before the pointer is used.
    const Bytes record(1023, ' ');
    EXPECT_FALSE(fixture::read_type_a_labels(record.data(), record.size(), labels));
    EXPECT_FALSE(fixture::read_type_a_labels(nullptr, 0, labels));
}

} // namespace
