// Grid storage and reorientation: the raw grid as allocated, the profiles the Type B writer
// gathers from it, the grids no longer built, negative sizes, and allocations that fail.
#include "core/KELVANE7.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/case_name.h"
#include "tests/support/dem_reader.h"
#include "tests/support/reader_session.h"
#include "tests/support/scripted_console.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Creates raw_array for rows x cols, fills it row-major from values and prepares the profiles.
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
    // The ranges, as the CEL0 reader takes each row it stores.
    for (std::int16_t r = 0; r < rows; ++r)
    {
        k.take_row_range(r);
    }
    k.process_array();
    return true;
}

// The elevations of profile p (0 first) as its Type B record lists them, south first.
std::vector<std::int32_t> profile(kelvane4& k, std::int16_t p)
{
    k.grid_spacing = 3;
    const std::string record =
        fixture::write_record(k,
                              [p](kelvane4& writer) {
                                  writer.WriteTypeBRecord(static_cast<std::int16_t>(p + 1),
                                                          writer.nrows, 0.0F, 0.0F);
                              })
            .record;
    const fixture::DemReader reader(std::vector<std::uint8_t>(record.begin(), record.end()),
                                    fixture::DemReader::OneTypeBRecord{});
    EXPECT_TRUE(reader.ok()) << reader.error();
    return reader.ok() ? reader.dem().profiles[0].elevations : std::vector<std::int32_t>();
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
    // Negative elevations above the void bound, and the highest that is not void.
    {"signed", 2, 2, {-999, 30000, -1, 0}, {{-1, -999}, {0, 30000}}},
};

void PrintTo(const TurnCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridTurn : public ::testing::TestWithParam<TurnCase>
{
};

// No turned grid is built (the converter has no member for one): raw_array stays for the
// Type B writer, which gathers each profile from it.
TEST_P(GridTurn, ProfilesRunSouthToNorthFromWestToEast)
{
    const TurnCase& c = GetParam();
    kelvane4 k{kelvane4::NoRun{}};
    ASSERT_TRUE(turn(k, c.rows, c.cols, c.raw));
    ASSERT_NE(k.raw_array, nullptr);
    ASSERT_EQ(c.profiles.size(), static_cast<std::size_t>(c.cols));
    for (std::size_t p = 0; p < c.profiles.size(); ++p)
    {
        EXPECT_EQ(profile(k, static_cast<std::int16_t>(p)), c.profiles[p]) << "profile " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, GridTurn, ::testing::ValuesIn(kTurns), fixture::CaseName());

// Every post of a grid larger than a cache line's worth of columns, and with more rows than
// the first block holds, lands in its own profile at its own place. Neither side is a multiple
// of 8, so the rows and the columns left over by the eight-by-eight turn are checked too.
TEST(GridTurnLarge, EveryPostInItsProfile)
{
    constexpr std::int16_t kRows = 403;
    constexpr std::int16_t kCols = 70;
    std::vector<std::int16_t> raw;
    for (int r = 0; r < kRows; ++r)
    {
        for (int c = 0; c < kCols; ++c)
        {
            raw.push_back(static_cast<std::int16_t>(r * 10 + c % 10 + c / 10 * 5000 % 7000));
        }
    }
    kelvane4 k{kelvane4::NoRun{}};
    ASSERT_TRUE(turn(k, kRows, kCols, raw));
    for (std::int16_t p = 0; p < kCols; ++p)
    {
        std::vector<std::int32_t> expected;
        for (int r = kRows - 1; r >= 0; --r)
        {
            expected.push_back(raw[static_cast<std::size_t>(r * kCols + p)]);
        }
        ASSERT_EQ(profile(k, p), expected) << "profile " << p;
    }
}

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
    EXPECT_EQ(k.run_result.failed(), false);
}

// Rows no CEL0 record reached are void in every profile: here the two southern ones, which
// the profile leaves out.
TEST(GridSetup, UnreadRowsTurnIntoVoids)
{
    kelvane4 k{kelvane4::NoRun{}};
    ASSERT_TRUE(turn(k, 3, 2, {10, 11}));
    EXPECT_EQ(profile(k, 0), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(profile(k, 1), (std::vector<std::int32_t>{11}));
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
        EXPECT_NE(k.raw_array, nullptr);
        for (int r = 0; r <= (c.rows > 0 ? c.rows : 0); ++r)
        {
            EXPECT_NE(k.raw_array[r], nullptr) << "row " << r;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Allocations that fail. A 2 x 3 grid takes 3: raw_array's table, one block for its 3 rows,
// and the band the Type B writer gathers its profiles into.

constexpr long kAllocationsFor2By3 = 3;
const char* const kNoMemoryLine = "Not enough memory for a grid of 2 rows and 3 columns; no DEM "
                                  "written.\n";

TEST(GridMemory, EveryFailingAllocationGivesOneLine)
{
    for (long allowed = 0; allowed < kAllocationsFor2By3; ++allowed)
    {
        SCOPED_TRACE(std::to_string(allowed) + " allocations allowed");
        for (const bool dialogue : {false, true})
        {
            SCOPED_TRACE(dialogue ? "dialogue" : "command line");
            fixture::ScriptedConsole console;
            platform::ConsoleGuard console_guard(console);
            kelvane4 k{kelvane4::NoRun{}};
            bool turned = true;
            {
                fixture::AllocationLimitGuard limit(allowed);
                k.dialogue = dialogue;
                turned = turn(k, 2, 3, {1, 2, 3, 4, 5, 6});
                k.dialogue = false;
            }
            EXPECT_FALSE(turned);
            EXPECT_EQ(k.run_result.failure, control::RunResult::Failure::kMemory);
            // The record carries the line; only the dialogue prints it, at once.
            EXPECT_EQ(k.run_result.message + "\n", kNoMemoryLine);
            EXPECT_EQ(console.output(), dialogue ? std::string(kNoMemoryLine) : std::string());
        }
    }
}

TEST(GridMemory, EnoughAllocationsTurnTheGrid)
{
    fixture::ScriptedConsole console;
    platform::ConsoleGuard console_guard(console);
    kelvane4 k{kelvane4::NoRun{}};
    fixture::AllocationLimitGuard limit(kAllocationsFor2By3);
    ASSERT_TRUE(turn(k, 2, 3, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(k.run_result.failed(), false);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(profile(k, 2), (std::vector<std::int32_t>{6, 3}));
}

} // namespace
