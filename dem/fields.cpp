// DEM field renderings on the C library's formatting, with literal formats only.
#include "dem/fields.h"

#include <cstdio>

namespace dem
{
namespace
{

Field finish(Field field, int written)
{
    // Every format here fits the buffer; a failed or cut rendering gives no text.
    field.size = written > 0 && static_cast<std::size_t>(written) < field.bytes.size()
                     ? static_cast<std::size_t>(written)
                     : 0;
    return field;
}

} // namespace

Field i6(std::int32_t value)
{
    Field field{};
    if (i6_fits(value, field.bytes.data()))
    {
        field.size = 6;
        return field;
    }
    return finish(field, std::snprintf(field.bytes.data(), field.bytes.size(), "%6d", value));
}

Field width2(std::int16_t value)
{
    Field field{};
    return finish(field, std::snprintf(field.bytes.data(), field.bytes.size(), "%2d", value));
}

Field d24_15(long double value)
{
    Field field{};
    return finish(field, std::snprintf(field.bytes.data(), field.bytes.size(), "%24.15Le", value));
}

Field e12_6(long double value)
{
    Field field{};
    return finish(field, std::snprintf(field.bytes.data(), field.bytes.size(), "%12.6Le", value));
}

} // namespace dem
