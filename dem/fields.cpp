// DEM field renderings, each the literal printf format named in fields.h; where speed needs
// another form (the I6 table, std::to_chars for the reals), the comment says so, and the tests
// hold every form against snprintf with the literal format.
#include "dem/fields.h"

#include <charconv>
#include <cmath>

namespace dem
{

namespace
{

// The I6 text of `value`, -99999 to 999999, into out[0..5]: right to left, the digits, then the
// sign, then blanks.
constexpr void put_i6_digits(std::int32_t value, char* out)
{
    const bool negative = value < 0;
    auto rest = static_cast<std::uint32_t>(negative ? -value : value);
    int at = 5;
    do
    {
        out[at--] = static_cast<char>('0' + rest % 10U);
        rest /= 10U;
    } while (rest != 0U);
    if (negative)
    {
        out[at--] = '-';
    }
    while (at >= 0)
    {
        out[at--] = ' ';
    }
}

constexpr I6Table make_i6_table()
{
    I6Table table{};
    for (std::int32_t value = kI6TableFirst; value < kI6TableEnd; ++value)
    {
        char* field = &table.text[8 * static_cast<std::size_t>(value - kI6TableFirst)];
        put_i6_digits(value, field);
        field[6] = ' ';
        field[7] = ' ';
    }
    return table;
}

// `text`, `length` characters, right-aligned in `width` with blank fill; a longer text is kept
// whole when `keep_longer`, else the field is `width` asterisks and does not fit.
Field align(const char* text, std::size_t length, std::size_t width, bool keep_longer)
{
    Field field{};
    field.fits = length <= width || keep_longer;
    if (!field.fits)
    {
        field.bytes.fill('*');
        field.size = width;
        return field;
    }
    const std::size_t fill = length < width ? width - length : 0;
    field.bytes.fill(' ');
    std::memcpy(field.bytes.data() + fill, text, length);
    field.size = fill + length;
    return field;
}

// printf "%*.*Le" through std::to_chars, which gives the same correctly rounded digits and the
// same signed exponent of at least two digits and is faster than snprintf (BM_D24_15). Every value
// the writers render is a float or an integer widened without change, which the faster double
// overload holds exactly; other values take the long double one.
Field exponent(long double value, int precision, std::size_t width)
{
    // A whole number of at most precision + 1 digits has them as its significant digits,
    // zeros after: nearly every real the writers render (a post's coordinates, a profile's
    // range) is one, and this is much faster than the general conversion.
    if (value > -1.0e15L && value < 1.0e15L &&
        value == static_cast<long double>(static_cast<std::int64_t>(value)))
    {
        char digits[24];
        const auto whole = static_cast<std::int64_t>(value < 0 ? -value : value);
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, whole);
        const auto length = static_cast<int>(end.ptr - digits);
        if (length <= precision + 1 && !(value == 0 && std::signbit(value)))
        {
            char text[32];
            char* at = text;
            if (value < 0)
            {
                *at++ = '-';
            }
            *at++ = digits[0];
            *at++ = '.';
            std::memcpy(at, digits + 1, static_cast<std::size_t>(length - 1));
            std::memset(at + length - 1, '0', static_cast<std::size_t>(precision - (length - 1)));
            at += precision;
            const int power = whole == 0 ? 0 : length - 1;
            *at++ = 'e';
            *at++ = '+';
            *at++ = static_cast<char>('0' + power / 10);
            *at++ = static_cast<char>('0' + power % 10);
            return align(text, static_cast<std::size_t>(at - text), width, false);
        }
    }
    // Sign, digit, point, up to 15 digits, e, sign, up to 4 exponent digits.
    char text[32];
    const auto as_double = static_cast<double>(value);
    const std::to_chars_result done = static_cast<long double>(as_double) == value || value != value
                                          ? std::to_chars(text, text + sizeof text, as_double,
                                                          std::chars_format::scientific, precision)
                                          : std::to_chars(text, text + sizeof text, value,
                                                          std::chars_format::scientific, precision);
    return align(text, static_cast<std::size_t>(done.ptr - text), width, false);
}

} // namespace

constexpr I6Table kI6Table = make_i6_table();

bool i6_fits(std::int32_t value, char* out)
{
    if (value >= kI6TableFirst && value < kI6TableEnd)
    {
        std::memcpy(out, &kI6Table.text[8 * static_cast<std::size_t>(value - kI6TableFirst)], 6);
        return true;
    }
    if (value < -99999 || value > 999999)
    {
        return false;
    }
    put_i6_digits(value, out);
    return true;
}

Field i6(std::int32_t value)
{
    Field field{};
    field.fits = i6_fits(value, field.bytes.data());
    if (!field.fits)
    {
        field.bytes.fill('*');
    }
    field.size = 6;
    return field;
}

Field width2(std::int16_t value)
{
    char text[8];
    const std::to_chars_result done = std::to_chars(text, text + sizeof text, value);
    return align(text, static_cast<std::size_t>(done.ptr - text), 2, true);
}

Field d24_15(long double value)
{
    return exponent(value, 15, 24);
}

Field e12_6(long double value)
{
    return exponent(value, 6, 12);
}

} // namespace dem
