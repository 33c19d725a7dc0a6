// Grid storage and reorientation: the raw grid as allocated, the profiles process_array makes
// from it, the grids it frees, negative sizes, and allocations that fail.
#include "control/KELVANE7.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "tests/golden/whole_run.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Creates raw_array for rows x cols, fills it row-major from values and turns it.
bool turn(kelvane4& k, std::int16_t rows, std::int16_t cols,
          const std::vector<std::int16_t>& values)
{
    k.nrows = rows;
    k.ncols = cols;
    if (!k.setup_array(rows, cols))
    {
        return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const auto r = static_cast<std::size_t>(cols) == 0 ? 0 : i / static_cast<std::size_t>(cols);
        const auto c = static_cast<std::size_t>(cols) == 0 ? 0 : i % static_cast<std::size_t>(cols);
        k.raw_array[r][c] = values[i];
    }
    return k.process_array();
}

struct TurnCase
{
    const char* name;
    std::int16_t rows;
    std::int16_t cols;
    std::vector<std::int16_t> raw;                   // row-major, first CEL0 record first
    std::vector<std::vector<std::int32_t>> profiles; // west first, each south first
};

const TurnCase kTurns[] = {
    // Records a b c and d e f give the profiles (d, a), (e, b), (f, c).
    {"2_by_3", 2, 3, {1, 2, 3, 4, 5, 6}, {{4, 1}, {5, 2}, {6, 3}}},
    {"1_by_1", 1, 1, {7}, {{7}}},
    {"3_by_2", 3, 2, {1, 2, 3, 4, 5, 6}, {{5, 3, 1}, {6, 4, 2}}},
    {"1_by_4", 1, 4, {9, 8, 7, 6}, {{9}, {8}, {7}, {6}}},
    {"4_by_1", 4, 1, {9, 8, 7, 6}, {{6, 7, 8, 9}}},
    // The 16 bits widened without sign: negative elevations come out above 32767.
    {"widening",
     1,
     6,
     {0, 32767, -1, -32767, -32768, -1000},
     {{0}, {32767}, {65535}, {32769}, {32768}, {64536}}},
};

void PrintTo(const TurnCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridTurn : public ::testing::TestWithParam<TurnCase>
{
};

TEST_P(GridTurn, ProfilesRunSouthToNorthFromWestToEast)
{
    const TurnCase& c = GetParam();
    kelvane4 k{kelvane4::NoRun{}};
    ASSERT_TRUE(turn(k, c.rows, c.cols, c.raw));
    EXPECT_EQ(k.raw_array, nullptr);
    EXPECT_EQ(k.processed_array, nullptr);
    EXPECT_EQ(k.mirror_array, nullptr);
    ASSERT_NE(k.rotated_array, nullptr);
    ASSERT_EQ(c.profiles.size(), static_cast<std::size_t>(c.cols));
    for (std::size_t p = 0; p < c.profiles.size(); ++p)
    {
        const std::vector<std::int32_t> profile(k.rotated_array[p], k.rotated_array[p] + c.rows);
        EXPECT_EQ(profile, c.profiles[p]) << "profile " << p;
    }
    // The spare row past the last profile exists too.
    EXPECT_NE(k.rotated_array[c.cols], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Grids, GridTurn, ::testing::ValuesIn(kTurns),
                         [](const ::testing::TestParamInfo<TurnCase>& case_info)
                         { return std::string(case_info.param.name); });

// Cells that no CEL0 value reaches hold the void value, the spare row included.
TEST(GridSetup, CellsStartVoid)
{
    kelvane4 k{kelvane4::NoRun{}};
    k.nrows = 3;
    k.ncols = 4;
    ASSERT_TRUE(k.setup_array(3, 4));
    ASSERT_NE(k.raw_array, nullptr);
    for (int r = 0; r <= 3; ++r)
    {
        ASSERT_NE(k.raw_array[r], nullptr) << "row " << r;
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(k.raw_array[r][c], -32767) << "row " << r << " column " << c;
        }
    }
    EXPECT_EQ(k.run_status, 0);
}

// An unread row becomes the same void in every profile.
TEST(GridSetup, UnreadRowsTurnIntoVoids)
{
    kelvane4 k{kelvane4::NoRun{}};
    ASSERT_TRUE(turn(k, 3, 2, {10, 11}));
    EXPECT_EQ(std::vector<std::int32_t>(k.rotated_array[0], k.rotated_array[0] + 3),
              (std::vector<std::int32_t>{32769, 32769, 10}));
    EXPECT_EQ(std::vector<std::int32_t>(k.rotated_array[1], k.rotated_array[1] + 3),
              (std::vector<std::int32_t>{32769, 32769, 11}));
}

// Negative sizes are treated as 0 for the allocations and the loops; the values stay as read.
TEST(GridSetup, NegativeAndZeroSizes)
{
    struct Case
    {
        std::int16_t rows;
        std::int16_t cols;
    };
    const Case cases[] = {{-3, 4}, {4, -3}, {-1, -1}, {0, 0}, {0, 5}, {5, 0}, {-32768, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        kelvane4 k{kelvane4::NoRun{}};
        ASSERT_TRUE(turn(k, c.rows, c.cols, {}));
        EXPECT_EQ(k.nrows, c.rows);
        EXPECT_EQ(k.ncols, c.cols);
        EXPECT_EQ(k.raw_array, nullptr);
        ASSERT_NE(k.rotated_array, nullptr);
        const int profiles = c.cols > 0 ? c.cols : 0;
        for (int p = 0; p <= profiles; ++p)
        {
            EXPECT_NE(k.rotated_array[p], nullptr) << "row " << p;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Allocations that fail. A 2 x 3 grid takes 17: raw_array a table and 3 rows; processed_array
// and mirror_array the same; rotated_array a table and 4 rows.

constexpr long kAllocationsFor2By3 = 17;
const char* const kNoMemoryLine = "Not enough memory for a grid of 2 rows and 3 columns; no DEM "
                                  "written.\n";

TEST(GridMemory, EveryFailingAllocationGivesOneLine)
{
    for (long allowed = 0; allowed < kAllocationsFor2By3; ++allowed)
    {
        SCOPED_TRACE(std::to_string(allowed) + " allocations allowed");
        platform::ScriptedConsole console;
        platform::ConsoleGuard console_guard(console);
        kelvane4 k{kelvane4::NoRun{}};
        bool turned = true;
        {
            platform::AllocationLimitGuard limit(allowed);
            turned = turn(k, 2, 3, {1, 2, 3, 4, 5, 6});
        }
        EXPECT_FALSE(turned);
        EXPECT_EQ(k.run_status, 1);
        EXPECT_EQ(console.output(), kNoMemoryLine);
    }
}

TEST(GridMemory, EnoughAllocationsTurnTheGrid)
{
    platform::ScriptedConsole console;
    platform::ConsoleGuard console_guard(console);
    kelvane4 k{kelvane4::NoRun{}};
    platform::AllocationLimitGuard limit(kAllocationsFor2By3);
    ASSERT_TRUE(turn(k, 2, 3, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(k.run_status, 0);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(k.rotated_array[2][0], 6);
}

// A whole run whose grid cannot be had: one line, status 1, no DEM file, and the closing
// prompt still shown.
TEST(GridMemory, WholeRunWritesNoDem)
{
    fixture::TransferPlan plan;
    plan.rows = 2;
    plan.cols = 3;
    plan.bi16 = {1, 2, 3, 4, 5, 6};
    const fixture::Modules modules = fixture::build_transfer(plan);
    const long limits[] = {0, 3, 4, 8, 12, 16};
    for (const long allowed : limits)
    {
        SCOPED_TRACE(std::to_string(allowed) + " allocations allowed");
        golden::RunOptions options;
        options.allocations = allowed;
        const golden::RunResult run = golden::run_dialogue(modules, "1107", options);
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(run.dem_written);
        EXPECT_EQ(golden::occurrences(run.console, kNoMemoryLine), 1U);
        EXPECT_EQ(golden::occurrences(run.console, "Not enough memory"), 1U);
        EXPECT_EQ(run.console.find("Input the name of the output DEM file"), std::string::npos);
        const std::string tail = std::string(kNoMemoryLine) + "Press any key to continue\nDone\n";
        ASSERT_GE(run.console.size(), tail.size());
        EXPECT_EQ(run.console.substr(run.console.size() - tail.size()), tail);
    }
}

} // namespace
