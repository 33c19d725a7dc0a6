// The elevation a decoded BFP32 value is stored as.
#pragma once

#include <cstdint>

#include "platform/floating.h"

namespace sdts
{

// What a BFP32 value with no 64-bit integer (magnitude 2^63 or more) is stored as.
constexpr std::int16_t kUnrepresentable = -32767;

// `result` (the decoded value of `word`) truncated toward zero, low 16 bits kept. For exponent
// fields 1 to 254 the result is exactly the single-precision value of the word, and truncating
// that float is much cheaper than truncating the extended result.
inline std::int16_t bfp32_elevation(std::uint32_t word, long double result)
{
    const std::uint32_t field = (word >> 23) & 0xFFU;
    const std::int64_t whole =
        field != 0 && field != 0xFFU
            ? platform::truncate_to_int64(platform::float_from_bits(word), kUnrepresentable)
            : platform::truncate_to_int64(result, kUnrepresentable);
    return static_cast<std::int16_t>(whole);
}

} // namespace sdts
