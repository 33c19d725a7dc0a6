// Number formatting on snprintf; nobody changes the locale, so the point is '.'.
#include "platform/format.h"

#include <cstdio>

namespace platform
{
namespace
{

std::size_t length_of(int written)
{
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

} // namespace

std::size_t format_integer(char* out, std::size_t size, long value, int width)
{
    return length_of(std::snprintf(out, size, "%*ld", width, value));
}

std::size_t format_exponent(char* out, std::size_t size, long double value, int precision,
                            int width)
{
    return length_of(std::snprintf(out, size, "%*.*Le", width, precision, value));
}

} // namespace platform
