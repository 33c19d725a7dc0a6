// DEM field renderings, each the literal printf format named in fields.h; where speed needs
// another form (the I6 table, the reals from their exact digits), the comment says so, and the
// tests hold every form against snprintf with the literal format.
#include "dem/fields.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/format.h"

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

// 10^k for k from 0 to 19: the largest below 2^64.
struct PowersOfTen
{
    std::uint64_t at[20];
};

constexpr PowersOfTen make_powers_of_ten()
{
    PowersOfTen powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers.at)
    {
        p = power;
        power *= 10;
    }
    return powers;
}

constexpr PowersOfTen kPowersOfTen = make_powers_of_ten();

// "00" to "99".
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

constexpr DigitPairs kDigitPairs = make_digit_pairs();

// The decimal digits of value (1 to 99999999), 1 to 8.
int digit_count(std::uint32_t value)
{
    // Its bits times log10(2), from below; one comparison settles it.
    const int bits = 32 - __builtin_clz(value);
    const int guess = (bits * 1233) >> 12;
    return guess + (value >= kPowersOfTen.at[guess] ? 1 : 0);
}

// The eight decimal digits of value (below 10^8, leading zeros included) as the eight bytes of
// their text in memory order: the two halves of four digits, each split into two pairs and each
// pair into two digits, all lanes at once (each step's quotient is exact for the lane's range).
std::uint64_t eight_digit_text(std::uint32_t value)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "the first character is the lowest byte of the word");
    const std::uint64_t halves =
        std::uint64_t{value / 10000U} | (std::uint64_t{value % 10000U} << 32);
    const std::uint64_t hundreds = ((halves * 10486U) >> 20) & 0x0000007F0000007FU;
    const std::uint64_t pairs = ((halves - hundreds * 100U) << 16) | hundreds;
    const std::uint64_t tens = ((pairs * 103U) >> 10) & 0x000F000F000F000FU;
    const std::uint64_t digits = ((pairs - tens * 10U) << 8) | tens;
    return digits | 0x3030303030303030U;
}

// The field of an exponent rendering: blanks, the sign of a negative value, the first digit,
// the point, kPrecision digits, 'e', the exponent's sign and two digits.
template <int kPrecision, std::size_t kWidth> struct ExponentField
{
    static constexpr int kSignificant = kPrecision + 1;
    static constexpr std::size_t kUnsigned = kPrecision + 6;
    static_assert(kUnsigned <= kWidth, "an unsigned value fits its field");
    // A negative value fits where the blanks leave room for its sign.
    static constexpr bool kNegativeFits = kUnsigned < kWidth;
    static constexpr std::size_t kFirstDigit = kWidth - kUnsigned;
    // The digits in words of eight from one place right of the first digit's: the last word
    // may run on into the exponent's place, which is written after it.
    static constexpr std::size_t kWords = (kSignificant + 7) / 8;
    static_assert(kFirstDigit + 1 + 8 * kWords <= kWidth, "the digits' words fit the field");

    // Puts the field of `digits` (kSignificant of them, the first not 0 unless all are)
    // times 10^exponent, -99 to 99.
    static void put(bool negative, std::uint64_t digits, int exponent, char* out)
    {
        std::memset(out, ' ', kFirstDigit);
        if constexpr (kNegativeFits)
        {
            if (negative)
            {
                out[kFirstDigit - 1] = '-';
            }
        }
        std::uint64_t rest = digits * kPowersOfTen.at[8 * kWords - kSignificant];
        for (std::size_t w = kWords; w-- > 0;)
        {
            const std::uint64_t text =
                eight_digit_text(static_cast<std::uint32_t>(rest % 100000000U));
            rest /= 100000000U;
            std::memcpy(out + kFirstDigit + 1 + 8 * w, &text, 8);
        }
        put_point_and_exponent(exponent, out);
    }

    // The first digit moved left of the point, and the exponent.
    static void put_point_and_exponent(int exponent, char* out)
    {
        out[kFirstDigit] = out[kFirstDigit + 1];
        out[kFirstDigit + 1] = '.';
        char* e = out + kWidth - 4;
        e[0] = 'e';
        e[1] = exponent < 0 ? '-' : '+';
        const auto power = static_cast<std::size_t>(exponent < 0 ? -exponent : exponent);
        std::memcpy(e + 2, &kDigitPairs.text[2 * power], 2);
    }

    static void put_asterisks(char* out)
    {
        std::memset(out, '*', kWidth);
    }
};

// Nearly every value the writers render is a whole number of a few digits (a coordinate, an
// elevation): its digits, then zeros, from one word of eight and a fill. False, with nothing
// written, for any other value (0 among them).
template <int kPrecision, std::size_t kWidth> bool put_short_whole(double value, char* out)
{
    using F = ExponentField<kPrecision, kWidth>;
    constexpr double kBound = F::kSignificant >= 8 ? 1.0e8 : 1.0e7;
    if (!(value > -kBound && value < kBound))
    {
        return false;
    }
    const auto whole = static_cast<std::int32_t>(value);
    if (whole == 0 || static_cast<double>(whole) != value || (whole < 0 && !F::kNegativeFits))
    {
        return false;
    }
    const auto magnitude = static_cast<std::uint32_t>(whole < 0 ? -whole : whole);
    const int count = digit_count(magnitude);
    const std::uint64_t text =
        eight_digit_text(magnitude * static_cast<std::uint32_t>(kPowersOfTen.at[8 - count]));
    std::memset(out, ' ', F::kFirstDigit);
    if (whole < 0)
    {
        out[F::kFirstDigit - 1] = '-';
    }
    std::memcpy(out + F::kFirstDigit + 1, &text, 8);
    constexpr std::size_t kZeros = F::kSignificant > 8 ? F::kSignificant - 8 : 0;
    std::fill_n(out + F::kFirstDigit + 9, kZeros, '0');
    F::put_point_and_exponent(count - 1, out);
    return true;
}

__extension__ using Unsigned128 = unsigned __int128;

// The kSignificant digits of the magnitude of `significand` x 2^(binary - 63) (significand at
// or above 2^63) as printf rounds them in the default rounding mode, halves to even, and the
// decimal exponent of the first; false where the magnitude is too small or too large for the
// digits to come from 128 bits (below about 10^(kSignificant - 21), or 10^kSignificant and
// above). The magnitude times 10^p, p making it a number of kSignificant whole digits, is
// significand x 10^p (p at most 19, so below 2^128) shifted right: the whole digits, and the
// bits shifted out tell the rounding.
template <int kSignificant>
bool significant_digits(std::uint64_t significand, int binary, std::uint64_t& digits, int& exponent)
{
    if (binary < -64 || binary > 62)
    {
        return false;
    }
    const int shift = 63 - binary;
    // floor(binary x log10(2)), or one less: the magnitude's decimal exponent or one below it.
    exponent = binary >= 0 ? (binary * 1233) >> 12 : -((-binary * 1233 + 4095) >> 12);
    Unsigned128 scaled = 0;
    for (int tries = 0; tries < 2; ++tries)
    {
        const int p = kSignificant - 1 - exponent;
        if (p < 0 || p > 19)
        {
            return false;
        }
        scaled = Unsigned128{significand} * kPowersOfTen.at[p];
        if ((scaled >> shift) < kPowersOfTen.at[kSignificant])
        {
            break;
        }
        ++exponent;
    }
    const Unsigned128 whole = scaled >> shift;
    if (whole >= kPowersOfTen.at[kSignificant] || whole < kPowersOfTen.at[kSignificant - 1])
    {
        return false;
    }
    const Unsigned128 rest = scaled & ((Unsigned128{1} << shift) - 1);
    const Unsigned128 half = Unsigned128{1} << (shift - 1);
    digits = static_cast<std::uint64_t>(whole);
    if (rest > half || (rest == half && (digits & 1U) != 0))
    {
        ++digits;
        if (digits == kPowersOfTen.at[kSignificant])
        {
            digits = kPowersOfTen.at[kSignificant - 1];
            ++exponent;
        }
    }
    return true;
}

// printf "%<kWidth>.<kPrecision>Le" into out[0..kWidth - 1], asterisks when the text is longer;
// true when it fits. Zero and the values within the reach of significant_digits are rendered
// from their exact binary form (the x87 extended format: a 64-bit significand with its leading
// bit, then the sign and a 15-bit exponent biased by 16383), the rest through snprintf.
template <int kPrecision, std::size_t kWidth> bool put_exact_exponent(long double value, char* out)
{
    static_assert(std::numeric_limits<long double>::digits == 64 &&
                      std::numeric_limits<long double>::max_exponent == 16384,
                  "long double must be the x87 extended format");
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "the significand comes first, its lowest byte first");
    using F = ExponentField<kPrecision, kWidth>;
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof bytes);
    std::uint64_t significand = 0;
    std::uint16_t sign_and_exponent = 0;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&sign_and_exponent, bytes + 8, 2);
    const bool negative = (sign_and_exponent >> 15) != 0;
    const int biased = sign_and_exponent & 0x7FFF;
    std::uint64_t digits = 0;
    int exponent = 0;
    const bool zero = biased == 0 && significand == 0;
    if (zero ||
        (biased != 0 && biased != 0x7FFF && (significand >> 63) != 0 &&
         significant_digits<F::kSignificant>(significand, biased - 16383, digits, exponent)))
    {
        if (negative && !F::kNegativeFits)
        {
            F::put_asterisks(out);
            return false;
        }
        F::put(negative, digits, exponent, out);
        return true;
    }
    char text[64];
    const std::size_t length =
        platform::format_exponent(text, sizeof text, value, kPrecision, static_cast<int>(kWidth));
    if (length == 0 || length > kWidth)
    {
        F::put_asterisks(out);
        return false;
    }
    std::memcpy(out, text, kWidth);
    return true;
}

// printf "%<kWidth>.<kPrecision>Le" into out[0..kWidth - 1], asterisks when the text is longer;
// true when it fits.
template <int kPrecision, std::size_t kWidth> bool put_exponent(double value, char* out)
{
    return put_short_whole<kPrecision, kWidth>(value, out) ||
           put_exact_exponent<kPrecision, kWidth>(value, out);
}

template <int kPrecision, std::size_t kWidth> bool put_exponent(long double value, char* out)
{
    const auto as_double = static_cast<double>(value);
    return (static_cast<long double>(as_double) == value &&
            put_short_whole<kPrecision, kWidth>(as_double, out)) ||
           put_exact_exponent<kPrecision, kWidth>(value, out);
}

template <int kPrecision, std::size_t kWidth> Field exponent_field(long double value)
{
    Field field{};
    field.fits = put_exponent<kPrecision, kWidth>(value, field.bytes.data());
    field.size = kWidth;
    return field;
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
    return exponent_field<15, 24>(value);
}

bool put_d24_15(long double value, char* out)
{
    return put_exponent<15, 24>(value, out);
}

bool put_d24_15(double value, char* out)
{
    return put_exponent<15, 24>(value, out);
}

Field e12_6(long double value)
{
    return exponent_field<6, 12>(value);
}

} // namespace dem
