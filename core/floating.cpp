// Floating point for the BFP32 decoding and the corner numbers.
#include "core/floating.h"

#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sdts
{

double power_of_two(int exponent)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(exponent + 1023) << 52;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float float_from_bits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::int32_t truncate_to_int32(float value)
{
    // 2^31 is exactly representable; every float below it in magnitude truncates
    // into range (the largest float under 2^31 is 2^31 - 128).
    if (!(value >= -2147483648.0F && value < 2147483648.0F))
    {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

std::int64_t truncate_to_int64(long double value, std::int64_t out_of_range)
{
    constexpr long double kLimit = 9223372036854775808.0L; // 2^63
    if (!(value > -kLimit && value < kLimit))
    {
        return out_of_range;
    }
    return static_cast<std::int64_t>(value);
}

std::int64_t truncate_to_int64(float value, std::int64_t out_of_range)
{
    constexpr float kLimit = 9223372036854775808.0F; // 2^63
    if (!(value > -kLimit && value < kLimit))
    {
        return out_of_range;
    }
    return static_cast<std::int64_t>(value);
}

float narrow_to_float(double value)
{
    constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
    if (value > kMax || value < -kMax)
    {
        // Values that round down to the largest float still do so.
        const double rounded_limit = kMax + std::ldexp(1.0, 103);
        if (value < rounded_limit && value > -rounded_limit)
        {
            return value > 0 ? std::numeric_limits<float>::max()
                             : -std::numeric_limits<float>::max();
        }
        return value > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

double round_half_away(double value)
{
    // From 2^52 on every double is whole; NaN and the infinities stay as they are.
    constexpr double kWholeFrom = 4503599627370496.0;
    if (!(std::fabs(value) < kWholeFrom))
    {
        return value;
    }
    // Below 2^52 the truncation and the difference are exact.
    const auto whole = static_cast<double>(static_cast<std::int64_t>(value));
    const double rest = value - whole;
    if (rest >= 0.5)
    {
        return whole + 1.0;
    }
    if (rest <= -0.5)
    {
        return whole - 1.0;
    }
    // -0.4 rounds to -0, as std::round has it.
    return std::copysign(whole, value);
}

double square_root(double value)
{
#ifdef __SSE2__
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(value)));
#else
    return std::sqrt(value);
#endif
}

} // namespace sdts
