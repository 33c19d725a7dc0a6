// DEM field renderings: I6, the width-2 zone, D24.15 and E12.6, as fixed text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// Renders I6 into six characters when the value fits them (-99999 to 999999) and
// returns true; the writers' fast path for elevations.
inline bool i6_fits(std::int32_t value, char* out)
{
    if (value < -99999 || value > 999999)
    {
        return false;
    }
    const bool negative = value < 0;
    auto magnitude = static_cast<std::uint32_t>(negative ? -value : value);
    char* p = out + 6;
    do
    {
        *--p = static_cast<char>('0' + magnitude % 10U);
        magnitude /= 10U;
    } while (magnitude != 0U);
    if (negative)
    {
        *--p = '-';
    }
    while (p > out)
    {
        *--p = ' ';
    }
    return true;
}

} // namespace dem
