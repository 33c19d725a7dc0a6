// Decimal text to integer.
#include "core/numtext.h"

namespace platform
{
namespace
{

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::int64_t text_to_integer(const char* text)
{
    const char* p = text;
    while (is_space(*p))
    {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10U + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    if (negative)
    {
        value = 0U - value;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace platform
