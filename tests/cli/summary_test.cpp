// The summary line of a conversion, from the converter's values, against the Type A records
// the writer made from them.
#include "cli/summary.h"
#include "core/KELVANE7.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/cli/typea_labels.h"
#include "tests/support/reader_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// A converter with the values of a finished 1107-like conversion, its Type A record written.
struct Finished
{
    Finished(char datatype, std::int16_t spacing, kelvane4::ElevationUnit unit,
             kelvane4::HorizontalDatum horizontal, kelvane4::VerticalDatum vertical)
    {
        k.datatype = datatype;
        k.utm_zone = 16;
        k.grid_spacing = spacing;
        k.horizontal_datum = horizontal;
        k.vertical_datum = vertical;
        k.elevation_unit = unit;
        k.nrows = 472;
        k.ncols = 339;
        k.min_elevation = 182;
        k.max_elevation = 345;
        write();
    }

    // Writes the Type A record from k's values (again, after they change).
    void write()
    {
        record = fixture::write_record(k,
                                       [](kelvane4& writer)
                                       {
                                           writer.WriteTypeAHeader(writer.outfile1);
                                           writer.WriteTypeABody(
                                               writer.nrows, writer.ncols, writer.min_elevation,
                                               writer.max_elevation, writer.datum);
                                       })
                     .record;
    }

    kelvane4 k{kelvane4::NoRun{}};
    std::string record; // the Type A record written from k
};

// The line as the written record's own labels give it.
std::string line_from_record(const std::string& input, const std::string& output, const Finished& f)
{
    fixture::TypeALabels labels;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(f.record.data());
    if (!fixture::read_type_a_labels(bytes, f.record.size(), labels))
    {
        return "no Type A record";
    }
    const std::string type = f.k.datatype == 'I'   ? "BI16"
                             : f.k.datatype == 'F' ? "BFP32"
                                                   : "elevation type unknown";
    return platform::escaped_name(input) + " -> " +
           (output == "-" ? std::string("standard output") : platform::escaped_name(output)) +
           ": " + std::to_string(f.k.nrows) + " x " + labels.profiles + " posts, " +
           labels.resolution + ", " + type + ", UTM zone " + labels.zone + ", " +
           labels.horizontal_datum + ", " + labels.vertical_datum + ", " + labels.elevation_range;
}

using Unit = kelvane4::ElevationUnit;
using Horizontal = kelvane4::HorizontalDatum;
using Vertical = kelvane4::VerticalDatum;

struct SummaryCase
{
    const char* input;
    const char* output;
    char datatype;
    std::int16_t spacing;
    Unit unit;
    Horizontal horizontal;
    Vertical vertical;
    const char* line;
};

const SummaryCase kSummaries[] = {
    {"1107.tar.gz", "dems/1107.dem", 'I', 3, Unit::kMetres, Horizontal::kNad27, Vertical::kNgvd29,
     "1107.tar.gz -> dems/1107.dem: 472 x 339 posts, 30 m, BI16, UTM zone 16, NAD27, NGVD29, "
     "182..345 m"},
    {"data/3814", "-", 'F', 1, Unit::kFeet, Horizontal::kNad83, Vertical::kNavd88,
     "data/3814 -> standard output: 472 x 339 posts, 10 m, BFP32, UTM zone 16, NAD83, NAVD88, "
     "182..345 ft"},
    {"wgs72", "w.dem", 'I', 3, Unit::kMetres, Horizontal::kWgs72, Vertical::kNgvd29,
     "wgs72 -> w.dem: 472 x 339 posts, 30 m, BI16, UTM zone 16, WGS72, NGVD29, 182..345 m"},
    {"wgs84", "w.dem", 'I', 3, Unit::kMetres, Horizontal::kWgs84, Vertical::kNgvd29,
     "wgs84 -> w.dem: 472 x 339 posts, 30 m, BI16, UTM zone 16, WGS84, NGVD29, 182..345 m"},
    {"odd\tname", "x\n.dem", '?', 3, Unit::kUnknown, Horizontal::kUnknown, Vertical::kUnknown,
     "odd\\tname -> x\\n.dem: 472 x 339 posts, 30 m, elevation type unknown, UTM zone 16, NAD27, "
     "NGVD29, 182..345 m"},
};

// The line names what the Type A record says: the same text its labels read back give.
TEST(ConversionSummary, LabelsAsTheTypeARecordCarriesThem)
{
    for (const auto& c : kSummaries)
    {
        SCOPED_TRACE(c.input);
        const Finished f(c.datatype, c.spacing, c.unit, c.horizontal, c.vertical);
        const std::string line = cli::conversion_summary(c.input, c.output, f.k);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(line, line_from_record(c.input, c.output, f));
    }
}

// A finer z resolution: the range is the one the record holds, decimals kept, in the values
// the record's fields round to.
TEST(ConversionSummary, RangeAtAFinerZResolutionAsTheRecordHoldsIt)
{
    struct Range
    {
        std::int32_t steps;
        std::int32_t lowest;
        std::int32_t highest;
        const char* text;
    };
    const Range ranges[] = {
        {10, 1821, 3457, "182.1..345.7 m"},
        {100, -1205, 99999, "-12.05..999.99 m"},
        {100, 18210, 34500, "182.1..345 m"},
        {10, -5, 0, "-0.5..0 m"},
    };
    for (const Range& r : ranges)
    {
        SCOPED_TRACE(r.text);
        Finished f('F', 3, Unit::kMetres, Horizontal::kNad27, Vertical::kNgvd29);
        f.k.z_steps = r.steps;
        f.k.scaled_min_elevation = r.lowest;
        f.k.scaled_max_elevation = r.highest;
        f.write();
        const std::string line = cli::conversion_summary("t", "t.dem", f.k);
        EXPECT_EQ(line, line_from_record("t", "t.dem", f));
        EXPECT_NE(line.find(r.text), std::string::npos) << line;
    }
}

} // namespace
