// DEM field renderings: I6, the width-2 zone, D24.15 and E12.6, as fixed text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace dem
{

// A rendered field: `size` characters in `bytes`.
struct Field
{
    std::array<char, 48> bytes;
    std::size_t size;

    std::string text() const
    {
        return std::string(bytes.data(), size);
    }
};

// Decimal, minus sign when negative, right-aligned in 6 characters with blank fill;
// a longer text is kept whole.
Field i6(std::int32_t value);
// Decimal right-aligned in at least 2 characters with blank fill.
Field width2(std::int16_t value);
// Exponent notation, 15 digits after the point, lower-case e, signed exponent of at least
// two digits, right-aligned in 24 characters.
Field d24_15(long double value);
// The same with 6 digits after the point, in 12 characters.
Field e12_6(long double value);

// "00" to "99" in order: the fast path takes two digits per division, which halves the chain
// of dependent divisions.
struct DigitPairs
{
    char text[200];
};

constexpr DigitPairs make_digit_pairs()
{
    DigitPairs pairs{};
    for (std::size_t i = 0; i < 100; ++i)
    {
        pairs.text[2 * i] = static_cast<char>('0' + i / 10);
        pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

inline constexpr DigitPairs kDigitPairs = make_digit_pairs();

// 0 to 9999 right-aligned in four characters with blank fill ("   0" to "9999"): nearly every
// elevation is one of these, and a lookup replaces the divisions.
struct SmallNumbers
{
    char text[4 * 10000];
};

constexpr SmallNumbers make_small_numbers()
{
    SmallNumbers numbers{};
    for (std::size_t value = 0; value < 10000; ++value)
    {
        char* field = &numbers.text[4 * value];
        std::size_t rest = value;
        for (int i = 3; i >= 0; --i)
        {
            const bool blank = rest == 0 && i < 3;
            field[i] = blank ? ' ' : static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
    }
    return numbers;
}

inline constexpr SmallNumbers kSmallNumbers = make_small_numbers();

// Renders I6 into six characters when the value fits them (-99999 to 999999) and
// returns true; the writers' fast path for elevations.
inline bool i6_fits(std::int32_t value, char* out)
{
    if (value >= 0 && value < 10000)
    {
        std::memset(out, ' ', 2);
        std::memcpy(out + 2,
                    &kSmallNumbers.text[std::size_t{4} * static_cast<std::uint32_t>(value)], 4);
        return true;
    }
    if (value < -99999 || value > 999999)
    {
        return false;
    }
    const bool negative = value < 0;
    auto magnitude = static_cast<std::uint32_t>(negative ? -value : value);
    std::memset(out, ' ', 6);
    char* p = out + 6;
    while (magnitude >= 100U)
    {
        const std::uint32_t pair = magnitude % 100U;
        magnitude /= 100U;
        p -= 2;
        std::memcpy(p, &kDigitPairs.text[std::size_t{2} * pair], 2);
    }
    if (magnitude >= 10U)
    {
        p -= 2;
        std::memcpy(p, &kDigitPairs.text[std::size_t{2} * magnitude], 2);
    }
    else
    {
        *--p = static_cast<char>('0' + magnitude);
    }
    if (negative)
    {
        *--p = '-';
    }
    return true;
}

} // namespace dem
