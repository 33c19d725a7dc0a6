// The preview grid: the grid the profiles are written from, in the rows the CEL0 records filled.
#include "control/KELVANE7.h"
#include "control/preview_grid.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Fills a converter's raw grid by hand, without reading any module, and checks what
// control::preview_grid makes of it. The helper turn sets the size, allocates the rows, copies the
// values in and processes them, in that order. The tests then compare size, elevations, spacing
// and unit factor, and last the empty grid of a converter that skipped those steps.
struct PreviewCase
{
    const char* what;
    std::int16_t rows;
    std::int16_t cols;
    std::vector<std::int16_t> raw; // row-major, the northern row first
};

// The first two cases hold the same six values in opposite shapes, so swapped counts show even
// where the flat lists agree.
const PreviewCase kPreviews[] = {
    {"2_by_3", 2, 3, {1, 2, 3, 4, 5, 6}},
    {"3_by_2", 3, 2, {1, 2, 3, 4, 5, 6}},
    {"1_by_4", 1, 4, {9, 8, 7, 6}},
    {"4_by_1", 4, 1, {9, 8, 7, 6}},
    // Negative elevations, voids and fill keep their 16 bits.
    {"signs", 2, 3, {-1, -32767, -32766, 32767, -1000, 0}},
};

// A converter whose raw grid holds raw, made ready for its profiles as a conversion does.
void turn(kelvane4& k, const PreviewCase& c)
{
    k.nrows = c.rows;
    k.ncols = c.cols;
    ASSERT_TRUE(k.setup_array(c.rows, c.cols));
    for (std::size_t i = 0; i < c.raw.size(); ++i)
    {
        // Splits the flat index into row and column: with 3 columns, i = 4 lands in row 1, column
        // 1.
        k.raw_array[i / static_cast<std::size_t>(c.cols)][i % static_cast<std::size_t>(c.cols)] =
            c.raw[i];
    }
    k.process_array();
}

TEST(PreviewGrid, RowsComeInTheOrderTheyWereRead)
{
    for (const auto& c : kPreviews)
    {
        SCOPED_TRACE(c.what);
        kelvane4 k{kelvane4::NoRun{}};
        turn(k, c);
        const shade::Grid grid = control::preview_grid(k);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.columns, c.cols);
        EXPECT_EQ(grid.elevations, c.raw);
    }
}

struct ScaleCase
{
    std::int16_t spacing_code;
    const char* unit;
    double spacing;
    double metres_per_unit;
};

// Code 3 means 30 and code 1 means 10; code 2 is neither and expects a spacing of 0.
const ScaleCase kScales[] = {
    {3, "METERS", 30.0, 1.0}, {1, "METERS", 10.0, 1.0}, {3, "FEET", 30.0, 0.3048},
    {1, "", 10.0, 1.0},       {2, "METERS", 0.0, 1.0},
};

TEST(PreviewGrid, SpacingAndElevationUnitAreTheDemHeaders)
{
    for (const auto& c : kScales)
    {
        SCOPED_TRACE(std::to_string(c.spacing_code) + " " + c.unit);
        kelvane4 k{kelvane4::NoRun{}};
        turn(k, kPreviews[0]);
        // Set after the profiles are ready, so preview_grid has to take spacing and unit from the
        // converter when called.
        k.grid_spacing = c.spacing_code;
        std::strncpy(k.elevation_unit, c.unit, sizeof k.elevation_unit - 1);
        const shade::Grid grid = control::preview_grid(k);
        EXPECT_EQ(grid.spacing, c.spacing);
        EXPECT_EQ(grid.metres_per_unit, c.metres_per_unit);
    }
}

TEST(PreviewGrid, NoProfilesNoGrid)
{
    kelvane4 k{kelvane4::NoRun{}};
    // A size alone, with no rows set up or processed, must still give a 0 by 0 grid.
    k.nrows = 3;
    k.ncols = 3;
    const shade::Grid grid = control::preview_grid(k);
    EXPECT_EQ(grid.rows, 0);
    EXPECT_EQ(grid.columns, 0);
    EXPECT_TRUE(grid.elevations.empty());
}

} // namespace
