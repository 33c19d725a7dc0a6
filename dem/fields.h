// DEM field renderings: I6, the width-2 zone, D24.15 and E12.6, as fixed text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace dem
{

// A rendered field: `size` characters in `bytes`. A value whose text is longer than its field
// fills the field with asterisks instead, so that the fields after it keep their positions,
// and `fits` is false: the writer reports it.
struct Field
{
    std::array<char, 48> bytes;
    std::size_t size;
    bool fits;

    std::string text() const
    {
        return std::string(bytes.data(), size);
    }
};

// Decimal, minus sign when negative, right-aligned in 6 characters with blank fill
// (printf "%6d").
Field i6(std::int32_t value);
inline constexpr std::size_t kFieldWidth = 6;
// Decimal right-aligned in at least 2 characters with blank fill (printf "%2d"); the zone
// field has no fixed end, so a longer text is kept whole and always fits.
Field width2(std::int16_t value);
// Exponent notation, 15 digits after the point, lower-case e, signed exponent of at least
// two digits, right-aligned in 24 characters (printf "%24.15Le").
Field d24_15(long double value);
// D24.15 into out[0..23]; false (the field then holds asterisks) when it does not fit. A float
// takes the double form, which is faster.
bool put_d24_15(long double value, char* out);
bool put_d24_15(double value, char* out);
// The same with 6 digits after the point, in 12 characters (printf "%12.6Le").
Field e12_6(long double value);

// The I6 texts of -1000 to 9999 in 8-byte entries whose last two bytes are blanks: one 8-byte
// copy renders a field. Nearly every value the writers put into an I6 field is an elevation in
// this range, and the copy replaces the divisions of a literal "%6d", which are many times
// slower (BM_I6).
inline constexpr std::int32_t kI6TableFirst = -1000;
inline constexpr std::int32_t kI6TableEnd = 10000;
struct I6Table
{
    char text[8 * (kI6TableEnd - kI6TableFirst)];
};
extern const I6Table kI6Table;

// Renders I6 into six characters when the value fits them (-99999 to 999999) and returns
// true; otherwise writes nothing and returns false.
bool i6_fits(std::int32_t value, char* out);

// Writes the I6 text of `value` to out[0..5] and two scratch bytes to out[6..7], which the
// next field or the block end overwrites: `out` must have 8 bytes of room.
inline void i6_short(std::int16_t value, char* out)
{
    const auto index = static_cast<std::uint32_t>(value - kI6TableFirst);
    if (index < static_cast<std::uint32_t>(kI6TableEnd - kI6TableFirst))
    {
        std::memcpy(out, &kI6Table.text[std::size_t{8} * index], 8);
        return;
    }
    i6_fits(value, out);
}

} // namespace dem
