// Hillshade of small grids whose shade is known: flat, planes facing each compass point, voids.
#include "shade/hillshade.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr std::int16_t kVoid = -32767;
constexpr std::int16_t kFill = -32766;

// A grid of rows x columns whose post at (row, column) is base + south * row + east * column:
// row 0 is the northern edge.
shade::Grid plane(int rows, int columns, int base, int south, int east, double spacing,
                  double metres_per_unit = 1.0)
{
    shade::Grid grid;
    grid.rows = rows;
    grid.columns = columns;
    grid.spacing = spacing;
    grid.metres_per_unit = metres_per_unit;
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            grid.elevations.push_back(static_cast<std::int16_t>(base + south * r + east * c));
        }
    }
    return grid;
}

void set(shade::Grid& grid, int row, int column, std::int16_t value)
{
    grid.elevations[static_cast<std::size_t>(row * grid.columns + column)] = value;
}

// The picture as text, one line a row, each pixel its grey or "--" when transparent, so a
// failure shows where the shade went wrong.
std::string rendered(const shade::Picture& picture)
{
    std::string text;
    for (int r = 0; r < picture.height; ++r)
    {
        for (int c = 0; c < picture.width; ++c)
        {
            const std::size_t at = static_cast<std::size_t>(r * picture.width + c) * 2;
            const std::uint8_t alpha = picture.grey_alpha[at + 1];
            text += c == 0 ? "" : " ";
            if (alpha == 0)
            {
                text += " --";
                continue;
            }
            const std::string grey = std::to_string(picture.grey_alpha[at]);
            text += std::string(3 - grey.size(), ' ') + grey;
            if (alpha != 255)
            {
                text += "?";
            }
        }
        text += "\n";
    }
    return text;
}

// rows x columns pixels of one grey.
std::string uniform(int rows, int columns, int grey)
{
    const std::string pixel = std::to_string(grey);
    std::string line;
    for (int c = 0; c < columns; ++c)
    {
        line += (c == 0 ? "" : " ") + std::string(3 - pixel.size(), ' ') + pixel;
    }
    std::string text;
    for (int r = 0; r < rows; ++r)
    {
        text += line + "\n";
    }
    return text;
}

TEST(Hillshade, FlatGridIsLitBySineOfTheAltitude)
{
    // 255 * sin 45 degrees = 180.3, at the edges and corners as well.
    const shade::Picture picture = shade::hillshade(plane(4, 6, 250, 0, 0, 30.0));
    EXPECT_EQ(picture.width, 6);
    EXPECT_EQ(picture.height, 4);
    ASSERT_EQ(picture.grey_alpha.size(), std::size_t{4 * 6 * 2});
    EXPECT_EQ(rendered(picture), uniform(4, 6, 180));
}

struct PlaneCase
{
    const char* facing; // the direction the plane falls toward
    int south;          // rise per row southward
    int east;           // rise per column eastward
    int grey;
};

// Steps of one post's spacing: a 45 degree slope toward the four sides, 54.7 degrees toward
// the corners. With n the unit normal and l the unit vector toward the light:
// north (0.5 + 0.707) / 1.414 = 0.854 -> 218; south (0.707 - 0.5) / 1.414 = 0.146 -> 37;
// north-west (0.707 + 1) / 1.732 = 0.986 -> 251; south-east facing away -> 0;
// north-east and south-west 0.707 / 1.732 = 0.408 -> 104.
const PlaneCase kPlanes[] = {
    {"north", 30, 0, 218},       {"north-east", 30, -30, 104}, {"east", 0, -30, 37},
    {"south-east", -30, -30, 0}, {"south", -30, 0, 37},        {"south-west", -30, 30, 104},
    {"west", 0, 30, 218},        {"north-west", 30, 30, 251},
};

TEST(Hillshade, PlaneFacingEachCompassPointShadesAlikeToItsEdges)
{
    for (const auto& c : kPlanes)
    {
        SCOPED_TRACE(c.facing);
        const shade::Picture picture = shade::hillshade(plane(5, 5, 1000, c.south, c.east, 30.0));
        EXPECT_EQ(rendered(picture), uniform(5, 5, c.grey));
    }
}

TEST(Hillshade, GradientIsRiseOverSpacingWithElevationsInMetres)
{
    // 10 m posts with 10 m steps: the same 45 degree north-facing slope.
    EXPECT_EQ(rendered(shade::hillshade(plane(3, 4, 100, 10, 0, 10.0))), uniform(3, 4, 218));
    // 100 ft steps on 30.48 m posts: 45 degrees once the feet are metres.
    EXPECT_EQ(rendered(shade::hillshade(plane(3, 4, 500, 100, 0, 30.48, 0.3048))),
              uniform(3, 4, 218));
    // The same numbers taken as metres: a slope of 73 degrees, (0.5 * 3.28 + 0.707) / 3.43.
    EXPECT_EQ(rendered(shade::hillshade(plane(3, 4, 500, 100, 0, 30.48))), uniform(3, 4, 175));
}

TEST(Hillshade, RowZeroIsNorthAndColumnZeroWest)
{
    // A mound: the posts around the raised centre fall away from it, so the north-west one
    // faces the light and the south-east one faces away.
    shade::Grid grid = plane(3, 3, 100, 0, 0, 30.0);
    set(grid, 1, 1, 160);
    const shade::Picture picture = shade::hillshade(grid);
    const auto grey = [&](int row, int column)
    { return picture.grey_alpha[static_cast<std::size_t>(row * 3 + column) * 2]; };
    EXPECT_EQ(grey(1, 1), 180) << rendered(picture);
    EXPECT_GT(grey(0, 0), 180) << rendered(picture);
    EXPECT_LT(grey(2, 2), 180) << rendered(picture);
    EXPECT_EQ(grey(0, 2), grey(2, 0)) << rendered(picture);
}

TEST(Hillshade, CornersCountOnceAndSidesTwice)
{
    // On 30 m posts, the north-east corner 240 m up gives the centre a rise of 240 / 240 = 1
    // both eastward and northward: facing south-west, 104. The east side 120 m up gives
    // 2 * 120 / 240 = 1 eastward alone: facing west, 218.
    shade::Grid corner = plane(3, 3, 0, 0, 0, 30.0);
    set(corner, 0, 2, 240);
    EXPECT_EQ(shade::hillshade(corner).grey_alpha[4 * 2], 104)
        << rendered(shade::hillshade(corner));
    shade::Grid side = plane(3, 3, 0, 0, 0, 30.0);
    set(side, 1, 2, 120);
    EXPECT_EQ(shade::hillshade(side).grey_alpha[4 * 2], 218) << rendered(shade::hillshade(side));
}

TEST(Hillshade, VoidAndFillPostsAreTransparentAndLeaveTheirNeighboursOnThePlane)
{
    // A north-facing plane with a void inside, a fill post on the edge and a void corner.
    shade::Grid grid = plane(5, 5, 1000, 30, 0, 30.0);
    set(grid, 2, 2, kVoid);
    set(grid, 0, 3, kFill);
    set(grid, 4, 4, kVoid);
    EXPECT_EQ(rendered(shade::hillshade(grid)), "218 218 218  -- 218\n"
                                                "218 218 218 218 218\n"
                                                "218 218  -- 218 218\n"
                                                "218 218 218 218 218\n"
                                                "218 218 218 218  --\n");
}

TEST(Hillshade, PostWithNoNeighbourOnEitherSideHasNoSlopeThatWay)
{
    // One row: nothing north or south, so only the eastward fall counts (toward east: 37).
    EXPECT_EQ(rendered(shade::hillshade(plane(1, 4, 300, 0, -30, 30.0))), uniform(1, 4, 37));
    // A post between two voids on a flat grid shades flat.
    shade::Grid grid = plane(1, 3, 300, 0, 0, 30.0);
    set(grid, 0, 0, kVoid);
    set(grid, 0, 2, kVoid);
    EXPECT_EQ(rendered(shade::hillshade(grid)), " -- 180  --\n");
}

struct ValueCase
{
    std::int16_t value;
    bool elevation;
};

const ValueCase kValues[] = {
    {-32767, false}, {-32766, false}, {-1000, false}, {-999, true},
    {0, true},       {30000, true},   {30001, false}, {32767, false},
};

TEST(Hillshade, VoidRuleIsTheDemWriters)
{
    for (const auto& c : kValues)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(shade::is_elevation(c.value), c.elevation);
        shade::Grid grid = plane(1, 1, 0, 0, 0, 30.0);
        set(grid, 0, 0, c.value);
        EXPECT_EQ(rendered(shade::hillshade(grid)), c.elevation ? "180\n" : " --\n");
    }
}

TEST(Hillshade, GridWhoseSizeDoesNotMatchItsValuesGivesNoPicture)
{
    shade::Grid grid = plane(2, 2, 0, 0, 0, 30.0);
    grid.elevations.pop_back();
    const shade::Picture picture = shade::hillshade(grid);
    EXPECT_EQ(picture.width, 0);
    EXPECT_EQ(picture.height, 0);
    EXPECT_TRUE(picture.grey_alpha.empty());
}

} // namespace
