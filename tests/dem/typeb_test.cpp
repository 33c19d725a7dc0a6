// Type B profile records: header, voids at the ends and inside, the profile range, the block
// layout, the start y of a profile that begins with voids, and the x advance of a whole run.
#include "core/KELVANE7.h"
#include "core/record_ends.h"
#include "platform/files.h"
#include "tests/golden/whole_run.h"
#include "tests/support/byte_compare.h"
#include "tests/support/case_name.h"
#include "tests/support/field_oracle.h"
#include "tests/support/in_process_run.h"
#include "tests/support/reader_session.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr std::size_t kBlock = 1026;
const std::string kBlankGroup = "      ";
const std::string kBlockEnd = "    \r\n";

// Writes one Type B record for a profile of the given elevations (south first), as the row
// grid holds them: column `column` of raw_array, its last row the southernmost post.
std::string write_profile(const std::vector<std::int16_t>& elevations, std::int16_t spacing = 3,
                          float basex = 600000.0F, float basey = 4500000.0F,
                          std::int16_t column = 1, dem::RecordEnds ends = dem::RecordEnds::kCrLf)
{
    kelvane4 k{kelvane4::NoRun{}};
    k.record_ends = ends;
    k.grid_spacing = spacing;
    k.nrows = static_cast<std::int16_t>(elevations.size());
    k.ncols = column;
    EXPECT_TRUE(k.setup_array(k.nrows, k.ncols));
    for (std::size_t i = 0; i < elevations.size(); ++i)
    {
        k.raw_array[elevations.size() - 1 - i][column - 1] = elevations[i];
    }
    // The ranges, as the CEL0 reader takes each row it stores.
    for (std::int16_t r = 0; r < k.nrows; ++r)
    {
        k.take_row_range(r);
    }
    return fixture::write_record(k, [&](kelvane4& writer)
                                 { writer.WriteTypeBRecord(column, writer.nrows, basex, basey); })
        .record;
}

// The elevation fields of a record: 146 from the first block, 170 from each later one.
std::vector<std::string> fields_of(const std::string& record)
{
    std::vector<std::string> fields;
    for (std::size_t at = 0; at + kBlock <= record.size(); at += kBlock)
    {
        const std::size_t first = at == 0 ? 144 : 0;
        for (std::size_t f = first; f + 6 <= 1020; f += 6)
        {
            fields.push_back(record.substr(at + f, 6));
        }
    }
    return fields;
}

// ---------------------------------------------------------------------------------------------

struct ProfileCase
{
    const char* name;
    std::vector<std::int16_t> elevations; // south first
    std::int16_t spacing;
    const char* count;   // 13-18
    const char* start_y; // 49-72
    const char* min;     // 97-120
    const char* max;     // 121-144
    std::vector<std::string> written;
};

const char* const kBaseY = "   4.500000000000000e+06";
const char* const kZero = "   0.000000000000000e+00";

const ProfileCase kProfiles[] = {
    {"all_void",
     {-32767, -32766, -32767},
     3,
     "     0",
     kBaseY,
     "   3.276700000000000e+04",
     kZero,
     {}},
    {"no_elevations", {}, 3, "     0", kBaseY, "   3.276700000000000e+04", kZero, {}},
    {"leading_voids_move_the_start_north_30m",
     {-32766, -32766, 120, 121},
     3,
     "     2",
     "   4.500060000000000e+06",
     "   1.200000000000000e+02",
     "   1.210000000000000e+02",
     {"   120", "   121"}},
    {"leading_voids_move_the_start_north_10m",
     {-32766, -32767, 120, 121},
     1,
     "     2",
     "   4.500020000000000e+06",
     "   1.200000000000000e+02",
     "   1.210000000000000e+02",
     {"   120", "   121"}},
    {"unknown_spacing_keeps_the_start",
     {-32766, -32766, 120},
     2,
     "     1",
     kBaseY,
     "   1.200000000000000e+02",
     "   1.200000000000000e+02",
     {"   120"}},
    {"trailing_voids_left_out",
     {5, 6, -32767, -32766},
     3,
     "     2",
     kBaseY,
     "   5.000000000000000e+00",
     "   6.000000000000000e+00",
     {"     5", "     6"}},
    {"interior_void_written_and_counted",
     {-32766, 100, -32767, 200, -32766},
     3,
     "     3",
     "   4.500030000000000e+06",
     "   1.000000000000000e+02",
     "   2.000000000000000e+02",
     {"   100", "-32767", "   200"}},
    {"interior_fill_written_as_void",
     {100, -32766, -32766, 200},
     3,
     "     4",
     kBaseY,
     "   1.000000000000000e+02",
     "   2.000000000000000e+02",
     {"   100", "-32767", "-32767", "   200"}},
    {"negatives_keep_their_sign_and_range",
     {-1, -999, 5},
     3,
     "     3",
     kBaseY,
     "  -9.990000000000000e+02",
     "   5.000000000000000e+00",
     {"    -1", "  -999", "     5"}},
    {"minus_1000_is_void",
     {-1000, 7, -1000, 8, -1000},
     3,
     "     3",
     "   4.500030000000000e+06",
     "   7.000000000000000e+00",
     "   8.000000000000000e+00",
     {"     7", "-32767", "     8"}},
    {"below_minus_1000_is_void",
     {-1001, -5000, 7},
     3,
     "     1",
     "   4.500060000000000e+06",
     "   7.000000000000000e+00",
     "   7.000000000000000e+00",
     {"     7"}},
    {"all_negative_has_a_negative_max",
     {-5, -3},
     3,
     "     2",
     kBaseY,
     "  -5.000000000000000e+00",
     "  -3.000000000000000e+00",
     {"    -5", "    -3"}},
    {"30000_written_30001_void",
     {30000, 30001, 30000, 30001},
     3,
     "     3",
     kBaseY,
     "   3.000000000000000e+04",
     "   3.000000000000000e+04",
     {" 30000", "-32767", " 30000"}},
    {"31000_is_void_between_elevations_and_in_no_range",
     {12000, 31000, 9500},
     3,
     "     3",
     kBaseY,
     "   9.500000000000000e+03",
     "   1.200000000000000e+04",
     {" 12000", "-32767", "  9500"}},
    {"32767_is_void",
     {32767, 1},
     3,
     "     1",
     "   4.500030000000000e+06",
     "   1.000000000000000e+00",
     "   1.000000000000000e+00",
     {"     1"}},
    {"above_9000_is_the_maximum",
     {9000, 8999, 9001},
     3,
     "     3",
     kBaseY,
     "   8.999000000000000e+03",
     "   9.001000000000000e+03",
     {"  9000", "  8999", "  9001"}},
    {"9000_alone_is_the_minimum_and_the_maximum",
     {9000},
     3,
     "     1",
     kBaseY,
     "   9.000000000000000e+03",
     "   9.000000000000000e+03",
     {"  9000"}},
    {"zero", {0}, 3, "     1", kBaseY, kZero, kZero, {"     0"}},
    // More than eight posts: the first eight are taken a lane each, the rest one at a time, and
    // each bound's rule must hold in both.
    {"nine_posts_above_9000_is_the_maximum",
     {100, 9000, 8999, 9001, 9000, 200, 300, 9000, 9000},
     3,
     "     9",
     kBaseY,
     "   1.000000000000000e+02",
     "   9.001000000000000e+03",
     {"   100", "  9000", "  8999", "  9001", "  9000", "   200", "   300", "  9000", "  9000"}},
    {"twelve_posts_above_9000_in_the_tail_is_the_maximum",
     {100, 200, 300, 400, 500, 600, 700, 800, 9000, 8999, 9001, 900},
     3,
     "    12",
     kBaseY,
     "   1.000000000000000e+02",
     "   9.001000000000000e+03",
     {"   100", "   200", "   300", "   400", "   500", "   600", "   700", "   800", "  9000",
      "  8999", "  9001", "   900"}},
    {"nine_posts_30000_is_the_range_30001_void",
     {30000, 30001, 30000, 32000, 30000, 30001, 30000, 30001, 30000},
     3,
     "     9",
     kBaseY,
     "   3.000000000000000e+04",
     "   3.000000000000000e+04",
     {" 30000", "-32767", " 30000", "-32767", " 30000", "-32767", " 30000", "-32767", " 30000"}},
    {"eleven_posts_minus_1000_is_void",
     {-999, -1000, -1001, -32766, -999, -1000, 5, -1000, -999, -1000, 7},
     3,
     "    11",
     kBaseY,
     "  -9.990000000000000e+02",
     "   7.000000000000000e+00",
     {"  -999", "-32767", "-32767", "-32767", "  -999", "-32767", "     5", "-32767", "  -999",
      "-32767", "     7"}},
    {"seventeen_negative_posts_have_a_negative_max",
     {-5, -3, -7, -1, -2, -4, -6, -8, -9, -10, -11, -12, -13, -14, -15, -16, -17},
     3,
     "    17",
     kBaseY,
     "  -1.700000000000000e+01",
     "  -1.000000000000000e+00",
     {"    -5", "    -3", "    -7", "    -1", "    -2", "    -4", "    -6", "    -8", "    -9",
      "   -10", "   -11", "   -12", "   -13", "   -14", "   -15", "   -16", "   -17"}},
};

void PrintTo(const ProfileCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypeBProfile : public ::testing::TestWithParam<ProfileCase>
{
};

TEST_P(TypeBProfile, HeaderAndElevations)
{
    const ProfileCase& c = GetParam();
    const std::string record = write_profile(c.elevations, c.spacing);
    ASSERT_EQ(record.size(), kBlock);

    std::string expected = "     1     1" + std::string(c.count) + "     1" +
                           "   6.000000000000000e+05" + c.start_y + kZero + c.min + c.max;
    for (const std::string& field : c.written)
    {
        expected += field;
    }
    for (std::size_t i = c.written.size(); i < 146; ++i)
    {
        expected += kBlankGroup;
    }
    expected += kBlockEnd;
    EXPECT_BYTES_EQ(record, expected);
}

INSTANTIATE_TEST_SUITE_P(Profiles, TypeBProfile, ::testing::ValuesIn(kProfiles),
                         fixture::CaseName());

// ---------------------------------------------------------------------------------------------

struct BlockCase
{
    std::int32_t elevations;
    std::size_t blocks;
    std::size_t blank_groups; // after the last elevation
};

// 146 fields in the first block, 170 in each later one; a block is ended only when a further
// value arrives, so a full last block has no blank groups.
const BlockCase kBlocks[] = {
    {1, 1, 145}, {145, 1, 1},   {146, 1, 0}, {147, 2, 169}, {315, 2, 1},
    {316, 2, 0}, {317, 3, 169}, {486, 3, 0}, {487, 4, 169},
};

TEST(TypeBBlocks, FieldsFillBlocksOf1024CharactersAndCrLf)
{
    for (const BlockCase& c : kBlocks)
    {
        SCOPED_TRACE(std::to_string(c.elevations) + " elevations");
        std::vector<std::int16_t> elevations;
        for (std::int32_t i = 1; i <= c.elevations; ++i)
        {
            elevations.push_back(static_cast<std::int16_t>(i));
        }
        const std::string record = write_profile(elevations);
        ASSERT_EQ(record.size(), c.blocks * kBlock);
        for (std::size_t b = 0; b < c.blocks; ++b)
        {
            EXPECT_EQ(record.substr(b * kBlock + 1020, 6), kBlockEnd) << "block " << b + 1;
            EXPECT_EQ(record.substr(b * kBlock, 1024).find_first_of("\r\n"), std::string::npos)
                << "block " << b + 1;
        }
        EXPECT_EQ(record.substr(12, 6), std::string(6 - std::to_string(c.elevations).size(), ' ') +
                                            std::to_string(c.elevations));
        const std::vector<std::string> fields = fields_of(record);
        ASSERT_EQ(fields.size(), static_cast<std::size_t>(c.elevations) + c.blank_groups);
        for (std::size_t i = 0; i < fields.size(); ++i)
        {
            const std::string value = std::to_string(i + 1);
            const std::string expected = i < static_cast<std::size_t>(c.elevations)
                                             ? std::string(6 - value.size(), ' ') + value
                                             : kBlankGroup;
            ASSERT_EQ(fields[i], expected) << "field " << i + 1;
        }
    }
}

// In each form of record ends every block, the last one too, is its 1024 characters and that
// end: the record is the CR LF one with its ends replaced.
TEST(TypeBBlocks, EveryBlockEndsInTheRecordEndsOfTheRun)
{
    struct Form
    {
        const char* name;
        dem::RecordEnds ends;
        std::string end;
    };
    const Form forms[] = {{"none", dem::RecordEnds::kNone, ""},
                          {"lf", dem::RecordEnds::kLf, "\n"},
                          {"crlf", dem::RecordEnds::kCrLf, "\r\n"}};
    for (const BlockCase& c : kBlocks)
    {
        SCOPED_TRACE(std::to_string(c.elevations) + " elevations");
        std::vector<std::int16_t> elevations;
        for (std::int32_t i = 1; i <= c.elevations; ++i)
        {
            elevations.push_back(static_cast<std::int16_t>(i % 3 == 0 ? -i : 1000 + i));
        }
        const std::string crlf = write_profile(elevations);
        ASSERT_EQ(crlf.size(), c.blocks * kBlock);
        for (const Form& form : forms)
        {
            SCOPED_TRACE(form.name);
            std::string expected;
            for (std::size_t b = 0; b < c.blocks; ++b)
            {
                expected += crlf.substr(b * kBlock, 1024) + form.end;
            }
            EXPECT_BYTES_EQ(write_profile(elevations, 3, 600000.0F, 4500000.0F, 1, form.ends),
                            expected);
        }
    }
}

// Voids at the ends do not take a field: 148 values of which 2 lead are one full block.
TEST(TypeBBlocks, VoidsLeftOutAtTheEndsDoNotCountTowardTheBlocks)
{
    std::vector<std::int16_t> elevations = {-32766, -32766};
    for (std::int16_t i = 1; i <= 146; ++i)
    {
        elevations.push_back(i);
    }
    elevations.push_back(-32766);
    const std::string record = write_profile(elevations);
    ASSERT_EQ(record.size(), kBlock);
    EXPECT_EQ(record.substr(12, 6), "   146");
    EXPECT_EQ(record.substr(1014, 6), "   146");
}

// An interior void takes a field: 146 elevations around one void need a second block.
TEST(TypeBBlocks, InteriorVoidTakesAField)
{
    std::vector<std::int16_t> elevations;
    for (std::int16_t i = 1; i <= 146; ++i)
    {
        elevations.push_back(i);
        if (i == 73)
        {
            elevations.push_back(-32767);
        }
    }
    const std::string record = write_profile(elevations);
    ASSERT_EQ(record.size(), 2 * kBlock);
    EXPECT_EQ(record.substr(12, 6), "   147");
    const std::vector<std::string> fields = fields_of(record);
    EXPECT_EQ(fields[72], "    73");
    EXPECT_EQ(fields[73], "-32767");
    EXPECT_EQ(fields[74], "    74");
    EXPECT_EQ(fields[146], "   146");
    EXPECT_EQ(fields[147], kBlankGroup);
}

// Long profiles of every kind of post (each count of digits, both signs, the ends of the I6
// table, 10000 and above, voids between elevations), ending a block short, full and one over:
// each field is "%6d" of its post, of the void value for a void, and the rest of the last
// block is blank.
TEST(TypeBBlocks, EveryFieldOfALongProfileIsItsPostsText)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> near_the_table(-1100, 10100);
    for (const std::size_t length : {17U, 145U, 146U, 147U, 316U, 317U, 1400U})
    {
        SCOPED_TRACE(std::to_string(length) + " posts");
        std::vector<std::int16_t> elevations(length);
        for (std::int16_t& e : elevations)
        {
            e = static_cast<std::int16_t>(random() % 2 == 0 ? any(random) : near_the_table(random));
        }
        // Elevations at both ends: no void is left out, every post takes its field.
        elevations.front() = -999;
        elevations.back() = 30000;
        const std::vector<std::string> fields = fields_of(write_profile(elevations));
        ASSERT_GE(fields.size(), length);
        std::string written;
        std::string expected;
        for (std::size_t i = 0; i < fields.size(); ++i)
        {
            written += fields[i];
            if (i < length)
            {
                const std::int16_t e = elevations[i];
                expected += fixture::libc_i6(e <= -1000 || e > 30000 ? -32767 : e);
            }
            else
            {
                expected += kBlankGroup;
            }
        }
        EXPECT_BYTES_EQ(written, expected);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(TypeBHeader, ColumnIndexAndGroundX)
{
    const std::string record = write_profile({10, 20}, 3, 365000.0F, 4512345.5F, 7);
    ASSERT_EQ(record.size(), kBlock);
    EXPECT_EQ(record.substr(0, 6), "     1");
    EXPECT_EQ(record.substr(6, 6), "     7");
    EXPECT_EQ(record.substr(18, 6), "     1");
    EXPECT_EQ(record.substr(24, 24), "   3.650000000000000e+05");
    EXPECT_EQ(record.substr(48, 24), "   4.512345500000000e+06");
    EXPECT_EQ(record.substr(72, 24), kZero);
}

struct StartYCase
{
    std::int32_t leading_voids;
    std::int16_t spacing;
    float basey;
    const char* start_y;
};

// The start y is basey + voids x step in single precision, one multiply and one add: at 2^25
// a float holds multiples of 4 only. 33554432 + 30 rounds to ...464 (double: ...462), and
// 33554432 + 90 to ...520 (three single-precision additions of 30 would give ...528).
const StartYCase kStartY[] = {
    {1, 3, 33554432.0F, "   3.355446400000000e+07"},
    {3, 3, 33554432.0F, "   3.355452000000000e+07"},
    {3, 1, 33554432.0F, "   3.355446400000000e+07"},
    {0, 3, 33554432.0F, "   3.355443200000000e+07"},
    {5, 1, 3920010.0F, "   3.920060000000000e+06"},
};

TEST(TypeBHeader, StartYIsOneSinglePrecisionMultiplyAndAdd)
{
    for (const StartYCase& c : kStartY)
    {
        SCOPED_TRACE(std::to_string(c.leading_voids) + " voids, spacing " +
                     std::to_string(c.spacing));
        std::vector<std::int16_t> elevations(static_cast<std::size_t>(c.leading_voids), -32766);
        elevations.push_back(50);
        const std::string record = write_profile(elevations, c.spacing, 600000.0F, c.basey);
        ASSERT_EQ(record.size(), kBlock);
        EXPECT_EQ(record.substr(48, 24), c.start_y);
    }
}

// ---------------------------------------------------------------------------------------------
// Whole runs: the x of each profile, the spacing error lines, grids of no rows or no columns.

// A transfer whose corners all lie at (x, 4500000), so the first profile's x is x.
fixture::TransferPlan line_transfer(const std::string& x, std::int32_t spacing, std::int32_t rows,
                                    std::int32_t cols)
{
    fixture::TransferPlan plan;
    plan.rows = rows;
    plan.cols = cols;
    plan.spacing = spacing;
    for (std::size_t i = 0; i < 8; i += 2)
    {
        plan.corners[i] = x;
        plan.corners[i + 1] = "4500000.00000000";
    }
    for (std::int32_t i = 0; i < rows * cols; ++i)
    {
        plan.bi16.push_back(static_cast<std::int16_t>(100 + i));
    }
    return plan;
}

struct AdvanceCase
{
    const char* name;
    const char* first_x;
    std::int32_t spacing;
    std::vector<std::string> x; // profile 1, 2, ...
    std::size_t spacing_errors;
};

// At 2^27 a float holds multiples of 16 only; the first x, 134217840, is a post of both grid
// steps and a multiple of 16. Adding 10.0 to the previous single-precision x gives 850 -> 856,
// 866 -> 872, 882 -> 888, where one multiply from the first x, or a sum kept in double
// precision, would give 856 for both the second and the third profile (860 -> 856). Adding
// 30.0 each time gives +32 five times over; a double sum would round 960 to 952.
const AdvanceCase kAdvance[] = {
    {"30m",
     "600000.00000000",
     30,
     {"   6.000000000000000e+05", "   6.000300000000000e+05", "   6.000600000000000e+05",
      "   6.000900000000000e+05"},
     0},
    {"10m",
     "600000.00000000",
     10,
     {"   6.000000000000000e+05", "   6.000100000000000e+05", "   6.000200000000000e+05",
      "   6.000300000000000e+05"},
     0},
    {"30m_single_precision",
     "134217840.00000000",
     30,
     {"   1.342178400000000e+08", "   1.342178720000000e+08", "   1.342179040000000e+08",
      "   1.342179360000000e+08", "   1.342179680000000e+08", "   1.342180000000000e+08"},
     0},
    {"10m_single_precision",
     "134217840.00000000",
     10,
     {"   1.342178400000000e+08", "   1.342178560000000e+08", "   1.342178720000000e+08",
      "   1.342178880000000e+08"},
     0},
    {"unknown_spacing",
     "600000.00000000",
     5,
     {"   6.000000000000000e+05", "   6.000000000000000e+05", "   6.000000000000000e+05",
      "   6.000000000000000e+05"},
     4},
};

TEST(TypeBRun, ProfileXAdvancesBySpacingInSinglePrecision)
{
    for (const AdvanceCase& c : kAdvance)
    {
        SCOPED_TRACE(c.name);
        const auto cols = static_cast<std::int32_t>(c.x.size());
        // The dialogue, which writes the DEM of a spacing it cannot read and then fails.
        const fixture::InProcessRun run = golden::run_dialogue(
            fixture::build_transfer(line_transfer(c.first_x, c.spacing, 2, cols)), "0000");
        EXPECT_EQ(run.status, c.spacing_errors > 0 ? 1 : 0);
        ASSERT_EQ(run.dem.size(), kBlock + kBlock * c.x.size() + 60);
        for (std::size_t p = 0; p < c.x.size(); ++p)
        {
            const std::size_t at = kBlock * (p + 1);
            EXPECT_EQ(std::string(run.dem.begin() + static_cast<std::ptrdiff_t>(at + 24),
                                  run.dem.begin() + static_cast<std::ptrdiff_t>(at + 48)),
                      c.x[p])
                << "profile " << p + 1;
        }
        EXPECT_EQ(fixture::occurrences(run.console, "grid spacing error\n"), c.spacing_errors);
    }
}

// A spacing code other than 1 or 3: one error line behind each profile, the first after the
// first profile's record. The run fails with the spacing that could not be read, which the
// lines behind the profiles do not replace.
TEST(TypeBRun, SpacingErrorLinesFollowTheirProfiles)
{
    const fixture::InProcessRun run = golden::run_dialogue(
        fixture::build_transfer(line_transfer("600000.00000000", 5, 2, 3)), "0000");
    EXPECT_EQ(fixture::occurrences(run.console, "error reading grid spacing\n"), 1U);
    const std::size_t echo_end = run.console.find("ncols is:  3\n\n");
    ASSERT_NE(echo_end, std::string::npos);
    EXPECT_EQ(run.console.substr(echo_end + 14),
              "grid spacing error\ngrid spacing error\ngrid spacing error\n"
              "Press any key to continue\nDone\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.outcome.failure, control::RunResult::Failure::kTransfer);
    EXPECT_EQ(run.outcome.message, "not a transfer: error reading grid spacing");
    EXPECT_EQ(run.outcome.file, golden::typed_prefix("0000") + "iref.ddf");
}

} // namespace
