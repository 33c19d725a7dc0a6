// BFP32 decoding: the decoded parts of known words, the call order GetMantissa relies on,
// and bit-for-bit agreement with the decoding written out as a sum of library powers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/KELVANE7.h"
#include "core/floating.h"
#include "tests/support/bfp32_reference.h"

namespace
{

using namespace bfp32_reference;

std::string show(long double value)
{
    std::ostringstream out;
    out << std::hexfloat << value;
    return out.str();
}

std::string show_word(std::uint32_t word)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << word;
    return out.str();
}

std::uint32_t word_of(const std::uint8_t (&bytes)[4])
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

struct WordCase
{
    std::uint8_t bytes[4];
    std::int16_t signbit;
    std::int16_t exponent;
    long double mantissa;
    long double result;
};

const WordCase kWords[] = {
    // 0x449A5000: exponent field 137, fraction 0x1A5000.
    {{0x44, 0x9A, 0x50, 0x00}, 0, 10, 1.20556640625L, 1234.5L},
    {{0x3F, 0x80, 0x00, 0x00}, 0, 0, 1.0L, 1.0L},
    {{0xC6, 0xFF, 0xFE, 0x00}, 1, 14, 1.99993896484375L, -32767.0L},
    {{0xBF, 0x40, 0x00, 0x00}, 1, -1, 1.5L, -0.75L},
    {{0x00, 0x00, 0x00, 0x00}, 0, -127, 0.0L, 0.0L},
    {{0x80, 0x00, 0x00, 0x00}, 1, -127, 0.0L, -0.0L},
    // Exponent field 0: no leading 1 and a scale of 2^-127, half the IEEE subnormal.
    {{0x00, 0x00, 0x00, 0x01}, 0, -127, 0x1p-23L, 0x1p-150L},
    {{0x00, 0x40, 0x00, 0x00}, 0, -127, 0.5L, 0x1p-128L},
    {{0x80, 0x7F, 0xFF, 0xFF}, 1, -127, 0x1.fffffcp-1L, -0x1.fffffcp-128L},
    {{0x00, 0x80, 0x00, 0x00}, 0, -126, 1.0L, 0x1p-126L},
    {{0x7F, 0x7F, 0xFF, 0xFF}, 0, 127, 0x1.fffffep0L, 0x1.fffffep127L},
    // Exponent field 255: finite numbers, neither infinity nor NaN.
    {{0x7F, 0x80, 0x00, 0x00}, 0, 128, 1.0L, 0x1p128L},
    {{0xFF, 0x80, 0x00, 0x00}, 1, 128, 1.0L, -0x1p128L},
    {{0x7F, 0xC0, 0x00, 0x00}, 0, 128, 1.5L, 0x1.8p128L},
    {{0x7F, 0xFF, 0xFF, 0xFF}, 0, 128, 0x1.fffffep0L, 0x1.fffffep128L},
};

TEST(Bfp32Decoding, KnownWords)
{
    kelvane4 k{kelvane4::NoRun{}};
    for (const auto& c : kWords)
    {
        const std::uint32_t word = word_of(c.bytes);
        SCOPED_TRACE(show_word(word));
        const Decoded d = converter_decode(k, word);
        EXPECT_EQ(d.signbit, c.signbit);
        EXPECT_EQ(d.exponent, c.exponent);
        EXPECT_TRUE(same_bits(d.mantissa, c.mantissa))
            << show(d.mantissa) << " instead of " << show(c.mantissa);
        EXPECT_TRUE(same_bits(d.result, c.result))
            << show(d.result) << " instead of " << show(c.result);
        EXPECT_TRUE(std::isfinite(d.result));
    }
}

struct OrderCase
{
    std::uint32_t earlier; // word whose exponent is still in the member `exponent`
    std::uint32_t word;    // word handed to GetMantissa
    long double mantissa;
};

const OrderCase kOrder[] = {
    // A stale exponent other than -127 adds the leading 1 to an exponent-field-0 word.
    {0x3F800000U, 0x00000001U, 0x1.000002p0L},
    {0x3F800000U, 0x00000000U, 1.0L},
    // A stale -127 leaves the leading 1 out of an ordinary word.
    {0x00000000U, 0x3F800000U, 0.0L},
    {0x80000001U, 0x3FC00000U, 0.5L},
    // In the reader's order the same words decode normally.
    {0x00000001U, 0x00000001U, 0x1p-23L},
    {0x3F800000U, 0x3F800000U, 1.0L},
};

TEST(Bfp32Decoding, MantissaReadsTheExponentStoredBeforeIt)
{
    kelvane4 k{kelvane4::NoRun{}};
    for (const auto& c : kOrder)
    {
        SCOPED_TRACE(show_word(c.earlier) + " then " + show_word(c.word));
        k.exponent = k.GetExponent(c.earlier);
        const long double mantissa = k.GetMantissa(c.word);
        EXPECT_TRUE(same_bits(mantissa, c.mantissa))
            << show(mantissa) << " instead of " << show(c.mantissa);
    }
}

// Collects disagreements with the power-sum decoding and reports the first few in full.
class Disagreements
{
  public:
    void check(std::uint32_t word, const Decoded& got, const Decoded& want)
    {
        if (same(got, want))
        {
            return;
        }
        ++count_;
        if (count_ <= kShown)
        {
            ADD_FAILURE() << show_word(word) << ": signbit " << got.signbit << " / " << want.signbit
                          << ", exponent " << got.exponent << " / " << want.exponent
                          << ", mantissa " << show(got.mantissa) << " / " << show(want.mantissa)
                          << ", result " << show(got.result) << " / " << show(want.result)
                          << ", elevation " << got.elevation << " / " << want.elevation
                          << " (converter / power sum)";
        }
    }
    std::uint64_t count() const
    {
        return count_;
    }

  private:
    static constexpr std::uint64_t kShown = 10;
    std::uint64_t count_ = 0;
};

// Every exponent field and sign, with the zero fraction, each single-bit fraction, the
// all-ones fraction and a few thousand random fractions.
TEST(Bfp32Decoding, MatchesPowerSumForEveryExponentFieldAndSign)
{
    constexpr int kRandomFractions = 3000;
    kelvane4 k{kelvane4::NoRun{}};
    std::mt19937 random(0x5D75B3U);
    std::uniform_int_distribution<std::uint32_t> any_fraction(0U, 0x7FFFFFU);
    std::vector<std::uint32_t> fractions;
    Disagreements disagreements;
    std::uint64_t words = 0;
    for (std::uint32_t sign = 0; sign < 2; ++sign)
    {
        for (std::uint32_t field = 0; field < 256; ++field)
        {
            fractions.assign({0U, 0x7FFFFFU});
            for (std::uint32_t bit = 0; bit < 23; ++bit)
            {
                fractions.push_back(1U << bit);
            }
            for (int i = 0; i < kRandomFractions; ++i)
            {
                fractions.push_back(any_fraction(random));
            }
            for (const std::uint32_t fraction : fractions)
            {
                const std::uint32_t word = (sign << 31) | (field << 23) | fraction;
                disagreements.check(word, converter_decode(k, word), power_sum_decode(word));
                ++words;
            }
        }
    }
    EXPECT_EQ(disagreements.count(), 0U) << "of " << words << " words";
}

// Exponent fields 1 to 254 give the IEEE single value; field 0 gives half of it.
TEST(Bfp32Decoding, OrdinaryWordsGiveTheSingleValue)
{
    kelvane4 k{kelvane4::NoRun{}};
    std::mt19937 random(0xB0F32U);
    std::uniform_int_distribution<std::uint32_t> any_fraction(0U, 0x7FFFFFU);
    for (std::uint32_t sign = 0; sign < 2; ++sign)
    {
        for (std::uint32_t field = 0; field < 255; ++field)
        {
            for (int i = 0; i < 200; ++i)
            {
                const std::uint32_t fraction = i == 0   ? 0U
                                               : i == 1 ? 0x7FFFFFU
                                                        : any_fraction(random);
                const std::uint32_t word = (sign << 31) | (field << 23) | fraction;
                float single;
                std::memcpy(&single, &word, sizeof single);
                const long double ieee =
                    field == 0 ? static_cast<long double>(single) / 2.0L : single;
                const long double result = converter_decode(k, word).result;
                if (!same_bits(result, ieee))
                {
                    ADD_FAILURE() << show_word(word) << ": " << show(result) << " instead of "
                                  << show(ieee);
                    return;
                }
            }
        }
    }
}

// GetResult takes only its arguments: any mantissa, with the signs and exponents a word
// gives, the ends of the exponent range included.
TEST(Bfp32Decoding, ResultOfAnyArgumentsMatchesPowerSum)
{
    const long double mantissas[] = {0.0L,  1.0L,   1.5L, 0x1.fffffep0L, 0x1p-23L,
                                     0.75L, -1.25L, 3.0L, 0x1p-100L,     0x1.23456789abcdef0p0L};
    const std::int16_t signbits[] = {0, 1};
    const std::int16_t exponents[] = {-127, -126, -1, 0, 1, 127, 128};
    kelvane4 k{kelvane4::NoRun{}};
    for (const long double mantissa : mantissas)
    {
        for (const std::int16_t signbit : signbits)
        {
            for (const std::int16_t exponent : exponents)
            {
                // Members that differ from the arguments must not matter.
                k.mantissa = 7.0L;
                k.signbit = 1;
                k.exponent = 5;
                const long double got = k.GetResult(mantissa, signbit, exponent);
                const long double want = power_sum_result(mantissa, signbit, exponent);
                EXPECT_TRUE(same_bits(got, want))
                    << "GetResult(" << show(mantissa) << ", " << signbit << ", " << exponent
                    << ") = " << show(got) << ", power sum " << show(want);
            }
        }
    }
}

} // namespace
