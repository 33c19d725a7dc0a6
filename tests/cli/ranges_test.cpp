// The elevation ranges of whole runs: the Type A range, its echo, the summary line and each
// profile's range are those of the elevations the DEM writes, whatever their sign or size and
// at every z resolution. Voids, fill, values above 30000 and the -32767 written between two
// elevations are in no range; a profile with none keeps 32767 and 0, a grid with none 9000
// and 0. Each DEM is read back by its fields.
#include "tests/support/child_process.h"
#include "tests/support/dem_reader.h"
#include "tests/support/kelvane_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct ProfileRange
{
    double min;
    double max;
};

struct RangeCase
{
    const char* name;
    fixture::Encoding encoding;
    const char* unit;       // DDSH unit
    const char* resolution; // -z
    // 3 rows of 3, north row first; BI16 takes each value as it is.
    std::vector<float> values;
    double type_a_min;
    double type_a_max;
    const char* echo_min;
    const char* echo_max;
    const char* summary_range; // the summary line's end
    std::vector<ProfileRange> profiles;
};

constexpr float kVoid = -32767.0F;

// What the range rule before this one gave is noted beside the cases it changes: it started
// the Type A range at 9000 and 0 and took every value above -1000, and started each profile at
// 32767 and 0 with a maximum only below 9000.
const RangeCase kCases[] = {
    // Before: Type A -999..0 and every profile's maximum 0.
    {"all_negative",
     fixture::Encoding::kBi16,
     "METERS",
     "1",
     {-5, -20, -7, -999, -1000, -3, kVoid, -12, -1},
     -999,
     -1,
     "-999",
     "-1",
     ", -999..-1 m",
     {{-999, -5}, {-20, -12}, {-7, -1}}},
    // Before: Type A 9000..13500 and every profile's maximum 0.
    {"feet_quad_wholly_above_9000",
     fixture::Encoding::kBfp32,
     "FEET",
     "1",
     {9001.5F, 9500, 13500.75F, 10000, 12000.25F, 9200, 11000, 9300, 13000},
     9001,
     13500,
     "9001",
     "13500",
     ", 9001..13500 ft",
     {{9001, 11000}, {9300, 12000}, {9200, 13500}}},
    // Before: Type A 100..31000, 31000 and 30001 counted though written as voids.
    {"bi16_post_of_31000_is_void_and_in_no_range",
     fixture::Encoding::kBi16,
     "METERS",
     "1",
     {100, 31000, 200, 150, 160, 170, 180, 190, 30001},
     100,
     200,
     "100",
     "200",
     ", 100..200 m",
     {{100, 180}, {160, 190}, {170, 200}}},
    // Voids between two elevations are written -32767 and count for neither bound; a profile
    // of voids and fill alone writes no elevation and keeps 32767 and 0.
    {"voids_between_elevations_and_empty_profiles",
     fixture::Encoding::kBi16,
     "METERS",
     "1",
     {300, kVoid, -32766, kVoid, kVoid, kVoid, 250, kVoid, -1000},
     250,
     300,
     "250",
     "300",
     ", 250..300 m",
     {{250, 300}, {32767, 0}, {32767, 0}}},
    // Before: Type A -999.5..9999.9 but the second profile's maximum 0 (none below 9000) and
    // the first's 0 (all negative).
    {"tenths",
     fixture::Encoding::kBfp32,
     "METERS",
     "0.1",
     {-0.75F, 9999.9F, 31000, -999.5F, 9500.25F, 500, -1000.5F, 9001, 30001},
     -999.5,
     9999.9,
     "-999.5",
     "9999.9",
     ", -999.5..9999.9 m",
     {{-999.5, -0.7}, {9001, 9999.9}, {500, 500}}},
    // Before: the first profile's maximum 0.
    {"hundredths",
     fixture::Encoding::kBfp32,
     "METERS",
     "0.01",
     {-0.75F, 999.75F, 0.5F, -5.25F, 12.5F, 30001, -999.75F, 100, -1000},
     -999.75,
     999.75,
     "-999.75",
     "999.75",
     ", -999.75..999.75 m",
     {{-999.75, -0.75}, {12.5, 999.75}, {0.5, 0.5}}},
};

fixture::TransferPlan plan_of(const RangeCase& c)
{
    fixture::TransferPlan plan;
    plan.rows = 3;
    plan.cols = 3;
    plan.encoding = c.encoding;
    plan.unit = c.unit;
    for (const float v : c.values)
    {
        plan.bi16.push_back(static_cast<std::int16_t>(v));
        plan.bfp32.push_back(v);
    }
    return plan;
}

// The line of `text` that starts with `start`, without its line end; empty when none does.
std::string line_starting(const std::string& text, const std::string& start)
{
    std::size_t at = 0;
    while (at < text.size())
    {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        if (line.compare(0, start.size(), start) == 0)
        {
            return line;
        }
        if (end == std::string::npos)
        {
            break;
        }
        at = end + 1;
    }
    return "";
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void expect_profiles(const fixture::DemFile& dem, const std::vector<ProfileRange>& ranges)
{
    ASSERT_EQ(dem.profiles.size(), ranges.size());
    for (std::size_t p = 0; p < ranges.size(); ++p)
    {
        SCOPED_TRACE("profile " + std::to_string(p + 1));
        EXPECT_EQ(dem.profiles[p].min_elevation, ranges[p].min);
        EXPECT_EQ(dem.profiles[p].max_elevation, ranges[p].max);
    }
}

TEST(Ranges, AreThoseOfTheWrittenElevations)
{
    for (const RangeCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        const fixture::TransferPlan plan = plan_of(c);
        ASSERT_TRUE(fixture::write_transfer(dir.path(), plan.prefix, fixture::build_transfer(plan),
                                            fixture::FileNames::kUpperCase));
        const fs::path out = dir.path() / "out.dem";
        const fixture::ChildResult r =
            fixture::run_kelvane({"-v", "-z", c.resolution, "--record-ends", "crlf",
                                  (dir.path() / plan.prefix).string(), out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(line_starting(r.err, "min_elevation is:"),
                  std::string("min_elevation is:  ") + c.echo_min);
        EXPECT_EQ(line_starting(r.err, "max_elevation is:"),
                  std::string("max_elevation is:  ") + c.echo_max);
        const std::string summary = line_starting(r.err, (dir.path() / plan.prefix).string());
        EXPECT_TRUE(ends_with(summary, c.summary_range)) << summary;

        const fixture::DemReader reader(fixture::file_bytes(out));
        ASSERT_TRUE(reader.ok()) << reader.error();
        EXPECT_EQ(reader.dem().a.min_elevation, c.type_a_min);
        EXPECT_EQ(reader.dem().a.max_elevation, c.type_a_max);
        expect_profiles(reader.dem(), c.profiles);
    }
}

// A grid with no elevation at all (voids, fill and values above 30000) is no transfer for the
// command line; the dialogue still writes its DEM, with the Type A range 9000 and 0 and every
// profile's 32767 and 0.
TEST(Ranges, AGridWithNoElevationKeeps9000And0)
{
    fixture::TempDir dir;
    fixture::TransferPlan plan;
    plan.rows = 3;
    plan.cols = 3;
    plan.bi16 = {-32767, -32766, 31000, -1000, 30001, -32767, 32767, -5000, -32767};
    ASSERT_TRUE(fixture::write_transfer(dir.path(), plan.prefix, fixture::build_transfer(plan),
                                        fixture::FileNames::kLowerCase));
    fixture::ChildSetup setup;
    setup.working_dir = dir.path();
    setup.input = "\n" + plan.prefix + "\nout.dem\n\n";
    const fixture::ChildResult r = fixture::run_kelvane({}, setup);
    EXPECT_NE(r.out.find("the grid holds no elevation"), std::string::npos) << r.out;
    EXPECT_EQ(line_starting(r.out, "min_elevation is:"), "min_elevation is:  9000");
    EXPECT_EQ(line_starting(r.out, "max_elevation is:"), "max_elevation is:  0");
    const fixture::DemReader reader(fixture::file_bytes(dir.path() / "out.dem"));
    ASSERT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ(reader.dem().a.min_elevation, 9000.0);
    EXPECT_EQ(reader.dem().a.max_elevation, 0.0);
    expect_profiles(reader.dem(), {{32767, 0}, {32767, 0}, {32767, 0}});
}

} // namespace
