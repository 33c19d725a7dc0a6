// Whole runs against the goldens in tests/golden, and the goldens read back on their own: every
// cell of each transfer's grid must sit in the DEM where the transfer puts it.
#include "core/record_ends.h"
#include "tests/golden/golden_cases.h"
#include "tests/golden/whole_run.h"
#include "tests/support/byte_compare.h"
#include "tests/support/case_name.h"
#include "tests/support/dem_reader.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

std::string golden_path(const std::string& file)
{
    return std::string(KELVANE_SOURCE_DIR) + "/tests/golden/" + file;
}

// The file's bytes; false when it cannot be read.
bool read_golden(const std::string& file, Bytes& bytes)
{
    return fixture::read_bytes(golden_path(file), bytes);
}

// The command line's golden `name`.dem and the dialogue's golden of the case it is written
// from.
::testing::AssertionResult read_golden_and_base(const std::string& name,
                                                const golden::GoldenCase& base, Bytes& golden,
                                                Bytes& base_golden)
{
    if (!read_golden(name + ".dem", golden))
    {
        return ::testing::AssertionFailure() << "cannot read " << name << ".dem";
    }
    if (!read_golden(base.name + ".dem", base_golden))
    {
        return ::testing::AssertionFailure() << "cannot read " << base.name << ".dem";
    }
    return ::testing::AssertionSuccess();
}

using fixture::DemFile;
using fixture::DemProfile;
using fixture::DemReader;
using fixture::DemTypeA;

// ---------------------------------------------------------------------------------------------
// What the transfer says, worked out from the transfer's grid and texts alone.

bool is_void(std::int32_t elevation)
{
    return elevation <= -1000 || elevation > 30000;
}

// The elevation the transfer holds at row r (north first), column c, as a whole number of
// metres: BI16 as stored, BFP32 truncated toward zero.
std::int32_t cell(const golden::GoldenCase& c, std::int32_t r, std::int32_t col)
{
    const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(c.grid.cols) +
                          static_cast<std::size_t>(col);
    if (c.plan.encoding == fixture::Encoding::kBi16)
    {
        return c.grid.bi16[i];
    }
    return static_cast<std::int32_t>(std::trunc(c.grid.bfp32[i]));
}

double corner_value(const std::string& text)
{
    return static_cast<double>(static_cast<float>(std::strtod(text.c_str(), nullptr)));
}

// Type A range: the least and greatest elevation written (no void, no fill); 9000 and 0 for a
// grid with none.
std::pair<std::int32_t, std::int32_t> transfer_range(const golden::GoldenCase& c)
{
    std::int32_t lowest = 32767;
    std::int32_t highest = -32768;
    for (std::int32_t r = 0; r < c.grid.rows; ++r)
    {
        for (std::int32_t col = 0; col < c.grid.cols; ++col)
        {
            const std::int32_t e = cell(c, r, col);
            if (!is_void(e))
            {
                lowest = std::min(lowest, e);
                highest = std::max(highest, e);
            }
        }
    }
    if (lowest > highest)
    {
        return {9000, 0};
    }
    return {lowest, highest};
}

// Properties each golden transfer is meant to show, so a change of the fixture that loses one
// is noticed.
struct Shows
{
    const char* name;
    bool negative_elevations;
    std::size_t most_blocks; // blocks of the longest profile
};

const Shows kShows[] = {
    {"bi16_d_30m", false, 1},      {"bi16_r_30m_tall", true, 3}, {"bfp32_r_10m", true, 1},
    {"bi16_r_10m", true, 1},       {"bfp32_r_30m", true, 2},     {"bfp32_3814_10m", false, 1},
    {"bfp32_r_10m_fine", true, 1},
};

const Shows& shows(const std::string& name)
{
    for (const Shows& s : kShows)
    {
        if (name == s.name)
        {
            return s;
        }
    }
    ADD_FAILURE() << "no expectations for golden " << name;
    return kShows[0];
}

class GoldenRun : public ::testing::TestWithParam<golden::GoldenCase>
{
};

// The dialogue run in-process writes the golden DEM and prints the golden transcript.
TEST_P(GoldenRun, DialogueRunMatchesGoldens)
{
    const golden::GoldenCase& c = GetParam();
    Bytes dem;
    Bytes transcript;
    ASSERT_TRUE(read_golden(c.name + ".dem", dem)) << golden_path(c.name + ".dem");
    ASSERT_TRUE(read_golden(c.name + ".txt", transcript)) << golden_path(c.name + ".txt");

    fixture::InProcessOptions options;
    options.output = c.name + ".dem";
    const fixture::InProcessRun run =
        golden::run_dialogue(fixture::build_transfer(c.plan), c.prefix, options);
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(run.dem_written);
    EXPECT_BYTES_EQ(run.dem, dem);
    EXPECT_BYTES_EQ(run.console, transcript);
}

// What a read-back DEM showed beside its placement checks.
struct ReadBack
{
    std::size_t interior_voids = 0;
    std::size_t negatives = 0;
    std::size_t profiles_with_end_fill = 0;
    std::size_t most_blocks = 0;
    std::size_t grid_voids = 0;
};

// Reads bytes back as a DEM of c's transfer: Type A fields, framing, and every cell of the grid
// in its place, at x = west post + p x spacing and y = north row - r x spacing.
ReadBack expect_dem_holds_transfer(const golden::GoldenCase& c, const Bytes& bytes)
{
    ReadBack seen;
    const DemReader reader(bytes);
    EXPECT_TRUE(reader.ok()) << reader.error();
    if (!reader.ok())
    {
        return seen;
    }
    const DemFile& dem = reader.dem();
    const DemTypeA& a = dem.a;
    const std::int32_t rows = c.grid.rows;
    const std::int32_t cols = c.grid.cols;
    const double step = c.grid.spacing;

    // File framing: Type A, the Type B blocks, the Type C record of ten I6 zeros.
    EXPECT_EQ(bytes.size(), fixture::kDemFramedUnit + fixture::kDemFramedUnit * dem.type_b_blocks +
                                fixture::kDemTypeCLength);
    EXPECT_EQ(dem.type_c, fixture::kZeroTypeC);
    EXPECT_EQ(bytes.back(), '0');

    // Type A.
    EXPECT_EQ(a.description, "SDTS to USGS DEM by kelvane4" + std::string(52, ' '));
    EXPECT_EQ(a.level, 1);
    EXPECT_EQ(a.pattern, 1);
    EXPECT_EQ(a.reference_system, 1);
    EXPECT_EQ(a.zone, std::atoi(c.plan.zone.c_str()));
    for (const double parameter : a.projection)
    {
        EXPECT_EQ(parameter, 0.0);
    }
    EXPECT_EQ(a.ground_units, 2);
    EXPECT_EQ(a.elevation_units, 2); // metres
    EXPECT_EQ(a.sides, 4);
    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(a.corners[i], corner_value(c.plan.corners[i])) << "corner value " << i;
    }
    const auto [lowest, highest] = transfer_range(c);
    EXPECT_EQ(a.min_elevation, lowest);
    EXPECT_EQ(a.max_elevation, highest);
    EXPECT_EQ(a.angle, 0.0);
    EXPECT_EQ(a.accuracy, 0);
    EXPECT_EQ(a.resolution[0], step);
    EXPECT_EQ(a.resolution[1], step);
    EXPECT_EQ(a.resolution[2], 1.0);
    EXPECT_EQ(a.profile_rows, 1);
    EXPECT_EQ(a.profile_columns, cols);
    EXPECT_EQ(a.vertical_datum, c.plan.vdat == "NAVD" ? 3 : 2);
    EXPECT_EQ(a.horizontal_datum, c.plan.hdat == "NAX" ? 4 : 1);

    // Type B: where each written elevation lies, by the profile's x and start y.
    EXPECT_EQ(dem.profiles.size(), static_cast<std::size_t>(cols));
    if (dem.profiles.size() != static_cast<std::size_t>(cols))
    {
        return seen;
    }
    // Cells written, row-major from the north row.
    std::vector<bool> placed(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols),
                             false);
    std::size_t& interior_voids = seen.interior_voids;
    std::size_t& negatives = seen.negatives;
    std::size_t& profiles_with_end_fill = seen.profiles_with_end_fill;
    std::size_t& most_blocks = seen.most_blocks;
    for (std::size_t p = 0; p < dem.profiles.size(); ++p)
    {
        const DemProfile& profile = dem.profiles[p];
        SCOPED_TRACE("profile " + std::to_string(p + 1));
        EXPECT_EQ(profile.row_id, 1);
        EXPECT_EQ(profile.column_id, static_cast<std::int32_t>(p + 1));
        EXPECT_EQ(profile.columns, 1);
        EXPECT_EQ(profile.local_datum, 0.0);
        most_blocks = std::max(most_blocks, profile.blocks);

        // The profile's column, from its x on the transfer's posts.
        const double column = (profile.x - static_cast<double>(c.grid.west_x)) / step;
        EXPECT_EQ(column, static_cast<double>(p)) << "x " << profile.x;
        if (column != static_cast<double>(p))
        {
            return seen;
        }
        const auto col = static_cast<std::int32_t>(p);
        if (profile.count == 0)
        {
            // All void: the profile keeps the origin's y.
            EXPECT_EQ(profile.y, static_cast<double>(c.grid.north_y) - (rows - 1) * step);
        }
        // The profile's range: its least and greatest written elevation; 32767 and 0 for none.
        std::int32_t lowest_written = 32767;
        std::int32_t highest_written = -32768;
        std::size_t first_real = profile.elevations.size();
        std::size_t last_real = 0;
        for (std::size_t k = 0; k < profile.elevations.size(); ++k)
        {
            const std::int32_t written = profile.elevations[k];
            const double y = profile.y + static_cast<double>(k) * step;
            const double row = (static_cast<double>(c.grid.north_y) - y) / step;
            const bool on_a_row = row >= 0 && row < rows && row == std::floor(row);
            EXPECT_TRUE(on_a_row) << "elevation " << k + 1 << " at y " << y
                                  << " is on no row of the grid";
            if (!on_a_row)
            {
                return seen;
            }
            const auto r = static_cast<std::int32_t>(row);
            const std::int32_t expected = cell(c, r, col);
            if (written == -32767)
            {
                EXPECT_TRUE(is_void(expected))
                    << "row " << r << " holds " << expected << ", written as a void";
                ++interior_voids;
                continue;
            }
            EXPECT_EQ(written, expected) << "row " << r;
            EXPECT_FALSE(is_void(written)) << "row " << r;
            placed[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                   static_cast<std::size_t>(col)] = true;
            first_real = std::min(first_real, k);
            last_real = std::max(last_real, k);
            negatives += written < 0 ? 1U : 0U;
            lowest_written = std::min(lowest_written, written);
            highest_written = std::max(highest_written, written);
        }
        if (lowest_written > highest_written)
        {
            lowest_written = 32767;
            highest_written = 0;
        }
        if (!profile.elevations.empty())
        {
            // Voids at the ends are left out: the first and last fields are elevations.
            EXPECT_EQ(first_real, 0U);
            EXPECT_EQ(last_real, profile.elevations.size() - 1);
        }
        EXPECT_EQ(profile.min_elevation, lowest_written);
        EXPECT_EQ(profile.max_elevation, highest_written);
        const bool south_end = is_void(cell(c, rows - 1, col));
        const bool north_end = is_void(cell(c, 0, col));
        profiles_with_end_fill += south_end || north_end ? 1U : 0U;
    }

    // Every elevation of the grid was written once; every cell not written is void or fill.
    std::size_t& grid_voids = seen.grid_voids;
    for (std::int32_t r = 0; r < rows; ++r)
    {
        for (std::int32_t col = 0; col < cols; ++col)
        {
            const std::int32_t e = cell(c, r, col);
            const bool written =
                placed[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                       static_cast<std::size_t>(col)];
            if (is_void(e))
            {
                ++grid_voids;
                EXPECT_FALSE(written) << "row " << r << " column " << col;
            }
            else
            {
                EXPECT_TRUE(written)
                    << "row " << r << " column " << col << " (" << e << ") is not in the DEM";
            }
        }
    }

    return seen;
}

// The golden read back, and what each golden transfer is there to show.
TEST_P(GoldenRun, GoldenHoldsTheTransfer)
{
    const golden::GoldenCase& c = GetParam();
    Bytes bytes;
    ASSERT_TRUE(read_golden(c.name + ".dem", bytes)) << golden_path(c.name + ".dem");
    const ReadBack seen = expect_dem_holds_transfer(c, bytes);
    const Shows& s = shows(c.name);
    EXPECT_GT(seen.interior_voids, 0U) << "no interior void";
    EXPECT_GT(seen.profiles_with_end_fill, 0U) << "no fill at a profile's end";
    EXPECT_GT(seen.grid_voids, seen.interior_voids);
    EXPECT_EQ(seen.negatives > 0, s.negative_elevations)
        << seen.negatives << " negative elevations";
    EXPECT_EQ(seen.most_blocks, s.most_blocks);
}

INSTANTIATE_TEST_SUITE_P(Goldens, GoldenRun, ::testing::ValuesIn(golden::golden_cases()),
                         fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// Every CEL0 layout of one transfer gives one DEM.

// The line an 'R' record prints, behind the 10 m notice that precedes the rows.
std::string with_r_record_line(const Bytes& transcript, std::int32_t values)
{
    const std::string text(transcript.begin(), transcript.end());
    const std::string notice_end = "of elevations in the file.\n\n";
    const std::size_t at = text.find(notice_end);
    if (at == std::string::npos)
    {
        return "(no 10 m notice in the golden transcript)";
    }
    const std::size_t end = at + notice_end.size();
    return text.substr(0, end) + "data_elements is:  " + std::to_string(values) +
           "\n\ncomputing.....\n" + text.substr(end);
}

TEST(GoldenLayouts, TheRealMetadataGivesTheGoldenInEveryCel0Layout)
{
    const golden::GoldenCase c = golden::case_3814();
    Bytes dem;
    Bytes transcript;
    ASSERT_TRUE(read_golden(c.name + ".dem", dem)) << golden_path(c.name + ".dem");
    ASSERT_TRUE(read_golden(c.name + ".txt", transcript)) << golden_path(c.name + ".txt");
    ASSERT_EQ(c.plan.layout, fixture::Cel0Layout::kD);
    for (const fixture::Cel0Layout layout : {fixture::Cel0Layout::kR, fixture::Cel0Layout::kRFixed})
    {
        SCOPED_TRACE(layout == fixture::Cel0Layout::kR ? "R" : "R, fixed-width CELL");
        fixture::TransferPlan plan = c.plan;
        plan.layout = layout;
        fixture::InProcessOptions options;
        options.output = c.name + ".dem";
        const fixture::InProcessRun run =
            golden::run_dialogue(fixture::build_transfer(plan), c.prefix, options);
        EXPECT_EQ(run.status, 0);
        ASSERT_TRUE(run.dem_written);
        EXPECT_BYTES_EQ(run.dem, dem);
        // BFP32 'R' records print the number of values.
        const std::string expected = with_r_record_line(transcript, c.grid.cols);
        EXPECT_BYTES_EQ(run.console, Bytes(expected.begin(), expected.end()));
    }
}

struct WholeTransfer
{
    const char* name;
    golden::GoldenCase (*make)();
    fixture::Encoding encoding;
    double west_x;  // the first profile's x
    double south_y; // the south row, where profiles without leading voids start
};

golden::GoldenCase whole_1107()
{
    golden::GoldenCase c;
    c.name = "1107";
    c.prefix = "1107";
    c.grid = fixture::synthetic_grid(fixture::GridOptions{});
    fixture::set_grid(c.plan, c.grid);
    return c;
}

// The shipped sample: the first 25 rows, which lie at the quad's north edge.
golden::GoldenCase sample_1107()
{
    golden::GoldenCase c;
    c.name = "1107 sample";
    c.prefix = "1107";
    fixture::GridOptions options;
    options.keep_rows = 25;
    c.grid = fixture::synthetic_grid(options);
    c.plan = fixture::sample_1107();
    return c;
}

golden::GoldenCase whole_3814()
{
    return golden::case_3814(0);
}

const WholeTransfer kWholeTransfers[] = {
    {"1107 BI16 30 m, 472 x 339", whole_1107, fixture::Encoding::kBi16, 666030.0, 5026590.0},
    {"1107 sample, 25 x 339", sample_1107, fixture::Encoding::kBi16, 666030.0, 5040000.0},
    {"3814 BFP32 10 m, 1391 x 1087", whole_3814, fixture::Encoding::kBfp32, 521610.0, 4316810.0},
    {"3814 BI16 10 m, 1391 x 1087", whole_3814, fixture::Encoding::kBi16, 521610.0, 4316810.0},
};

// Whole quadrangles: the 'D' layout, with four-digit field lengths at 10 m, and both 'R'
// layouts give the same bytes, and the DEM holds every cell of the grid where the transfer puts
// it, beginning at the west column and the south row of the posts.
TEST(WholeTransfers, EveryLayoutGivesOneDemWithEveryCellOnItsPost)
{
    for (const WholeTransfer& t : kWholeTransfers)
    {
        SCOPED_TRACE(t.name);
        golden::GoldenCase c = t.make();
        c.plan.encoding = t.encoding;
        ASSERT_EQ(static_cast<double>(c.grid.west_x), t.west_x);
        ASSERT_EQ(static_cast<double>(c.grid.north_y) - (c.grid.rows - 1) * c.grid.spacing,
                  t.south_y);
        Bytes first;
        for (const fixture::Cel0Layout layout :
             {fixture::Cel0Layout::kD, fixture::Cel0Layout::kR, fixture::Cel0Layout::kRFixed,
              fixture::Cel0Layout::kD1997})
        {
            SCOPED_TRACE(fixture::layout_name(layout));
            c.plan.layout = layout;
            const fixture::InProcessRun run = fixture::run_direct(fixture::build_transfer(c.plan));
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(fixture::occurrences(run.console, "warning:"), 0U) << run.console;
            if (first.empty())
            {
                first = run.dem;
                continue;
            }
            EXPECT_BYTES_EQ(run.dem, first);
        }
        const ReadBack seen = expect_dem_holds_transfer(c, first);
        EXPECT_GT(seen.interior_voids, 0U);
        // The first profile: the west column, from the south row up past its leading fill.
        const DemReader reader(first);
        ASSERT_TRUE(reader.ok()) << reader.error();
        const DemProfile& west = reader.dem().profiles.at(0);
        std::int32_t leading = 0;
        while (leading < c.grid.rows && is_void(cell(c, c.grid.rows - 1 - leading, 0)))
        {
            ++leading;
        }
        EXPECT_EQ(west.x, t.west_x);
        EXPECT_EQ(west.y, t.south_y + leading * c.grid.spacing);
    }
}

// A DEM that cannot be written: one line names the file, the closing prompt still follows,
// and the run ends with status 1.
TEST(GoldenFullDisk, DialogueRunToDevFullMatchesTranscript)
{
    const golden::GoldenCase c = golden::golden_cases().front();
    Bytes transcript;
    ASSERT_TRUE(read_golden(golden::kFullDiskName + ".txt", transcript));
    fixture::InProcessOptions options;
    options.output = golden::kFullDiskOutput;
    options.output_to_disk = true;
    const fixture::InProcessRun run =
        golden::run_dialogue(fixture::build_transfer(c.plan), c.prefix, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_BYTES_EQ(run.console, transcript);
    EXPECT_EQ(fixture::occurrences(run.console, "Cannot write the DEM file /dev/full\n"), 1U);
    EXPECT_LT(run.console.find("Cannot write the DEM file"),
              run.console.find("Press any key to continue\nDone\n"));
}

// The same failure from a memory file that refuses writes: the same transcript, naming that
// file instead.
TEST(GoldenFullDisk, UnwritableMemoryFileGivesTheSameTranscript)
{
    const golden::GoldenCase c = golden::golden_cases().front();
    Bytes golden_transcript;
    ASSERT_TRUE(read_golden(golden::kFullDiskName + ".txt", golden_transcript));
    std::string expected(golden_transcript.begin(), golden_transcript.end());
    const std::string device = "Cannot write the DEM file " + golden::kFullDiskOutput;
    const std::size_t at = expected.find(device);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, device.size(), "Cannot write the DEM file out.dem");

    fixture::InProcessOptions options;
    options.output_unwritable = true;
    const fixture::InProcessRun run =
        golden::run_dialogue(fixture::build_transfer(c.plan), c.prefix, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_BYTES_EQ(run.console, expected);
}

// Without the dialogue, through OutFile on /dev/full itself: the run's result names the
// device and the system's reason, and the run prints no failure of its own.
TEST(GoldenFullDisk, DirectRunToDevFullFails)
{
    const golden::GoldenCase c = golden::golden_cases().front();
    fixture::InProcessOptions options;
    options.output = golden::kFullDiskOutput;
    options.output_to_disk = true;
    const fixture::InProcessRun run = fixture::run_direct(fixture::build_transfer(c.plan), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.outcome.failure, control::RunResult::Failure::kWrite);
    EXPECT_EQ(run.outcome.file, golden::kFullDiskOutput);
    EXPECT_EQ(run.outcome.message, "cannot write the DEM");
    EXPECT_EQ(run.outcome.error_number, ENOSPC);
    // The header echo is whole: the DEM was written and then refused.
    EXPECT_NE(run.console.find("ncols is:  40"), std::string::npos) << run.console;
    EXPECT_EQ(run.console.find(golden::kFullDiskOutput), std::string::npos) << run.console;
}

// ---------------------------------------------------------------------------------------------
// DEMs at a finer z resolution: every post is its value cut at the step, read back with the
// reader above, and everything else is what the whole-unit DEM of the same transfer holds.

// The BFP32 value at row r (north first), column col, in steps, truncated toward zero.
std::int64_t cell_steps(const golden::GoldenCase& c, std::int32_t r, std::int32_t col,
                        std::int32_t steps)
{
    const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(c.grid.cols) +
                          static_cast<std::size_t>(col);
    return static_cast<std::int64_t>(std::trunc(static_cast<double>(c.grid.bfp32[i]) * steps));
}

// Bytes from..to (1-based, inclusive) of unit u, or nothing when the file is shorter.
std::string unit_text(const Bytes& bytes, std::size_t u, std::size_t from, std::size_t to)
{
    return fixture::columns(fixture::slice(bytes, u * fixture::kDemFramedUnit, to), from, to);
}

// Checks a DEM written at `steps` per unit against the whole-unit DEM of the same transfer and
// against the transfer's values.
void expect_scaled_dem(const golden::GoldenCase& c, const Bytes& scaled, const Bytes& whole,
                       std::int32_t steps)
{
    const DemReader scaled_reader(scaled);
    const DemReader whole_reader(whole);
    ASSERT_TRUE(scaled_reader.ok()) << scaled_reader.error();
    ASSERT_TRUE(whole_reader.ok()) << whole_reader.error();
    const DemFile& s = scaled_reader.dem();
    const DemFile& w = whole_reader.dem();
    ASSERT_EQ(scaled.size(), whole.size());

    // Type A: the whole-unit record but for the range (739-786) and the z resolution (841-852).
    EXPECT_EQ(unit_text(scaled, 0, 1, 738), unit_text(whole, 0, 1, 738));
    EXPECT_EQ(unit_text(scaled, 0, 787, 840), unit_text(whole, 0, 787, 840));
    EXPECT_EQ(unit_text(scaled, 0, 853, 1026), unit_text(whole, 0, 853, 1026));
    EXPECT_EQ(s.a.resolution[2], 1.0 / steps);
    std::int64_t lowest = INT64_MAX;
    std::int64_t highest = INT64_MIN;
    for (std::int32_t r = 0; r < c.grid.rows; ++r)
    {
        for (std::int32_t col = 0; col < c.grid.cols; ++col)
        {
            if (!is_void(cell(c, r, col)))
            {
                lowest = std::min(lowest, cell_steps(c, r, col, steps));
                highest = std::max(highest, cell_steps(c, r, col, steps));
            }
        }
    }
    if (lowest > highest)
    {
        lowest = 9000 * std::int64_t{steps};
        highest = 0;
    }
    EXPECT_EQ(s.a.min_elevation, static_cast<double>(lowest) / steps);
    EXPECT_EQ(s.a.max_elevation, static_cast<double>(highest) / steps);
    EXPECT_EQ(s.type_c, w.type_c);

    // Type B: the same profiles, posts and voids; each elevation in steps.
    ASSERT_EQ(s.profiles.size(), w.profiles.size());
    const double step = c.grid.spacing;
    std::size_t with_decimals = 0;
    std::size_t negatives = 0;
    std::size_t unit = 1; // the profile's first block
    for (std::size_t p = 0; p < s.profiles.size(); ++p)
    {
        SCOPED_TRACE("profile " + std::to_string(p + 1));
        const DemProfile& sp = s.profiles[p];
        const DemProfile& wp = w.profiles[p];
        // Numbers, count, x, y and local datum: 1-96 of the header.
        EXPECT_EQ(unit_text(scaled, unit, 1, 96), unit_text(whole, unit, 1, 96));
        unit += sp.blocks;
        EXPECT_EQ(sp.count, wp.count);
        EXPECT_EQ(sp.x, wp.x);
        EXPECT_EQ(sp.y, wp.y);
        EXPECT_EQ(sp.blocks, wp.blocks);
        ASSERT_EQ(sp.elevations.size(), wp.elevations.size());
        const auto col = static_cast<std::int32_t>(p);
        std::int64_t profile_min = INT64_MAX;
        std::int64_t profile_max = INT64_MIN;
        for (std::size_t k = 0; k < sp.elevations.size(); ++k)
        {
            const std::int32_t written = sp.elevations[k];
            if (wp.elevations[k] == -32767)
            {
                EXPECT_EQ(written, -32767) << "elevation " << k + 1;
                continue;
            }
            const double y = sp.y + static_cast<double>(k) * step;
            const auto r =
                static_cast<std::int32_t>((static_cast<double>(c.grid.north_y) - y) / step);
            const std::int64_t expected = cell_steps(c, r, col, steps);
            EXPECT_EQ(written, expected) << "row " << r;
            // Truncated once more to whole units, it is what the whole-unit DEM holds.
            EXPECT_EQ(written / steps, wp.elevations[k]) << "row " << r;
            with_decimals += written % steps != 0 ? 1U : 0U;
            negatives += written < 0 ? 1U : 0U;
            profile_min = std::min<std::int64_t>(profile_min, written);
            profile_max = std::max<std::int64_t>(profile_max, written);
        }
        if (profile_min > profile_max)
        {
            profile_min = 32767 * std::int64_t{steps};
            profile_max = 0;
        }
        EXPECT_EQ(sp.min_elevation, static_cast<double>(profile_min) / steps);
        EXPECT_EQ(sp.max_elevation, static_cast<double>(profile_max) / steps);
    }
    EXPECT_GT(with_decimals, 0U);
    EXPECT_EQ(negatives > 0, shows(c.name).negative_elevations) << negatives;
}

Bytes run_at(const golden::GoldenCase& c, std::int32_t steps)
{
    fixture::InProcessOptions options;
    options.z_steps = steps;
    const fixture::InProcessRun run = fixture::run_direct(fixture::build_transfer(c.plan), options);
    EXPECT_EQ(run.status, 0) << run.console;
    return run.dem;
}

// The run at the golden's resolution writes the golden, and the golden holds every post of
// its transfer as the value cut at the step.
TEST(ZResolutionGolden, GoldenHoldsEveryPostCutAtTheStep)
{
    for (const golden::ZResolutionGolden& z : golden::kZResolutionGoldens)
    {
        SCOPED_TRACE(z.name);
        const golden::GoldenCase c = golden::case_named(z.base);
        Bytes scaled;
        Bytes whole;
        ASSERT_TRUE(read_golden_and_base(z.name, c, scaled, whole));
        EXPECT_BYTES_EQ(run_at(c, z.steps), scaled);
        expect_scaled_dem(c, scaled, whole, z.steps);
    }
}

// The command line's goldens of one transfer in each form of --record-ends: each is the
// dialogue's golden with that end after every 1024-character unit (crlf: the dialogue's bytes),
// each is what a run with that form writes, and each reads back whole.
TEST(RecordEndsGolden, EachFormIsTheDialoguesDemWithItsEnds)
{
    for (const golden::RecordEndsGolden& e : golden::kRecordEndsGoldens)
    {
        SCOPED_TRACE(e.name);
        const golden::GoldenCase c = golden::case_named(e.base);
        Bytes form;
        Bytes dialogue;
        ASSERT_TRUE(read_golden_and_base(e.name, c, form, dialogue));
        std::string end;
        for (const fixture::RecordEndForm& f : fixture::kRecordEndForms)
        {
            end = std::string(f.name) == e.record_ends ? f.end : end;
        }
        EXPECT_BYTES_EQ(form, fixture::with_record_ends(dialogue, end));
        fixture::InProcessOptions options;
        ASSERT_TRUE(dem::record_ends_named(e.record_ends, options.record_ends));
        EXPECT_BYTES_EQ(fixture::run_direct(fixture::build_transfer(c.plan), options).dem, form);
        const DemReader reader(form, end);
        ASSERT_TRUE(reader.ok()) << reader.error();
        EXPECT_EQ(reader.dem().profiles.size(), static_cast<std::size_t>(c.grid.cols));
        EXPECT_EQ(form.size(), (1 + reader.dem().type_b_blocks) * (1024 + end.size()) + 60);
    }
}

// The case with every elevation of 1000 and above lowered by 1500: all of them then fit a
// field at 0.01 (no six digits without a sign), with their hundredths and negatives kept.
golden::GoldenCase lowered_below_1000(golden::GoldenCase c)
{
    for (float& v : c.grid.bfp32)
    {
        if (v >= 1000.0F)
        {
            v -= 1500.0F;
        }
    }
    c.plan.bfp32 = c.grid.bfp32;
    return c;
}

// In whole units the golden itself. At 0.01 its elevations of 1000.00 and more do not fit a
// field; lowered below 1000, every post is written in hundredths.
TEST(ZResolutionGolden, HundredthsAndWholeUnits)
{
    const golden::GoldenCase c = golden::case_named("bfp32_r_10m_fine");
    Bytes whole;
    ASSERT_TRUE(read_golden(c.name + ".dem", whole));
    EXPECT_BYTES_EQ(run_at(c, 1), whole);
    const golden::GoldenCase low = lowered_below_1000(c);
    expect_scaled_dem(low, run_at(low, 100), run_at(low, 1), 100);
}

// The real 10 m layout of transfer 3814 ('D' records with four-digit field lengths, 1087
// columns): in whole metres it is its golden, at 0.1 every post in tenths; its 2000 m and more
// are refused at 0.01, with the resolution that fits.
TEST(ZResolutionGolden, TransferOfRealLayoutAtBothResolutions)
{
    const golden::GoldenCase c = golden::case_named("bfp32_3814_10m");
    ASSERT_EQ(c.grid.cols, 1087);
    Bytes whole;
    ASSERT_TRUE(read_golden(c.name + ".dem", whole));
    EXPECT_BYTES_EQ(run_at(c, 1), whole);
    expect_scaled_dem(c, run_at(c, 10), whole, 10);

    fixture::InProcessOptions options;
    options.z_steps = 100;
    const fixture::InProcessRun run = fixture::run_direct(fixture::build_transfer(c.plan), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.dem_written);
    EXPECT_EQ(run.outcome.failure, control::RunResult::Failure::kData);
    EXPECT_NE(run.outcome.message.find("does not fit a DEM elevation field at z resolution 0.01; "
                                       "z resolution 0.1 fits"),
              std::string::npos)
        << run.outcome.message;
}

} // namespace
