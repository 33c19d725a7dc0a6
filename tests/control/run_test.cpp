// Tests of the conversion run: the order and conditions of its console lines, the profile
// origins it hands the Type B writer, short CEL0 modules, empty grids, and how runs end.
#include "tests/support/byte_compare.h"
#include "tests/support/case_name.h"
#include "tests/support/dem_reader.h"
#include "tests/support/in_process_run.h"
#include "tests/support/iso8211_builder.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

const std::string kModulePromptEnd = "for example: c:\\7018\n\n";
const std::string kOutputPromptStart = "\n\nInput the name of the output DEM file\n";
const std::string kClosing = "Press any key to continue\nDone\n";

const std::string kDetected30 = "\nDetected 30m file type.  \n";
const std::string kDetected10 = "\nDetected 10m file type.  \n";
const std::string kComputing = "\ncomputing.....\n";
const std::string kNotice = "\n"
                            "Decoding 10m BFP(32) elevations.\n"
                            "\n"
                            "This will take a minute or two because of the large number\n"
                            "of elevations in the file.\n"
                            "\n";

// With a spacing code other than 1 or 3 the 1107 corners give the origin as they are: the
// north-west x and the south-west y, in single precision.
const std::string kOriginX1107 = "   6.660238125000000e+05";
const std::string kOriginY1107 = "   5.026588500000000e+06";
// On the grid's posts: the first 30 m and 10 m post east of the north-west x, 666023.795.
const std::string kPostX1107 = "   6.660300000000000e+05";

// Corners where a 30 m or 10 m step no longer fits the single-precision spacing of x.
const std::array<std::string, 8> kCornersFar = {"33554400", "5000000", "33554400", "5000060",
                                                "33554610", "5000060", "33554610", "5000000"};

// A small transfer whose cell at row r (north first) and column c holds 100 r + c + 1.
fixture::TransferPlan small_transfer(std::int32_t rows, std::int32_t cols,
                                     std::int32_t spacing = 30,
                                     fixture::Encoding encoding = fixture::Encoding::kBi16,
                                     fixture::Cel0Layout layout = fixture::Cel0Layout::kD)
{
    fixture::TransferPlan plan = fixture::grid_plan(
        rows, cols,
        [](std::int32_t r, std::int32_t c) { return static_cast<std::int16_t>(100 * r + c + 1); });
    plan.spacing = spacing;
    plan.encoding = encoding;
    plan.layout = layout;
    return plan;
}

// A whole dialogue run on modules served from memory under the prefix 1107, the DEM captured in
// memory as out.dem.
fixture::InProcessRun run_modules(const fixture::Modules& modules, bool dem_unwritable = false,
                                  const std::string& script = "k1107\nout.dem\nk",
                                  long allocations = -1)
{
    fixture::InProcessOptions options;
    options.prefix = "1107";
    options.script = script;
    options.output_unwritable = dem_unwritable;
    options.allocations = allocations;
    return fixture::run_dialogue(modules, options);
}

fixture::InProcessRun run_transfer(const fixture::TransferPlan& plan)
{
    return run_modules(fixture::build_transfer(plan));
}

// The console lines between the module prompt and the output prompt (or the end).
std::string run_lines(const std::string& console)
{
    const std::size_t from = console.find(kModulePromptEnd);
    if (from == std::string::npos)
    {
        return "(no module prompt)";
    }
    const std::size_t start = from + kModulePromptEnd.size();
    const std::size_t end = console.find(kOutputPromptStart, start);
    return console.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The console lines after the header echo, whose last line is "ncols is:  N" and an empty line.
std::string after_echo(const std::string& console)
{
    const std::size_t label = console.rfind("ncols is:  ");
    if (label == std::string::npos)
    {
        return "(no header echo)";
    }
    const std::size_t end = console.find("\n\n", label);
    return end == std::string::npos ? "(echo not ended)" : console.substr(end + 2);
}

std::string repeat(const std::string& text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
    {
        out += text;
    }
    return out;
}

// Bytes of one whole DEM in which each of `profiles` profiles fits one block.
std::size_t one_block_dem_size(std::size_t profiles)
{
    return 1026 + profiles * 1026 + 60;
}

// ---------------------------------------------------------------------------------------------
// What the run prints between the module prompt and the output prompt, in its order.

struct LinesCase
{
    const char* name;
    std::function<fixture::Modules()> modules;
    std::string lines;
    std::size_t profiles;
    std::int32_t status = 0; // 1: the modules are no transfer
    // gtest shows a failing case by its name.
    friend void PrintTo(const LinesCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

fixture::Modules modules_of(const fixture::TransferPlan& plan)
{
    return fixture::build_transfer(plan);
}

// The transfer with one byte of one module changed.
fixture::Modules with_byte(const fixture::TransferPlan& plan, const std::string& module,
                           std::size_t record, std::size_t index, std::uint8_t value)
{
    fixture::Modules modules = fixture::build_transfer(plan);
    modules[module] =
        fixture::module_builder(plan, module).set_leader_byte(record, index, value).bytes();
    return modules;
}

class RunLines : public ::testing::TestWithParam<LinesCase>
{
};

// Every run writes its DEM, check messages of the readers included; modules that are no
// transfer (a failed leader check, a spacing or zone that cannot be read, no rows) end the
// run with status 1 all the same.
TEST_P(RunLines, PrintsItsLinesInOrderAndConverts)
{
    const LinesCase& c = GetParam();
    const fixture::InProcessRun run = run_modules(c.modules());

    EXPECT_BYTES_EQ(run_lines(run.during), c.lines);
    EXPECT_EQ(run.status, c.status);
    ASSERT_TRUE(run.dem_written);
    const fixture::DemReader reader(run.dem);
    ASSERT_TRUE(reader.ok()) << reader.error();
    const fixture::DemFile& dem = reader.dem();
    EXPECT_EQ(dem.profiles.size(), c.profiles);
    EXPECT_EQ(run.console, run.during + kClosing);
}

const LinesCase kLinesCases[] = {
    {"Bi16Spacing30", [] { return modules_of(small_transfer(3, 4)); }, kDetected30 + kComputing, 4},
    {"Bfp32Spacing30",
     [] { return modules_of(small_transfer(3, 4, 30, fixture::Encoding::kBfp32)); },
     kDetected30 + kComputing, 4},
    {"Bi16Spacing10NoticeAsWell", [] { return modules_of(small_transfer(3, 4, 10)); },
     kDetected10 + kComputing + kNotice, 4},
    {"Bfp32Spacing10",
     [] { return modules_of(small_transfer(3, 4, 10, fixture::Encoding::kBfp32)); },
     kDetected10 + kComputing + kNotice, 4},
    // The 'R' record's own line comes after the notice: the rows are read after it.
    {"Bfp32Spacing10RLayout",
     []
     {
         return modules_of(
             small_transfer(3, 4, 10, fixture::Encoding::kBfp32, fixture::Cel0Layout::kR));
     },
     kDetected10 + kComputing + kNotice + "data_elements is:  4\n" + kComputing, 4},
    {"Bi16Spacing30RLayout",
     [] {
         return modules_of(
             small_transfer(3, 4, 30, fixture::Encoding::kBi16, fixture::Cel0Layout::kR));
     },
     kDetected30 + kComputing + "data_elements is:  2\n" + kComputing, 4},
    {"SpacingCode5", [] { return modules_of(small_transfer(3, 4, 5)); },
     "error reading grid spacing\n" + kComputing, 4, 1},
    {"SpacingCode2", [] { return modules_of(small_transfer(3, 4, 20)); },
     "error reading grid spacing\n" + kComputing, 4, 1},
    {"NoRows", [] { return modules_of(small_transfer(0, 4)); }, kDetected30 + kComputing, 4, 1},
    {"DdshLeaderNotL", [] { return with_byte(small_transfer(3, 4), "DDSH", 0, 6, 'X'); },
     "Not a legitimate 7.5' ddsh file or serious problems\n" + kDetected30 + kComputing, 4, 1},
    {"IrefLeaderNotL", [] { return with_byte(small_transfer(3, 4), "IREF", 0, 6, 'X'); },
     "Not a legitimate 7.5' iref file or serious problems\n" + kDetected30 + kComputing, 4, 1},
    {"IrefRecordNotD", [] { return with_byte(small_transfer(3, 4), "IREF", 1, 6, 'R'); },
     "Not a legitimate 7.5' iref file or serious problems\n" + kDetected30 + kComputing, 4, 1},
    // SPDM and XREF are read after the rows, so their messages follow "computing.....".
    {"SpdmRecordNotD", [] { return with_byte(small_transfer(3, 4), "SPDM", 1, 6, 'X'); },
     kDetected30 + kComputing + "Not a legitimate 7.5' spdm file or serious problems\n", 4, 1},
    {"XrefLeaderNotL", [] { return with_byte(small_transfer(3, 4), "XREF", 0, 6, 'X'); },
     kDetected30 + kComputing + "Not a legitimate 7.5' xref file or serious problems\n", 4, 1},
    {"XrefWithoutDatum",
     []
     {
         fixture::TransferPlan plan = small_transfer(3, 4);
         plan.hdat = "XYZ";
         return modules_of(plan);
     },
     kDetected30 + kComputing +
         "the XREF horizontal datum \"XYZ\" is none of NAS (NAD27), NAX (NAD83), WGC (WGS72) and "
         "WGE (WGS84)\n",
     4, 1},
    // Records that do not hold a row of the grid: one line after the rows, and the run goes on.
    {"DRecordsShorterThanTheColumns",
     []
     {
         fixture::TransferPlan plan = small_transfer(3, 4);
         plan.ldef_cols = "5";
         return modules_of(plan);
     },
     kDetected30 + kComputing +
         "warning: 3 CEL0 records held 4 values, but the grid has 5 columns\n",
     5},
    {"RRecordLongerThanTheColumns",
     []
     {
         fixture::TransferPlan plan =
             small_transfer(3, 4, 30, fixture::Encoding::kBfp32, fixture::Cel0Layout::kR);
         plan.ldef_cols = "3";
         return modules_of(plan);
     },
     kDetected30 + kComputing + "data_elements is:  4\n" + kComputing +
         "warning: 1 CEL0 record held 4 values, but the grid has 3 columns\n",
     3},
};

INSTANTIATE_TEST_SUITE_P(Transfers, RunLines, ::testing::ValuesIn(kLinesCases),
                         fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// Profile origins: x advances by the spacing in single precision, y stays.

struct OriginCase
{
    const char* name;
    std::array<std::string, 8> corners;
    std::int32_t spacing; // metres in IREF
    std::vector<std::string> x;
    std::string y;
    std::size_t spacing_errors;
    // gtest shows a failing case by its name.
    friend void PrintTo(const OriginCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

class ProfileOrigins : public ::testing::TestWithParam<OriginCase>
{
};

TEST_P(ProfileOrigins, AdvanceXBySingleStepsAndKeepY)
{
    const OriginCase& c = GetParam();
    fixture::TransferPlan plan =
        small_transfer(2, static_cast<std::int32_t>(c.x.size()), c.spacing);
    plan.corners = c.corners;
    const fixture::InProcessRun run = run_transfer(plan);

    ASSERT_TRUE(run.dem_written);
    const fixture::DemReader reader(run.dem);
    ASSERT_TRUE(reader.ok()) << reader.error();
    const fixture::DemFile& dem = reader.dem();
    ASSERT_EQ(dem.profiles.size(), c.x.size());
    for (std::size_t i = 0; i < c.x.size(); ++i)
    {
        SCOPED_TRACE("profile " + std::to_string(i + 1));
        const fixture::DemProfile& p = dem.profiles[i];
        EXPECT_EQ(p.row_id, 1);
        EXPECT_EQ(p.column_id, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(p.count, 2);
        EXPECT_EQ(p.x_text, c.x[i]);
        EXPECT_EQ(p.y_text, c.y);
    }
    EXPECT_BYTES_EQ(after_echo(run.during), repeat("grid spacing error\n", c.spacing_errors));
    // A spacing that cannot be read fails the run, whose DEM is written all the same.
    EXPECT_EQ(run.status, c.spacing_errors > 0 ? 1 : 0);
}

const OriginCase kOriginCases[] = {
    // Two rows below the last post south of the north-east corner's 5040741.400: 5040720 - 30
    // and 5040740 - 10.
    {"Spacing30",
     fixture::corners_1107(),
     30,
     {kPostX1107, "   6.660600000000000e+05", "   6.660900000000000e+05",
      "   6.661200000000000e+05"},
     "   5.040690000000000e+06",
     0},
    {"Spacing10",
     fixture::corners_1107(),
     10,
     {kPostX1107, "   6.660400000000000e+05", "   6.660500000000000e+05",
      "   6.660600000000000e+05"},
     "   5.040730000000000e+06",
     0},
    // Above 2^25 single precision holds multiples of 4 only: each sum rounds (ties to even),
    // and the rounding errors add up; x0 + k x 30 would give ...458 and ...460 for the last two.
    {"Spacing30RoundsEachSum",
     kCornersFar,
     30,
     {"   3.355440000000000e+07", "   3.355443000000000e+07", "   3.355446000000000e+07",
      "   3.355448800000000e+07", "   3.355452000000000e+07", "   3.355455200000000e+07",
      "   3.355458400000000e+07", "   3.355461600000000e+07"},
     "   5.000010000000000e+06", // 5000040, the last 30 m post south of 5000060, less 30
     0},
    {"Spacing10RoundsEachSum",
     kCornersFar,
     10,
     {"   3.355440000000000e+07", "   3.355441000000000e+07", "   3.355442000000000e+07",
      "   3.355443000000000e+07", "   3.355444000000000e+07", "   3.355444800000000e+07",
      "   3.355445600000000e+07", "   3.355446400000000e+07"},
     "   5.000050000000000e+06",
     0},
    // A spacing code other than 1 or 3: every profile keeps the first x, one line each.
    {"SpacingCode5KeepsTheFirstX",
     fixture::corners_1107(),
     5,
     {kOriginX1107, kOriginX1107, kOriginX1107},
     kOriginY1107,
     3},
    {"SpacingCode2OneProfile", fixture::corners_1107(), 20, {kOriginX1107}, kOriginY1107, 1},
};

INSTANTIATE_TEST_SUITE_P(Spacings, ProfileOrigins, ::testing::ValuesIn(kOriginCases),
                         fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// Empty grids: no rows, or no columns.

struct EmptyCase
{
    const char* name;
    fixture::TransferPlan plan;
    std::size_t profiles;
    std::vector<std::string> x; // the first profiles' x, as many as are checked
    // gtest shows a failing case by its name.
    friend void PrintTo(const EmptyCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

class EmptyGrids : public ::testing::TestWithParam<EmptyCase>
{
};

fixture::TransferPlan with_ldef(fixture::TransferPlan plan, const char* rows, const char* cols)
{
    plan.ldef_rows = rows;
    plan.ldef_cols = cols;
    return plan;
}

// The count LDEF declares: its text, or the grid's own count.
std::string declared(const std::string& ldef_text, std::int32_t count)
{
    return ldef_text.empty() ? std::to_string(count) : ldef_text;
}

// The records are still written, and the run then fails: with no rows (or a negative count),
// one empty profile per column at the origin; with no columns (or a negative count), no profile
// and no "grid spacing error", whatever the spacing code. The counts show as LDEF gives them.
TEST_P(EmptyGrids, StillWriteTheRecordsAndFail)
{
    const EmptyCase& c = GetParam();
    const fixture::InProcessRun run = run_transfer(c.plan);
    const std::string rows = declared(c.plan.ldef_rows, c.plan.rows);
    const std::string cols = declared(c.plan.ldef_cols, c.plan.cols);

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run_lines(run.during).find(kComputing), std::string::npos);
    EXPECT_NE(run.during.find("nrows is:  " + rows + "\nncols is:  " + cols + "\n\n"),
              std::string::npos)
        << run.during;
    ASSERT_TRUE(run.dem_written);
    EXPECT_EQ(run.dem.size(), one_block_dem_size(c.profiles));
    const fixture::DemReader reader(run.dem);
    ASSERT_TRUE(reader.ok()) << reader.error();
    const fixture::DemFile& dem = reader.dem();
    EXPECT_EQ(dem.a.profile_columns, std::stoi(cols));
    ASSERT_EQ(dem.profiles.size(), c.profiles);
    for (std::size_t i = 0; i < c.profiles; ++i)
    {
        SCOPED_TRACE("profile " + std::to_string(i + 1));
        const fixture::DemProfile& p = dem.profiles[i];
        EXPECT_EQ(p.column_id, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(p.count, 0);
        EXPECT_EQ(p.y_text, kOriginY1107);
        // The range of no elevation: its starting values.
        EXPECT_EQ(p.min_elevation, 32767.0);
        EXPECT_EQ(p.max_elevation, 0.0);
        if (i < c.x.size())
        {
            EXPECT_EQ(p.x_text, c.x[i]);
        }
    }
    const bool bad_spacing = c.plan.spacing != 30 && c.plan.spacing != 10;
    EXPECT_BYTES_EQ(after_echo(run.during),
                    repeat("grid spacing error\n", bad_spacing ? c.profiles : 0));
}

// The first two x of a grid without rows at the 1107 origin: the spacing added in single
// precision, or, for a spacing code other than 1 or 3, the first x kept.
const std::vector<std::string> kNoRowsX30 = {kOriginX1107, "   6.660538125000000e+05"};
const std::vector<std::string> kNoRowsX10 = {kOriginX1107, "   6.660338125000000e+05"};
const std::vector<std::string> kNoRowsXKept = {kOriginX1107, kOriginX1107};

const EmptyCase kEmptyCases[] = {
    {"NoRows", small_transfer(0, 4), 4, kNoRowsX30},
    {"NoRowsThreeColumns", small_transfer(0, 3), 3, kNoRowsX30},
    {"NoRowsSpacing10", small_transfer(0, 2, 10), 2, kNoRowsX10},
    {"NoRowsSpacingCode5", small_transfer(0, 2, 5), 2, kNoRowsXKept},
    {"NegativeRows", with_ldef(small_transfer(0, 4), "-2", ""), 4, kNoRowsX30},
    {"NegativeRowsThreeColumns", with_ldef(small_transfer(0, 3), "-2", "3"), 3, kNoRowsX30},
    {"NoRowsDespiteRecords", with_ldef(small_transfer(3, 4), "0", ""), 4, kNoRowsX30},
    {"NoColumns", small_transfer(3, 0), 0, {}},
    {"NoColumnsSpacingCode5", small_transfer(3, 0, 5), 0, {}},
    {"NegativeColumns", with_ldef(small_transfer(2, 0), "2", "-3"), 0, {}},
    {"NegativeColumnsSpacingCode5", with_ldef(small_transfer(3, 0, 5), "", "-3"), 0, {}},
    {"NoRowsNoColumns", small_transfer(0, 0), 0, {}},
    {"NegativeRowsAndColumns", with_ldef(small_transfer(0, 0), "-1", "-1"), 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Sizes, EmptyGrids, ::testing::ValuesIn(kEmptyCases), fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// A CEL0 module that ends before its last row: the rows not read stay void.

struct ShortCase
{
    const char* name;
    // Cuts the CEL0 module of the 5 x 4 transfer; records 1 to 5 hold rows 0 (north) to 4.
    std::function<void(fixture::Iso8211Builder&)> cut;
    std::string message;
    std::vector<std::int32_t> counts; // per profile
    std::vector<std::string> y;       // per profile
    std::vector<std::vector<std::int32_t>> elevations;
    // gtest shows a failing case by its name.
    friend void PrintTo(const ShortCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

class ShortCel0 : public ::testing::TestWithParam<ShortCase>
{
};

TEST_P(ShortCel0, SaysHowManyRowsWereReadAndLeavesTheRestVoid)
{
    const ShortCase& c = GetParam();
    const fixture::TransferPlan plan = small_transfer(5, 4);
    fixture::Modules modules = fixture::build_transfer(plan);
    fixture::Iso8211Builder cel0 = fixture::cel0_module(plan);
    c.cut(cel0);
    modules["CEL0"] = cel0.bytes();

    const fixture::InProcessRun run = run_modules(modules);

    EXPECT_BYTES_EQ(run_lines(run.during), kDetected30 + kComputing + c.message);
    // A short CEL0 converts; one without a single row is no transfer and fails the run.
    const bool no_row = c.message.find(" holds 0 complete rows") != std::string::npos;
    EXPECT_EQ(run.status, no_row ? 1 : 0);
    ASSERT_TRUE(run.dem_written);
    const fixture::DemReader reader(run.dem);
    ASSERT_TRUE(reader.ok()) << reader.error();
    const fixture::DemFile& dem = reader.dem();
    ASSERT_EQ(dem.profiles.size(), 4U);
    for (std::size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE("profile " + std::to_string(i + 1));
        EXPECT_EQ(dem.profiles[i].count, c.counts[i]);
        EXPECT_EQ(dem.profiles[i].y_text, c.y[i]);
        EXPECT_EQ(dem.profiles[i].elevations, c.elevations[i]);
    }
}

// The 5 rows end at the last post south of the 1107 north-east corner, 5040720, so the south
// row is 5040600.
const std::string kSouthRow = "   5.040600000000000e+06";
const std::string kY60 = "   5.040660000000000e+06"; // two posts north of the south row
const std::string kY30 = "   5.040630000000000e+06"; // one post north
const std::string kY90 = "   5.040690000000000e+06"; // three posts north

const std::vector<std::vector<std::int32_t>> kThreeRowsRead = {
    {201, 101, 1},
    {202, 102, 2},
    {203, 103, 3},
    {204, 104, 4},
};

const ShortCase kShortCases[] = {
    {"EndsAtARecordBoundary",
     [](fixture::Iso8211Builder& b) { b.truncate(b.record_offset(4)); },
     "CEL0 module holds 3 complete rows of 5; the rest are void.\n",
     {3, 3, 3, 3},
     {kY60, kY60, kY60, kY60},
     kThreeRowsRead},
    {"EndsInsideALeader",
     [](fixture::Iso8211Builder& b) { b.truncate(b.record_offset(4) + 10); },
     "CEL0 module holds 3 complete rows of 5; the rest are void.\n",
     {3, 3, 3, 3},
     {kY60, kY60, kY60, kY60},
     kThreeRowsRead},
    // The fourth row ends after its first value: that cell is read, the others stay void.
    {"EndsAfterOneValueOfARow",
     [](fixture::Iso8211Builder& b) { b.truncate(b.field_offset(4, 2) + 2); },
     "CEL0 module holds 3 complete rows of 5; the rest are void.\n",
     {4, 3, 3, 3},
     {kY30, kY60, kY60, kY60},
     {{301, 201, 101, 1}, {202, 102, 2}, {203, 103, 3}, {204, 104, 4}}},
    {"EndsAfterTwoRows",
     [](fixture::Iso8211Builder& b) { b.truncate(b.record_offset(3)); },
     "CEL0 module holds 2 complete rows of 5; the rest are void.\n",
     {2, 2, 2, 2},
     {kY90, kY90, kY90, kY90},
     {{101, 1}, {102, 2}, {103, 3}, {104, 4}}},
    {"HoldsNoRow",
     [](fixture::Iso8211Builder& b) { b.truncate(b.record_offset(1)); },
     "CEL0 module holds 0 complete rows of 5; the rest are void.\n",
     {0, 0, 0, 0},
     {kSouthRow, kSouthRow, kSouthRow, kSouthRow},
     {{}, {}, {}, {}}},
    {"Complete",
     [](fixture::Iso8211Builder&) {},
     "",
     {5, 5, 5, 5},
     {kSouthRow, kSouthRow, kSouthRow, kSouthRow},
     {{401, 301, 201, 101, 1},
      {402, 302, 202, 102, 2},
      {403, 303, 203, 103, 3},
      {404, 304, 204, 104, 4}}},
};

INSTANTIATE_TEST_SUITE_P(Cuts, ShortCel0, ::testing::ValuesIn(kShortCases), fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// Runs that fail: exit status 1, and the closing prompt still follows.

struct MemoryCase
{
    const char* name;
    fixture::TransferPlan plan;
    long allowed;             // allocations that succeed before the rest fail
    std::string lines_before; // the run's lines before the memory line
    // gtest shows a failing case by its name.
    friend void PrintTo(const MemoryCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

class MemoryFailure : public ::testing::TestWithParam<MemoryCase>
{
};

// The raw grid is a table and blocks of rows, the only grid a run allocates (the Type B writer
// gathers the profiles from it into a band allocated beside it). Whichever allocation fails: one
// line naming the grid, no output file asked for, status 1, no DEM, the closing prompt; and, as the
// sanitizer build tells, every row already allocated given back.
TEST_P(MemoryFailure, EndsTheRunWithOneLineAndNoDem)
{
    const MemoryCase& c = GetParam();
    const fixture::Modules modules = fixture::build_transfer(c.plan);
    const fixture::InProcessRun run = run_modules(modules, false, "k1107\nk", c.allowed);

    const std::string line =
        "Not enough memory for a grid of " + declared(c.plan.ldef_rows, c.plan.rows) +
        " rows and " + declared(c.plan.ldef_cols, c.plan.cols) + " columns; no DEM written.\n";
    EXPECT_BYTES_EQ(run_lines(run.during), c.lines_before + line);
    EXPECT_EQ(fixture::occurrences(run.console, "Not enough memory"), 1U);
    EXPECT_EQ(run.during.find(kOutputPromptStart), std::string::npos)
        << "no output file may be asked for";
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.dem_written);
    EXPECT_EQ(run.console, run.during + kClosing);
}

// LDEF 4096 x 4096, the largest grid accepted, asks for some 32 MB of rows.
fixture::TransferPlan largest_grid(fixture::Encoding encoding, fixture::Cel0Layout layout)
{
    return with_ldef(small_transfer(3, 4, 30, encoding, layout), "4096", "4096");
}

const MemoryCase kMemoryCases[] = {
    {"RawTable", small_transfer(5, 4), 0, kDetected30},
    {"RawRows", small_transfer(5, 4), 1, kDetected30},
    {"TwoByThreeTable", small_transfer(2, 3), 0, kDetected30},
    {"TwoByThreeRows", small_transfer(2, 3), 1, kDetected30},
    // The band of profiles the Type B writer gathers, allocated after the grid.
    {"TwoByThreeProfileBand", small_transfer(2, 3), 2, kDetected30},
    // The largest grid: its row table, then its rows.
    {"LargestBi16Table", largest_grid(fixture::Encoding::kBi16, fixture::Cel0Layout::kD), 0,
     kDetected30},
    {"LargestBi16Rows", largest_grid(fixture::Encoding::kBi16, fixture::Cel0Layout::kD), 1,
     kDetected30},
    {"LargestBi16ProfileBand", largest_grid(fixture::Encoding::kBi16, fixture::Cel0Layout::kD), 2,
     kDetected30},
    {"LargestBfp32RTable", largest_grid(fixture::Encoding::kBfp32, fixture::Cel0Layout::kR), 0,
     kDetected30},
    {"LargestBfp32RRows", largest_grid(fixture::Encoding::kBfp32, fixture::Cel0Layout::kR), 1,
     kDetected30},
};

INSTANTIATE_TEST_SUITE_P(Allocations, MemoryFailure, ::testing::ValuesIn(kMemoryCases),
                         fixture::CaseName());

// LDEF may declare any size up to 32767 x 32767; a grid side past 4096 is refused before
// any grid exists, with one line naming what LDEF declared. 4096 itself converts.
TEST(RunEnd, GridLargerThan4096IsRefusedBeforeAnyAllocation)
{
    struct Case
    {
        const char* rows;
        const char* cols;
        const char* line; // empty: the grid is accepted
    };
    const Case cases[] = {
        {"32767", "32767",
         "LDEF declares a grid of 32767 rows and 32767 columns, more than 4096 of either; no DEM "
         "written.\n"},
        {"4097", "3",
         "LDEF declares a grid of 4097 rows and 3 columns, more than 4096 of either; "
         "no DEM written.\n"},
        {"3", "4097",
         "LDEF declares a grid of 3 rows and 4097 columns, more than 4096 of either; "
         "no DEM written.\n"},
        {"4096", "3", ""},
        {"3", "4096", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.rows) + " x " + c.cols);
        fixture::TransferPlan plan = small_transfer(3, 4);
        plan.ldef_rows = c.rows;
        plan.ldef_cols = c.cols;
        const fixture::Modules modules = fixture::build_transfer(plan);
        // Not one allocation may be made for a refused grid.
        const fixture::InProcessRun run =
            run_modules(modules, false, "k1107\nout.dem\nk", *c.line == '\0' ? -1 : 0);
        if (*c.line == '\0')
        {
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(run.dem_written);
            continue;
        }
        EXPECT_BYTES_EQ(run_lines(run.during), kDetected30 + c.line);
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(run.dem_written);
        EXPECT_EQ(run.console, run.during + kClosing);
    }
}

TEST(RunEnd, FailedDemWriteNamesTheFileBeforeTheClosingPrompt)
{
    const fixture::InProcessRun run =
        run_modules(fixture::build_transfer(small_transfer(3, 4)), true);

    EXPECT_BYTES_EQ(after_echo(run.during), std::string("Cannot write the DEM file out.dem\n"));
    EXPECT_BYTES_EQ(run.console, run.during + kClosing);
    EXPECT_EQ(run.status, 1);
}

TEST(RunEnd, ConvertingRunEndsWithStatus0AndTheClosingLines)
{
    const fixture::InProcessRun run = run_transfer(small_transfer(3, 4));

    EXPECT_EQ(run.status, 0);
    EXPECT_BYTES_EQ(after_echo(run.during), std::string());
    EXPECT_BYTES_EQ(run.console, run.during + kClosing);
    ASSERT_TRUE(run.dem_written);
    EXPECT_EQ(run.dem.size(), one_block_dem_size(4));
}

} // namespace
