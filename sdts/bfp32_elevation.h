// The elevation a decoded BFP32 value is stored as.
#pragma once

#include <cstdint>

#include "core/elevation.h"
#include "core/floating.h"

namespace sdts
{

// A truncated value as the stored elevation: itself within 16 bits, else the void, never its
// low 16 bits, which would pass for a plausible elevation.
constexpr std::int16_t elevation_of_integer(std::int64_t truncated)
{
    return truncated < -32768 || truncated > 32767 ? platform::kVoidElevation
                                                   : static_cast<std::int16_t>(truncated);
}

// True for exponent fields 1 to 254: the decoded value of such a word is exactly its
// single-precision value. The two reserved fields decode differently.
inline bool decodes_as_single(std::uint32_t word)
{
    const std::uint32_t field = (word >> 23) & 0xFFU;
    return field != 0 && field != 0xFFU;
}

// The elevation of a word that decodes as a single: that float truncated toward zero, or the
// void for a value beyond 16 bits (one with no 64-bit integer among them). Much cheaper than
// truncating the extended result, and the same integer.
inline std::int16_t single_elevation(std::uint32_t word)
{
    return elevation_of_integer(
        sdts::truncate_to_int64(sdts::float_from_bits(word), platform::kVoidElevation));
}

// The elevation of `word` whose decoded value is `result`: the result truncated toward zero,
// or the void for a result beyond 16 bits.
inline std::int16_t bfp32_elevation(std::uint32_t word, long double result)
{
    return decodes_as_single(word)
               ? single_elevation(word)
               : elevation_of_integer(sdts::truncate_to_int64(result, platform::kVoidElevation));
}

} // namespace sdts
