// Floating point for the BFP32 decoding and the corner numbers: the formats assumed, exact
// powers of two, bit patterns, truncation to integers, narrowing to single precision; and the
// rounding and the square root the program needs, done here so that it needs no maths library
// (loading it took a tenth of a millisecond of every run).
#pragma once

#include <cstdint>
#include <limits>

namespace sdts
{

static_assert(std::numeric_limits<long double>::digits == 64,
              "extended precision must be the 80-bit format with a 64-bit significand");
static_assert(std::numeric_limits<float>::is_iec559, "float must be IEEE 754 single");

// 2^exponent exactly, for exponent from -1022 to 1023 (normal doubles).
double power_of_two(int exponent);

// The single-precision number whose IEEE 754 bit pattern is `bits`.
float float_from_bits(std::uint32_t bits);

// Truncates toward zero. A value with no 32-bit integer (NaN, or outside the range)
// gives INT32_MIN, the processor's "integer indefinite" result.
std::int32_t truncate_to_int32(float value);

// Truncates toward zero to a 64-bit integer; a value with no such integer
// (NaN, or magnitude 2^63 or more) gives `out_of_range`.
std::int64_t truncate_to_int64(long double value, std::int64_t out_of_range);
// The same for a single-precision value.
std::int64_t truncate_to_int64(float value, std::int64_t out_of_range);

// Rounds a double to single precision as IEEE 754 does: a value beyond the single
// range becomes an infinity of its sign.
float narrow_to_float(double value);

// The whole number nearest `value`, halves away from zero: what std::round gives (the sign of
// zero included), for every double.
double round_half_away(double value);

// The square root, correctly rounded as IEEE 754 has it (std::sqrt's result) for every value
// at or above zero.
double square_root(double value);

} // namespace sdts
