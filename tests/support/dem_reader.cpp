// A reader of USGS native DEM files: framing, Type A fields, Type B profiles, Type C record.
#include "tests/support/dem_reader.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace fixture
{

namespace
{

// Elevation fields in a profile's first block (after its 144-character header) and in each
// later block.
constexpr std::int32_t kFirstBlockFields = 146;
// Both capacities end at column 1020: 144 + 146 x 6 = 1020 in the first block and 170 x 6 = 1020
// in a later one. That leaves columns 1021-1024, which read_profile requires to be blank.
constexpr std::int32_t kLaterBlockFields = 170;

bool blank(const std::string& field)
{
    return field.find_first_not_of(' ') == std::string::npos;
}

} // namespace

// The parameter is moved into unit_end_, so the unit size must be taken from the member. That
// works because the class declares unit_end_ before framed_unit_, and members are initialized in
// declaration order. With CR LF the framed unit is 1024 + 2 = 1026 bytes.
DemReader::DemReader(const std::vector<std::uint8_t>& bytes, std::string unit_end)
    : bytes_(bytes), unit_end_(std::move(unit_end)), framed_unit_(kDemUnit + unit_end_.size())
{
    read();
}

DemReader::DemReader(const std::vector<std::uint8_t>& bytes, OneTypeBRecord) : bytes_(bytes)
{
    // Zero is a multiple of 1026, so the first test is what rejects an empty record. The default
    // members already describe CR LF units here.
    if (bytes_.size() < kDemFramedUnit || bytes_.size() % kDemFramedUnit != 0)
    {
        fail("record length " + std::to_string(bytes_.size()) + " is not 1026 x blocks");
        return;
    }
    // The order matters: read_units sets units_, which read_profile needs for its bounds. A failed
    // read_profile returns its own start, 0, which also differs from units_, so ok() separates a
    // bad profile from a good one with blocks left over.
    if (read_units(bytes_.size()) && read_profile(0) != units_ && ok())
    {
        fail("blocks left after the profile");
    }
}

void DemReader::fail(const std::string& why)
{
    // Some parsing goes on after a fault, and later faults may only follow from the first, so a
    // message already kept is not replaced.
    if (error_.empty())
    {
        error_ = why;
    }
}

// Characters from..to (1-based, inclusive) of unit u.
std::string DemReader::text(std::size_t unit, std::size_t from, std::size_t to) const
{
    // No bounds are checked here. Callers pass a unit below units_ and columns within 1-1024,
    // after read_units has accepted the units. With CR LF, column 1 of unit 1 is byte 1 x 1026 + 1
    // - 1 = 1026.
    const std::size_t at = unit * framed_unit_ + from - 1;
    return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes_.begin() + static_cast<std::ptrdiff_t>(at + to - from + 1));
}

// Blanks, an optional minus sign, digits: right-aligned in the field.
std::optional<std::int32_t> DemReader::integer(const std::string& field, const char* what)
{
    std::size_t i = field.find_first_not_of(' ');
    if (i == std::string::npos)
    {
        fail(std::string(what) + ": blank integer field");
        return std::nullopt;
    }
    const bool negative = field[i] == '-';
    if (negative)
    {
        ++i;
    }
    // A field that ends in a lone minus sign would otherwise skip the loop and read as 0.
    if (i == field.size())
    {
        fail(std::string(what) + ": no digits in '" + field + "'");
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; i < field.size(); ++i)
    {
        if (field[i] < '0' || field[i] > '9')
        {
            fail(std::string(what) + ": not an integer field: '" + field + "'");
            return std::nullopt;
        }
        value = value * 10 + (field[i] - '0');
    }
    // The callers pass fields of two or six characters, so the value stays within -99999..999999
    // and the narrowing loses nothing.
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Blanks, an optional minus sign, d.<digits>e<sign><2 or 3 digits>: right-aligned. A value
// that is not finite is written as C formatting writes it: "nan", "inf" or "-inf".
std::optional<double> DemReader::real(const std::string& field, std::size_t digits,
                                      const char* what)
{
    const std::size_t start = field.find_first_not_of(' ');
    std::size_t i = start;
    bool good = i != std::string::npos;
    if (good && field[i] == '-')
    {
        ++i;
    }
    // i has passed any minus sign, and the rest of the field must be exactly the word. strtod
    // starts from the sign, so "-inf" keeps it.
    if (good && (field.compare(i, std::string::npos, "nan") == 0 ||
                 field.compare(i, std::string::npos, "inf") == 0))
    {
        return std::strtod(field.c_str() + start, nullptr);
    }
    const auto digit = [&field](std::size_t at)
    { return at < field.size() && field[at] >= '0' && field[at] <= '9'; };
    // Each later step tests good first, so once one part fails no further index is looked at. Just
    // one digit may stand before the point.
    good = good && digit(i) && i + 1 < field.size() && field[i + 1] == '.';
    if (good)
    {
        i += 2;
        for (std::size_t d = 0; d < digits && good; ++d, ++i)
        {
            good = digit(i);
        }
    }
    good = good && i < field.size() && field[i] == 'e';
    good = good && i + 1 < field.size() && (field[i + 1] == '+' || field[i + 1] == '-');
    if (good)
    {
        // i stands on the 'e', so the exponent digits are what follows the sign up to the field's
        // end. In "1.000000e+01" with 6 digits, i is 8 and 12 - 10 = 2 digits are left.
        const std::size_t exponent_digits = field.size() - (i + 2);
        good = exponent_digits == 2 || exponent_digits == 3;
        for (std::size_t at = i + 2; at < field.size() && good; ++at)
        {
            good = digit(at);
        }
    }
    if (!good)
    {
        fail(std::string(what) + ": not a real field: '" + field + "'");
        return std::nullopt;
    }
    return std::strtod(field.c_str() + start, nullptr);
}

// Checks the units in the first size bytes: 1024 printable ASCII characters, then the unit end.
bool DemReader::read_units(std::size_t size)
{
    // Both callers have checked that size is a whole number of framed units, so the division drops
    // nothing.
    units_ = size / framed_unit_;
    for (std::size_t u = 0; u < units_; ++u)
    {
        const std::size_t at = u * framed_unit_;
        for (std::size_t i = 0; i < kDemUnit; ++i)
        {
            const std::uint8_t b = bytes_[at + i];
            if (b < 0x20 || b > 0x7E)
            {
                fail("unit " + std::to_string(u + 1) + " holds byte " + std::to_string(b) +
                     " (a control or non-ASCII byte) at column " + std::to_string(i + 1));
                return false;
            }
        }
        if (!std::equal(unit_end_.begin(), unit_end_.end(),
                        bytes_.begin() + static_cast<std::ptrdiff_t>(at + kDemUnit)))
        {
            fail("unit " + std::to_string(u + 1) + " is not followed by its record end");
            return false;
        }
    }
    return true;
}

void DemReader::read()
{
    const std::size_t size = bytes_.size();
    // At least one unit, the Type A record, must be there. This bound also keeps the subtraction
    // after it from wrapping below zero; with CR LF the smallest file is 1026 + 60 = 1086 bytes.
    if (size < framed_unit_ + kDemTypeCLength || (size - kDemTypeCLength) % framed_unit_ != 0)
    {
        fail("file length " + std::to_string(size) + " is not " + std::to_string(framed_unit_) +
             " x units + 60");
        return;
    }
    if (!read_units(size - kDemTypeCLength))
    {
        return;
    }
    read_type_a();
    std::size_t u = 1;
    // The count comes from the file, but a profile takes at least one unit and read_profile fails
    // once the units run out, so a huge count cannot keep the loop going.
    for (std::int32_t p = 0; p < dem_.a.profile_columns && ok(); ++p)
    {
        u = read_profile(u);
    }
    if (ok() && u != units_)
    {
        fail(std::to_string(units_ - 1) + " blocks after the Type A record, but the " +
             std::to_string(dem_.profiles.size()) + " profiles have " + std::to_string(u - 1));
    }
    // This and the Type C text are filled in even after a fault. Unit 0 is the Type A record and
    // is left out of the count.
    dem_.type_b_blocks = units_ - 1;
    dem_.type_c =
        std::string(bytes_.end() - static_cast<std::ptrdiff_t>(kDemTypeCLength), bytes_.end());
    if (ok() && dem_.type_c != kZeroTypeC)
    {
        fail("the Type C record is not ten I6 zeros: '" + dem_.type_c + "'");
    }
}

void DemReader::read_type_a()
{
    DemTypeA& a = dem_.a;
    a.description = text(0, 1, 80);
    if (!blank(text(0, 81, 144)))
    {
        fail("Type A 81-144 not blank");
    }
    // A field that cannot be read leaves its fallback value in place and the fault in error_, and
    // the remaining fields are still read. The values can be relied on only while ok() is true.
    a.level = integer(text(0, 145, 150), "DEM level").value_or(0);
    a.pattern = integer(text(0, 151, 156), "elevation pattern").value_or(0);
    a.reference_system = integer(text(0, 157, 162), "reference system").value_or(0);
    a.zone = integer(text(0, 163, 168), "zone").value_or(0);
    // Fifteen 24-character fields fill columns 169-528: the last starts at 169 + 24 x 14 = 505,
    // and the next field starts at 529.
    for (std::size_t i = 0; i < 15; ++i)
    {
        a.projection.push_back(
            real(text(0, 169 + 24 * i, 192 + 24 * i), 15, "projection parameter").value_or(-1));
    }
    a.ground_units = integer(text(0, 529, 534), "ground units").value_or(0);
    a.elevation_units = integer(text(0, 535, 540), "elevation units").value_or(0);
    a.sides = integer(text(0, 541, 546), "polygon sides").value_or(0);
    for (std::size_t i = 0; i < 8; ++i)
    {
        a.corners[i] = real(text(0, 547 + 24 * i, 570 + 24 * i), 15, "corner").value_or(0);
    }
    a.min_elevation = real(text(0, 739, 762), 15, "minimum elevation").value_or(0);
    a.max_elevation = real(text(0, 763, 786), 15, "maximum elevation").value_or(0);
    a.angle = real(text(0, 787, 810), 15, "angle").value_or(-1);
    a.accuracy = integer(text(0, 811, 816), "accuracy code").value_or(-1);
    for (std::size_t i = 0; i < 3; ++i)
    {
        a.resolution[i] = real(text(0, 817 + 12 * i, 828 + 12 * i), 6, "resolution").value_or(0);
    }
    a.profile_rows = integer(text(0, 853, 858), "rows of profiles").value_or(0);
    a.profile_columns = integer(text(0, 859, 864), "columns of profiles").value_or(0);
    if (!blank(text(0, 865, 888)))
    {
        fail("Type A 865-888 not blank");
    }
    a.vertical_datum = integer(text(0, 889, 890), "vertical datum").value_or(0);
    a.horizontal_datum = integer(text(0, 891, 892), "horizontal datum").value_or(0);
    if (!blank(text(0, 893, 1024)))
    {
        fail("Type A 893-1024 not blank");
    }
}

// Reads the profile that begins at unit u; returns the unit after it.
std::size_t DemReader::read_profile(std::size_t u)
{
    // Counted from the profiles already stored, so messages number them from 1.
    const std::string number = std::to_string(dem_.profiles.size() + 1);
    if (u >= units_)
    {
        fail("no Type B header for profile " + number);
        return u;
    }
    DemProfile p;
    p.row_id = integer(text(u, 1, 6), "row id").value_or(0);
    p.column_id = integer(text(u, 7, 12), "column id").value_or(0);
    p.count = integer(text(u, 13, 18), "elevation count").value_or(0);
    p.columns = integer(text(u, 19, 24), "profile columns").value_or(0);
    p.x_text = text(u, 25, 48);
    p.y_text = text(u, 49, 72);
    p.x = real(p.x_text, 15, "profile x").value_or(0);
    p.y = real(p.y_text, 15, "profile y").value_or(0);
    p.local_datum = real(text(u, 73, 96), 15, "local datum").value_or(-1);
    p.min_elevation = real(text(u, 97, 120), 15, "profile minimum").value_or(0);
    p.max_elevation = real(text(u, 121, 144), 15, "profile maximum").value_or(0);
    if (ok() && p.count < 0)
    {
        fail("profile " + number + ": elevation count " + std::to_string(p.count));
    }
    // A header that could not be read may hold a fallback count of 0, so the block arithmetic
    // below must not run on it. The profile is not stored.
    if (!ok())
    {
        return u;
    }
    const std::int32_t m = p.count;
    // The division rounds up: 146 elevations need 1 block, 147 need 1 + 170 / 170 = 2, 316 still
    // need 2, and 317 need 1 + 340 / 170 = 3.
    p.blocks = m <= kFirstBlockFields
                   ? 1
                   : 1 + static_cast<std::size_t>((m - kFirstBlockFields + kLaterBlockFields - 1) /
                                                  kLaterBlockFields);
    // text() does not check its range, so this must come before any elevation is read.
    if (u + p.blocks > units_)
    {
        fail("profile " + number + " runs past the last unit");
        return u;
    }
    std::int32_t read_count = 0;
    // ok() is looked at between blocks only; after a fault the rest of the current block is still
    // read.
    for (std::size_t b = 0; b < p.blocks && ok(); ++b)
    {
        const std::size_t first_column = b == 0 ? 145 : 1;
        const std::int32_t fields = b == 0 ? kFirstBlockFields : kLaterBlockFields;
        for (std::int32_t f = 0; f < fields; ++f)
        {
            const std::size_t from = first_column + 6 * static_cast<std::size_t>(f);
            const std::string field = text(u + b, from, from + 5);
            if (read_count < m)
            {
                p.elevations.push_back(integer(field, "elevation").value_or(0));
                ++read_count;
            }
            else if (!blank(field))
            {
                fail("profile " + number + ": field after the last elevation is not blank: '" +
                     field + "'");
            }
        }
        if (!blank(text(u + b, 1021, 1024)))
        {
            fail("profile " + number + ": block " + std::to_string(b + 1) +
                 " does not end in four blanks");
        }
    }
    // The profile is stored even when an elevation or a blank check failed above, so after a fault
    // the last stored profile may be incomplete.
    dem_.profiles.push_back(p);
    return u + p.blocks;
}

} // namespace fixture
