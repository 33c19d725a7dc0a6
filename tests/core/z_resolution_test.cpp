// The DEM at a z resolution of 0.1 or 0.01: the resolution texts, elevations in steps as
// decimals, and the Type A fields that carry the resolution and the range.
#include "core/KELVANE7.h"
#include "core/scaled_elevation.h"
#include "core/z_resolution.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/support/byte_compare.h"
#include "tests/support/dem_reader.h"
#include "tests/support/reader_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace
{

TEST(ZResolution, TextsAndStepsPerUnit)
{
    struct Case
    {
        const char* text;
        std::int32_t steps;
    };
    const Case known[] = {{"1", 1}, {"0.1", 10}, {"0.01", 100}};
    for (const Case& c : known)
    {
        EXPECT_EQ(dem::steps_for_resolution(c.text), c.steps) << c.text;
        EXPECT_EQ(std::string(dem::resolution_text(c.steps)), c.text);
    }
    for (const char* text : {"", "0", "10", "0.001", ".1", "0.10", "1.0", "0.5", "-0.1", "0.1 "})
    {
        EXPECT_EQ(dem::steps_for_resolution(text), 0) << "'" << text << "'";
    }
}

TEST(ZResolution, StepsAsDecimals)
{
    struct Case
    {
        std::int64_t steps;
        std::int32_t per_unit;
        const char* text;
    };
    const Case cases[] = {
        {209837, 100, "2098.37"},
        {20983, 10, "2098.3"},
        {1000000, 100, "10000.00"},
        {5, 100, "0.05"},
        {-5, 10, "-0.5"},
        {-655365, 10, "-65536.5"},
        {0, 100, "0.00"},
        {-99999, 100, "-999.99"},
        {4421, 1, "4421"},
        {std::numeric_limits<std::int32_t>::max(), 10, "214748364.7"},
        {std::numeric_limits<std::int64_t>::min(), 100, "-92233720368547758.08"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dem::steps_text(c.steps, c.per_unit), c.text) << c.steps << " / " << c.per_unit;
    }
}

TEST(ZResolution, VoidRule)
{
    EXPECT_TRUE(dem::is_void_elevation(-32767));
    EXPECT_TRUE(dem::is_void_elevation(-1000));
    EXPECT_FALSE(dem::is_void_elevation(-999));
    EXPECT_FALSE(dem::is_void_elevation(30000));
    EXPECT_TRUE(dem::is_void_elevation(30001));
}

// The Type A record of a 10 m grid written at the given resolution and range in steps.
std::string type_a(std::int32_t steps, std::int32_t min_steps, std::int32_t max_steps)
{
    kelvane4 k{kelvane4::NoRun{}};
    k.utm_zone = 13;
    k.sw_cornerx = 512340.0F;
    k.sw_cornery = 3920010.0F;
    k.grid_spacing = 1;
    k.z_steps = steps;
    k.scaled_min_elevation = min_steps;
    k.scaled_max_elevation = max_steps;
    return fixture::write_record(k,
                                 [](kelvane4& writer)
                                 {
                                     writer.WriteTypeAHeader(writer.outfile1);
                                     // The whole-unit range of the same grid: what the console
                                     // shows in every mode.
                                     writer.WriteTypeABody(1400, 1050, 2098, 2456, writer.datum);
                                 })
        .record;
}

using fixture::columns;

// The range keeps its decimals as the values its steps stand for; 841-852 carries the step.
// Everything else is the whole-unit record's.
TEST(ZResolution, TypeAResolutionAndRange)
{
    struct Case
    {
        std::int32_t steps;
        std::int32_t min;
        std::int32_t max;
        const char* range; // 739-786
        const char* z;     // 841-852
    };
    const Case cases[] = {
        {10, 20983, 24561, "   2.098300000000000e+03   2.456100000000000e+03", "1.000000e-01"},
        {100, 209837, 245619, "   2.098370000000000e+03   2.456190000000000e+03", "1.000000e-02"},
        {10, -126, 300010, "  -1.260000000000000e+01   3.000100000000000e+04", "1.000000e-01"},
        {100, -5, 0, "  -5.000000000000000e-02   0.000000000000000e+00", "1.000000e-02"},
        {100, 900000, 0, "   9.000000000000000e+03   0.000000000000000e+00", "1.000000e-02"},
        {100, -99999, 999999, "  -9.999900000000000e+02   9.999990000000000e+03", "1.000000e-02"},
    };
    const std::string whole = type_a(1, 0, 0);
    ASSERT_EQ(whole.size(), 1026U);
    EXPECT_EQ(columns(whole, 739, 786), "   2.098000000000000e+03   2.456000000000000e+03");
    EXPECT_EQ(columns(whole, 841, 852), "1.000000e+00");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.steps) + " steps, " + c.range);
        const std::string record = type_a(c.steps, c.min, c.max);
        std::string expected = whole;
        expected.replace(738, 48, c.range);
        expected.replace(840, 12, c.z);
        EXPECT_BYTES_EQ(record, expected);
    }
}

constexpr std::int32_t kVoid = sdts::kScaledVoid;

// A BFP32 grid of columns.size() columns, each given in steps south first (all of one length),
// as the CEL0 reader leaves it: scaled_array holds the steps (kVoid for a void), raw_array the
// whole-unit elevation of each, and each row has been taken into the ranges.
void fill_scaled_grid(kelvane4& k, const std::vector<std::vector<std::int32_t>>& columns,
                      std::int32_t steps_per_unit)
{
    k.grid_spacing = 1;
    k.datatype = 'F';
    k.z_steps = steps_per_unit;
    k.nrows = static_cast<std::int16_t>(columns[0].size());
    k.ncols = static_cast<std::int16_t>(columns.size());
    ASSERT_TRUE(k.setup_array(k.nrows, k.ncols));
    ASSERT_TRUE(k.setup_scaled_array());
    for (std::size_t c = 0; c < columns.size(); ++c)
    {
        for (std::size_t i = 0; i < columns[c].size(); ++i)
        {
            const std::size_t r = columns[c].size() - 1 - i;
            const std::int32_t steps = columns[c][i];
            k.scaled_array[r][c] = steps;
            k.raw_array[r][c] = steps == kVoid ? std::int16_t{-32767}
                                               : static_cast<std::int16_t>(steps / steps_per_unit);
        }
    }
    for (std::int16_t r = 0; r < k.nrows; ++r)
    {
        k.take_row_range(r);
    }
}

// One Type B record of a profile in steps (south first), as scaled_array holds it.
std::string scaled_profile(const std::vector<std::int32_t>& steps_south_first,
                           std::int32_t steps_per_unit)
{
    kelvane4 k{kelvane4::NoRun{}};
    // Profile 2 is the grid's second column; the first holds what must not be written, nor
    // enter the second's range.
    fill_scaled_grid(
        k, {std::vector<std::int32_t>(steps_south_first.size(), 77777), steps_south_first},
        steps_per_unit);
    const fixture::WrittenRecord written =
        fixture::write_record(k, [](kelvane4& writer)
                              { writer.WriteTypeBRecord(2, writer.nrows, 512350.0F, 3920010.0F); });
    EXPECT_EQ(k.run_result.failed(), false) << written.console;
    return written.record;
}

std::string fields(std::initializer_list<const char*> texts)
{
    std::string out;
    for (const char* t : texts)
    {
        out += t;
    }
    return out;
}

// The header keeps the whole-unit layout with the range in units and decimals; every elevation
// is its integer in steps, an interior void -32767, end voids left out.
TEST(ZResolution, TypeBProfileInSteps)
{
    struct Case
    {
        const char* name;
        std::int32_t steps;
        std::vector<std::int32_t> values;
        const char* header; // 13-18 and 49-144
        std::string elevations;
    };
    const std::string zero = "   0.000000000000000e+00";
    const Case cases[] = {
        {"tenths",
         10,
         {20983, -126, kVoid, 99999, 89999, 90000},
         "     6   3.920010000000000e+06   0.000000000000000e+00  -1.260000000000000e+01"
         "   9.999900000000000e+03",
         fields({" 20983", "  -126", "-32767", " 99999", " 89999", " 90000"})},
        {"all void",
         100,
         {kVoid, kVoid},
         "     0   3.920010000000000e+06   0.000000000000000e+00   3.276700000000000e+04"
         "   0.000000000000000e+00",
         ""},
        {"voids at the ends",
         100,
         {kVoid, 5, kVoid},
         "     1   3.920020000000000e+06   0.000000000000000e+00   5.000000000000000e-02"
         "   5.000000000000000e-02",
         "     5"},
        {"hundredths below zero",
         100,
         {-99999, -1},
         "     2   3.920010000000000e+06   0.000000000000000e+00  -9.999900000000000e+02"
         "  -1.000000000000000e-02",
         fields({"-99999", "    -1"})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string record = scaled_profile(c.values, c.steps);
        ASSERT_EQ(record.size(), 1026U);
        EXPECT_EQ(columns(record, 1, 12), "     1     2");
        EXPECT_EQ(columns(record, 19, 48), "     1   5.123500000000000e+05");
        EXPECT_EQ(columns(record, 13, 18) + columns(record, 49, 144), c.header);
        std::string expected = c.elevations;
        expected += std::string(146 * 6 - expected.size(), ' ') + "    \r\n";
        EXPECT_EQ(record.substr(144), expected);
    }
}

// Elevations of a profile fill the blocks as in whole units: 146, then 170 a block.
TEST(ZResolution, TypeBBlocksInSteps)
{
    std::vector<std::int32_t> values(317, 99999);
    values[146] = -99999;
    // In hundredths: -999.99 is an elevation (-9999.9 would be -9999 m, a void).
    const std::string record = scaled_profile(values, 100);
    ASSERT_EQ(record.size(), 3U * 1026U);
    EXPECT_EQ(columns(record, 13, 18), "   317");
    // The range of the written elevations: -999.99 and 999.99 units.
    EXPECT_EQ(columns(record, 97, 144), "  -9.999900000000000e+02   9.999900000000000e+02");
    EXPECT_EQ(columns(record, 145, 150), " 99999");
    EXPECT_EQ(columns(record, 1015, 1026), " 99999    \r\n");
    EXPECT_EQ(columns(record, 1027, 1032), "-99999");
    EXPECT_EQ(columns(record, 2041, 2052), " 99999    \r\n");
    EXPECT_EQ(columns(record, 2053, 2058), " 99999");
    EXPECT_EQ(columns(record, 2059, 3078), std::string(1014, ' ') + "    \r\n");
}

// A value of six digits without a sign would touch the field before it: the writer never
// puts one. settle_scaled_array refuses such a grid first; were one to reach the writer, its
// field is asterisks and the run fails. Six digits with a minus sign are written.
TEST(ZResolution, TypeBNeverWritesSixDigitsWithoutASign)
{
    for (const std::int32_t steps : {10, 100})
    {
        SCOPED_TRACE(steps);
        kelvane4 k{kelvane4::NoRun{}};
        fill_scaled_grid(k, {{99999, 100000, -99999}}, steps);
        const fixture::WrittenRecord written = fixture::write_record(
            k, [](kelvane4& writer)
            { writer.WriteTypeBRecord(1, writer.nrows, 512350.0F, 3920010.0F); });
        EXPECT_EQ(columns(written.record, 145, 162), " 99999******-99999");
        EXPECT_EQ(k.run_result.failed(), true);
        EXPECT_EQ(k.run_result.failure, control::RunResult::Failure::kField);
    }
}

} // namespace
