// The eight-lane 16-bit kernels: each SIMD kernel gives, lane for lane, what its scalar form
// gives, on random lanes weighted toward the bounds the range loops test against and the ends
// of the 16-bit range, where a signed/unsigned or off-by-one slip shows.
#include "core/lanes16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

namespace
{

namespace scalar = platform::lanes16::scalar;
namespace simd = platform::lanes16::simd;
using platform::lanes16::kLanes;

struct Values
{
    std::int16_t v[kLanes];
};

// Lanes drawn from anywhere in 16 bits, or next to one of the values the loops compare with.
Values random_lanes(std::mt19937& random)
{
    static const std::int16_t kEdges[] = {-32768, -32767, -32766, -1001, -1000, -999,  -1,   0, 1,
                                          8999,   9000,   9001,   29999, 30000, 30001, 32767};
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kEdges)) - 1);
    std::uniform_int_distribution<int> coin(0, 1);
    Values out{};
    for (auto& lane : out.v)
    {
        lane = static_cast<std::int16_t>(coin(random) != 0 ? kEdges[pick(random)] : any(random));
    }
    return out;
}

std::string text(const Values& v)
{
    std::ostringstream out;
    for (int i = 0; i < kLanes; ++i)
    {
        out << (i == 0 ? "" : " ") << v.v[i];
    }
    return out.str();
}

Values of(const scalar::Lanes& a)
{
    Values out{};
    scalar::store(a, out.v);
    return out;
}

Values of(const simd::Lanes& a)
{
    Values out{};
    simd::store(a, out.v);
    return out;
}

// Lane by lane, the first lane that differs named.
::testing::AssertionResult same_lanes(const Values& simd_lanes, const Values& scalar_lanes)
{
    for (int i = 0; i < kLanes; ++i)
    {
        if (simd_lanes.v[i] != scalar_lanes.v[i])
        {
            return ::testing::AssertionFailure()
                   << "lane " << i << ": simd " << simd_lanes.v[i] << ", scalar "
                   << scalar_lanes.v[i] << " (simd " << text(simd_lanes) << "; scalar "
                   << text(scalar_lanes) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Lanes16, EachSimdKernelGivesWhatItsScalarFormGives)
{
    std::mt19937 random(20);
    for (int round = 0; round < 20000; ++round)
    {
        const Values a = random_lanes(random);
        const Values b = random_lanes(random);
        SCOPED_TRACE("a " + text(a) + "; b " + text(b));
        const simd::Lanes va = simd::load(a.v);
        const simd::Lanes vb = simd::load(b.v);
        const scalar::Lanes sa = scalar::load(a.v);
        const scalar::Lanes sb = scalar::load(b.v);

        ASSERT_TRUE(same_lanes(of(va), a));
        ASSERT_TRUE(same_lanes(of(simd::splat(a.v[0])), of(scalar::splat(a.v[0]))));
        ASSERT_TRUE(same_lanes(of(simd::add(va, vb)), of(scalar::add(sa, sb))));
        ASSERT_TRUE(same_lanes(of(simd::min(va, vb)), of(scalar::min(sa, sb))));
        ASSERT_TRUE(same_lanes(of(simd::max(va, vb)), of(scalar::max(sa, sb))));
        ASSERT_EQ(simd::lowest(va), scalar::lowest(sa));
        ASSERT_EQ(simd::highest(va), scalar::highest(sa));
    }
}

// The scalar forms themselves, on lanes whose answers are known: the reference the SIMD kernels
// are held to must be right at the ends of the range and in every lane.
TEST(Lanes16, ScalarFormsAtTheEndsOfTheRange)
{
    const Values a{{-32768, 32767, -1000, -999, 0, 9000, 30000, 1}};
    const Values b{{32767, -32768, -999, -1000, 0, 9001, 29999, -1}};
    const scalar::Lanes sa = scalar::load(a.v);
    const scalar::Lanes sb = scalar::load(b.v);
    // Sums wrap in 16 bits.
    EXPECT_TRUE(
        same_lanes(of(scalar::add(sa, sb)), Values{{-1, -1, -1999, -1999, 0, 18001, -5537, 0}}));
    EXPECT_TRUE(same_lanes(of(scalar::min(sa, sb)),
                           Values{{-32768, -32768, -1000, -1000, 0, 9000, 29999, -1}}));
    EXPECT_TRUE(
        same_lanes(of(scalar::max(sa, sb)), Values{{32767, 32767, -999, -999, 0, 9001, 30000, 1}}));
    // The extreme in each lane in turn: a reduction that skips a lane misses one of them.
    for (int lane = 0; lane < kLanes; ++lane)
    {
        SCOPED_TRACE(lane);
        Values low{{5, 5, 5, 5, 5, 5, 5, 5}};
        low.v[lane] = -32768;
        Values high = low;
        high.v[lane] = 32767;
        EXPECT_EQ(scalar::lowest(scalar::load(low.v)), -32768);
        EXPECT_EQ(simd::lowest(simd::load(low.v)), -32768);
        EXPECT_EQ(scalar::highest(scalar::load(high.v)), 32767);
        EXPECT_EQ(simd::highest(simd::load(high.v)), 32767);
    }
}

} // namespace
