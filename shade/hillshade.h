// Shaded relief of an elevation grid: one grey pixel per post, voids and fill transparent.
#pragma once

#include <cstdint>
#include <vector>

namespace shade
{

// An elevation grid as the DEM's profiles carry it, laid out as a map: rows from north to
// south, each row west to east, elevations[row * columns + column].
struct Grid
{
    int rows = 0;
    int columns = 0;
    std::vector<std::int16_t> elevations;
    // Distance between neighbouring posts on the ground, in metres (30 or 10).
    double spacing = 0.0;
    // Metres in one unit of the elevations: 1 for metres, 0.3048 for feet.
    double metres_per_unit = 1.0;
};

// A picture of width x height pixels, top row first, two bytes a pixel: grey, then alpha
// (255 opaque, 0 transparent).
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey_alpha;
};

// False for the values the Type B writer treats as void or fill rather than as elevations
// (-1000 and below, and above 30000): its own rule.
bool is_elevation(std::int16_t value);

// The hillshade of grid: light from azimuth 315 degrees (north-west) at 45 degrees above
// the horizon, slope and aspect from each post's 3 x 3 neighbourhood. North is up and each
// post is one pixel; a void or fill post is a transparent pixel.
Picture hillshade(const Grid& grid);

} // namespace shade
