// Whole runs against the goldens in tests/golden, and the goldens read back on their own: every
// cell of each transfer's grid must sit in the DEM where the transfer puts it.
#include "tests/golden/golden_cases.h"
#include "tests/golden/whole_run.h"
#include "tests/support/byte_compare.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

std::string golden_path(const std::string& file)
{
    return std::string(KELVANE_SOURCE_DIR) + "/tests/golden/" + file;
}

// The file's bytes; false when it cannot be read.
bool read_golden(const std::string& file, Bytes& bytes)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(golden_path(file), error);
    std::ifstream in(golden_path(file), std::ios::binary);
    if (error || !in)
    {
        return false;
    }
    std::vector<char> text(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    bytes.assign(text.begin(), text.end());
    return static_cast<std::size_t>(in.gcount()) == text.size();
}

// ---------------------------------------------------------------------------------------------
// A reader of USGS native DEM files written from the DEM layout alone: the Type A fields by
// position, each Type B header and its elevations by six-character fields across blocks, and
// the Type C record. It checks the framing as it goes and keeps the first fault it meets.

constexpr std::size_t kUnit = 1024;
constexpr std::size_t kFramedUnit = 1026;
constexpr std::size_t kTypeCLength = 60;
constexpr std::int32_t kFirstBlockFields = 146;
constexpr std::int32_t kLaterBlockFields = 170;

struct TypeA
{
    std::string description;
    std::int32_t level = 0;
    std::int32_t pattern = 0;
    std::int32_t reference_system = 0;
    std::int32_t zone = 0;
    std::vector<double> projection;
    std::int32_t ground_units = 0;
    std::int32_t elevation_units = 0;
    std::int32_t sides = 0;
    double corners[8] = {};
    double min_elevation = 0.0;
    double max_elevation = 0.0;
    double angle = 0.0;
    std::int32_t accuracy = 0;
    double resolution[3] = {};
    std::int32_t profile_rows = 0;
    std::int32_t profile_columns = 0;
    std::int32_t vertical_datum = 0;
    std::int32_t horizontal_datum = 0;
};

struct Profile
{
    std::int32_t row_id = 0;
    std::int32_t column_id = 0;
    std::int32_t count = 0;   // m
    std::int32_t columns = 0; // n
    double x = 0.0;
    double y = 0.0;
    double local_datum = 0.0;
    double min_elevation = 0.0;
    double max_elevation = 0.0;
    std::vector<std::int32_t> elevations;
    std::size_t blocks = 0;
};

struct Dem
{
    TypeA a;
    std::vector<Profile> profiles;
    std::string type_c;
    std::size_t type_b_blocks = 0;
};

class DemReader
{
  public:
    explicit DemReader(const Bytes& bytes) : bytes_(bytes)
    {
        read();
    }

    bool ok() const
    {
        return error_.empty();
    }
    const std::string& error() const
    {
        return error_;
    }
    const Dem& dem() const
    {
        return dem_;
    }

  private:
    void fail(const std::string& why)
    {
        if (error_.empty())
        {
            error_ = why;
        }
    }

    // Characters from..to (1-based, inclusive) of unit u.
    std::string text(std::size_t u, std::size_t from, std::size_t to) const
    {
        const std::size_t at = u * kFramedUnit + from - 1;
        return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes_.begin() + static_cast<std::ptrdiff_t>(at + to - from + 1));
    }

    // Blanks, an optional minus sign, digits: right-aligned in the field.
    std::optional<std::int32_t> integer(const std::string& field, const char* what)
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
        return static_cast<std::int32_t>(negative ? -value : value);
    }

    // Blanks, an optional minus sign, d.<digits>e<sign><2 or 3 digits>: right-aligned.
    std::optional<double> real(const std::string& field, std::size_t digits, const char* what)
    {
        const std::size_t start = field.find_first_not_of(' ');
        std::size_t i = start;
        bool good = i != std::string::npos;
        if (good && field[i] == '-')
        {
            ++i;
        }
        const auto digit = [&field](std::size_t at)
        { return at < field.size() && field[at] >= '0' && field[at] <= '9'; };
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

    bool blank(const std::string& field) const
    {
        return field.find_first_not_of(' ') == std::string::npos;
    }

    void read()
    {
        const std::size_t size = bytes_.size();
        if (size < kFramedUnit + kTypeCLength || (size - kTypeCLength) % kFramedUnit != 0)
        {
            fail("file length " + std::to_string(size) + " is not 1026 x units + 60");
            return;
        }
        units_ = (size - kTypeCLength) / kFramedUnit;
        for (std::size_t u = 0; u < units_; ++u)
        {
            const std::size_t at = u * kFramedUnit;
            for (std::size_t i = 0; i < kUnit; ++i)
            {
                const std::uint8_t b = bytes_[at + i];
                if (b == '\r' || b == '\n')
                {
                    fail("unit " + std::to_string(u + 1) + " holds a CR or LF at column " +
                         std::to_string(i + 1));
                    return;
                }
            }
            if (bytes_[at + kUnit] != '\r' || bytes_[at + kUnit + 1] != '\n')
            {
                fail("unit " + std::to_string(u + 1) + " is not followed by CR LF");
                return;
            }
        }
        read_type_a();
        std::size_t u = 1;
        for (std::int32_t p = 0; p < dem_.a.profile_columns && ok(); ++p)
        {
            u = read_profile(u);
        }
        if (ok() && u != units_)
        {
            fail(std::to_string(units_ - u) + " units left after the last profile");
        }
        dem_.type_b_blocks = units_ - 1;
        dem_.type_c =
            std::string(bytes_.end() - static_cast<std::ptrdiff_t>(kTypeCLength), bytes_.end());
        if (dem_.type_c.find_first_of("\r\n") != std::string::npos)
        {
            fail("the Type C record holds a line end");
        }
    }

    void read_type_a()
    {
        TypeA& a = dem_.a;
        a.description = text(0, 1, 80);
        if (!blank(text(0, 81, 144)))
        {
            fail("Type A 81-144 not blank");
        }
        a.level = integer(text(0, 145, 150), "DEM level").value_or(0);
        a.pattern = integer(text(0, 151, 156), "elevation pattern").value_or(0);
        a.reference_system = integer(text(0, 157, 162), "reference system").value_or(0);
        a.zone = integer(text(0, 163, 168), "zone").value_or(0);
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
            a.resolution[i] =
                real(text(0, 817 + 12 * i, 828 + 12 * i), 6, "resolution").value_or(0);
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
    std::size_t read_profile(std::size_t u)
    {
        Profile p;
        p.row_id = integer(text(u, 1, 6), "row id").value_or(0);
        p.column_id = integer(text(u, 7, 12), "column id").value_or(0);
        p.count = integer(text(u, 13, 18), "elevation count").value_or(0);
        p.columns = integer(text(u, 19, 24), "profile columns").value_or(0);
        p.x = real(text(u, 25, 48), 15, "profile x").value_or(0);
        p.y = real(text(u, 49, 72), 15, "profile y").value_or(0);
        p.local_datum = real(text(u, 73, 96), 15, "local datum").value_or(-1);
        p.min_elevation = real(text(u, 97, 120), 15, "profile minimum").value_or(0);
        p.max_elevation = real(text(u, 121, 144), 15, "profile maximum").value_or(0);
        if (!ok())
        {
            return u;
        }
        const std::int32_t m = std::max(p.count, 0);
        p.blocks =
            m <= kFirstBlockFields
                ? 1
                : 1 + static_cast<std::size_t>((m - kFirstBlockFields + kLaterBlockFields - 1) /
                                               kLaterBlockFields);
        if (u + p.blocks > units_)
        {
            fail("profile " + std::to_string(p.column_id) + " runs past the last unit");
            return u;
        }
        std::int32_t read_count = 0;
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
                    fail("profile " + std::to_string(p.column_id) +
                         ": field after the last "
                         "elevation is not blank: '" +
                         field + "'");
                }
            }
            if (!blank(text(u + b, 1021, 1024)))
            {
                fail("profile " + std::to_string(p.column_id) + ": 1021-1024 not blank");
            }
        }
        dem_.profiles.push_back(p);
        return u + p.blocks;
    }

    const Bytes& bytes_;
    std::size_t units_ = 0;
    Dem dem_;
    std::string error_;
};

// ---------------------------------------------------------------------------------------------
// What the transfer says, worked out from the transfer's grid and texts alone.

bool is_void(std::int32_t elevation)
{
    return elevation <= -1000 || elevation > 30000;
}

// The elevation the transfer holds at row r (north first), column c, as a whole number of
// metres: BI16 as stored, BFP32 truncated toward zero.
std::int32_t cell(const golden::GoldenCase& c, std::int32_t r, std::int32_t col)
{
    const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(c.grid.cols) +
                          static_cast<std::size_t>(col);
    if (c.plan.encoding == fixture::Encoding::kBi16)
    {
        return c.grid.bi16[i];
    }
    return static_cast<std::int32_t>(std::trunc(c.grid.bfp32[i]));
}

double corner_value(const std::string& text)
{
    return static_cast<double>(static_cast<float>(std::strtod(text.c_str(), nullptr)));
}

// Type A range: every value above -1000 counts, from the starting values 9000 and 0.
std::pair<std::int32_t, std::int32_t> transfer_range(const golden::GoldenCase& c)
{
    std::int32_t lowest = 9000;
    std::int32_t highest = 0;
    for (std::int32_t r = 0; r < c.grid.rows; ++r)
    {
        for (std::int32_t col = 0; col < c.grid.cols; ++col)
        {
            const std::int32_t e = cell(c, r, col);
            if (e > -1000)
            {
                lowest = std::min(lowest, e);
                highest = std::max(highest, e);
            }
        }
    }
    return {lowest, highest};
}

// Properties each golden transfer is meant to show, so a change of the fixture that loses one
// is noticed.
struct Shows
{
    const char* name;
    bool negative_elevations;
    std::size_t most_blocks; // blocks of the longest profile
};

const Shows kShows[] = {
    {"bi16_d_30m", false, 1},      {"bi16_r_30m_tall", true, 3}, {"bfp32_r_10m", true, 1},
    {"bi16_r_10m", true, 1},       {"bfp32_r_30m", true, 2},     {"bfp32_3814_10m", false, 1},
    {"bfp32_r_10m_fine", true, 1},
};

const Shows& shows(const std::string& name)
{
    for (const Shows& s : kShows)
    {
        if (name == s.name)
        {
            return s;
        }
    }
    ADD_FAILURE() << "no expectations for golden " << name;
    return kShows[0];
}

struct CaseName
{
    std::string operator()(const ::testing::TestParamInfo<golden::GoldenCase>& case_info) const
    {
        return case_info.param.name;
    }
};

class GoldenRun : public ::testing::TestWithParam<golden::GoldenCase>
{
};

// The dialogue run in-process writes the golden DEM and prints the golden transcript.
TEST_P(GoldenRun, DialogueRunMatchesGoldens)
{
    const golden::GoldenCase& c = GetParam();
    Bytes dem;
    Bytes transcript;
    ASSERT_TRUE(read_golden(c.name + ".dem", dem)) << golden_path(c.name + ".dem");
    ASSERT_TRUE(read_golden(c.name + ".txt", transcript)) << golden_path(c.name + ".txt");

    golden::RunOptions options;
    options.output = c.name + ".dem";
    const golden::RunResult run =
        golden::run_dialogue(fixture::build_transfer(c.plan), c.prefix, options);
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(run.dem_written);
    EXPECT_BYTES_EQ(run.dem, dem);
    EXPECT_BYTES_EQ(run.console, transcript);
}

// What a read-back DEM showed beside its placement checks.
struct ReadBack
{
    std::size_t interior_voids = 0;
    std::size_t negatives = 0;
    std::size_t profiles_with_end_fill = 0;
    std::size_t most_blocks = 0;
    std::size_t grid_voids = 0;
};

// Reads bytes back as a DEM of c's transfer: Type A fields, framing, and every cell of the grid
// in its place, at x = west post + p x spacing and y = north row - r x spacing.
ReadBack expect_dem_holds_transfer(const golden::GoldenCase& c, const Bytes& bytes)
{
    ReadBack seen;
    const DemReader reader(bytes);
    EXPECT_TRUE(reader.ok()) << reader.error();
    if (!reader.ok())
    {
        return seen;
    }
    const Dem& dem = reader.dem();
    const TypeA& a = dem.a;
    const std::int32_t rows = c.grid.rows;
    const std::int32_t cols = c.grid.cols;
    const double step = c.grid.spacing;

    // File framing: Type A, the Type B blocks, the Type C record of ten I6 zeros.
    EXPECT_EQ(bytes.size(), kFramedUnit + kFramedUnit * dem.type_b_blocks + kTypeCLength);
    EXPECT_EQ(dem.type_c, "     0     0     0     0     0     0     0     0     0     0");
    EXPECT_EQ(bytes.back(), '0');

    // Type A.
    EXPECT_EQ(a.description, "SDTS to USGS DEM by kelvane4" + std::string(52, ' '));
    EXPECT_EQ(a.level, 1);
    EXPECT_EQ(a.pattern, 1);
    EXPECT_EQ(a.reference_system, 1);
    EXPECT_EQ(a.zone, std::atoi(c.plan.zone.c_str()));
    for (const double parameter : a.projection)
    {
        EXPECT_EQ(parameter, 0.0);
    }
    EXPECT_EQ(a.ground_units, 2);
    EXPECT_EQ(a.elevation_units, 2); // metres
    EXPECT_EQ(a.sides, 4);
    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(a.corners[i], corner_value(c.plan.corners[i])) << "corner value " << i;
    }
    const auto [lowest, highest] = transfer_range(c);
    EXPECT_EQ(a.min_elevation, lowest);
    EXPECT_EQ(a.max_elevation, highest);
    EXPECT_EQ(a.angle, 0.0);
    EXPECT_EQ(a.accuracy, 0);
    EXPECT_EQ(a.resolution[0], step);
    EXPECT_EQ(a.resolution[1], step);
    EXPECT_EQ(a.resolution[2], 1.0);
    EXPECT_EQ(a.profile_rows, 1);
    EXPECT_EQ(a.profile_columns, cols);
    EXPECT_EQ(a.vertical_datum, c.plan.vdat == "NAVD" ? 3 : 2);
    EXPECT_EQ(a.horizontal_datum, c.plan.hdat == "NAX" ? 4 : 1);

    // Type B: where each written elevation lies, by the profile's x and start y.
    EXPECT_EQ(dem.profiles.size(), static_cast<std::size_t>(cols));
    if (dem.profiles.size() != static_cast<std::size_t>(cols))
    {
        return seen;
    }
    // Cells written, row-major from the north row.
    std::vector<bool> placed(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols),
                             false);
    std::size_t& interior_voids = seen.interior_voids;
    std::size_t& negatives = seen.negatives;
    std::size_t& profiles_with_end_fill = seen.profiles_with_end_fill;
    std::size_t& most_blocks = seen.most_blocks;
    for (std::size_t p = 0; p < dem.profiles.size(); ++p)
    {
        const Profile& profile = dem.profiles[p];
        SCOPED_TRACE("profile " + std::to_string(p + 1));
        EXPECT_EQ(profile.row_id, 1);
        EXPECT_EQ(profile.column_id, static_cast<std::int32_t>(p + 1));
        EXPECT_EQ(profile.columns, 1);
        EXPECT_EQ(profile.local_datum, 0.0);
        most_blocks = std::max(most_blocks, profile.blocks);

        // The profile's column, from its x on the transfer's posts.
        const double column = (profile.x - static_cast<double>(c.grid.west_x)) / step;
        EXPECT_EQ(column, static_cast<double>(p)) << "x " << profile.x;
        if (column != static_cast<double>(p))
        {
            return seen;
        }
        const auto col = static_cast<std::int32_t>(p);
        if (profile.count == 0)
        {
            // All void: the profile keeps the origin's y.
            EXPECT_EQ(profile.y, static_cast<double>(c.grid.north_y) - (rows - 1) * step);
        }
        std::int32_t lowest_written = 32767;
        std::int32_t highest_written = 0;
        std::size_t first_real = profile.elevations.size();
        std::size_t last_real = 0;
        for (std::size_t k = 0; k < profile.elevations.size(); ++k)
        {
            const std::int32_t written = profile.elevations[k];
            const double y = profile.y + static_cast<double>(k) * step;
            const double row = (static_cast<double>(c.grid.north_y) - y) / step;
            const bool on_a_row = row >= 0 && row < rows && row == std::floor(row);
            EXPECT_TRUE(on_a_row) << "elevation " << k + 1 << " at y " << y
                                  << " is on no row of the grid";
            if (!on_a_row)
            {
                return seen;
            }
            const auto r = static_cast<std::int32_t>(row);
            const std::int32_t expected = cell(c, r, col);
            if (written == -32767)
            {
                EXPECT_TRUE(is_void(expected))
                    << "row " << r << " holds " << expected << ", written as a void";
                ++interior_voids;
                continue;
            }
            EXPECT_EQ(written, expected) << "row " << r;
            EXPECT_FALSE(is_void(written)) << "row " << r;
            placed[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                   static_cast<std::size_t>(col)] = true;
            first_real = std::min(first_real, k);
            last_real = std::max(last_real, k);
            negatives += written < 0 ? 1U : 0U;
            lowest_written = std::min(lowest_written, written);
            if (written < 9000)
            {
                highest_written = std::max(highest_written, written);
            }
        }
        if (!profile.elevations.empty())
        {
            // Voids at the ends are left out: the first and last fields are elevations.
            EXPECT_EQ(first_real, 0U);
            EXPECT_EQ(last_real, profile.elevations.size() - 1);
        }
        EXPECT_EQ(profile.min_elevation, lowest_written);
        EXPECT_EQ(profile.max_elevation, highest_written);
        const bool south_end = is_void(cell(c, rows - 1, col));
        const bool north_end = is_void(cell(c, 0, col));
        profiles_with_end_fill += south_end || north_end ? 1U : 0U;
    }

    // Every elevation of the grid was written once; every cell not written is void or fill.
    std::size_t& grid_voids = seen.grid_voids;
    for (std::int32_t r = 0; r < rows; ++r)
    {
        for (std::int32_t col = 0; col < cols; ++col)
        {
            const std::int32_t e = cell(c, r, col);
            const bool written =
                placed[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                       static_cast<std::size_t>(col)];
            if (is_void(e))
            {
                ++grid_voids;
                EXPECT_FALSE(written) << "row " << r << " column " << col;
            }
            else
            {
                EXPECT_TRUE(written)
                    << "row " << r << " column " << col << " (" << e << ") is not in the DEM";
            }
        }
    }

    return seen;
}

// The golden read back, and what each golden transfer is there to show.
TEST_P(GoldenRun, GoldenHoldsTheTransfer)
{
    const golden::GoldenCase& c = GetParam();
    Bytes bytes;
    ASSERT_TRUE(read_golden(c.name + ".dem", bytes)) << golden_path(c.name + ".dem");
    const ReadBack seen = expect_dem_holds_transfer(c, bytes);
    const Shows& s = shows(c.name);
    EXPECT_GT(seen.interior_voids, 0U) << "no interior void";
    EXPECT_GT(seen.profiles_with_end_fill, 0U) << "no fill at a profile's end";
    EXPECT_GT(seen.grid_voids, seen.interior_voids);
    EXPECT_EQ(seen.negatives > 0, s.negative_elevations)
        << seen.negatives << " negative elevations";
    EXPECT_EQ(seen.most_blocks, s.most_blocks);
}

INSTANTIATE_TEST_SUITE_P(Goldens, GoldenRun, ::testing::ValuesIn(golden::golden_cases()),
                         CaseName());

// ---------------------------------------------------------------------------------------------
// Every CEL0 layout of one transfer gives one DEM.

// The line an 'R' record prints, behind the 10 m notice that precedes the rows.
std::string with_r_record_line(const Bytes& transcript, std::int32_t values)
{
    const std::string text(transcript.begin(), transcript.end());
    const std::string notice_end = "of elevations in the file.\n\n";
    const std::size_t at = text.find(notice_end);
    if (at == std::string::npos)
    {
        return "(no 10 m notice in the golden transcript)";
    }
    const std::size_t end = at + notice_end.size();
    return text.substr(0, end) + "data_elements is:  " + std::to_string(values) +
           "\n\ncomputing.....\n" + text.substr(end);
}

TEST(GoldenLayouts, TheRealMetadataGivesTheGoldenInEveryCel0Layout)
{
    const golden::GoldenCase c = golden::case_3814();
    Bytes dem;
    Bytes transcript;
    ASSERT_TRUE(read_golden(c.name + ".dem", dem)) << golden_path(c.name + ".dem");
    ASSERT_TRUE(read_golden(c.name + ".txt", transcript)) << golden_path(c.name + ".txt");
    ASSERT_EQ(c.plan.layout, fixture::Cel0Layout::kD);
    for (const fixture::Cel0Layout layout : {fixture::Cel0Layout::kR, fixture::Cel0Layout::kRFixed})
    {
        SCOPED_TRACE(layout == fixture::Cel0Layout::kR ? "R" : "R, fixed-width CELL");
        fixture::TransferPlan plan = c.plan;
        plan.layout = layout;
        golden::RunOptions options;
        options.output = c.name + ".dem";
        const golden::RunResult run =
            golden::run_dialogue(fixture::build_transfer(plan), c.prefix, options);
        EXPECT_EQ(run.status, 0);
        ASSERT_TRUE(run.dem_written);
        EXPECT_BYTES_EQ(run.dem, dem);
        // BFP32 'R' records print the number of values.
        const std::string expected = with_r_record_line(transcript, c.grid.cols);
        EXPECT_BYTES_EQ(run.console, Bytes(expected.begin(), expected.end()));
    }
}

struct WholeTransfer
{
    const char* name;
    golden::GoldenCase (*make)();
    fixture::Encoding encoding;
    double west_x;  // the first profile's x
    double south_y; // the south row, where profiles without leading voids start
};

golden::GoldenCase whole_1107()
{
    golden::GoldenCase c;
    c.name = "1107";
    c.prefix = "1107";
    c.grid = fixture::synthetic_grid(fixture::GridOptions{});
    fixture::set_grid(c.plan, c.grid);
    return c;
}

// The shipped sample: the first 25 rows, which lie at the quad's north edge.
golden::GoldenCase sample_1107()
{
    golden::GoldenCase c;
    c.name = "1107 sample";
    c.prefix = "1107";
    fixture::GridOptions options;
    options.keep_rows = 25;
    c.grid = fixture::synthetic_grid(options);
    c.plan = fixture::sample_1107();
    return c;
}

golden::GoldenCase whole_3814()
{
    return golden::case_3814(0);
}

const WholeTransfer kWholeTransfers[] = {
    {"1107 BI16 30 m, 472 x 339", whole_1107, fixture::Encoding::kBi16, 666030.0, 5026590.0},
    {"1107 sample, 25 x 339", sample_1107, fixture::Encoding::kBi16, 666030.0, 5040000.0},
    {"3814 BFP32 10 m, 1391 x 1087", whole_3814, fixture::Encoding::kBfp32, 521610.0, 4316810.0},
    {"3814 BI16 10 m, 1391 x 1087", whole_3814, fixture::Encoding::kBi16, 521610.0, 4316810.0},
};

// Whole quadrangles: the 'D' layout, with four-digit field lengths at 10 m, and both 'R'
// layouts give the same bytes, and the DEM holds every cell of the grid where the transfer puts
// it, beginning at the west column and the south row of the posts.
TEST(WholeTransfers, EveryLayoutGivesOneDemWithEveryCellOnItsPost)
{
    for (const WholeTransfer& t : kWholeTransfers)
    {
        SCOPED_TRACE(t.name);
        golden::GoldenCase c = t.make();
        c.plan.encoding = t.encoding;
        ASSERT_EQ(static_cast<double>(c.grid.west_x), t.west_x);
        ASSERT_EQ(static_cast<double>(c.grid.north_y) - (c.grid.rows - 1) * c.grid.spacing,
                  t.south_y);
        Bytes first;
        for (const fixture::Cel0Layout layout :
             {fixture::Cel0Layout::kD, fixture::Cel0Layout::kR, fixture::Cel0Layout::kRFixed})
        {
            SCOPED_TRACE(layout == fixture::Cel0Layout::kD   ? "D"
                         : layout == fixture::Cel0Layout::kR ? "R"
                                                             : "R, fixed-width CELL");
            c.plan.layout = layout;
            const golden::RunResult run = golden::run_direct(fixture::build_transfer(c.plan));
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(golden::occurrences(run.console, "warning:"), 0U) << run.console;
            if (first.empty())
            {
                first = run.dem;
                continue;
            }
            EXPECT_BYTES_EQ(run.dem, first);
        }
        const ReadBack seen = expect_dem_holds_transfer(c, first);
        EXPECT_GT(seen.interior_voids, 0U);
        // The first profile: the west column, from the south row up past its leading fill.
        const DemReader reader(first);
        ASSERT_TRUE(reader.ok()) << reader.error();
        const Profile& west = reader.dem().profiles.at(0);
        std::int32_t leading = 0;
        while (leading < c.grid.rows && is_void(cell(c, c.grid.rows - 1 - leading, 0)))
        {
            ++leading;
        }
        EXPECT_EQ(west.x, t.west_x);
        EXPECT_EQ(west.y, t.south_y + leading * c.grid.spacing);
    }
}

// A DEM that cannot be written: one line names the file, the closing prompt still follows,
// and the run ends with status 1.
TEST(GoldenFullDisk, DialogueRunToDevFullMatchesTranscript)
{
    const golden::GoldenCase c = golden::golden_cases().front();
    Bytes transcript;
    ASSERT_TRUE(read_golden(golden::kFullDiskName + ".txt", transcript));
    golden::RunOptions options;
    options.output = golden::kFullDiskOutput;
    options.output_to_disk = true;
    const golden::RunResult run =
        golden::run_dialogue(fixture::build_transfer(c.plan), c.prefix, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_BYTES_EQ(run.console, transcript);
    EXPECT_EQ(golden::occurrences(run.console, "Cannot write the DEM file /dev/full\n"), 1U);
    EXPECT_LT(run.console.find("Cannot write the DEM file"),
              run.console.find("Press any key to continue\nDone\n"));
}

// The same failure from a memory file that refuses writes: the same transcript, naming that
// file instead.
TEST(GoldenFullDisk, UnwritableMemoryFileGivesTheSameTranscript)
{
    const golden::GoldenCase c = golden::golden_cases().front();
    Bytes golden_transcript;
    ASSERT_TRUE(read_golden(golden::kFullDiskName + ".txt", golden_transcript));
    std::string expected(golden_transcript.begin(), golden_transcript.end());
    const std::string device = "Cannot write the DEM file " + golden::kFullDiskOutput;
    const std::size_t at = expected.find(device);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, device.size(), "Cannot write the DEM file out.dem");

    golden::RunOptions options;
    options.output_unwritable = true;
    const golden::RunResult run =
        golden::run_dialogue(fixture::build_transfer(c.plan), c.prefix, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_BYTES_EQ(run.console, expected);
}

// Without the dialogue, through OutFile on /dev/full itself: the run's result names the
// device and the system's reason, and the run prints no failure of its own.
TEST(GoldenFullDisk, DirectRunToDevFullFails)
{
    const golden::GoldenCase c = golden::golden_cases().front();
    golden::RunOptions options;
    options.output = golden::kFullDiskOutput;
    options.output_to_disk = true;
    const golden::RunResult run = golden::run_direct(fixture::build_transfer(c.plan), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.outcome.failure, ::RunResult::Failure::kWrite);
    EXPECT_EQ(run.outcome.file, golden::kFullDiskOutput);
    EXPECT_EQ(run.outcome.message, "cannot write the DEM");
    EXPECT_EQ(run.outcome.error_number, ENOSPC);
    // The header echo is whole: the DEM was written and then refused.
    EXPECT_NE(run.console.find("ncols is:  40"), std::string::npos) << run.console;
    EXPECT_EQ(run.console.find(golden::kFullDiskOutput), std::string::npos) << run.console;
}

// ---------------------------------------------------------------------------------------------
// DEMs at a finer z resolution: every post is its value cut at the step, read back with the
// reader above, and everything else is what the whole-unit DEM of the same transfer holds.

// The BFP32 value at row r (north first), column col, in steps, truncated toward zero.
std::int64_t cell_steps(const golden::GoldenCase& c, std::int32_t r, std::int32_t col,
                        std::int32_t steps)
{
    const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(c.grid.cols) +
                          static_cast<std::size_t>(col);
    return static_cast<std::int64_t>(std::trunc(static_cast<double>(c.grid.bfp32[i]) * steps));
}

// Bytes from..to (1-based, inclusive) of unit u, or nothing when the file is shorter.
std::string unit_text(const Bytes& bytes, std::size_t u, std::size_t from, std::size_t to)
{
    const std::size_t at = u * kFramedUnit + from - 1;
    if (bytes.size() < at + to - from + 1)
    {
        return std::string();
    }
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + to - from + 1));
}

// Checks a DEM written at `steps` per unit against the whole-unit DEM of the same transfer and
// against the transfer's values.
void expect_scaled_dem(const golden::GoldenCase& c, const Bytes& scaled, const Bytes& whole,
                       std::int32_t steps)
{
    const DemReader scaled_reader(scaled);
    const DemReader whole_reader(whole);
    ASSERT_TRUE(scaled_reader.ok()) << scaled_reader.error();
    ASSERT_TRUE(whole_reader.ok()) << whole_reader.error();
    const Dem& s = scaled_reader.dem();
    const Dem& w = whole_reader.dem();
    ASSERT_EQ(scaled.size(), whole.size());

    // Type A: the whole-unit record but for the range (739-786) and the z resolution (841-852).
    EXPECT_EQ(unit_text(scaled, 0, 1, 738), unit_text(whole, 0, 1, 738));
    EXPECT_EQ(unit_text(scaled, 0, 787, 840), unit_text(whole, 0, 787, 840));
    EXPECT_EQ(unit_text(scaled, 0, 853, 1026), unit_text(whole, 0, 853, 1026));
    EXPECT_EQ(s.a.resolution[2], 1.0 / steps);
    std::int64_t lowest = 9000 * steps;
    std::int64_t highest = 0;
    for (std::int32_t r = 0; r < c.grid.rows; ++r)
    {
        for (std::int32_t col = 0; col < c.grid.cols; ++col)
        {
            if (cell(c, r, col) > -1000)
            {
                lowest = std::min(lowest, cell_steps(c, r, col, steps));
                highest = std::max(highest, cell_steps(c, r, col, steps));
            }
        }
    }
    EXPECT_EQ(s.a.min_elevation, static_cast<double>(lowest) / steps);
    EXPECT_EQ(s.a.max_elevation, static_cast<double>(highest) / steps);
    EXPECT_EQ(s.type_c, w.type_c);

    // Type B: the same profiles, posts and voids; each elevation in steps.
    ASSERT_EQ(s.profiles.size(), w.profiles.size());
    const double step = c.grid.spacing;
    std::size_t with_decimals = 0;
    std::size_t negatives = 0;
    std::size_t unit = 1; // the profile's first block
    for (std::size_t p = 0; p < s.profiles.size(); ++p)
    {
        SCOPED_TRACE("profile " + std::to_string(p + 1));
        const Profile& sp = s.profiles[p];
        const Profile& wp = w.profiles[p];
        // Numbers, count, x, y and local datum: 1-96 of the header.
        EXPECT_EQ(unit_text(scaled, unit, 1, 96), unit_text(whole, unit, 1, 96));
        unit += sp.blocks;
        EXPECT_EQ(sp.count, wp.count);
        EXPECT_EQ(sp.x, wp.x);
        EXPECT_EQ(sp.y, wp.y);
        EXPECT_EQ(sp.blocks, wp.blocks);
        ASSERT_EQ(sp.elevations.size(), wp.elevations.size());
        const auto col = static_cast<std::int32_t>(p);
        std::int64_t profile_min = 32767 * std::int64_t{steps};
        std::int64_t profile_max = 0;
        for (std::size_t k = 0; k < sp.elevations.size(); ++k)
        {
            const std::int32_t written = sp.elevations[k];
            if (wp.elevations[k] == -32767)
            {
                EXPECT_EQ(written, -32767) << "elevation " << k + 1;
                continue;
            }
            const double y = sp.y + static_cast<double>(k) * step;
            const auto r =
                static_cast<std::int32_t>((static_cast<double>(c.grid.north_y) - y) / step);
            const std::int64_t expected = cell_steps(c, r, col, steps);
            EXPECT_EQ(written, expected) << "row " << r;
            // Truncated once more to whole units, it is what the whole-unit DEM holds.
            EXPECT_EQ(written / steps, wp.elevations[k]) << "row " << r;
            with_decimals += written % steps != 0 ? 1U : 0U;
            negatives += written < 0 ? 1U : 0U;
            profile_min = std::min<std::int64_t>(profile_min, written);
            if (written < 9000 * steps)
            {
                profile_max = std::max<std::int64_t>(profile_max, written);
            }
        }
        EXPECT_EQ(sp.min_elevation, static_cast<double>(profile_min) / steps);
        EXPECT_EQ(sp.max_elevation, static_cast<double>(profile_max) / steps);
    }
    EXPECT_GT(with_decimals, 0U);
    EXPECT_GT(negatives, 0U);
}

Bytes run_at(const golden::GoldenCase& c, std::int32_t steps)
{
    golden::RunOptions options;
    options.z_steps = steps;
    const golden::RunResult run = golden::run_direct(fixture::build_transfer(c.plan), options);
    EXPECT_EQ(run.status, 0) << run.console;
    return run.dem;
}

// The run at the golden's resolution writes the golden, and the golden holds every post of
// its transfer as the value cut at the step.
TEST(ZResolutionGolden, GoldenHoldsEveryPostCutAtTheStep)
{
    for (const golden::ZResolutionGolden& z : golden::kZResolutionGoldens)
    {
        SCOPED_TRACE(z.name);
        const golden::GoldenCase c = golden::case_named(z.base);
        Bytes scaled;
        Bytes whole;
        ASSERT_TRUE(read_golden(std::string(z.name) + ".dem", scaled)) << z.name;
        ASSERT_TRUE(read_golden(c.name + ".dem", whole)) << c.name;
        EXPECT_BYTES_EQ(run_at(c, z.steps), scaled);
        expect_scaled_dem(c, scaled, whole, z.steps);
    }
}

// Hundredths, from the same transfer in-process; whole units are the whole-unit golden itself.
TEST(ZResolutionGolden, HundredthsAndWholeUnits)
{
    const golden::GoldenCase c = golden::case_named("bfp32_r_10m_fine");
    Bytes whole;
    ASSERT_TRUE(read_golden(c.name + ".dem", whole));
    EXPECT_BYTES_EQ(run_at(c, 1), whole);
    expect_scaled_dem(c, run_at(c, 100), whole, 100);
}

} // namespace
