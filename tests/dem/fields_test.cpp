// DEM field renderings: literal tables for I6, the width-2 zone, D24.15 and E12.6, and the
// hand-rolled I6 fast path against the C library's "%6d".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "dem/fields.h"

namespace
{

struct I6Case
{
    std::int32_t value;
    const char* text;
};

const I6Case kI6[] = {
    {0, "     0"},
    {1, "     1"},
    {-1, "    -1"},
    {17, "    17"},
    {-17, "   -17"},
    {30000, " 30000"},
    {-32767, "-32767"},
    {-32768, "-32768"},
    {32767, " 32767"},
    {65535, " 65535"},
    {9000, "  9000"},
    {99999, " 99999"},
    {-9999, " -9999"},
    {-99999, "-99999"},
    {999999, "999999"},
    // Longer than six characters: kept whole, never cut.
    {1000000, "1000000"},
    {-100000, "-100000"},
    {std::numeric_limits<std::int32_t>::max(), "2147483647"},
    {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
};

TEST(DemFields, I6)
{
    for (const auto& c : kI6)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(dem::i6(c.value).text(), c.text);
    }
}

struct Width2Case
{
    std::int16_t value;
    const char* text;
};

const Width2Case kWidth2[] = {
    {9, " 9"},  {17, "17"},   {-1, "-1"},   {0, " 0"},        {1, " 1"},
    {60, "60"}, {100, "100"}, {-10, "-10"}, {32767, "32767"}, {-32768, "-32768"},
};

TEST(DemFields, Width2)
{
    for (const auto& c : kWidth2)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(dem::width2(c.value).text(), c.text);
    }
}

struct RealCase
{
    long double value;
    const char* text;
};

const RealCase kD24_15[] = {
    {365000.0L, "   3.650000000000000e+05"},
    {0.0L, "   0.000000000000000e+00"},
    {-42.0L, "  -4.200000000000000e+01"},
    {4512345.5F, "   4.512345500000000e+06"},
    {1234.0L, "   1.234000000000000e+03"},
    {1.0L, "   1.000000000000000e+00"},
    {-1.0L, "  -1.000000000000000e+00"},
    {30.0L, "   3.000000000000000e+01"},
    {0.5L, "   5.000000000000000e-01"},
    {-0.001L, "  -1.000000000000000e-03"},
    {3779895.25F, "   3.779895250000000e+06"},
    {-32767.0L, "  -3.276700000000000e+04"},
    // 16 significant digits, rounded to the nearest.
    {1.0L / 3.0L, "   3.333333333333333e-01"},
    {2.0L / 3.0L, "   6.666666666666667e-01"},
    {0.1F, "   1.000000014901161e-01"},
    {999999.99999999999L, "   1.000000000000000e+06"},
    // Exponents past 99 take three digits, and one blank less.
    {1e100L, "  1.000000000000000e+100"},
    {-2.5e-300L, " -2.500000000000000e-300"},
};

TEST(DemFields, D24_15)
{
    for (const auto& c : kD24_15)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dem::d24_15(c.value).text(), c.text);
    }
}

const RealCase kE12_6[] = {
    {30.0L, "3.000000e+01"},
    {10.0L, "1.000000e+01"},
    {1.0L, "1.000000e+00"},
    {0.0L, "0.000000e+00"},
    {0.5L, "5.000000e-01"},
    {1234567.0L, "1.234567e+06"},
    {1234567.5L, "1.234568e+06"},
    {9.9999996L, "1.000000e+01"},
    // A negative value needs 13 characters: kept whole.
    {-1.0L, "-1.000000e+00"},
};

TEST(DemFields, E12_6)
{
    for (const auto& c : kE12_6)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dem::e12_6(c.value).text(), c.text);
    }
}

std::string libc_i6(std::int32_t value)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%6d", value);
    return std::string(text, static_cast<std::size_t>(n));
}

// Compares the fast path and the renderer with "%6d"; the fast path must take exactly the
// values whose text has six characters. Reports the first few differences in full.
class I6Oracle
{
  public:
    void check(std::int32_t value)
    {
        const std::string expected = libc_i6(value);
        char fast[6] = {'#', '#', '#', '#', '#', '#'};
        const bool fits = dem::i6_fits(value, fast);
        const std::string rendered = dem::i6(value).text();
        const bool fast_ok = fits ? std::string(fast, 6) == expected : expected.size() > 6;
        if (fast_ok && rendered == expected)
        {
            return;
        }
        ++differ_;
        if (differ_ <= 10)
        {
            ADD_FAILURE() << value << ": \"%6d\" gives \"" << expected << "\", i6 \"" << rendered
                          << "\", i6_fits "
                          << (fits ? "true \"" + std::string(fast, 6) + "\""
                                   : std::string("false"));
        }
    }
    std::uint64_t differ() const
    {
        return differ_;
    }

  private:
    std::uint64_t differ_ = 0;
};

TEST(DemFields, I6AgreesWithLibcAroundTheSixCharacterRange)
{
    I6Oracle oracle;
    for (std::int32_t value = -100000; value <= 1000000; ++value)
    {
        oracle.check(value);
    }
    EXPECT_EQ(oracle.differ(), 0U);
}

TEST(DemFields, I6AgreesWithLibcOverTheWholeInt32Range)
{
    I6Oracle oracle;
    oracle.check(std::numeric_limits<std::int32_t>::min());
    oracle.check(std::numeric_limits<std::int32_t>::min() + 1);
    oracle.check(std::numeric_limits<std::int32_t>::max());
    std::mt19937 random(0x16D6U);
    std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
    for (int i = 0; i < 1000000; ++i)
    {
        oracle.check(any(random));
    }
    EXPECT_EQ(oracle.differ(), 0U);
}

} // namespace
