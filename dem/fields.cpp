// DEM field renderings: a hand-made I6 for speed, the platform's printf rules for the rest.
#include "dem/fields.h"

#include "platform/format.h"

namespace dem
{
namespace
{

Field finish(Field field, std::size_t written)
{
    // Every rendering here fits the buffer; a failed or cut one gives no text.
    field.size = written < field.bytes.size() ? written : 0;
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
    return finish(field,
                  platform::format_integer(field.bytes.data(), field.bytes.size(), value, 6));
}

Field width2(std::int16_t value)
{
    Field field{};
    return finish(field,
                  platform::format_integer(field.bytes.data(), field.bytes.size(), value, 2));
}

Field d24_15(long double value)
{
    Field field{};
    return finish(field,
                  platform::format_exponent(field.bytes.data(), field.bytes.size(), value, 15, 24));
}

Field e12_6(long double value)
{
    Field field{};
    return finish(field,
                  platform::format_exponent(field.bytes.data(), field.bytes.size(), value, 6, 12));
}

} // namespace dem
