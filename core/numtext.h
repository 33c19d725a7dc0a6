// Decimal text to integer, with the C library's rules and no locale.
#pragma once

#include <cstdint>

namespace platform
{

// Leading white space, an optional sign, then decimal digits up to the first byte that
// is not one; no digits give 0. The value is kept modulo 2^64, so its low bits are those
// of the whole number, however long the text.
std::int64_t text_to_integer(const char* text);

} // namespace platform
