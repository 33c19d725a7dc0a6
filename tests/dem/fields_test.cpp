// DEM field renderings: literal tables for I6, the width-2 zone, D24.15 and E12.6; values too
// long for their field; and every rendering against snprintf with its literal format, over
// the whole I6 range, every value the golden DEMs hold and millions of random values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "cli/cli.h"
#include "core/KELVANE7.h"
#include "dem/fields.h"
#include "dem/overflow.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/field_oracle.h"
#include "tests/support/reader_session.h"
#include "tests/support/usgs_transfer.h"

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
    // Longer than six characters: asterisks, so that the next field keeps its place.
    {1000000, "******"},
    {-100000, "******"},
    {std::numeric_limits<std::int32_t>::max(), "******"},
    {std::numeric_limits<std::int32_t>::min(), "******"},
};

TEST(DemFields, I6)
{
    for (const auto& c : kI6)
    {
        SCOPED_TRACE(c.value);
        const dem::Field field = dem::i6(c.value);
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.fits, c.text[0] != '*');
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
    // A negative value needs 13 characters: asterisks in its 12.
    {-1.0L, "************"},
    {-0.0L, "************"},
};

TEST(DemFields, E12_6)
{
    for (const auto& c : kE12_6)
    {
        SCOPED_TRACE(c.text);
        const dem::Field field = dem::e12_6(c.value);
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.fits, c.text[0] != '*');
    }
}

// Counts the values whose rendering differs from the literal format and reports the first
// few in full.
class Oracle
{
  public:
    void expect_same(const std::string& difference)
    {
        ++checked_;
        if (difference.empty())
        {
            return;
        }
        ++differ_;
        if (differ_ <= 10)
        {
            ADD_FAILURE() << difference;
        }
    }
    std::uint64_t differ() const
    {
        return differ_;
    }
    std::uint64_t checked() const
    {
        return checked_;
    }

  private:
    std::uint64_t differ_ = 0;
    std::uint64_t checked_ = 0;
};

// A field that does not fit is written as asterisks of its width, so the record keeps its
// layout, and the run fails: the dialogue says so at each such field, the command line once
// after the run, naming the output.
TEST(DemFields, AFieldThatDoesNotFitFailsTheRun)
{
    struct Case
    {
        bool dialogue;
        std::string console;
    };
    const std::string dialogue_line =
        "A value too long for its field is written as asterisks in out.dem\n";
    const Case cases[] = {
        {true, dialogue_line + dialogue_line},
        {false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dialogue ? "dialogue" : "command line");
        kelvane4 k{kelvane4::NoRun{}};
        k.dialogue = c.dialogue;
        std::strcpy(k.outfileBuffer, "out.dem");
        k.output_path = "out.dem";
        const fixture::WrittenRecord written =
            fixture::write_record(k,
                                  [](kelvane4& writer)
                                  {
                                      dem::put_field(writer, dem::i6(7));
                                      EXPECT_EQ(writer.run_result.failed(), false);
                                      dem::put_field(writer, dem::i6(1234567));
                                      dem::put_field(writer, dem::e12_6(-10.0L));
                                      dem::put_field(writer, dem::i6(8));
                                  });
        EXPECT_EQ(written.record, "     7" + std::string(18, '*') + "     8");
        EXPECT_EQ(k.run_result.failed(), true);
        EXPECT_EQ(written.console, c.console);
        EXPECT_EQ(cli::failure_line(k.run_result, "t/1107", false),
                  "kelvane2: out.dem: a value too long for its field is written as asterisks");
    }
}

// Every value whose "%6d" text has six characters, and those just beyond: the table, the
// division path and the asterisks all meet "%6d" or its length.
TEST(DemFields, I6AgreesWithLibcOverItsWholeRange)
{
    Oracle oracle;
    for (std::int32_t value = -100001; value <= 1000001; ++value)
    {
        if (fixture::libc_i6(value).size() > 6)
        {
            char out[6] = {'#', '#', '#', '#', '#', '#'};
            oracle.expect_same(dem::i6_fits(value, out) || out[0] != '#'
                                   ? std::to_string(value) + ": i6_fits wrote a field"
                                   : std::string());
        }
        oracle.expect_same(fixture::i6_difference(value));
    }
    EXPECT_EQ(oracle.differ(), 0U);
}

// i6_short writes the six characters and at most two bytes past them, nothing before them,
// inside the table's range and outside it.
TEST(DemFields, I6ShortWritesWithinItsEightBytes)
{
    for (const std::int16_t value :
         {std::int16_t{0}, std::int16_t{-32768}, std::int16_t{32767}, std::int16_t{-1000},
          std::int16_t{-1001}, std::int16_t{9999}, std::int16_t{10000}, std::int16_t{182}})
    {
        SCOPED_TRACE(value);
        char out[10];
        std::memset(out, '#', sizeof out);
        dem::i6_short(value, out + 1);
        EXPECT_EQ(std::string(out, 7), "#" + fixture::libc_i6(value));
        EXPECT_EQ(out[9], '#');
    }
}

TEST(DemFields, I6AgreesWithLibcOnRandomInt32)
{
    Oracle oracle;
    std::mt19937 random(0x16D6U);
    std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
    for (int i = 0; i < 1000000; ++i)
    {
        oracle.expect_same(fixture::i6_difference(any(random)));
    }
    EXPECT_EQ(oracle.differ(), 0U);
}

// The reals the writers render: every 16-bit integer as a single value (the elevation ranges),
// the profile origins of 10 m and 30 m grids across a UTM zone, on and off the whole metre,
// whole numbers of every length, special values, and millions of random single and double
// values.
TEST(DemFields, D24_15AndE12_6AgreeWithLibc)
{
    Oracle oracle;
    for (std::int32_t v = -32768; v <= 32767; ++v)
    {
        oracle.expect_same(fixture::exponent_difference(static_cast<float>(v), 15));
    }
    for (const float spacing : {10.0F, 30.0F})
    {
        float x = 166021.44F;
        for (int step = 0; step < 60000; ++step, x = x + spacing)
        {
            oracle.expect_same(fixture::exponent_difference(x, 15));
        }
    }
    // Whole numbers, which take a shorter way: post coordinates on the grid spacing, every
    // count of digits up to 15 and past it, both signs, both precisions.
    for (const float spacing : {10.0F, 30.0F})
    {
        float x = 166020.0F;
        for (int step = 0; step < 60000; ++step, x = x + spacing)
        {
            oracle.expect_same(fixture::exponent_difference(x, 15));
        }
    }
    std::mt19937_64 whole(0x1E15U);
    for (int i = 0; i < 300000; ++i)
    {
        const int digits = 1 + static_cast<int>(whole() % 17);
        const auto bound = static_cast<std::uint64_t>(std::pow(10.0L, digits));
        const auto magnitude = static_cast<long double>(whole() % bound);
        const long double v = whole() % 2 == 0 ? magnitude : -magnitude;
        oracle.expect_same(fixture::exponent_difference(v, 15));
        oracle.expect_same(fixture::exponent_difference(v, 6));
    }
    for (const long double v : {999999999999999.0L, -999999999999999.0L, 1.0e15L, -1.0e15L,
                                1234567.0L, 12345678.0L, 9999999.0L, 99999999.0L})
    {
        oracle.expect_same(fixture::exponent_difference(v, 15));
        oracle.expect_same(fixture::exponent_difference(v, 6));
    }
    const long double specials[] = {0.0L,
                                    -0.0L,
                                    std::numeric_limits<long double>::infinity(),
                                    -std::numeric_limits<long double>::infinity(),
                                    std::numeric_limits<long double>::quiet_NaN(),
                                    std::numeric_limits<float>::denorm_min(),
                                    std::numeric_limits<float>::max(),
                                    std::numeric_limits<double>::denorm_min(),
                                    std::numeric_limits<long double>::max(),
                                    std::numeric_limits<long double>::denorm_min(),
                                    1.0L / 3.0L};
    for (const long double v : specials)
    {
        oracle.expect_same(fixture::exponent_difference(v, 15));
        oracle.expect_same(fixture::exponent_difference(v, 6));
    }
    std::mt19937_64 random(0xD2415U);
    for (int i = 0; i < 2000000; ++i)
    {
        const auto bits = static_cast<std::uint32_t>(random());
        float v = 0.0F;
        std::memcpy(&v, &bits, sizeof v);
        oracle.expect_same(fixture::exponent_difference(v, 15));
    }
    for (int i = 0; i < 500000; ++i)
    {
        const std::uint64_t bits = random();
        double v = 0.0;
        std::memcpy(&v, &bits, sizeof v);
        oracle.expect_same(fixture::exponent_difference(v, 15));
        oracle.expect_same(fixture::exponent_difference(v, 6));
    }
    // Extended values that no double holds take the other path.
    std::uniform_real_distribution<long double> unit(-1.0L, 1.0L);
    for (int i = 0; i < 200000; ++i)
    {
        const long double v = std::ldexp(unit(random), static_cast<int>(random() % 400) - 200);
        oracle.expect_same(fixture::exponent_difference(v, 15));
    }
    EXPECT_EQ(oracle.differ(), 0U);
}

// Empty when put_d24_15 of `value`, as a double and as a long double, writes the text of
// "%24.15Le" into exactly its 24 bytes; else what differs.
std::string put_d24_15_difference(double value)
{
    const std::string expected = fixture::libc_exponent(value, 15, 24);
    std::string difference;
    for (const bool extended : {false, true})
    {
        char out[28];
        std::memset(out, '#', sizeof out);
        const bool fits = extended ? dem::put_d24_15(static_cast<long double>(value), out + 2)
                                   : dem::put_d24_15(value, out + 2);
        const std::string written(out, sizeof out);
        const std::string wanted = "##" + expected + "##";
        if (!fits || written != wanted)
        {
            char exact[64];
            std::snprintf(exact, sizeof exact, "%.21g", value);
            difference += std::string(exact) + (extended ? " (long double)" : " (double)") +
                          ": wanted \"" + wanted + "\", written \"" + written + "\"" +
                          (fits ? "" : ", not fitting") + "; ";
        }
    }
    return difference;
}

// The renderings from a value's exact binary form: the whole numbers of a few digits that nearly
// every field holds, the edges of that way and of the reach of the exact digits, ties to even at
// the last digit kept, carries into a new first digit, the powers of ten and their neighbours,
// negative zero, subnormals, the largest float, the quotients of a finer z resolution, and
// random floats and doubles with fractions; each as D24.15 and E12.6 and through put_d24_15.
TEST(DemFields, RealsFromTheirBinaryFormAgreeWithLibc)
{
    Oracle oracle;
    const auto both = [&oracle](double v)
    {
        oracle.expect_same(fixture::exponent_difference(v, 15));
        oracle.expect_same(fixture::exponent_difference(v, 6));
        oracle.expect_same(put_d24_15_difference(v));
    };
    for (std::int32_t v = -300000; v <= 300000; ++v)
    {
        both(v);
    }
    // Every digit count up to the bounds of the short way (10^7 for E12.6, 10^8 for D24.15) and
    // past them.
    for (std::int32_t v = 300001; v < 300000000; v += 997)
    {
        both(v);
        both(-v);
    }
    for (const double bound : {1.0e7, 1.0e8, 1.0e15, 1.0e16})
    {
        for (double d = -3; d <= 3; ++d)
        {
            both(bound + d);
            both(-(bound + d));
        }
    }
    const double edges[] = {
        18446744073709549568.0, // 2^64 - 2^11, the largest double below 2^64: 20 digits
        18446744073709551616.0, // 2^64
        9223372036854775808.0,  // 2^63
        0x1p-27,
        0x3p-27,
        0x1.fffffp-7,
        0x1p-28,
        0x3p-28,
        0x1.fffffffffffffp+52,
        99999999999999984.0, // 17 digits, the last rounded off
        9007199254740993.0,  // 2^53 + 1: not a double, the nearest is 2^53
        -0.0,
        0.0,
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::max(),
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (const double v : edges)
    {
        both(v);
    }
    // Halves of whole numbers of 16 and of 7 digits: ties at the last digit each keeps, rounded
    // to the even one; 9999999.5 and 99999995 carry into 1.000000e+07 and e+08.
    std::mt19937_64 random(0xE7E7U);
    for (int i = 0; i < 20000; ++i)
    {
        const auto sixteen =
            static_cast<double>(1000000000000000ULL + random() % 8000000000000000ULL);
        both(sixteen + 0.5);
        const auto seven = static_cast<double>(1000000 + random() % 9000000);
        both(seven + 0.5);
        both(seven * 10 + 5);
    }
    both(9999999.5);
    both(99999995.0);
    both(99999985.0);
    // Powers of ten and the doubles and floats on either side of them.
    for (int e = -40; e <= 40; ++e)
    {
        const double power = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
        both(power);
        both(std::nextafter(power, 0.0));
        both(std::nextafter(power, 1.0e300));
        const float single = std::strtof(("1e" + std::to_string(e)).c_str(), nullptr);
        both(single);
        both(std::nextafter(single, 0.0F));
        both(std::nextafter(single, 1.0e30F));
    }
    // The ranges of a finer z resolution: whole numbers of z steps over the steps of a unit, as
    // long double quotients, most of which no double holds.
    for (const long double steps : {10.0L, 100.0L, 1000.0L, 10000.0L})
    {
        for (std::int32_t v = -32767; v <= 32767; ++v)
        {
            const long double quotient = static_cast<long double>(v) / steps;
            oracle.expect_same(fixture::exponent_difference(quotient, 15));
            oracle.expect_same(fixture::exponent_difference(quotient, 6));
        }
    }
    // Floats and doubles with fractions, where the exact digits are few enough and past that,
    // and subnormals.
    for (int i = 0; i < 200000; ++i)
    {
        const auto bits = static_cast<std::uint32_t>(random());
        const float unit = static_cast<float>(bits >> 8) * 0x1p-24F + 1.0F;
        const int scale = static_cast<int>(random() % 40) - 8;
        const float v = std::ldexp(unit, scale);
        both(bits % 2 == 0 ? v : -v);
        float subnormal = 0.0F;
        const std::uint32_t subnormal_bits = bits & 0x807FFFFFU;
        std::memcpy(&subnormal, &subnormal_bits, sizeof subnormal);
        oracle.expect_same(fixture::exponent_difference(subnormal, 15));
    }
    for (int i = 0; i < 100000; ++i)
    {
        const std::uint64_t bits = random();
        const double unit = static_cast<double>(bits >> 11) * 0x1p-53 + 1.0;
        const double v = std::ldexp(unit, static_cast<int>(random() % 80) - 20);
        both(bits % 2 == 0 ? v : -v);
        double subnormal = 0.0;
        const std::uint64_t subnormal_bits = bits & 0x800FFFFFFFFFFFFFU;
        std::memcpy(&subnormal, &subnormal_bits, sizeof subnormal);
        oracle.expect_same(put_d24_15_difference(subnormal));
    }
    EXPECT_EQ(oracle.differ(), 0U);
}

// Every number field of every golden DEM, rendered again from its value.
TEST(DemFields, EveryFieldOfTheGoldensAgreesWithLibc)
{
    for (const char* name :
         {"bfp32_r_10m", "bfp32_r_30m", "bi16_d_30m", "bi16_r_10m", "bi16_r_30m_tall"})
    {
        SCOPED_TRACE(name);
        fixture::Bytes dem;
        ASSERT_TRUE(fixture::read_bytes(
            std::string(KELVANE_SOURCE_DIR) + "/tests/golden/" + name + ".dem", dem));
        const std::string text(dem.begin(), dem.end());
        const fixture::DemFieldCheck check = fixture::check_dem_fields(text);
        EXPECT_EQ(check.first_difference, "");
        // 26 D24.15 and 3 E12.6 in the Type A record, 5 D24.15 in each profile's header.
        const long profiles = std::strtol(text.substr(858, 6).c_str(), nullptr, 10);
        EXPECT_GT(profiles, 0);
        EXPECT_EQ(check.real_fields, static_cast<std::uint64_t>(29 + 5 * profiles));
        EXPECT_GT(check.i6_fields, static_cast<std::uint64_t>(4 * profiles + 10));
    }
}

} // namespace
