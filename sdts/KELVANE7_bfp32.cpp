// BFP32 decoding: sign, exponent, significand and value of a 32-bit IEEE single pattern,
// computed arithmetically in extended precision.
// Defines: GetSignBit GetExponent GetMantissa GetResult
#include "control/KELVANE7.h"
#include "platform/floating.h"

std::int16_t kelvane4::GetSignBit(std::uint32_t someint)
{
    return (someint >> 31) == 1U ? 1 : 0;
}

std::int16_t kelvane4::GetExponent(std::uint32_t someint)
{
    return static_cast<std::int16_t>(static_cast<int>((someint >> 23) & 0xFFU) - 127);
}

// The significand: the 23 fraction bits as a binary fraction, plus the leading 1 unless
// the exponent stored last (by GetExponent for this word) is -127.
long double kelvane4::GetMantissa(std::uint32_t someint)
{
    // Every fraction bit j (weight 2^-(23-j) for bit j counted from the lowest) is an
    // exact power of two, so scaling the 23-bit integer by 2^-23 gives the same sum.
    const std::uint32_t fraction = someint & 0x7FFFFFU;
    long double sum = platform::scale_by_power_of_two(static_cast<long double>(fraction), -23);
    if (exponent != -127)
    {
        sum += 1.0L;
    }
    return sum;
}

// (-1)^signbit x 2^exponent x mantissa, in extended precision.
long double kelvane4::GetResult(long double mantissa, std::int16_t signbit, std::int16_t exponent)
{
    if ((signbit == 0 || signbit == 1) && exponent >= -1022 && exponent <= 1023)
    {
        // 2^exponent is a double here, so scaling is exact and equals the product.
        const long double magnitude = platform::scale_by_power_of_two(mantissa, exponent);
        return signbit == 0 ? magnitude : -magnitude;
    }
    const long double s = platform::power(-1.0, signbit);
    const long double p = platform::power(2.0, exponent);
    return (p * s) * mantissa;
}
