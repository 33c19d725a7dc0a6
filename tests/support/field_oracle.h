// The DEM field renderings held against snprintf with their literal formats ("%6d",
// "%24.15Le", "%12.6Le"), value by value and over every field of a whole DEM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dem/fields.h"

namespace fixture
{

inline std::string libc_i6(std::int32_t value)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%6d", value);
    return std::string(text, static_cast<std::size_t>(n));
}

inline std::string libc_exponent(long double value, int precision, int width)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%*.*Le", width, precision, value);
    return std::string(text, static_cast<std::size_t>(n));
}

// Empty when dem::i6 and, for 16-bit values, dem::i6_short give "%6d" (six asterisks, not
// fitting, when that is longer than six characters); else what differs.
inline std::string i6_difference(std::int32_t value)
{
    std::string expected = libc_i6(value);
    const bool fits = expected.size() <= 6;
    if (!fits)
    {
        expected.assign(6, '*');
    }
    const dem::Field field = dem::i6(value);
    const std::string rendered = field.fits == fits ? field.text() : "fits wrong";
    std::string fast = expected;
    if (value >= -32768 && value <= 32767)
    {
        char out[8];
        dem::i6_short(static_cast<std::int16_t>(value), out);
        fast.assign(out, 6);
    }
    if (rendered == expected && fast == expected)
    {
        return std::string();
    }
    return std::to_string(value) + ": \"%6d\" gives \"" + expected + "\", i6 \"" + rendered +
           "\", i6_short \"" + fast + "\"";
}

// Empty when d24_15 (precision 15) or e12_6 (precision 6) gives the literal format's text
// (asterisks, not fitting, when that is longer than the field); else what differs.
inline std::string exponent_difference(long double value, int precision)
{
    const int width = precision == 15 ? 24 : 12;
    std::string expected = libc_exponent(value, precision, width);
    const bool fits = expected.size() <= static_cast<std::size_t>(width);
    if (!fits)
    {
        expected.assign(static_cast<std::size_t>(width), '*');
    }
    const dem::Field field = precision == 15 ? dem::d24_15(value) : dem::e12_6(value);
    const std::string rendered = field.fits == fits ? field.text() : "fits wrong";
    if (rendered == expected)
    {
        return std::string();
    }
    char exact[64];
    std::snprintf(exact, sizeof exact, "%.21Lg", value);
    return std::string(exact) + ": \"%" + std::to_string(width) + "." + std::to_string(precision) +
           "Le\" gives \"" + expected + "\", the renderer \"" + rendered + "\"";
}

struct DemFieldCheck
{
    std::uint64_t i6_fields = 0;
    std::uint64_t real_fields = 0;
    std::string first_difference; // empty when every field agreed
};

// Checks every number field of a DEM: each real of the Type A record and of the Type B headers
// is read back (nearly every one the writers render is a single-precision value, which 16 or 7
// significant digits give back exactly), rendered again and compared with the file's text and
// with snprintf; each I6 of the Type B records and the Type C record likewise.
inline DemFieldCheck check_dem_fields(const std::string& dem)
{
    DemFieldCheck check;
    const auto fail = [&check](std::size_t at, const std::string& what)
    {
        if (check.first_difference.empty())
        {
            check.first_difference = "byte " + std::to_string(at) + ": " + what;
        }
    };
    const auto check_real = [&](std::size_t end, int precision)
    {
        const std::size_t width = precision == 15 ? 24 : 12;
        if (end < width)
        {
            fail(end, "real field before the start of the file");
            return;
        }
        const std::string text = dem.substr(end - width, width);
        // A single value when one gives the text back, else the extended value of the text,
        // which renders to the same digits.
        long double value = std::strtof(text.c_str(), nullptr);
        if (libc_exponent(value, precision, static_cast<int>(width)) != text)
        {
            value = std::strtold(text.c_str(), nullptr);
        }
        const std::string expected = libc_exponent(value, precision, static_cast<int>(width));
        std::string difference = exponent_difference(value, precision);
        if (difference.empty() && expected != text)
        {
            difference = "the file holds \"" + text + "\", snprintf gives \"" + expected + "\"";
        }
        if (!difference.empty())
        {
            fail(end - width, difference);
        }
        ++check.real_fields;
    };
    const auto check_i6 = [&](std::size_t at)
    {
        const std::string text = dem.substr(at, 6);
        const auto value = static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
        std::string difference = i6_difference(value);
        if (difference.empty() && libc_i6(value) != text)
        {
            difference =
                "the file holds \"" + text + "\", \"%6d\" gives \"" + libc_i6(value) + "\"";
        }
        if (!difference.empty())
        {
            fail(at, difference);
        }
        ++check.i6_fields;
    };
    // Every "d.<15 or 6 digits>e<sign><digits>" in [from, to).
    const auto check_reals_in = [&](std::size_t from, std::size_t to)
    {
        const auto digit = [&](std::size_t i) { return i < to && dem[i] >= '0' && dem[i] <= '9'; };
        for (std::size_t i = from; i + 1 < to; ++i)
        {
            if (!digit(i) || dem[i + 1] != '.')
            {
                continue;
            }
            std::size_t e = i + 2;
            while (digit(e))
            {
                ++e;
            }
            const std::size_t decimals = e - i - 2;
            if ((decimals != 15 && decimals != 6) || e + 3 >= to || dem[e] != 'e' ||
                (dem[e + 1] != '+' && dem[e + 1] != '-'))
            {
                continue;
            }
            // E12.6 fields follow one another without a blank: their exponents are taken as
            // two digits, those of D24.15 as two or three.
            const std::size_t most = decimals == 6 ? 2 : 3;
            std::size_t end = e + 2;
            while (digit(end) && end - e - 2 < most)
            {
                ++end;
            }
            if (end - e - 2 >= 2)
            {
                check_real(end, static_cast<int>(decimals));
                i = end - 1;
            }
        }
    };

    constexpr std::size_t kBlock = 1026;
    if (dem.size() < kBlock + 60)
    {
        fail(0, "shorter than a Type A and a Type C record");
        return check;
    }
    check_reals_in(0, 1024);
    std::size_t at = kBlock;
    while (at + kBlock <= dem.size() - 60)
    {
        for (std::size_t f = 0; f < 4; ++f)
        {
            check_i6(at + 6 * f);
        }
        check_reals_in(at + 24, at + 144);
        const long count = std::strtol(dem.substr(at + 12, 6).c_str(), nullptr, 10);
        const long blocks = count <= 146 ? 1 : 1 + (count - 146 + 169) / 170;
        long left = count;
        for (long b = 0; b < blocks && at + kBlock <= dem.size(); ++b, at += kBlock)
        {
            for (std::size_t f = b == 0 ? 144 : 0; f + 6 <= 1020 && left > 0; f += 6, --left)
            {
                check_i6(at + f);
            }
        }
    }
    for (std::size_t f = 0; f < 10; ++f)
    {
        check_i6(dem.size() - 60 + 6 * f);
    }
    return check;
}

} // namespace fixture
