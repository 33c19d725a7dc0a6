// The BFP32 row kernels: the scalar reference stores what the decoding stores, word by word;
// each vector kernel stores what the reference does, on rows of every length around its lane
// counts, from bytes at any alignment, with words at each rule's edge mixed in.
#include "sdts/bfp32_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/KELVANE7.h"
#include "core/scaled_elevation.h"
#include "platform/processor.h"
#include "sdts/bfp32_elevation.h"
#include "tests/support/bfp32_reference.h"

namespace
{

namespace lanes = sdts::bfp32_lanes;

constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kLowest = sdts::kScaledVoid + 1;

std::uint32_t bits_of(float value)
{
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

std::string show_word(std::uint32_t word)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << word;
    return out.str();
}

// The values the rules turn on: the ends of 16 bits, the fill and range bounds, 0, the ends of
// 32 bits in whole units, tenths and hundredths, and the float range.
const float kThresholds[] = {0.0F,
                             0.5F,
                             1.0F,
                             -1.0F,
                             -999.0F,
                             -1000.0F,
                             -1001.0F,
                             9000.0F,
                             30000.0F,
                             30001.0F,
                             32767.0F,
                             -32767.0F,
                             -32768.0F,
                             32768.0F,
                             -32769.0F,
                             65535.0F,
                             65536.0F,
                             -65536.0F,
                             21474836.0F,
                             -21474836.0F,
                             214748364.0F,
                             -214748364.0F,
                             2147483648.0F,
                             -2147483648.0F,
                             1.0e12F,
                             -1.0e12F,
                             std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max()};

// Words that are no normal single, and the neighbours of the thresholds.
std::vector<std::uint32_t> edge_words()
{
    std::vector<std::uint32_t> words = {
        0x00000000U, 0x80000000U,                                        // +0, -0
        0x00000001U, 0x007FFFFFU, 0x80000001U, 0x807FFFFFU,              // subnormals
        0x00800000U, 0x80800000U,                                        // the least normals
        0x7F800000U, 0xFF800000U,                                        // infinities
        0x7F800001U, 0x7FC00000U, 0x7FFFFFFFU, 0xFFC00000U, 0xFF800001U, // NaNs
    };
    for (const float t : kThresholds)
    {
        const std::uint32_t w = bits_of(t);
        // The value itself and the floats just inside and outside it, on both sides of 0.
        for (const std::uint32_t near : {w - 1U, w, w + 1U})
        {
            words.push_back(near);
            words.push_back(near ^ 0x80000000U);
        }
    }
    return words;
}

// A word from anywhere in 32 bits, a float near the grid's elevations, or an edge word.
std::uint32_t random_word(std::mt19937& random, const std::vector<std::uint32_t>& edges)
{
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_int_distribution<std::size_t> pick(0, edges.size() - 1);
    std::uniform_real_distribution<float> elevation(-40000.0F, 40000.0F);
    switch (kind(random))
    {
    case 0:
        return static_cast<std::uint32_t>(random());
    case 1:
        return bits_of(elevation(random));
    default:
        return edges[pick(random)];
    }
}

// What the CEL0 reader stores for a word, from the extended decoding the long-standing members
// give: the whole-unit elevation, and the steps at steps_per_unit.
struct Stored
{
    std::int16_t elevation;
    std::int32_t steps;
};

Stored decoded(kelvane4& k, std::uint32_t word, std::int32_t steps_per_unit)
{
    const bfp32_reference::Decoded d = bfp32_reference::converter_decode(k, word);
    const std::int32_t steps = sdts::decodes_as_single(word)
                                   ? sdts::scaled_single(word, steps_per_unit)
                                   : sdts::scaled_result(d.result, steps_per_unit);
    return {d.elevation, steps};
}

// Words and what each is stored as, worked out by hand from the word's value.
struct WordCase
{
    std::uint32_t word;
    const char* what;
    std::int16_t elevation;
    std::int32_t tenths;
    std::int32_t hundredths;
};

const WordCase kWords[] = {
    {0x00000000U, "+0", 0, 0, 0},
    {0x80000000U, "-0", 0, 0, 0},
    {0x00000001U, "least subnormal", 0, 0, 0},
    {0x807FFFFFU, "greatest negative subnormal", 0, 0, 0},
    {0x7F800000U, "+infinity", -32767, kHighest, kHighest},
    {0xFF800000U, "-infinity", -32767, kLowest, kLowest},
    {0x7FC00000U, "quiet NaN", -32767, kHighest, kHighest},
    {0xFFC00001U, "negative NaN", -32767, kLowest, kLowest},
    {0xBF7FFFFFU, "-0.99999994", 0, -9, -99},
    {0xC47A2000U, "-1000.5", -1000, -10005, -100050},
    {0xC47A0000U, "-1000", -1000, -10000, -100000},
    {0x460CA3D7U, "9000.9599609375", 9000, 90009, 900095},
    {0x46EA6000U, "30000", 30000, 300000, 3000000},
    {0x46EA6200U, "30001", 30001, 300010, 3000100},
    {0x46FFFE00U, "32767", 32767, 327670, 3276700},
    {0x46FFFFFFU, "32767.998", 32767, 327679, 3276799},
    {0x47000000U, "32768", -32767, 327680, 3276800},
    {0xC6FFFE00U, "-32767", -32767, -327670, -3276700},
    {0xC7000000U, "-32768", -32768, -327680, -3276800},
    {0xC70000FFU, "-32768.996", -32768, -327689, -3276899},
    {0xC7000100U, "-32769", -32767, -327690, -3276900},
    {0x4F000000U, "2^31", -32767, kHighest, kHighest},
    {0xCF000000U, "-2^31", -32767, kLowest, kLowest},
    {0x4DCCCCCDU, "429496736", -32767, kHighest, kHighest},
};

TEST(Bfp32LanesScalar, StoresTheHandWorkedValues)
{
    for (const WordCase& c : kWords)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lanes::scalar::elevation(c.word), c.elevation);
        EXPECT_EQ(lanes::scalar::steps(c.word, 10), c.tenths);
        EXPECT_EQ(lanes::scalar::steps(c.word, 100), c.hundredths);
    }
}

// The reference against the extended decoding, on every edge word and many random ones.
TEST(Bfp32LanesScalar, StoresWhatTheDecodingStores)
{
    kelvane4 k{kelvane4::NoRun{}};
    const std::vector<std::uint32_t> edges = edge_words();
    std::vector<std::uint32_t> words = edges;
    std::mt19937 random(27);
    for (int i = 0; i < 200000; ++i)
    {
        words.push_back(random_word(random, edges));
    }
    int differ = 0;
    for (const std::uint32_t word : words)
    {
        for (const std::int32_t steps_per_unit : {10, 100})
        {
            const Stored want = decoded(k, word, steps_per_unit);
            const std::int16_t elevation = lanes::scalar::elevation(word);
            const std::int32_t steps = lanes::scalar::steps(word, steps_per_unit);
            if ((elevation != want.elevation || steps != want.steps) && ++differ <= 10)
            {
                ADD_FAILURE() << show_word(word) << " at " << steps_per_unit
                              << " steps a unit: elevation " << elevation << ", decoding "
                              << want.elevation << "; steps " << steps << ", decoding "
                              << want.steps;
            }
        }
    }
    EXPECT_EQ(differ, 0);
}

// The words of a row as the CEL0 module holds them, each most significant byte first, after
// `offset` bytes of padding, so that the kernels read them at every alignment.
std::vector<std::uint8_t> module_bytes(const std::vector<std::uint32_t>& words, std::size_t offset)
{
    std::vector<std::uint8_t> bytes(offset, 0xA5);
    for (const std::uint32_t w : words)
    {
        for (unsigned b = 0; b < 4; ++b)
        {
            bytes.push_back(static_cast<std::uint8_t>(w >> (24 - 8 * b)));
        }
    }
    return bytes;
}

// The first cell where a kernel's row differs from the reference's, with its word.
template <typename T>
::testing::AssertionResult same_cells(const std::vector<T>& got, const std::vector<T>& want,
                                      const std::vector<std::uint32_t>& words)
{
    for (std::size_t i = 0; i < want.size(); ++i)
    {
        if (got[i] != want[i])
        {
            return ::testing::AssertionFailure()
                   << "cell " << i << " of " << words.size() << ": " << got[i] << ", reference "
                   << want[i]
                   << (i < words.size() ? " for word " + show_word(words[i])
                                        : std::string(" past the row"));
        }
    }
    return ::testing::AssertionSuccess();
}

// One vector kernel set, printed and named as its instruction set.
struct KernelCase
{
    const lanes::Kernels* kernels;
};

void PrintTo(const KernelCase& c, std::ostream* out)
{
    *out << c.kernels->name;
}

// Rows in the form of each vector kernel: named after it, skipped where the processor lacks it.
class Bfp32LanesKernel : public ::testing::TestWithParam<KernelCase>
{
  protected:
    void SetUp() override
    {
        if (GetParam().kernels == &lanes::kAvx2 && !platform::has_avx2())
        {
            GTEST_SKIP() << "this processor has no AVX2";
        }
    }
};

// Lengths from 0 to three steps of the widest kernel and a 10 m row's 1050, from bytes at each
// offset 0 to 3. Cells past the row's end hold a guard value, which no kernel may touch.
TEST_P(Bfp32LanesKernel, RowsStoreWhatTheReferenceStores)
{
    const lanes::Kernels& kernels = *GetParam().kernels;
    const std::vector<std::uint32_t> edges = edge_words();
    std::mt19937 random(2027);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 3 * 16 + 1; ++n)
    {
        lengths.push_back(n);
    }
    lengths.push_back(1050);
    constexpr std::size_t kGuard = 17;
    constexpr std::int16_t kGuardCell = 0x5A5A;
    for (const std::size_t n : lengths)
    {
        for (std::size_t offset = 0; offset < 4; ++offset)
        {
            SCOPED_TRACE(::testing::Message() << n << " words at offset " << offset);
            for (int round = 0; round < 8; ++round)
            {
                std::vector<std::uint32_t> words(n);
                for (std::uint32_t& w : words)
                {
                    w = random_word(random, edges);
                }
                const std::vector<std::uint8_t> bytes = module_bytes(words, offset);
                const std::uint8_t* at = bytes.data() + offset;

                std::vector<std::int16_t> want(n + kGuard, kGuardCell);
                std::vector<std::int16_t> got(n + kGuard, kGuardCell);
                lanes::scalar::elevations(at, want.data(), n);
                kernels.elevations(at, got.data(), n);
                ASSERT_TRUE(same_cells(got, want, words));

                for (const std::int32_t steps_per_unit : {10, 100})
                {
                    SCOPED_TRACE(steps_per_unit);
                    std::vector<std::int32_t> want_steps(n + kGuard, kGuardCell);
                    std::vector<std::int32_t> got_steps(n + kGuard, kGuardCell);
                    lanes::scalar::scaled(at, want_steps.data(), n, steps_per_unit);
                    kernels.scaled(at, got_steps.data(), n, steps_per_unit);
                    ASSERT_TRUE(same_cells(got_steps, want_steps, words));
                }
            }
        }
    }
}

// Every edge word in every lane of a step: each position of a full row of edge words.
TEST_P(Bfp32LanesKernel, EdgeWordsStoreWhatTheReferenceStoresInEveryLane)
{
    const lanes::Kernels& kernels = *GetParam().kernels;
    std::vector<std::uint32_t> words = edge_words();
    for (const WordCase& c : kWords)
    {
        words.push_back(c.word);
    }
    for (int shift = 0; shift < kernels.words_a_step; ++shift)
    {
        SCOPED_TRACE(shift);
        const std::vector<std::uint8_t> bytes = module_bytes(words, 0);
        std::vector<std::int16_t> want(words.size());
        std::vector<std::int16_t> got(words.size());
        lanes::scalar::elevations(bytes.data(), want.data(), words.size());
        kernels.elevations(bytes.data(), got.data(), words.size());
        ASSERT_TRUE(same_cells(got, want, words));
        std::vector<std::int32_t> want_steps(words.size());
        std::vector<std::int32_t> got_steps(words.size());
        lanes::scalar::scaled(bytes.data(), want_steps.data(), words.size(), 100);
        kernels.scaled(bytes.data(), got_steps.data(), words.size(), 100);
        ASSERT_TRUE(same_cells(got_steps, want_steps, words));
        // Each word one lane further on for the next round.
        words.insert(words.begin(), 0x3F800000U);
    }
}

INSTANTIATE_TEST_SUITE_P(Bfp32Lanes, Bfp32LanesKernel,
                         ::testing::Values(KernelCase{&lanes::kSse2}, KernelCase{&lanes::kAvx2}),
                         [](const ::testing::TestParamInfo<KernelCase>& kernel)
                         { return std::string(kernel.param.kernels->name); });

// The kernels the reader calls are the widest the processor has.
TEST(Bfp32Lanes, ChosenKernelsAreTheWidestThisProcessorHas)
{
    EXPECT_EQ(&lanes::chosen(), platform::has_avx2() ? &lanes::kAvx2 : &lanes::kSse2);
}

} // namespace
