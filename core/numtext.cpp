// Decimal text to numbers: the scanner and its three readings.
#include "core/numtext.h"

#include <cstdlib>
#include <limits>

namespace platform
{
namespace
{

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_blank(char c)
{
    return c == ' ';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// One decimal number as the scanner found it from its first byte on.
struct Scan
{
    bool negative = false;
    // The digits before the point.
    const char* digits = nullptr;
    const char* digits_end = nullptr;
    // True when the number has a digit, before or after its point.
    bool number = false;
    // The first byte after the number (after its sign alone when it has no digit).
    const char* end = nullptr;
};

const char* skip_digits(const char* at, const char* end)
{
    while (at != end && is_digit(*at))
    {
        ++at;
    }
    return at;
}

// What the scanner takes after the integer digits.
enum class Part
{
    kInteger,         // nothing
    kPoint,           // a point and decimals
    kPointAndExponent // a point and decimals, then an exponent
};

// Scans the number that starts at `at`: a sign, digits, and the parts `parts` allows. An exponent
// without digits is no part of the number.
Scan scan(const char* at, const char* end, Part parts)
{
    Scan s;
    if (at != end && (*at == '+' || *at == '-'))
    {
        s.negative = *at == '-';
        ++at;
    }
    s.digits = at;
    at = skip_digits(at, end);
    s.digits_end = at;
    s.number = s.digits_end != s.digits;
    if (parts != Part::kInteger && at != end && *at == '.')
    {
        const char* decimals = at + 1;
        at = skip_digits(decimals, end);
        s.number = s.number || at != decimals;
    }
    if (parts == Part::kPointAndExponent && s.number && at != end && (*at == 'e' || *at == 'E'))
    {
        const char* exponent = at + 1;
        if (exponent != end && (*exponent == '+' || *exponent == '-'))
        {
            ++exponent;
        }
        const char* exponent_end = skip_digits(exponent, end);
        if (exponent_end != exponent)
        {
            at = exponent_end;
        }
    }
    s.end = at;
    return s;
}

enum class Overflow
{
    kWrap,    // modulo 2^64
    kSaturate // held at INT64_MAX in magnitude
};

// The magnitude of the digits in [digits, end).
std::uint64_t magnitude(const char* digits, const char* end, Overflow overflow)
{
    constexpr auto kHeld = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    for (const char* p = digits; p != end; ++p)
    {
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        if (overflow == Overflow::kSaturate && value > (kHeld - digit) / 10U)
        {
            value = kHeld;
            continue;
        }
        // Wraps on purpose in kWrap: the low bits are those of the whole number.
        value = value * 10U + digit;
    }
    return value;
}

// True when only blanks stand in [at, end).
bool blanks_only(const char* at, const char* end)
{
    while (at != end && is_blank(*at))
    {
        ++at;
    }
    return at == end;
}

// The first byte of text that is no blank.
const char* after_blanks(const std::string& text)
{
    const char* at = text.data();
    const char* end = at + text.size();
    while (at != end && is_blank(*at))
    {
        ++at;
    }
    return at;
}

} // namespace

std::int64_t text_to_integer(const char* text)
{
    const char* p = text;
    while (is_space(*p))
    {
        ++p;
    }
    const char* end = p;
    while (*end != '\0')
    {
        ++end;
    }
    const Scan s = scan(p, end, Part::kInteger);
    std::uint64_t value = magnitude(s.digits, s.digits_end, Overflow::kWrap);
    if (s.negative)
    {
        value = 0U - value;
    }
    return static_cast<std::int64_t>(value);
}

bool whole_integer(const std::string& text, std::int64_t& value)
{
    const char* end = text.data() + text.size();
    const Scan s = scan(after_blanks(text), end, Part::kInteger);
    if (!s.number || !blanks_only(s.end, end))
    {
        return false;
    }
    const auto held =
        static_cast<std::int64_t>(magnitude(s.digits, s.digits_end, Overflow::kSaturate));
    value = s.negative ? -held : held;
    return true;
}

bool whole_decimal(const std::string& text, double& value, Exponent exponent)
{
    const char* start = after_blanks(text);
    const char* end = text.data() + text.size();
    const Scan s =
        scan(start, end, exponent == Exponent::kAllowed ? Part::kPointAndExponent : Part::kPoint);
    if (!s.number || !blanks_only(s.end, end))
    {
        return false;
    }
    // The text is now a plain decimal number, which the C library converts exactly as written.
    const std::string number(start, s.end);
    value = std::strtod(number.c_str(), nullptr);
    return true;
}

} // namespace platform
