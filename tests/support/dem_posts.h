// Post by post against a clean DEM: each post of a DEM, found by its profile and northing, is the
// clean DEM's post there or void. Voids before a profile's first and after its last elevation
// are not written, so a post the clean DEM leaves out is void there. It needs no test framework,
// so the fuzz target and the sweep tool use it too.
#pragma once

#include "tests/support/dem_reader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fixture
{

inline constexpr std::int32_t kDemVoid = -32767;

// The posts of every profile by (profile, northing in steps of the y resolution).
inline std::map<std::pair<std::size_t, std::int64_t>, std::int32_t> dem_posts(const DemFile& dem)
{
    std::map<std::pair<std::size_t, std::int64_t>, std::int32_t> posts;
    const double step = dem.a.resolution[1] > 0.0 ? dem.a.resolution[1] : 1.0;
    for (std::size_t p = 0; p < dem.profiles.size(); ++p)
    {
        const DemProfile& profile = dem.profiles[p];
        const auto first = static_cast<std::int64_t>(std::llround(profile.y / step));
        for (std::size_t j = 0; j < profile.elevations.size(); ++j)
        {
            posts[{p, first + static_cast<std::int64_t>(j)}] = profile.elevations[j];
        }
    }
    return posts;
}

// Empty when every post of dem is clean's post at its place or void; else the first post that
// is neither, or why the two cannot be compared. Both DEMs have CR LF record ends.
inline std::string post_fault(const std::vector<std::uint8_t>& dem,
                              const std::vector<std::uint8_t>& clean)
{
    const DemReader reader(dem);
    const DemReader clean_reader(clean);
    if (!reader.ok() || !clean_reader.ok())
    {
        return "a DEM does not read back: " + (reader.ok() ? clean_reader.error() : reader.error());
    }
    if (reader.dem().profiles.size() != clean_reader.dem().profiles.size())
    {
        return "the DEMs have different profile counts";
    }
    const auto clean_posts = dem_posts(clean_reader.dem());
    for (const auto& [place, value] : dem_posts(reader.dem()))
    {
        const auto found = clean_posts.find(place);
        const std::int32_t meant = found == clean_posts.end() ? kDemVoid : found->second;
        if (value != meant && value != kDemVoid)
        {
            return "profile " + std::to_string(place.first + 1) + ", northing step " +
                   std::to_string(place.second) + ": " + std::to_string(value) + ", clean " +
                   std::to_string(meant);
        }
    }
    return "";
}

} // namespace fixture
