// Number formatting with the C library's printf rules and literal formats only.
#pragma once

#include <cstddef>

namespace platform
{

// Each writes at most size - 1 characters and a terminating zero into `out`, and returns
// the number of characters of the whole rendering (as snprintf does), or 0 on failure.

// Decimal integer right-aligned in `width` characters with blank fill (0: no fill).
std::size_t format_integer(char* out, std::size_t size, long value, int width);
// Exponent notation with `precision` digits after the point, lower-case e, a signed
// exponent of at least two digits, right-aligned in `width` characters (0: no fill).
std::size_t format_exponent(char* out, std::size_t size, long double value, int precision,
                            int width);

} // namespace platform
