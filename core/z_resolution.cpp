// The z resolutions the DEM can be written at, and elevations in steps as decimal text.
#include "core/z_resolution.h"

namespace dem
{
namespace
{

struct Resolution
{
    const char* text;
    std::int32_t steps;
};

constexpr Resolution kResolutions[] = {{"1", 1}, {"0.1", 10}, {"0.01", 100}};

} // namespace

std::int32_t steps_for_resolution(const std::string& text)
{
    for (const Resolution& r : kResolutions)
    {
        if (text == r.text)
        {
            return r.steps;
        }
    }
    return 0;
}

const char* resolution_text(std::int32_t steps_per_unit)
{
    for (const Resolution& r : kResolutions)
    {
        if (steps_per_unit == r.steps)
        {
            return r.text;
        }
    }
    return "?";
}

std::string steps_text(std::int64_t steps, std::int32_t steps_per_unit)
{
    // Magnitude in unsigned arithmetic, so that the lowest 64-bit value has one too.
    const bool negative = steps < 0;
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(steps) + 1U : static_cast<std::uint64_t>(steps);
    std::string text = negative ? "-" : "";
    if (steps_per_unit <= 1)
    {
        return text + std::to_string(magnitude);
    }
    const auto per_unit = static_cast<std::uint64_t>(steps_per_unit);
    text += std::to_string(magnitude / per_unit);
    text += '.';
    std::string fraction = std::to_string(magnitude % per_unit);
    const std::size_t digits = std::to_string(per_unit).size() - 1;
    text += std::string(digits - fraction.size(), '0') + fraction;
    return text;
}

} // namespace dem
