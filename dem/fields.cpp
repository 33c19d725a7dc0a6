// DEM field renderings, each the literal printf format named in fields.h; where speed needs
// another form (the I6 table, the reals from their exact digits), the comment says so, and the
// tests hold every form against snprintf with the literal format.
#include "dem/fields.h"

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

// The bits value takes: 0 for 0, else one more than the place of its highest bit.
constexpr int bit_length(std::uint64_t value)
{
    return value == 0 ? 0 : 64 - __builtin_clzll(value);
}

// The place of the lowest bit of value, which is not 0.
int trailing_zeros(std::uint64_t value)
{
    return __builtin_ctzll(value);
}

// 10^k for k from 0 to 19, and 5^k for k from 0 to 27 with the bits it takes: the largest
// powers below 2^64.
struct Powers
{
    std::uint64_t ten[20];
    std::uint64_t five[28];
    std::uint8_t five_bits[28];
};

constexpr Powers make_powers()
{
    Powers powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& ten : powers.ten)
    {
        ten = power;
        power *= 10;
    }
    power = 1;
    for (int k = 0; k < 28; ++k)
    {
        powers.five[k] = power;
        powers.five_bits[k] = static_cast<std::uint8_t>(bit_length(power));
        power *= 5;
    }
    return powers;
}

constexpr Powers kPowers = make_powers();

// "00" to "99".
struct DigitPairs
{
    char text[200];
};

constexpr DigitPairs make_digit_pairs()
{
    DigitPairs pairs{};
    for (int i = 0; i < 100; ++i)
    {
        pairs.text[2 * i] = static_cast<char>('0' + i / 10);
        pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

constexpr DigitPairs kDigitPairs = make_digit_pairs();

// The decimal digits of value, 1 to 20.
int digit_count(std::uint64_t value)
{
    // Bits times log10(2), from below; one comparison settles it.
    const int bits = bit_length(value | 1U);
    const int guess = (bits * 1233) >> 12;
    return guess + (value >= kPowers.ten[guess] ? 1 : 0);
}

// Writes the `count` decimal digits of value (which has no more) to out[0..count - 1], right
// to left, two at a time.
void put_digits(std::uint64_t value, int count, char* out)
{
    int at = count;
    while (at >= 2)
    {
        const auto pair = static_cast<std::size_t>(value % 100U);
        value /= 100U;
        at -= 2;
        std::memcpy(out + at, &kDigitPairs.text[2 * pair], 2);
    }
    if (at == 1)
    {
        out[0] = static_cast<char>('0' + value);
    }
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

// A value's digits as printf rounds them, `significant` of them: the first `count` are those
// of `leading` (its first not zero unless the value is), and zeros follow. `exponent` is the
// decimal exponent of the first.
struct Decimal
{
    std::uint64_t leading;
    int count;
    int exponent;
};

// The magnitude `whole` x 10^-shift (whole below 2^64) rounded to `significant` digits, halves
// to even, as printf rounds in the default rounding mode.
Decimal round_decimal(std::uint64_t whole, int shift, int significant)
{
    if (whole == 0)
    {
        return Decimal{0, 1, 0};
    }
    const int count = digit_count(whole);
    Decimal d{whole, count, count - 1 - shift};
    if (count <= significant)
    {
        return d;
    }
    const std::uint64_t unit = kPowers.ten[count - significant];
    d.leading = whole / unit;
    d.count = significant;
    const std::uint64_t rest = whole % unit;
    const std::uint64_t half = unit / 2;
    if (rest > half || (rest == half && (d.leading & 1U) != 0))
    {
        ++d.leading;
        if (d.leading == kPowers.ten[significant])
        {
            d.leading = 1;
            d.count = 1;
            ++d.exponent;
        }
    }
    return d;
}

// The exact value of a double as whole x 10^-shift with whole below 2^64, and its sign; false
// when it has no such form (an infinity, NaN, or too many digits: too large, too small or too
// finely divided).
bool exact_decimal(double value, std::uint64_t& whole, int& shift, bool& negative)
{
    static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE 754 double");
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    negative = (bits >> 63) != 0;
    const auto biased = static_cast<int>((bits >> 52) & 0x7FFU);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF)
    {
        return false;
    }
    if (significand == 0 && biased == 0)
    {
        whole = 0;
        shift = 0;
        return true;
    }
    int exponent = biased == 0 ? -1074 : biased - 1075;
    if (biased != 0)
    {
        significand |= std::uint64_t{1} << 52;
    }
    // value = significand x 2^exponent, the significand made odd.
    const int zeros = trailing_zeros(significand);
    significand >>= zeros;
    exponent += zeros;
    const int bits_used = bit_length(significand);
    if (exponent >= 0)
    {
        if (bits_used + exponent > 64)
        {
            return false;
        }
        whole = significand << exponent;
        shift = 0;
        return true;
    }
    // significand / 2^k = significand x 5^k / 10^k.
    const int k = -exponent;
    if (k >= 28 || bits_used + kPowers.five_bits[k] > 64)
    {
        return false;
    }
    whole = significand * kPowers.five[k];
    shift = k;
    return true;
}

// printf "%<kWidth>.<kPrecision>Le" into out[0..kWidth - 1] through snprintf, asterisks when
// the text is longer; true when it fits.
template <int kPrecision, std::size_t kWidth> bool put_libc_exponent(long double value, char* out)
{
    char text[64];
    const std::size_t length =
        platform::format_exponent(text, sizeof text, value, kPrecision, static_cast<int>(kWidth));
    if (length == 0 || length > kWidth)
    {
        std::memset(out, '*', kWidth);
        return false;
    }
    std::memcpy(out, text, kWidth);
    return true;
}

enum class Put
{
    kFits,
    kTooLong, // the field holds asterisks
    kNotExact // nothing written: the value has too many digits for this way
};

// "e", the sign and the two digits of `exponent` (-99 to 99) into out[0..3].
void put_exponent_digits(int exponent, char* out)
{
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    const auto power = static_cast<std::size_t>(exponent < 0 ? -exponent : exponent);
    std::memcpy(out + 2, &kDigitPairs.text[2 * power], 2);
}

// The same from the exact digits of a double, where its value is a whole number below 2^64 times
// 10^-k, k at most 27: every value the writers render but the decimals of a finer z resolution,
// whose long double quotients no double holds. The exponent then has two digits.
template <int kPrecision, std::size_t kWidth> Put put_exact_exponent(double value, char* out)
{
    // Sign, digit, point, kPrecision digits, e, sign, two digits.
    constexpr std::size_t kUnsigned = kPrecision + 6;
    static_assert(kUnsigned <= kWidth, "an unsigned value fits its field");
    constexpr std::size_t kDigitsAt = kWidth - kUnsigned;
    // The blanks before the text, the last of them the minus sign of a negative value.
    const auto put_sign = [](bool minus, char* field)
    {
        std::memset(field, ' ', kDigitsAt);
        if constexpr (kDigitsAt > 0)
        {
            if (minus)
            {
                field[kDigitsAt - 1] = '-';
            }
        }
    };
    // Nearly every value is a whole number of a few digits (a coordinate, an elevation): its
    // digits, then zeros, in one word of eight and a fill.
    constexpr double kShortBound = kPrecision + 1 >= 8 ? 1.0e8 : 1.0e7;
    if (value > -kShortBound && value < kShortBound)
    {
        const auto short_whole = static_cast<std::int32_t>(value);
        if (short_whole != 0 && static_cast<double>(short_whole) == value &&
            (short_whole > 0 || kUnsigned < kWidth))
        {
            const auto magnitude =
                static_cast<std::uint32_t>(short_whole < 0 ? -short_whole : short_whole);
            const int count = digit_count(magnitude);
            const std::uint64_t text =
                eight_digit_text(magnitude * static_cast<std::uint32_t>(kPowers.ten[8 - count]));
            put_sign(short_whole < 0, out);
            std::memcpy(out + kDigitsAt + 1, &text, 8);
            // Past the word, zeros up to the exponent's place, which the word may reach.
            constexpr std::size_t kZeros = kPrecision + 1 > 8 ? kPrecision + 1 - 8 : 0;
            std::memset(out + kDigitsAt + 9, '0', kZeros);
            out[kDigitsAt] = out[kDigitsAt + 1];
            out[kDigitsAt + 1] = '.';
            put_exponent_digits(count - 1, out + kWidth - 4);
            return Put::kFits;
        }
    }
    std::uint64_t whole = 0;
    int shift = 0;
    bool negative = false;
    if (!exact_decimal(value, whole, shift, negative))
    {
        return Put::kNotExact;
    }
    if (negative && kUnsigned == kWidth)
    {
        std::memset(out, '*', kWidth);
        return Put::kTooLong;
    }
    const Decimal d = round_decimal(whole, shift, kPrecision + 1);
    put_sign(negative, out);
    // The digits one place to the right, then the first moved left of the point.
    std::memset(out + kDigitsAt + 1, '0', kPrecision + 1);
    put_digits(d.leading, d.count, out + kDigitsAt + 1);
    out[kDigitsAt] = out[kDigitsAt + 1];
    out[kDigitsAt + 1] = '.';
    put_exponent_digits(d.exponent, out + kWidth - 4);
    return Put::kFits;
}

// printf "%<kWidth>.<kPrecision>Le" into out[0..kWidth - 1], asterisks when the text is longer:
// from the exact digits where they are few enough, else through snprintf. True when it fits.
template <int kPrecision, std::size_t kWidth> bool put_exponent(double value, char* out)
{
    const Put put = put_exact_exponent<kPrecision, kWidth>(value, out);
    return put == Put::kNotExact ? put_libc_exponent<kPrecision, kWidth>(value, out)
                                 : put == Put::kFits;
}

template <int kPrecision, std::size_t kWidth> bool put_exponent(long double value, char* out)
{
    const auto as_double = static_cast<double>(value);
    const Put put = static_cast<long double>(as_double) == value
                        ? put_exact_exponent<kPrecision, kWidth>(as_double, out)
                        : Put::kNotExact;
    return put == Put::kNotExact ? put_libc_exponent<kPrecision, kWidth>(value, out)
                                 : put == Put::kFits;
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
