// Floating point: truncation to 32- and 64-bit integers at their range edges, narrowing to
// single precision, exact powers of two, and the rounding and square root the program does
// without the maths library, held to std::round and std::sqrt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "core/floating.h"

namespace
{

constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

struct Int32Case
{
    float value;
    std::int32_t truncated;
};

const Int32Case kInt32[] = {
    {0.0F, 0},
    {-0.0F, 0},
    {0.99F, 0},
    {-0.75F, 0},
    {1.5F, 1},
    {-1.5F, -1},
    {1234.5F, 1234},
    {-32767.9F, -32767},
    {65535.0F, 65535},
    {0x1.fffffep30F, 2147483520}, // largest float under 2^31
    {-0x1.fffffep30F, -2147483520},
    {-0x1p31F, kInt32Min}, // -2^31 itself is in range
    // No 32-bit integer: the indefinite value.
    {0x1p31F, kInt32Min},
    {-0x1.000002p31F, kInt32Min}, // next float below -2^31
    {3.4e38F, kInt32Min},
    {-3.4e38F, kInt32Min},
    {std::numeric_limits<float>::infinity(), kInt32Min},
    {-std::numeric_limits<float>::infinity(), kInt32Min},
    {std::numeric_limits<float>::quiet_NaN(), kInt32Min},
};

TEST(Floating, TruncateToInt32)
{
    for (const auto& c : kInt32)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(sdts::truncate_to_int32(c.value), c.truncated);
    }
}

struct Int64Case
{
    long double value;
    std::int64_t truncated;
};

constexpr std::int64_t kOut = 0x5EA5EA; // stands for "no such integer"

const Int64Case kInt64[] = {
    {0.0L, 0},
    {-0.9L, 0},
    {2.9L, 2},
    {-2.9L, -2},
    {1234.5L, 1234},
    {-32767.0L, -32767},
    {0x1p128L, kOut},
    {-0x1p128L, kOut},
    {0x1.fffffffffffffffep62L, kInt64Max}, // 2^63 - 0.5, the largest value under 2^63
    {-0x1.fffffffffffffffep62L, -kInt64Max},
    {0x1.fffffffffffffffcp62L, kInt64Max},     // 2^63 - 1
    {0x1.fffffffffffffff8p62L, kInt64Max - 1}, // 2^63 - 2
    {0x1p63L, kOut},
    // Magnitude 2^63 or more is out of range, on both sides.
    {-0x1p63L, kOut},
    {0x1.0000000000000002p63L, kOut},
    {std::numeric_limits<long double>::infinity(), kOut},
    {-std::numeric_limits<long double>::infinity(), kOut},
    {std::numeric_limits<long double>::quiet_NaN(), kOut},
};

TEST(Floating, TruncateToInt64)
{
    for (const auto& c : kInt64)
    {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(sdts::truncate_to_int64(c.value, kOut), c.truncated);
    }
    EXPECT_EQ(sdts::truncate_to_int64(0x1p63L, kInt64Min), kInt64Min);
}

struct NarrowCase
{
    double value;
    float narrowed;
};

constexpr float kFltMax = std::numeric_limits<float>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();

const NarrowCase kNarrow[] = {
    {0.0, 0.0F},
    {1.5, 1.5F},
    {-1234.5, -1234.5F},
    {4512345.5, 4512345.5F},
    {16777217.0, 16777216.0F}, // halfway: to even
    {16777219.0, 16777220.0F},
    {0x1.fffffe8p0, 0x1.fffffep0F}, // below halfway: down
    {0x1.fffffe0000001p0, 0x1.fffffep0F},
    {0x1p-149, 0x1p-149F}, // smallest subnormal
    {0x1p-150, 0.0F},      // halfway to zero: to even
    {0x1.8p-150, 0x1p-149F},
    // At and past the largest float.
    {static_cast<double>(kFltMax), kFltMax},
    {static_cast<double>(-kFltMax), -kFltMax},
    {0x1.fffffe0000001p127, kFltMax}, // just above, rounds down to it
    {0x1.fffffefffffffp127, kFltMax}, // just under halfway to 2^128
    {-0x1.fffffefffffffp127, -kFltMax},
    {0x1.ffffffp127, kInf}, // halfway: to even, which is 2^128
    {-0x1.ffffffp127, -kInf},
    {0x1p128, kInf},
    {1e39, kInf},
    {-1e39, -kInf},
    {std::numeric_limits<double>::max(), kInf},
    {-std::numeric_limits<double>::max(), -kInf},
    {std::numeric_limits<double>::infinity(), kInf},
    {-std::numeric_limits<double>::infinity(), -kInf},
};

TEST(Floating, NarrowToFloat)
{
    for (const auto& c : kNarrow)
    {
        SCOPED_TRACE(c.value);
        const float narrowed = sdts::narrow_to_float(c.value);
        EXPECT_EQ(narrowed, c.narrowed);
        EXPECT_EQ(std::signbit(narrowed), std::signbit(c.narrowed));
    }
    EXPECT_TRUE(std::signbit(sdts::narrow_to_float(-0.0)));
    EXPECT_TRUE(std::isnan(sdts::narrow_to_float(std::numeric_limits<double>::quiet_NaN())));
}

// The BFP32 decoding builds its powers of two from bits; they must be the doubles that
// repeated doubling and halving give, exactly, over the whole normal range.
TEST(Floating, PowerOfTwoFromBitsIsExact)
{
    double expected = 1.0;
    for (int e = 0; e <= 1023; ++e)
    {
        ASSERT_EQ(sdts::power_of_two(e), expected) << "2^" << e;
        expected *= 2.0;
    }
    expected = 1.0;
    for (int e = 0; e >= -1022; --e)
    {
        ASSERT_EQ(sdts::power_of_two(e), expected) << "2^" << e;
        expected /= 2.0;
    }
}

// Same value and, for zeros, same sign: the rounding is to give std::round's double bit for bit.
::testing::AssertionResult same_double(double got, double want)
{
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, &got, sizeof a);
    std::memcpy(&b, &want, sizeof b);
    if (a == b || (std::isnan(got) && std::isnan(want)))
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << got << " where " << want << " was wanted";
}

struct RoundCase
{
    double value;
    double rounded;
};

// What rounding half away from zero gives, written out: C runtimes that add 0.5 and truncate
// get the cases next to a half wrong, so the table, not the host's std::round, is the reference.
const RoundCase kRound[] = {
    {0.0, 0.0},
    {-0.0, -0.0},
    {0.4, 0.0},
    {-0.4, -0.0},
    {0.5, 1.0},
    {-0.5, -1.0},
    {0.49999999999999994, 0.0},
    {-0.49999999999999994, -0.0},
    {1.5, 2.0},
    {-1.5, -2.0},
    {2.5, 3.0},
    {-2.5, -3.0},
    {1234.5, 1235.0},
    {-1234.5, -1235.0},
    {1234.4999999999998, 1234.0},
    {0x1.fffffffffffffp51, 0x1p52},
    {-0x1.fffffffffffffp51, -0x1p52},
    {0x1p52, 0x1p52},
    {-0x1p52, -0x1p52},
    {0x1p52 + 1.0, 0x1p52 + 1.0},
    {0x1.8p52, 0x1.8p52},
    {1e300, 1e300},
    {-1e300, -1e300},
    {std::numeric_limits<double>::denorm_min(), 0.0},
    {-std::numeric_limits<double>::denorm_min(), -0.0},
    {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
    {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()},
    {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()},
};

TEST(Floating, RoundHalfAwayFromZero)
{
    for (const auto& c : kRound)
    {
        EXPECT_TRUE(same_double(sdts::round_half_away(c.value), c.rounded)) << c.value;
    }
    // Random doubles of every magnitude the callers give (hundredths of elevations, grey levels)
    // and beyond, and halves exactly.
    std::mt19937_64 random(52);
    std::uniform_real_distribution<double> any(-1.0e7, 1.0e7);
    std::uniform_int_distribution<long long> halves(-2000000, 2000000);
    for (int i = 0; i < 100000; ++i)
    {
        const double value = any(random);
        ASSERT_TRUE(same_double(sdts::round_half_away(value), std::round(value))) << value;
        const double half = static_cast<double>(halves(random)) + 0.5;
        ASSERT_TRUE(same_double(sdts::round_half_away(half), std::round(half))) << half;
    }
}

TEST(Floating, SquareRootIsStdSqrt)
{
    const double kCases[] = {0.0,    -0.0,  1.0,
                             2.0,    4.0,   1.0 + 0x1p-52,
                             1e-310, 1e300, std::numeric_limits<double>::infinity(),
                             0.0625, 3.0};
    for (const double value : kCases)
    {
        EXPECT_TRUE(same_double(sdts::square_root(value), std::sqrt(value))) << value;
    }
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> any(1.0, 1.0e6);
    for (int i = 0; i < 100000; ++i)
    {
        const double value = any(random);
        ASSERT_TRUE(same_double(sdts::square_root(value), std::sqrt(value))) << value;
    }
}

} // namespace
