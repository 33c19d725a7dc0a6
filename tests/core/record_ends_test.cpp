// The DEM's record ends as readers like the common ones meet them: full-size DEMs in each form
// read back post by post through a block-aligned reader and a fixed-slice reader; the
// block-aligned reader loses its place in the CR LF form, and takes two touching six-digit
// fields for one number.
#include "core/record_ends.h"
#include "tests/golden/golden_cases.h"
#include "tests/support/common_dem_readers.h"
#include "tests/support/dem_reader.h"
#include "tests/support/in_process_run.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using fixture::CommonRead;
using fixture::ReadPost;

struct FullSizeCase
{
    golden::CaseDefinition definition;
    std::int32_t steps; // of the z resolution, per unit
};

// A quadrangle of 472 x 339 posts at 30 m and one of 1400 x 1050 at 10 m, in BI16 and in BFP32
// at z resolution 0.1; every one with negative elevations, voids, fill outside the quad.
std::vector<FullSizeCase> full_size_cases()
{
    using fixture::Cel0Layout;
    using fixture::Encoding;
    const golden::Quad quad_30m{600000, 4500000, 30, 472, 339, 3, 2, true};
    const golden::Quad quad_10m{512340, 3920010, 10, 1400, 1050, 4, 3, false};
    return {
        {{"bi16_30m",
          "8001",
          Encoding::kBi16,
          Cel0Layout::kD,
          quad_30m,
          -35,
          410,
          60,
          8001,
          "16",
          "NAS",
          "NGVD",
          {}},
         1},
        {{"bfp32_30m_z01",
          "8002",
          Encoding::kBfp32,
          Cel0Layout::kR,
          quad_30m,
          -86,
          957,
          60,
          8002,
          "14",
          "NAS",
          "NGVD",
          {},
          true},
         10},
        {{"bi16_10m",
          "8003",
          Encoding::kBi16,
          Cel0Layout::kR,
          quad_10m,
          -12,
          1388,
          200,
          8003,
          "10",
          "NAX",
          "NAVD",
          {}},
         1},
        {{"bfp32_10m_z01",
          "8004",
          Encoding::kBfp32,
          Cel0Layout::kR,
          quad_10m,
          -21,
          2456,
          200,
          8004,
          "13",
          "NAX",
          "NGVD",
          {},
          true},
         10},
    };
}

// The case with one grid column, in the middle, all fill.
golden::GoldenCase with_fill_column(golden::GoldenCase c)
{
    const auto cols = static_cast<std::size_t>(c.grid.cols);
    for (std::size_t i = cols / 2; i < c.grid.bi16.size(); i += cols)
    {
        c.grid.bi16[i] = fixture::kFillValue;
        c.grid.bfp32[i] = fixture::kFillValue;
    }
    fixture::set_grid(c.plan, c.grid);
    return c;
}

// Every post the transfer holds, profile by profile (grid column west to east, each from its
// first elevation north), at its ground position: the voids and fill at a profile's ends left
// out, a void between elevations -32767, each elevation its value times steps cut toward zero.
std::vector<ReadPost> transfer_posts(const golden::GoldenCase& c, std::int32_t steps,
                                     std::size_t& negatives, std::size_t& voids)
{
    const fixture::SyntheticGrid& g = c.grid;
    const bool bi16 = c.plan.encoding == fixture::Encoding::kBi16;
    const double spacing = g.spacing;
    const double south_y = static_cast<double>(g.north_y) - (g.rows - 1) * spacing;
    std::vector<ReadPost> posts;
    for (std::int32_t col = 0; col < g.cols; ++col)
    {
        std::vector<std::int64_t> profile;
        std::int32_t first = -1;
        std::int32_t last = -1;
        for (std::int32_t k = 0; k < g.rows; ++k)
        {
            const std::size_t i =
                static_cast<std::size_t>(g.rows - 1 - k) * static_cast<std::size_t>(g.cols) +
                static_cast<std::size_t>(col);
            const double whole = bi16 ? g.bi16[i] : std::trunc(g.bfp32[i]);
            const bool is_void = whole <= -1000 || whole > 30000;
            profile.push_back(is_void ? -32767
                                      : static_cast<std::int64_t>(
                                            bi16 ? whole : std::trunc(double{g.bfp32[i]} * steps)));
            first = !is_void && first < 0 ? k : first;
            last = !is_void ? k : last;
        }
        for (std::int32_t k = first; first >= 0 && k <= last; ++k)
        {
            const std::int64_t stored = profile[static_cast<std::size_t>(k)];
            negatives += stored < 0 && stored != -32767 ? 1U : 0U;
            voids += stored == -32767 ? 1U : 0U;
            posts.push_back(
                {static_cast<double>(g.west_x) + col * spacing, south_y + k * spacing, stored});
        }
    }
    return posts;
}

// Empty when the reader read every profile and every post as expected; else the first
// difference.
std::string difference(const CommonRead& read, const std::vector<ReadPost>& expected,
                       std::int32_t profiles)
{
    const std::size_t n = std::min(read.posts.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        if (!(read.posts[i] == expected[i]))
        {
            std::size_t profile = 0;
            while (profile + 1 < read.profile_starts.size() &&
                   read.profile_starts[profile + 1] <= i)
            {
                ++profile;
            }
            const ReadPost& r = read.posts[i];
            const ReadPost& e = expected[i];
            return "post " + std::to_string(i + 1) + " (profile " + std::to_string(profile + 1) +
                   "): read " + std::to_string(r.stored) + " at " + std::to_string(r.x) + ", " +
                   std::to_string(r.y) + "; the transfer holds " + std::to_string(e.stored) +
                   " at " + std::to_string(e.x) + ", " + std::to_string(e.y);
        }
    }
    if (!read.error.empty())
    {
        return read.error;
    }
    if (read.posts.size() != expected.size() || read.profiles_read != profiles)
    {
        return std::to_string(read.posts.size()) + " posts in " +
               std::to_string(read.profiles_read) + " profiles read, " +
               std::to_string(expected.size()) + " in " + std::to_string(profiles) + " expected";
    }
    return std::string();
}

// The first profile whose posts the reader did not read as the transfer holds them (1-based).
std::size_t first_wrong_profile(const CommonRead& read, const std::vector<ReadPost>& expected,
                                const std::vector<std::size_t>& starts)
{
    for (std::size_t p = 0; p < starts.size(); ++p)
    {
        const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : expected.size();
        if (p >= read.profile_starts.size() || read.profile_starts[p] != starts[p] ||
            read.posts.size() < end)
        {
            return p + 1;
        }
        for (std::size_t i = starts[p]; i < end; ++i)
        {
            if (!(read.posts[i] == expected[i]))
            {
                return p + 1;
            }
        }
    }
    return 0;
}

// Where each profile's posts begin among the transfer's posts.
std::vector<std::size_t> profile_starts(const std::vector<ReadPost>& posts, std::int32_t cols,
                                        const fixture::SyntheticGrid& g)
{
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    for (std::int32_t col = 0; col < cols; ++col)
    {
        starts.push_back(i);
        while (i < posts.size() && posts[i].x == static_cast<double>(g.west_x) + col * g.spacing)
        {
            ++i;
        }
    }
    return starts;
}

// Each full-size DEM in each form: the fixed-slice reader reads every post of every form as
// the transfer holds it, and so does the block-aligned reader in none and lf; in crlf the
// block-aligned reader reads the first profiles and then loses its place.
class FullSizeDem : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(FullSizeDem, ReadsBackThroughBothReaders)
{
    const FullSizeCase full = full_size_cases()[GetParam()];
    const golden::GoldenCase c = with_fill_column(golden::make_case(full.definition));
    std::size_t negatives = 0;
    std::size_t voids = 0;
    const std::vector<ReadPost> expected = transfer_posts(c, full.steps, negatives, voids);
    const std::vector<std::size_t> starts = profile_starts(expected, c.grid.cols, c.grid);
    // The transfer holds what the test is about.
    ASSERT_GT(negatives, 0U);
    ASSERT_GT(voids, 0U);
    ASSERT_GT(expected.size(), static_cast<std::size_t>(c.grid.rows) * 200);
    ASSERT_EQ(starts.size(), static_cast<std::size_t>(c.grid.cols));
    const std::size_t fill_column = static_cast<std::size_t>(c.grid.cols) / 2;
    ASSERT_EQ(starts[fill_column], starts[fill_column + 1]) << "no all-fill column";

    const fixture::RunModules modules = fixture::build_transfer(c.plan);
    for (const fixture::RecordEndForm& form : fixture::kRecordEndForms)
    {
        SCOPED_TRACE(form.name);
        fixture::InProcessOptions options;
        options.z_steps = full.steps;
        ASSERT_TRUE(dem::record_ends_named(form.name, options.record_ends));
        const fixture::InProcessRun run = fixture::run_direct(modules, options);
        ASSERT_EQ(run.status, 0) << run.console;

        const CommonRead slices = fixture::read_fixed_slices(run.dem);
        EXPECT_EQ(slices.z_resolution, 1.0 / full.steps);
        EXPECT_EQ(difference(slices, expected, c.grid.cols), "");

        const CommonRead aligned = fixture::read_block_aligned(run.dem);
        if (form.end != fixture::kCrLf)
        {
            EXPECT_EQ(difference(aligned, expected, c.grid.cols), "");
            continue;
        }
        // Two bytes a unit add up: the reader's seek lands inside a later profile.
        const std::size_t wrong = first_wrong_profile(aligned, expected, starts);
        EXPECT_NE(difference(aligned, expected, c.grid.cols), "");
        EXPECT_GT(wrong, 1U);
        RecordProperty(std::string(full.definition.name) + "_crlf_first_misread_profile",
                       static_cast<int>(wrong));
    }
}

// One case a test, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(RecordEnds, FullSizeDem,
                         ::testing::Range(std::size_t{0}, full_size_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& full_case) {
                             return std::string(full_size_cases()[full_case.param].definition.name);
                         });

// Two touching fields: six digits without a sign run into the field before them, and the
// block-aligned reader takes the two for one number; a minus sign parts them, so a negative
// value may fill its field. The fixed-slice reader reads both at their columns.
TEST(RecordEnds, TouchingSixDigitFieldsMergeForTheBlockAlignedReader)
{
    const fixture::TransferPlan plan = fixture::grid_plan(
        5, 3,
        [](std::int32_t r, std::int32_t c) { return static_cast<std::int16_t>(100 + 3 * r + c); });
    fixture::InProcessOptions options;
    options.record_ends = dem::RecordEnds::kNone;
    const fixture::InProcessRun run = fixture::run_direct(fixture::build_transfer(plan), options);
    ASSERT_EQ(run.status, 0) << run.console;
    const CommonRead as_written = fixture::read_block_aligned(run.dem);
    ASSERT_EQ(as_written.error, "");
    ASSERT_EQ(as_written.posts.size(), 15U);
    EXPECT_EQ(difference(fixture::read_fixed_slices(run.dem), as_written.posts, 3), "");

    struct Case
    {
        const char* name;
        const char* fields; // profile 1, elevations 1 and 2
        std::int64_t first;
        std::int64_t second;
        bool merged;
    };
    const Case cases[] = {
        {"six digits after six digits", "123456234567", 123456, 234567, true},
        {"six digits after five", " 99999100000", 99999, 100000, true},
        {"a negative after five digits", " 99999-99999", 99999, -99999, false},
        {"a negative after a negative", "-99999-12345", -99999, -12345, false},
    };
    // Profile 1's first elevation field is 145-150 of the record after the Type A record.
    constexpr std::size_t kFirstField = 1024 + 144;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> dem = run.dem;
        std::copy(c.fields, c.fields + 12, dem.begin() + kFirstField);
        std::vector<ReadPost> expected = as_written.posts;
        expected[0].stored = c.first;
        expected[1].stored = c.second;

        EXPECT_EQ(difference(fixture::read_fixed_slices(dem), expected, 3), "");
        const CommonRead aligned = fixture::read_block_aligned(dem);
        if (!c.merged)
        {
            EXPECT_EQ(difference(aligned, expected, 3), "");
            continue;
        }
        // One number of twelve digits, then every later post of the profile one place early.
        ASSERT_FALSE(aligned.posts.empty());
        EXPECT_EQ(aligned.posts[0].stored, std::stoll(c.fields));
        EXPECT_NE(difference(aligned, expected, 3), "");
    }
}

} // namespace
