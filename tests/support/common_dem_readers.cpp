// Two DEM readers made like the common ones: block-aligned with blank-separated integers, and
// fixed slices.
#include "tests/support/common_dem_readers.h"

#include <cstdlib>

namespace fixture
{
namespace
{

// Parses a DEM held in memory in two ways and gives its elevations as ground positions with stored
// integers. Both readers take the Type A fields through read_type_a, then go through the declared
// profiles and pass each complete one to add_profile. read_block_aligned moves one IntegerScanner
// cursor through the bytes, so a field's place depends on what was read before it.
// read_fixed_slices instead computes each offset from record, block and column. At the first field
// that cannot be read, either one sets error and returns with the profiles added so far.
constexpr std::size_t kRecord = 1024;
constexpr std::size_t kHeaderReal = 24;
// The elevations of a first block start after 144 header characters: (1024 - 144) / 6 gives 146
// whole fields. A later block holds 1024 / 6, so 170. Four characters are left over in both.
constexpr std::int32_t kFirstBlockFields = 146;
constexpr std::int32_t kLaterBlockFields = 170;
constexpr std::size_t kField = 6;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The real in text (blanks around it allowed); false when it holds none or anything after it.
bool parse_real(const std::string& text, double& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // strtod leaves end at start when it finds no number. It knows no D exponent, so "0.1D+01"
    // stops at the D and is refused below.
    value = std::strtod(start, &end);
    if (end == start)
    {
        return false;
    }
    for (; *end != '\0'; ++end)
    {
        if (!is_blank(*end))
        {
            return false;
        }
    }
    return true;
}

// The integer in the fixed field of `size` characters at `text`: blanks, an optional minus
// sign, digits, right-aligned.
bool parse_field(const char* text, std::size_t size, std::int64_t& value)
{
    std::size_t i = 0;
    while (i < size && text[i] == ' ')
    {
        ++i;
    }
    const bool negative = i < size && text[i] == '-';
    i += negative ? 1U : 0U;
    // Nothing is left after the blanks and the sign: an all-blank field or a lone minus is no
    // number.
    if (i == size)
    {
        return false;
    }
    value = 0;
    for (; i < size; ++i)
    {
        // A blank after the digits fails too, as does a plus sign: "   -12" gives -12, but "  -12
        // " is refused.
        if (text[i] < '0' || text[i] > '9')
        {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    value = negative ? -value : value;
    return true;
}

bool parse_field(const std::string& text, std::int64_t& value)
{
    return parse_field(text.data(), text.size(), value);
}

std::string slice(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size)
{
    if (at >= bytes.size())
    {
        return std::string();
    }
    // The slice is cut short at the end of the bytes. Comparing what remains with size avoids
    // adding at and size, which could wrap.
    const std::size_t n = bytes.size() - at < size ? bytes.size() - at : size;
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// Characters from..to (1-based, inclusive) of the record that starts at `at`.
std::string columns_at(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t from,
                       std::size_t to)
{
    // Columns 859 to 864 of the record at 0 become 6 bytes from offset 858.
    return slice(bytes, at + from - 1, to - from + 1);
}

// The Type A fields both readers need, at their columns; false, with the error set, when one
// is not there.
bool read_type_a(const std::vector<std::uint8_t>& bytes, CommonRead& read)
{
    std::int64_t profiles = 0;
    if (bytes.size() < kRecord || !parse_field(columns_at(bytes, 0, 859, 864), profiles) ||
        !parse_real(columns_at(bytes, 0, 817, 828), read.spacing_x) ||
        !parse_real(columns_at(bytes, 0, 829, 840), read.spacing_y) ||
        !parse_real(columns_at(bytes, 0, 841, 852), read.z_resolution))
    {
        read.error = "no Type A record";
        return false;
    }
    // Six columns hold at most 999999, so the value fits. A negative count makes the readers'
    // profile loops run zero times.
    read.profiles_declared = static_cast<std::int32_t>(profiles);
    return true;
}

// Reads the integers of the file as blank-separated numbers from `at` on.
class IntegerScanner
{
  public:
    IntegerScanner(const std::vector<std::uint8_t>& bytes, std::size_t at) : bytes_(bytes), at_(at)
    {
    }

    // Skips blanks and line ends, then takes an optional sign and the digits up to the first
    // other character; false when there are no digits.
    bool next(std::int64_t& value)
    {
        // No blank is needed between numbers: "12-34" gives 12, then -34 on the next call. A
        // failed call has still moved at_ past blanks and a sign.
        while (at_ < bytes_.size() && is_blank(static_cast<char>(bytes_[at_])))
        {
            ++at_;
        }
        const bool negative = at_ < bytes_.size() && bytes_[at_] == '-';
        if (at_ < bytes_.size() && (bytes_[at_] == '-' || bytes_[at_] == '+'))
        {
            ++at_;
        }
        std::size_t digits = 0;
        value = 0;
        for (; at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9'; ++at_, ++digits)
        {
            // Past 18 digits the value is kept at its first 18: it is wrong either way.
            value = digits < 18 ? value * 10 + (bytes_[at_] - '0') : value;
        }
        value = negative ? -value : value;
        return digits > 0;
    }
    std::size_t at() const
    {
        return at_;
    }
    void seek(std::size_t at)
    {
        at_ = at;
    }

  private:
    // Held by reference, so the bytes must outlive the scanner.
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_;
};

// Adds the posts of one profile: elevation k at (x, y + k x the y spacing).
void add_profile(CommonRead& read, double x, double y, const std::vector<std::int64_t>& stored)
{
    // Taken before the posts are added; a profile without elevations therefore has the same start
    // as the one after it.
    read.profile_starts.push_back(read.posts.size());
    for (std::size_t k = 0; k < stored.size(); ++k)
    {
        // All posts of a profile share x. With y 100 and a spacing of 10, the third post lies at
        // 120.
        read.posts.push_back({x, y + static_cast<double>(k) * read.spacing_y, stored[k]});
    }
    ++read.profiles_read;
}

std::string profile_error(std::int32_t profile, const std::string& what)
{
    return "profile " + std::to_string(profile + 1) + ": " + what;
}

} // namespace

CommonRead read_block_aligned(const std::vector<std::uint8_t>& bytes)
{
    CommonRead read;
    if (!read_type_a(bytes, read))
    {
        return read;
    }
    // With 1025-byte records the second line feed is at 1024 + 1025 = 2049. The size test comes
    // first so that both offsets exist.
    const bool lf_records = bytes.size() > 2049 && bytes[1024] == '\n' && bytes[2049] == '\n';
    IntegerScanner scan(bytes, lf_records ? kRecord + 1 : kRecord);
    for (std::int32_t p = 0; p < read.profiles_declared; ++p)
    {
        // The first two integers are read only to move the cursor past them; the product of the
        // last two is the elevation count.
        std::int64_t head[4] = {};
        for (std::int64_t& value : head)
        {
            if (!scan.next(value))
            {
                read.error = profile_error(p, "no integer in the header");
                return read;
            }
        }
        // x, y, the local datum, the minimum and the maximum, 24 characters each.
        double reals[5] = {};
        for (double& value : reals)
        {
            // The reals are cut by width, as scan.next would stop at a decimal point. The first
            // slice starts right after the last digit of the fourth integer.
            if (!parse_real(slice(bytes, scan.at(), kHeaderReal), value))
            {
                read.error = profile_error(p, "no real in the header");
                return read;
            }
            scan.seek(scan.at() + kHeaderReal);
        }
        const std::int64_t count = head[2] * head[3];
        // Each elevation takes at least one byte, so a count above the file size cannot be met and
        // is refused before the vector is sized.
        if (count < 0 || static_cast<std::size_t>(count) > bytes.size())
        {
            read.error = profile_error(p, "elevation count " + std::to_string(count));
            return read;
        }
        std::vector<std::int64_t> stored(static_cast<std::size_t>(count));
        for (std::int64_t& value : stored)
        {
            if (!scan.next(value))
            {
                read.error = profile_error(p, "an elevation is missing");
                return read;
            }
        }
        add_profile(read, reals[0], reals[1], stored);
        if (!lf_records)
        {
            // Rounds up to a record boundary: 3000 becomes 3072, and 3072 stays as it is.
            scan.seek((scan.at() + kRecord - 1) / kRecord * kRecord);
        }
    }
    return read;
}

CommonRead read_fixed_slices(const std::vector<std::uint8_t>& bytes)
{
    CommonRead read;
    if (!read_type_a(bytes, read))
    {
        return read;
    }
    std::size_t length = kRecord;
    if (bytes.size() > kRecord + 1 && bytes[kRecord] == '\r' && bytes[kRecord + 1] == '\n')
    {
        length = kRecord + 2;
    }
    else if (bytes.size() > kRecord && bytes[kRecord] == '\n')
    {
        length = kRecord + 1;
    }
    // Record 0 is the Type A record, so the first profile starts at record 1.
    std::size_t record = 1;
    for (std::int32_t p = 0; p < read.profiles_declared; ++p)
    {
        const std::size_t at = record * length;
        // Only the 1024 characters must be there; the last record may lack its line end.
        if (at + kRecord > bytes.size())
        {
            read.error = profile_error(p, "past the end of the file");
            return read;
        }
        std::int64_t count = 0;
        std::int64_t columns = 0;
        double x = 0.0;
        double y = 0.0;
        if (!parse_field(columns_at(bytes, at, 13, 18), count) ||
            !parse_field(columns_at(bytes, at, 19, 24), columns) ||
            !parse_real(columns_at(bytes, at, 25, 48), x) ||
            !parse_real(columns_at(bytes, at, 49, 72), y) || count < 0)
        {
            read.error = profile_error(p, "not a profile header");
            return read;
        }
        count *= columns;
        std::vector<std::int64_t> stored;
        std::size_t block = 0;
        std::int32_t in_block = 0;
        while (static_cast<std::int64_t>(stored.size()) < count)
        {
            const std::int32_t fields = block == 0 ? kFirstBlockFields : kLaterBlockFields;
            // The step to the next block waits until another elevation is needed. A profile of 146
            // elevations thus ends in block 0, and one of 147 in block 1.
            if (in_block == fields)
            {
                ++block;
                in_block = 0;
                continue;
            }
            const std::size_t first = block == 0 ? 145 : 1;
            // In block 0 the third elevation (in_block 2) starts at column 145 + 12 = 157; in a
            // later block it starts at 13.
            const std::size_t from = first + kField * static_cast<std::size_t>(in_block);
            const std::size_t block_at = (record + block) * length;
            std::int64_t value = 0;
            // The bounds test must come first, since parse_field reads straight from the pointer
            // it is given.
            if (block_at + kRecord > bytes.size() ||
                !parse_field(reinterpret_cast<const char*>(bytes.data() + block_at + from - 1),
                             kField, value))
            {
                read.error = profile_error(p, "elevation " + std::to_string(stored.size() + 1) +
                                                  " is no I6 field");
                return read;
            }
            stored.push_back(value);
            ++in_block;
        }
        add_profile(read, x, y, stored);
        // block is the index of the last block used, so a profile that ended in block 1 moves
        // record on by 2.
        record += block + 1;
    }
    return read;
}

} // namespace fixture
