// Hillshade: Horn's slope and aspect from each 3 x 3 neighbourhood, lit from the north-west.
#include "shade/hillshade.h"

#include <cmath>
#include <cstddef>

#include "core/floating.h"
#include "core/z_resolution.h"

namespace shade
{
namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kAzimuthDegrees = 315.0; // clockwise from north
constexpr double kAltitudeDegrees = 45.0;
constexpr std::uint8_t kOpaque = 255;
constexpr std::uint8_t kTransparent = 0;

// Unit vector towards the light: x east, y north, z up.
struct Light
{
    double east;
    double north;
    double up;
};

Light light()
{
    const double azimuth = kAzimuthDegrees * kPi / 180.0;
    const double altitude = kAltitudeDegrees * kPi / 180.0;
    return {std::sin(azimuth) * std::cos(altitude), std::cos(azimuth) * std::cos(altitude),
            std::sin(altitude)};
}

// The 3 x 3 neighbourhood of one post in metres: z[1 + dr][1 + dc] is the post dr rows south
// and dc columns east of it, present[...] false where that post lies outside the grid or is
// void. Horn's gradient eastward is the weighted mean of the differences across the northern,
// middle and southern rows, weighted 1, 2, 1 (northward likewise with the columns). At an edge
// or next to a void a line of three that lacks one end takes the one-sided difference from
// its middle post, and a line with fewer than two posts is left out of the mean, so a plane
// shades alike at the edges and beside voids as inside. With no line left the gradient is 0.
class Neighbourhood
{
  public:
    Neighbourhood(const Grid& grid, int row, int column)
    {
        for (int dr = -1; dr <= 1; ++dr)
        {
            for (int dc = -1; dc <= 1; ++dc)
            {
                const int r = row + dr;
                const int c = column + dc;
                bool here = r >= 0 && r < grid.rows && c >= 0 && c < grid.columns;
                double value = 0.0;
                if (here)
                {
                    const std::int16_t raw =
                        grid.elevations[static_cast<std::size_t>(r) *
                                            static_cast<std::size_t>(grid.columns) +
                                        static_cast<std::size_t>(c)];
                    here = is_elevation(raw);
                    value = static_cast<double>(raw) * grid.metres_per_unit;
                }
                present_[1 + dr][1 + dc] = here;
                z_[1 + dr][1 + dc] = value;
            }
        }
    }

    // Rise per metre eastward.
    double east_gradient(double spacing) const
    {
        Mean mean;
        for (int i = 0; i < 3; ++i)
        {
            mean.add(kWeights[i], line({present_[i][0], present_[i][1], present_[i][2]},
                                       {z_[i][0], z_[i][1], z_[i][2]}, spacing));
        }
        return mean.value();
    }
    // Rise per metre northward: from the southern end of each column to its northern end.
    double north_gradient(double spacing) const
    {
        Mean mean;
        for (int j = 0; j < 3; ++j)
        {
            mean.add(kWeights[j], line({present_[2][j], present_[1][j], present_[0][j]},
                                       {z_[2][j], z_[1][j], z_[0][j]}, spacing));
        }
        return mean.value();
    }

  private:
    static constexpr double kWeights[3] = {1.0, 2.0, 1.0};

    // A difference across a line of three posts, or none.
    struct Difference
    {
        bool found;
        double slope;
    };

    struct Mean
    {
        double sum = 0.0;
        double weights = 0.0;
        void add(double weight, Difference difference)
        {
            if (difference.found)
            {
                sum += weight * difference.slope;
                weights += weight;
            }
        }
        double value() const
        {
            return weights > 0.0 ? sum / weights : 0.0;
        }
    };

    struct Three
    {
        bool first;
        bool middle;
        bool last;
    };
    struct Values
    {
        double first;
        double middle;
        double last;
    };

    // Rise per metre from the first post of a line to its last.
    static Difference line(Three present, Values z, double spacing)
    {
        if (present.first && present.last)
        {
            return {true, (z.last - z.first) / (2.0 * spacing)};
        }
        if (present.middle && present.last)
        {
            return {true, (z.last - z.middle) / spacing};
        }
        if (present.first && present.middle)
        {
            return {true, (z.middle - z.first) / spacing};
        }
        return {false, 0.0};
    }

    bool present_[3][3] = {};
    double z_[3][3] = {};
};

// Grey 0-255: 255 times the cosine of the angle between the surface normal and the light,
// nothing for a surface facing away from it.
std::uint8_t grey(double east_gradient, double north_gradient, const Light& towards)
{
    // The normal of z = f(x, y) is (-dz/dx, -dz/dy, 1), here divided by its length.
    const double length =
        sdts::square_root(1.0 + east_gradient * east_gradient + north_gradient * north_gradient);
    const double lit =
        (towards.up - east_gradient * towards.east - north_gradient * towards.north) / length;
    if (!(lit > 0.0))
    {
        return 0;
    }
    const auto value = static_cast<long>(sdts::round_half_away(255.0 * lit));
    return static_cast<std::uint8_t>(value > 255 ? 255 : value);
}

} // namespace

bool is_elevation(std::int16_t value)
{
    return !dem::is_void_elevation(value);
}

Picture hillshade(const Grid& grid)
{
    Picture picture;
    if (grid.rows <= 0 || grid.columns <= 0 ||
        grid.elevations.size() !=
            static_cast<std::size_t>(grid.rows) * static_cast<std::size_t>(grid.columns))
    {
        return picture;
    }
    picture.width = grid.columns;
    picture.height = grid.rows;
    picture.grey_alpha.assign(grid.elevations.size() * 2, 0);
    const Light towards = light();
    // A spacing of 0 (unknown) is shaded as 1 m rather than divided by.
    const double spacing = grid.spacing > 0.0 ? grid.spacing : 1.0;
    std::size_t at = 0;
    for (int row = 0; row < grid.rows; ++row)
    {
        for (int column = 0; column < grid.columns; ++column, at += 2)
        {
            if (!is_elevation(grid.elevations[at / 2]))
            {
                picture.grey_alpha[at] = 0;
                picture.grey_alpha[at + 1] = kTransparent;
                continue;
            }
            const Neighbourhood around(grid, row, column);
            picture.grey_alpha[at] =
                grey(around.east_gradient(spacing), around.north_gradient(spacing), towards);
            picture.grey_alpha[at + 1] = kOpaque;
        }
    }
    return picture;
}

} // namespace shade
