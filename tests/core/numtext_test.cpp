// Decimal text to integer (modulo 2^64).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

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

} // namespace
