// Decimal text to numbers: one scanner with the "C" rules and no locale. Each reading says what
// may stand around the number and what a value too large for its type becomes.
#pragma once

#include <cstdint>
#include <string>

namespace platform
{

// Leader and directory numbers: leading white space, an optional sign, then decimal digits up
// to the first byte that is not one; no digits give 0. Wraps: the value is kept modulo 2^64, so
// its low bits are those of the whole number, however long the text.
std::int64_t text_to_integer(const char* text);

// True when the whole of text is one decimal integer: blanks, an optional sign, digits, blanks.
// Saturates: value is the number, held at INT64_MAX or -INT64_MAX beyond them.
bool whole_integer(const std::string& text, std::int64_t& value);

// Whether a decimal real may carry an exponent (1.5e3), or is digits and a point only.
enum class Exponent
{
    kAllowed,
    kNone
};

// True when the whole of text is one decimal real: blanks, an optional sign, digits with an
// optional point (a digit on at least one side of it), where `exponent` allows it an exponent (e
// or E, an optional sign, digits), blanks. No hexadecimal, infinity, NaN or other letters. value
// is the nearest double, infinite beyond the largest.
bool whole_decimal(const std::string& text, double& value, Exponent exponent);

} // namespace platform
