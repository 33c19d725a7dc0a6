// The I6 field kernels: every 16-bit elevation through each instruction set gives printf "%6d"
// of the value the record writes (the void value -32767 for a void: -1000 and below, above
// 30000), in runs of every length from 1 to 100 (several turns of the vector loop), from
// elevations and into fields at every alignment, and no byte around a run changes but the two
// scratch bytes after it.
#include "dem/i6_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/byte_compare.h"
#include "tests/support/field_oracle.h"

namespace
{

namespace lanes = dem::i6_lanes;

// The text of a post's field, from the literal format.
std::string expected_field(std::int16_t elevation)
{
    const bool is_void = elevation <= -1000 || elevation > 30000;
    return fixture::libc_i6(is_void ? -32767 : elevation);
}

// Every 16-bit value once, ascending or in an order that mixes signs, lengths and voids within
// each step of the kernels.
std::vector<std::int16_t> every_elevation(bool shuffled)
{
    std::vector<std::int16_t> values;
    for (std::int32_t v = -32768; v <= 32767; ++v)
    {
        values.push_back(static_cast<std::int16_t>(v));
    }
    if (shuffled)
    {
        std::shuffle(values.begin(), values.end(), std::mt19937(2027));
    }
    return values;
}

// Room around a run: guard bytes before and after the fields, which only the two scratch bytes
// right after them may change.
constexpr std::size_t kLongestRun = 100;
constexpr std::size_t kGuard = 40;
constexpr char kGuardByte = '#';
constexpr std::size_t kScratch = 2;

// Renders `count` elevations through `kernels`, read from elevations[in_offset..] of a copy
// and written into a guarded buffer at out_offset; checks every byte of the buffer.
::testing::AssertionResult run_is_exact(const lanes::Kernels& kernels,
                                        const std::int16_t* elevations, std::size_t count,
                                        std::size_t in_offset, std::size_t out_offset)
{
    std::vector<std::int16_t> in(in_offset, 0x5A5A);
    in.insert(in.end(), elevations, elevations + count);
    std::vector<char> buffer(kGuard + 16 + kLongestRun * dem::kFieldWidth + kGuard, kGuardByte);
    char* out = buffer.data() + kGuard + out_offset;
    kernels.fields(in.data() + in_offset, count, out);

    std::string expected(buffer.size(), kGuardByte);
    std::size_t at = kGuard + out_offset;
    for (std::size_t i = 0; i < count; ++i, at += dem::kFieldWidth)
    {
        expected.replace(at, dem::kFieldWidth, expected_field(elevations[i]));
    }
    for (std::size_t i = 0; i < kScratch; ++i)
    {
        expected[at + i] = buffer[at + i];
    }
    return fixture::bytes_equal("fields", "expected", buffer, expected);
}

struct KernelCase
{
    const lanes::Kernels* kernels;
};

void PrintTo(const KernelCase& c, std::ostream* out)
{
    *out << c.kernels->name;
}

// Each instruction set the build has: named after it, skipped where the processor lacks it.
class I6LanesKernel : public ::testing::TestWithParam<KernelCase>
{
  protected:
    void SetUp() override
    {
#ifdef __SSE2__
        if (GetParam().kernels == &lanes::kAvx2 && !platform::has_avx2())
        {
            GTEST_SKIP() << "this processor has no AVX2";
        }
#endif
    }
};

// The values taken in turn in runs of 1, 2, ... 100, 1, 2, ... posts: each run from elevations
// at one of 16 offsets and into fields at one of 16, so that lengths meet every alignment of
// the loads and stores.
TEST_P(I6LanesKernel, EveryElevationInRunsOfEveryLengthAtEveryAlignment)
{
    const lanes::Kernels& kernels = *GetParam().kernels;
    for (const bool shuffled : {false, true})
    {
        const std::vector<std::int16_t> values = every_elevation(shuffled);
        std::size_t run = 0;
        for (std::size_t first = 0; first < values.size(); ++run)
        {
            const std::size_t count = std::min(run % kLongestRun + 1, values.size() - first);
            const std::size_t in_offset = run % 16;
            const std::size_t out_offset = (run * 7) % 16;
            ASSERT_TRUE(run_is_exact(kernels, values.data() + first, count, in_offset, out_offset))
                << (shuffled ? "shuffled" : "ascending") << " values from " << values[first] << ", "
                << count << " posts, elevations at offset " << in_offset << ", fields at offset "
                << out_offset;
            first += count;
        }
    }
}

// Each value at a rule's edge (the void bounds, the ends of the I6 table, each count of digits,
// the ends of 16 bits) at every position of a 40-post run among others: every lane of the
// vector steps and every post the table takes beside them.
TEST_P(I6LanesKernel, EveryEdgeValueInEveryLane)
{
    const lanes::Kernels& kernels = *GetParam().kernels;
    const std::int16_t edges[] = {-32768, -32767, -32766, -10000, -9999, -1001, -1000, -999,
                                  -100,   -99,    -10,    -9,     -1,    0,     1,     9,
                                  10,     99,     100,    999,    1000,  9000,  9999,  10000,
                                  29999,  30000,  30001,  32766,  32767};
    std::mt19937 random(6);
    std::uniform_int_distribution<int> any(-32768, 32767);
    for (const std::int16_t edge : edges)
    {
        for (std::size_t lane = 0; lane < 40; ++lane)
        {
            std::vector<std::int16_t> run(40);
            for (std::int16_t& v : run)
            {
                v = static_cast<std::int16_t>(any(random));
            }
            run[lane] = edge;
            ASSERT_TRUE(run_is_exact(kernels, run.data(), run.size(), lane % 3, lane % 5))
                << edge << " in lane " << lane;
        }
    }
}

std::vector<KernelCase> kernel_cases()
{
    std::vector<KernelCase> cases = {{&lanes::kScalar}};
#ifdef __SSE2__
    cases.push_back({&lanes::kAvx2});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(I6Lanes, I6LanesKernel, ::testing::ValuesIn(kernel_cases()),
                         [](const ::testing::TestParamInfo<KernelCase>& kernel)
                         { return std::string(kernel.param.kernels->name); });

// The kernel the Type B writer calls: the AVX2 form where the processor has AVX2, else the
// table.
TEST(I6Lanes, ChosenKernelIsTheWidestThisProcessorHas)
{
#ifdef __SSE2__
    EXPECT_EQ(&lanes::chosen(), platform::has_avx2() ? &lanes::kAvx2 : &lanes::kScalar);
#else
    EXPECT_EQ(&lanes::chosen(), &lanes::kScalar);
#endif
}

} // namespace
