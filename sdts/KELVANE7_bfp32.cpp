// BFP32 decoding: sign, exponent, significand and value of a 32-bit IEEE single pattern,
// computed arithmetically in extended precision.
// Defines: GetSignBit GetExponent GetMantissa GetResult
#include "core/KELVANE7.h"
#include "core/floating.h"

std::int16_t kelvane4::GetSignBit(std::uint32_t someint)
{
    return (someint >> 31) == 1U ? 1 : 0;
}

std::int16_t kelvane4::GetExponent(std::uint32_t someint)
{
    return static_cast<std::int16_t>(static_cast<int>((someint >> 23) & 0xFFU) - 127);
}

// The significand: the 23 fraction bits as a binary fraction, plus the leading 1 unless
// the exponent stored last (by GetExponent for this word) is -127. Every fraction bit is an
// exact power of two, so the sum is built exactly from the bits instead of 23 powers.
long double kelvane4::GetMantissa(std::uint32_t someint)
{
    const std::uint32_t fraction = someint & 0x7FFFFFU;
    if (exponent != -127)
    {
        // 1 + fraction / 2^23: the single with exponent field 127 and this fraction.
        return static_cast<long double>(sdts::float_from_bits(0x3F800000U | fraction));
    }
    // fraction / 2^23: exact, since the fraction has at most 23 significant bits.
    return static_cast<long double>(static_cast<float>(fraction) * 0x1p-23F);
}

// (p x s) x significand with p = 2^power and s = (-1)^sign_bit, in extended precision, for
// the sign bit (0 or 1) and the power (-127 to 128) of a word. Both factors are exact
// doubles, so they are built directly.
long double kelvane4::GetResult(long double significand, std::int16_t sign_bit, std::int16_t power)
{
    const double p = sdts::power_of_two(power);
    const double s = sign_bit == 0 ? 1.0 : -1.0;
    return static_cast<long double>(p * s) * significand;
}
