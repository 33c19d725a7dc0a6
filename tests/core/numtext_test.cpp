// Decimal text: leader numbers (modulo 2^64), whole integers (held at 64 bits) and whole
// decimal reals.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/numtext.h"

namespace
{

struct IntegerCase
{
    const char* text;
    std::int64_t value;
};

const IntegerCase kIntegers[] = {
    {"0", 0},
    {"42", 42},
    {"0030", 30},
    {"+7", 7},
    {"-7", -7},
    {"-0", 0},
    {" \t\n\v\f\r42", 42},
    {"   -1201", -1201},
    {"12abc", 12},
    {"3 4", 3},
    {"1.5", 1},
    {"12\xff", 12},
    {"", 0},
    {"abc", 0},
    {"-", 0},
    {"+", 0},
    {"+-3", 0},
    {"- 3", 0},
    {"x42", 0},
    {"32767", 32767},
    {"-32768", -32768},
    {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
    {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    // Kept modulo 2^64.
    {"9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    {"18446744073709551615", -1},
    {"18446744073709551616", 0},
    {"18446744073709551617", 1},
    {"-18446744073709551617", -1},
    // 1234567890123456789012345 mod 2^64.
    {"1234567890123456789012345", 1096246371337559929},
    {"-1234567890123456789012345", -1096246371337559929},
    {"00000000000000000000000000000000000012", 12},
};

TEST(NumText, TextToInteger)
{
    for (const auto& c : kIntegers)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::text_to_integer(c.text), c.value);
    }
}

struct LowBitsCase
{
    const char* text;
    std::int16_t low16; // the value narrowed to 16 bits, as the module readers keep it
};

const LowBitsCase kLowBits[] = {
    {"1234567890123456789012345", -8327}, // ...012345 mod 2^16 = 57209
    {"9999999999999999999999999", -1},    // 10^25 - 1 mod 2^16 = 65535
    {"-1234567890123456789012345", 8327},
    {"65536", 0},
    {"65537", 1},
    {"32768", -32768},
    {"-32769", 32767},
    {"0000000000000000000000100", 100},
};

TEST(NumText, LongTextKeepsTheLow16Bits)
{
    for (const auto& c : kLowBits)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(static_cast<std::int16_t>(platform::text_to_integer(c.text)), c.low16);
    }
}

// Whole integers: blanks around, a sign, digits; nothing else.
struct WholeIntegerCase
{
    const char* text;
    bool number;
    std::int64_t value; // when number
};

const WholeIntegerCase kWholeIntegers[] = {
    {"16", true, 16},
    {"025", true, 25},
    {" 25 ", true, 25},
    {"+7", true, 7},
    {"-3", true, -3},
    {"-0", true, 0},
    {"9223372036854775807", true, std::numeric_limits<std::int64_t>::max()},
    // Held at the ends of 64 bits, never wrapped.
    {"9223372036854775808", true, std::numeric_limits<std::int64_t>::max()},
    {"99999999999999999999", true, std::numeric_limits<std::int64_t>::max()},
    {"-99999999999999999999", true, -std::numeric_limits<std::int64_t>::max()},
    {"", false, 0},
    {"  ", false, 0},
    {"-", false, 0},
    {"+-3", false, 0},
    {"- 3", false, 0},
    {"1a", false, 0},
    {"ab", false, 0},
    {"3 4", false, 0},
    {"1.5", false, 0},
    {"1e3", false, 0},
    {"0x10", false, 0},
    {"\t16", false, 0},
    {"16\n", false, 0},
};

TEST(NumText, WholeInteger)
{
    for (const auto& c : kWholeIntegers)
    {
        SCOPED_TRACE(c.text);
        std::int64_t value = 12345;
        EXPECT_EQ(platform::whole_integer(c.text, value), c.number);
        EXPECT_EQ(value, c.number ? c.value : 12345);
    }
    // A NUL inside the text is no part of a number.
    std::int64_t value = 0;
    EXPECT_FALSE(platform::whole_integer(std::string("16\0", 3), value));
}

// Whole decimal reals: blanks around, a sign, digits and a point, an exponent; nothing else.
struct WholeDecimalCase
{
    const char* text;
    bool number;
    double value; // when number
};

const WholeDecimalCase kWholeDecimals[] = {
    {"30.00000000", true, 30.0},
    {"10.000000", true, 10.0},
    {"10", true, 10.0},
    {"  -2.25 ", true, -2.25},
    {"+30.0", true, 30.0},
    {".5", true, 0.5},
    {"5.", true, 5.0},
    {"1e3", true, 1000.0},
    {"1E-2", true, 0.01},
    {"2.5e+1", true, 25.0},
    {"666390.91953000", true, 666390.91953},
    {"0000000000000000000666390.5", true, 666390.5},
    {"3.4028234663852886e+38", true, 3.4028234663852886e+38},
    {"1e308", true, 1e308},
    {"1e999", true, std::numeric_limits<double>::infinity()},
    {"-1e999", true, -std::numeric_limits<double>::infinity()},
    // Hexadecimal, infinity, NaN and other letters are no decimal number.
    {"0x1Ep0", false, 0.0},
    {"0x1E", false, 0.0},
    {"inf", false, 0.0},
    {"infinity", false, 0.0},
    {"nan", false, 0.0},
    {"30.0m", false, 0.0},
    {"30m", false, 0.0},
    {"1e", false, 0.0},
    {"1e+", false, 0.0},
    {"e3", false, 0.0},
    {".", false, 0.0},
    {"-.", false, 0.0},
    {"", false, 0.0},
    {"  ", false, 0.0},
    {"-", false, 0.0},
    {"1,5", false, 0.0},
    {"1 5", false, 0.0},
    {"\t30", false, 0.0},
};

TEST(NumText, WholeDecimal)
{
    for (const auto& c : kWholeDecimals)
    {
        SCOPED_TRACE(c.text);
        double value = -7.0;
        EXPECT_EQ(platform::whole_decimal(c.text, value, platform::Exponent::kAllowed), c.number);
        EXPECT_EQ(value, c.number ? c.value : -7.0);
        // Without an exponent, a number with one is none; every other text reads the same.
        const bool has_exponent = std::string(c.text).find_first_of("eE") != std::string::npos;
        double plain = -7.0;
        EXPECT_EQ(platform::whole_decimal(c.text, plain, platform::Exponent::kNone),
                  c.number && !has_exponent);
        EXPECT_EQ(plain, c.number && !has_exponent ? c.value : -7.0);
    }
}

} // namespace
