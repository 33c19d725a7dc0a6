// The row range kernels: the vector forms give the scalar reference's column keys and Type A
// range on rows of every length around their steps, with cells weighted toward the void bounds
// and the ends of the 16-bit range, where a signed/unsigned or off-by-one slip shows; the
// reference itself on rows whose answers are known.
#include "grid/row_range_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/elevation_range.h"
#include "platform/processor.h"

namespace
{

using Cells = std::vector<std::int16_t>;

Cells random_cells(std::mt19937& random, std::size_t count)
{
    static const std::int16_t kEdges[] = {-32768, -32767, -32766, -1001, -1000, -999,  -1,   0, 1,
                                          8999,   9000,   9001,   29999, 30000, 30001, 32767};
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kEdges)) - 1);
    std::uniform_int_distribution<int> coin(0, 2);
    Cells cells(count);
    for (auto& cell : cells)
    {
        const int c = coin(random);
        cell = static_cast<std::int16_t>(c == 0   ? kEdges[pick(random)]
                                         : c == 1 ? any(random)
                                                  : any(random) % 2000);
    }
    return cells;
}

// The keys and range after a few rows, as one kernel takes them.
struct Taken
{
    Cells low;
    Cells high;
    std::int16_t min = dem::kEmptyMin;
    std::int16_t max = dem::kEmptyMax;
};

Taken take(const grid::RowRangeKernel& kernel, const std::vector<Cells>& rows)
{
    Taken t;
    const std::size_t count = rows.empty() ? 0 : rows[0].size();
    t.low.assign(count, dem::kEmptyLowKey);
    t.high.assign(count, dem::kEmptyHighKey);
    for (const auto& row : rows)
    {
        kernel.take(row.data(), static_cast<int>(count), t.low.data(), t.high.data(), t.min, t.max);
    }
    return t;
}

::testing::AssertionResult same(const Taken& got, const Taken& want)
{
    for (std::size_t i = 0; i < want.low.size(); ++i)
    {
        if (got.low[i] != want.low[i] || got.high[i] != want.high[i])
        {
            return ::testing::AssertionFailure()
                   << "column " << i << ": keys " << got.low[i] << "/" << got.high[i]
                   << ", the reference " << want.low[i] << "/" << want.high[i];
        }
    }
    if (got.min != want.min || got.max != want.max)
    {
        return ::testing::AssertionFailure() << "range " << got.min << ".." << got.max
                                             << ", the reference " << want.min << ".." << want.max;
    }
    return ::testing::AssertionSuccess();
}

class VectorRowRange : public ::testing::TestWithParam<const grid::RowRangeKernel*>
{
};

TEST_P(VectorRowRange, GivesTheReferencesKeysAndRange)
{
    if (GetParam() == &grid::kAvx2RowRange && !platform::has_avx2())
    {
        GTEST_SKIP() << "this processor has no AVX2";
    }
    std::mt19937 random(27);
    for (std::size_t count = 0; count <= 70; ++count)
    {
        for (int round = 0; round < 40; ++round)
        {
            std::vector<Cells> rows;
            for (int r = 0; r < 3; ++r)
            {
                rows.push_back(random_cells(random, count));
            }
            SCOPED_TRACE("columns " + std::to_string(count) + ", round " + std::to_string(round));
            ASSERT_TRUE(same(take(*GetParam(), rows), take(grid::kScalarRowRange, rows)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, VectorRowRange,
                         ::testing::Values(&grid::kSse2RowRange, &grid::kAvx2RowRange),
                         [](const auto& param_info)
                         { return std::string(param_info.param->name); });

// The reference on rows whose answers are known: voids and values above 30000 in no range, the
// extremes in every column and every lane position of a vector step.
TEST(ScalarRowRange, KeepsTheElevationsOfEachColumnAndOfTheGrid)
{
    const std::vector<Cells> rows = {
        {-32767, -1000, -999, 0, 30000, 30001, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
        {12, -32767, 40, -1001, 29999, -5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, -998},
    };
    const Taken t = take(grid::kScalarRowRange, rows);
    EXPECT_EQ(t.min, -999);
    EXPECT_EQ(t.max, 30000);
    const std::int16_t want_min[] = {12, dem::kEmptyMin, -999, 0, 29999, -5};
    const std::int16_t want_max[] = {12, dem::kEmptyMax, 40, 0, 30000, -5};
    for (std::size_t c = 0; c < std::size(want_min); ++c)
    {
        SCOPED_TRACE(c);
        const dem::ElevationRange r = dem::range_of_keys(t.low[c], t.high[c]);
        EXPECT_EQ(r.min, want_min[c]);
        EXPECT_EQ(r.max, want_max[c]);
    }
    const dem::ElevationRange last = dem::range_of_keys(t.low[17], t.high[17]);
    EXPECT_EQ(last.min, -998);
    EXPECT_EQ(last.max, 5);
}

TEST(ScalarRowRange, ARowWithNoElevationLeavesTheRangeAsItWas)
{
    const std::vector<Cells> rows = {{-32767, 30001, -1000, 32767}};
    const Taken t = take(grid::kScalarRowRange, rows);
    EXPECT_EQ(t.min, dem::kEmptyMin);
    EXPECT_EQ(t.max, dem::kEmptyMax);
    for (std::size_t c = 0; c < rows[0].size(); ++c)
    {
        EXPECT_TRUE(dem::range_of_keys(t.low[c], t.high[c]).empty()) << "column " << c;
    }
}

} // namespace
