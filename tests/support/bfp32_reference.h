// The BFP32 decoding written out the long way (a string of fraction bits summed as library
// powers of two), to check the converter's exact-scaling decoding against, bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/KELVANE7.h"
#include "sdts/bfp32_elevation.h"

namespace bfp32_reference
{

struct Decoded
{
    std::int16_t signbit;
    std::int16_t exponent;
    long double mantissa;
    long double result;
    // The elevation the CEL0 reader stores for the word.
    std::int16_t elevation;
};

// The result truncated toward zero; -32767, the void, for a result whose truncation lies
// outside -32768 to 32767 (NaN and infinities included). Never its low 16 bits.
inline std::int16_t truncated_elevation(long double result)
{
    if (!(std::fabs(result) < 0x1p20L))
    {
        return -32767;
    }
    const auto truncated = static_cast<std::int64_t>(result);
    return truncated < -32768 || truncated > 32767 ? std::int16_t{-32767}
                                                   : static_cast<std::int16_t>(truncated);
}

// (-1)^signbit and 2^exponent from the library's double pow, then (p x s) x mantissa in
// extended precision.
inline long double power_sum_result(long double mantissa, std::int16_t signbit,
                                    std::int16_t exponent)
{
    const long double s = std::pow(-1.0, static_cast<double>(signbit));
    const long double p = std::pow(2.0, static_cast<double>(exponent));
    return (p * s) * mantissa;
}

// The decoding the long way: the 23 fraction bits written out as '0'/'1' characters (most
// significant first), each character times 2^-(j+1) from pow, summed in extended precision,
// plus the leading 1 unless the exponent is -127.
inline Decoded power_sum_decode(std::uint32_t word)
{
    Decoded d{};
    d.signbit = (word >> 31) == 1U ? 1 : 0;
    d.exponent = static_cast<std::int16_t>(static_cast<int>((word >> 23) & 0xFFU) - 127);
    char bits[23];
    std::uint32_t fraction = word & 0x7FFFFFU;
    for (int j = 22; j >= 0; --j)
    {
        bits[j] = (fraction & 1U) == 1U ? '1' : '0';
        fraction >>= 1;
    }
    long double sum = 0.0L;
    for (int j = 0; j < 23; ++j)
    {
        const long double weight = std::pow(2.0, static_cast<double>(-(j + 1)));
        sum += static_cast<long double>(bits[j] - '0') * weight;
    }
    if (d.exponent != -127)
    {
        sum += 1.0L;
    }
    d.mantissa = sum;
    d.result = power_sum_result(d.mantissa, d.signbit, d.exponent);
    d.elevation = truncated_elevation(d.result);
    return d;
}

// The four calls in the order the CEL0 reader makes them, each result stored in its member
// before the next call, and the elevation the reader stores from them.
inline Decoded converter_decode(kelvane4& k, std::uint32_t word)
{
    k.FourBytes = word;
    k.signbit = k.GetSignBit(k.FourBytes);
    k.exponent = k.GetExponent(k.FourBytes);
    k.mantissa = k.GetMantissa(k.FourBytes);
    k.result = k.GetResult(k.mantissa, k.signbit, k.exponent);
    return Decoded{k.signbit, k.exponent, k.mantissa, k.result,
                   sdts::bfp32_elevation(k.FourBytes, k.result)};
}

// Same number to the last bit: the ten bytes of the 80-bit format (sign, exponent and
// significand), so +0 and -0 differ. Any two NaNs count as the same.
inline bool same_bits(long double a, long double b)
{
    if (std::isnan(a) || std::isnan(b))
    {
        return std::isnan(a) && std::isnan(b);
    }
    static_assert(sizeof(long double) >= 10, "80-bit extended format expected");
    unsigned char x[sizeof(long double)];
    unsigned char y[sizeof(long double)];
    std::memcpy(x, &a, sizeof a);
    std::memcpy(y, &b, sizeof b);
    return std::memcmp(x, y, 10) == 0;
}

// Same parts, bit for bit.
inline bool same(const Decoded& a, const Decoded& b)
{
    return a.signbit == b.signbit && a.exponent == b.exponent &&
           same_bits(a.mantissa, b.mantissa) && same_bits(a.result, b.result) &&
           a.elevation == b.elevation;
}

} // namespace bfp32_reference
