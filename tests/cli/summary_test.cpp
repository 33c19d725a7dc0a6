// The summary line of a conversion, from Type A records the writer made.
#include "cli/summary.h"
#include "control/KELVANE7.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/reader_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// The DEM's first bytes as the Type A writer makes them for a 1107-like transfer.
Bytes type_a(std::int16_t spacing, const char* unit, char horizontal, const char* vertical)
{
    kelvane4 k{kelvane4::NoRun{}};
    k.utm_zone = 16;
    k.grid_spacing = spacing;
    k.horizontal_datum_letter = horizontal;
    std::strncpy(k.vertical_datum, vertical, sizeof k.vertical_datum - 1);
    std::strncpy(k.elevation_unit, unit, sizeof k.elevation_unit - 1);
    fixture::write_record(k,
                          [](kelvane4& writer)
                          {
                              writer.WriteTypeAHeader(writer.outfile1);
                              writer.WriteTypeABody(472, 339, 182, 345, writer.datum);
                          });
    // The head the writer keeps of what it wrote, which the summary reads.
    return Bytes(k.outfile1.head(), k.outfile1.head() + k.outfile1.head_size());
}

struct SummaryCase
{
    const char* input;
    const char* output;
    char datatype;
    std::int16_t spacing;
    const char* unit;
    char horizontal;
    const char* vertical;
    const char* line;
};

const SummaryCase kSummaries[] = {
    {"1107.tar.gz", "dems/1107.dem", 'I', 3, "METERS", 'S', "NGVD",
     "1107.tar.gz -> dems/1107.dem: 472 x 339 posts, 30 m, BI16, UTM zone 16, NAD27, NGVD29, "
     "182..345 m"},
    {"data/3814", "-", 'F', 1, "FEET", 'X', "NAVD",
     "data/3814 -> standard output: 472 x 339 posts, 10 m, BFP32, UTM zone 16, NAD83, NAVD88, "
     "182..345 ft"},
    {"odd\tname", "x\n.dem", '?', 3, "", 0, "",
     "odd\\tname -> x\\n.dem: 472 x 339 posts, 30 m, elevation type unknown, UTM zone 16, NAD27, "
     "NGVD29, 182..345 m"},
};

TEST(ConversionSummary, LabelsAsTheTypeARecordCarriesThem)
{
    for (const auto& c : kSummaries)
    {
        SCOPED_TRACE(c.input);
        const Bytes record = type_a(c.spacing, c.unit, c.horizontal, c.vertical);
        EXPECT_EQ(cli::conversion_summary(c.input, c.output, 472, c.datatype, record.data(),
                                          record.size()),
                  c.line);
    }
}

TEST(ConversionSummary, WithoutATypeARecordOnlyWhatWentWhere)
{
    const Bytes record(100, ' ');
    EXPECT_EQ(cli::conversion_summary("a", "b.dem", 3, 'I', record.data(), record.size()),
              "a -> b.dem");
}

} // namespace
