// A BFP32 value as a whole number of z steps (tenths or hundredths of the elevation unit).
#pragma once

#include <cstdint>
#include <limits>

#include "core/floating.h"

namespace sdts
{

// The scaled value of a void or fill cell; no value is ever scaled to it.
constexpr std::int32_t kScaledVoid = std::numeric_limits<std::int32_t>::min();

// A product in z steps, truncated toward zero and held in 32 bits: a product beyond them is
// kept at the nearest end (the lower end stops one above kScaledVoid).
inline std::int32_t steps_from_product(long double product)
{
    constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kLowest = kScaledVoid + 1;
    if (product >= static_cast<long double>(kHighest))
    {
        return kHighest;
    }
    if (product <= static_cast<long double>(kLowest))
    {
        return kLowest;
    }
    // No decoding gives a NaN; were one to come, it is no elevation that fits.
    return product == product ? static_cast<std::int32_t>(product) : kHighest;
}

// The word's single-precision value times steps_per_unit (10 or 100), truncated toward zero.
// The product is exact in double precision: 24 significant bits times at most 7.
inline std::int32_t scaled_single(std::uint32_t word, std::int32_t steps_per_unit)
{
    const double product =
        static_cast<double>(sdts::float_from_bits(word)) * static_cast<double>(steps_per_unit);
    return steps_from_product(static_cast<long double>(product));
}

// The same for a decoded value (the reserved exponent fields), exact in extended precision.
inline std::int32_t scaled_result(long double result, std::int32_t steps_per_unit)
{
    return steps_from_product(result * static_cast<long double>(steps_per_unit));
}

} // namespace sdts
