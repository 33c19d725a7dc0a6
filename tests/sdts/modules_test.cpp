// Tests of the metadata readers on modules laid out as USGS writes them: encoding (DDSH), rows
// and columns (LDEF), spacing (IREF), corners and origin (SPDM), zone and datums (XREF).
#include "core/KELVANE7.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/case_name.h"
#include "tests/support/iso8211_builder.h"
#include "tests/support/reader_session.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using fixture::Bytes;
using fixture::TransferPlan;

const char kDdshMessage[] = "Not a legitimate 7.5' ddsh file or serious problems\n";
const char kIrefMessage[] = "Not a legitimate 7.5' iref file or serious problems\n";
const char kSpdmMessage[] = "Not a legitimate 7.5' spdm file or serious problems\n";
const char kXrefMessage[] = "Not a legitimate 7.5' xref file or serious problems\n";
const char kDetected30m[] = "\nDetected 30m file type.  \n";
const char kDetected10m[] = "\nDetected 10m file type.  \n";

// A converter that runs nothing, its module names pointing at the files of the prefix t/1107
// served from memory, and its console captured.
struct Readers : fixture::ReaderSession
{
    Readers()
    {
        name_modules("t/1107");
    }

    void load(const TransferPlan& transfer)
    {
        put_modules(fixture::build_transfer(transfer));
    }
};

// ---------------------------------------------------------------------------------------------
// The sample transfer, module by module.

TEST(MetadataReaders, Sample1107GivesTheValuesOfTheRealTransfer)
{
    Readers r;
    r.load(fixture::sample_1107());

    EXPECT_EQ(r.k.get_datatype(), 'I');
    EXPECT_STREQ(r.k.elevation_unit, "METERS");
    EXPECT_EQ(r.k.leader_id, 'D');
    EXPECT_FALSE(r.k.infile1.is_open());
    EXPECT_EQ(r.console_since(), "");

    r.k.get_rows_cols2();
    EXPECT_EQ(r.k.nrows, 25);
    EXPECT_EQ(r.k.ncols, 339);
    EXPECT_FALSE(r.k.infile1.is_open());

    r.k.grid_spacing = r.k.get_xy_spacing();
    EXPECT_EQ(r.k.grid_spacing, 3);
    EXPECT_EQ(r.console_since(), kDetected30m);
    EXPECT_FALSE(r.k.infile1.is_open());

    r.k.get_UTM_coordinates();
    const std::array<float, 8> a11 = {r.k.a11swx, r.k.a11swy, r.k.a11nwx, r.k.a11nwy,
                                      r.k.a11nex, r.k.a11ney, r.k.a11sex, r.k.a11sey};
    const std::array<float, 8> corners = {r.k.sw_cornerx, r.k.sw_cornery, r.k.nw_cornerx,
                                          r.k.nw_cornery, r.k.ne_cornerx, r.k.ne_cornery,
                                          r.k.se_cornerx, r.k.se_cornery};
    const std::array<float, 8> expected = {666390.91953000F,  5026588.57789500F, 666023.79529400F,
                                           5040475.32910700F, 675789.82155900F,  5040741.40018700F,
                                           676178.56258100F,  5026854.66559100F};
    EXPECT_EQ(a11, expected);
    EXPECT_EQ(corners, expected);
    // The first post east of the north-west corner; the 25 rows end at the north row, the
    // last post south of the north-east corner: 5040720 down to 5040000.
    EXPECT_EQ(r.k.basex_float, 666030.0F);
    EXPECT_EQ(r.k.basey_float, 5040000.0F);
    EXPECT_EQ(r.console_since(), "");
    EXPECT_FALSE(r.k.infile1.is_open());

    r.k.get_UTM_zone();
    EXPECT_EQ(r.k.utm_zone, 16);
    EXPECT_EQ(r.k.record_bytes, 282);
    EXPECT_EQ(r.k.horizontal_datum_letter, 'S');
    EXPECT_STREQ(r.k.vertical_datum, "NGVD");
    EXPECT_EQ(r.console_since(), "");
    EXPECT_FALSE(r.k.infile1.is_open());
}

// ---------------------------------------------------------------------------------------------
// DDSH: the format code and the unit after it.

struct DdshCase
{
    const char* name;
    fixture::Encoding encoding;
    const char* unit;
    char datatype;
    const char* elevation_unit;
    const char* format = ""; // the format code; empty: as the encoding is
};

void PrintTo(const DdshCase& c, std::ostream* os)
{
    *os << c.name;
}

const DdshCase kDdsh[] = {
    {"BI16", fixture::Encoding::kBi16, "METERS", 'I', "METERS"},
    {"BFP32", fixture::Encoding::kBfp32, "METERS", 'F', "METERS"},
    {"feet", fixture::Encoding::kBi16, "FEET", 'I', "FEET"},
    {"BFP32 in feet", fixture::Encoding::kBfp32, "FEET", 'F', "FEET"},
    {"long unit cut to 15", fixture::Encoding::kBfp32, "DECIMETERS-OF-WATER", 'F',
     "DECIMETERS-OF-W"},
    {"empty unit", fixture::Encoding::kBi16, "", 'I', ""},
    // Only BI16 and BFP32 themselves; the unit is still read.
    {"BI32 is no BI16", fixture::Encoding::kBi16, "METERS", 0, "METERS", "BI32"},
    {"BI8 is no BI16", fixture::Encoding::kBi16, "METERS", 0, "METERS", "BI8"},
    {"BFP64 is no BFP32", fixture::Encoding::kBfp32, "METERS", 0, "METERS", "BFP64"},
    {"BI16 and more", fixture::Encoding::kBi16, "METERS", 0, "METERS", "BI16X"},
    {"lower case", fixture::Encoding::kBi16, "METERS", 0, "METERS", "bi16"},
};

class DdshReader : public ::testing::TestWithParam<DdshCase>
{
};

TEST_P(DdshReader, FormatCodeAndUnit)
{
    const DdshCase& c = GetParam();
    TransferPlan transfer;
    transfer.encoding = c.encoding;
    transfer.unit = c.unit;
    transfer.format = c.format;
    Readers r;
    r.put_module("DDSH", fixture::ddsh_module(transfer).bytes());
    EXPECT_EQ(r.k.get_datatype(), c.datatype);
    EXPECT_STREQ(r.k.elevation_unit, c.elevation_unit);
    EXPECT_EQ(r.console_since(), "");
}

INSTANTIATE_TEST_SUITE_P(Modules, DdshReader, ::testing::ValuesIn(kDdsh), fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// LDEF: two unit-terminated numbers at byte 267.

struct LdefCase
{
    const char* name;
    const char* rows;
    const char* cols;
    std::int16_t nrows;
    std::int16_t ncols;
    // The counts as the texts give them; kelvane4::kNoCount for a text that is no number.
    std::int64_t rows_count;
    std::int64_t cols_count;
};

void PrintTo(const LdefCase& c, std::ostream* os)
{
    *os << c.name;
}

const LdefCase kLdef[] = {
    {"whole transfer", "472", "339", 472, 339, 472, 339},
    {"zero-padded sample", "025", "339", 25, 339, 25, 339},
    {"other counts", "471", "354", 471, 354, 471, 354},
    {"four digits", "9999", "1050", 9999, 1050, 9999, 1050},
    {"seven characters read whole", "0000471", "0000354", 471, 354, 471, 354},
    {"largest 16-bit counts", "32767", "32767", 32767, 32767, 32767, 32767},
    // Never their low 16 bits: 65596 is no 60, 70000 no 4464.
    {"beyond 16 bits are read whole", "65596", "70000", 0, 0, 65596, 70000},
    {"twenty digits are held", "99999999999999999999", "1", 0, 1, INT64_MAX, 1},
    {"negative and zero", "-5", "0", -5, 0, -5, 0},
    {"blanks around a count", " 25 ", "339", 25, 339, 25, 339},
    {"letters are no count", "ab", "339", 0, 0, kelvane4::kNoCount, kelvane4::kNoCount},
    {"digits and letters are no count", "25", "33x", 25, 0, 25, kelvane4::kNoCount},
    {"a blank text is no count", "25", "  ", 25, 0, 25, kelvane4::kNoCount},
    {"a sign alone is no count", "-", "339", 0, 0, kelvane4::kNoCount, kelvane4::kNoCount},
};

class LdefReader : public ::testing::TestWithParam<LdefCase>
{
};

TEST_P(LdefReader, RowsAndColumns)
{
    const LdefCase& c = GetParam();
    TransferPlan transfer;
    transfer.ldef_rows = c.rows;
    transfer.ldef_cols = c.cols;
    Readers r;
    r.put_module("LDEF", fixture::ldef_module(transfer).bytes());
    r.k.get_rows_cols2();
    EXPECT_EQ(r.k.nrows, c.nrows);
    EXPECT_EQ(r.k.ncols, c.ncols);
    EXPECT_EQ(r.k.ldef_rows, c.rows_count);
    EXPECT_EQ(r.k.ldef_cols, c.cols_count);
    EXPECT_EQ(r.console_since(), "");
}

INSTANTIATE_TEST_SUITE_P(Modules, LdefReader, ::testing::ValuesIn(kLdef), fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// IREF: the x spacing, a number that is 10 or 30.

struct IrefCase
{
    const char* name;
    const char* text; // XHRS and YHRS
    std::int16_t spacing;
    const char* console;
};

void PrintTo(const IrefCase& c, std::ostream* os)
{
    *os << c.name;
}

const IrefCase kIref[] = {
    {"30 m", "30.00000000", 3, kDetected30m},
    {"10 m", "10.00000000", 1, kDetected10m},
    {"30 m with six decimals", "30.000000", 3, kDetected30m},
    {"10 m with six decimals", "10.000000", 1, kDetected10m},
    {"10 m without decimals", "10", 1, kDetected10m},
    {"5 m is no spacing", "5.00000000", 0, "error reading grid spacing\n"},
    {"90 m is no spacing", "90.00000000", 0, "error reading grid spacing\n"},
    // The whole number, not its first character.
    {"100000 m is no 10 m", "100000", 0, "error reading grid spacing\n"},
    {"1 m is no 10 m", "1.00000000", 0, "error reading grid spacing\n"},
    {"1e308 m is no 10 m", "1e308", 0, "error reading grid spacing\n"},
    {"3 m is no 30 m", "3.00000000", 0, "error reading grid spacing\n"},
    {"30.5 m is no 30 m", "30.5", 0, "error reading grid spacing\n"},
    {"30 and letters is no number", "30.0m", 0, "error reading grid spacing\n"},
    {"a blank spacing", "  ", 0, "error reading grid spacing\n"},
};

class IrefReader : public ::testing::TestWithParam<IrefCase>
{
};

TEST_P(IrefReader, SpacingAndDetectionLine)
{
    const IrefCase& c = GetParam();
    TransferPlan transfer;
    transfer.spacing_text = c.text;
    Readers r;
    r.put_module("IREF", fixture::iref_module(transfer).bytes());
    EXPECT_EQ(r.k.get_xy_spacing(), c.spacing);
    EXPECT_EQ(r.console_since(), c.console);
}

INSTANTIATE_TEST_SUITE_P(Modules, IrefReader, ::testing::ValuesIn(kIref), fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// SPDM: eight corner texts as single-precision values and the origin chosen from them.

struct SpdmCase
{
    const char* name;
    std::array<std::string, 8> texts; // x, y of SW, NW, NE, SE
    std::array<float, 8> values;
    float basex;
    float basey;
};

void PrintTo(const SpdmCase& c, std::ostream* os)
{
    *os << c.name;
}

const SpdmCase kSpdm[] = {
    // East of the central meridian: the south edge rises toward the east.
    {"quad 1107",
     {"666390.91953000", "5026588.57789500", "666023.79529400", "5040475.32910700",
      "675789.82155900", "5040741.40018700", "676178.56258100", "5026854.66559100"},
     {666390.91953000F, 5026588.57789500F, 666023.79529400F, 5040475.32910700F, 675789.82155900F,
      5040741.40018700F, 676178.56258100F, 5026854.66559100F},
     666023.79529400F,
     5026588.57789500F},
    // West of it: the south edge falls toward the east, SW is westernmost, SE southernmost.
    {"quad west of its central meridian",
     {"323821.43741900", "5026854.66559100", "324210.17844100", "5040741.40018700",
      "333976.20470600", "5040475.32910700", "333609.08047000", "5026588.57789500"},
     {323821.43741900F, 5026854.66559100F, 324210.17844100F, 5040741.40018700F, 333976.20470600F,
      5040475.32910700F, 333609.08047000F, 5026588.57789500F},
     323821.43741900F,
     5026588.57789500F},
    // Equal integer parts give SW easting and SE northing, whatever the fractions.
    {"equal integer parts, south-west fraction smaller",
     {"666390.91953000", "5026588.00000000", "666023.79529400", "5040475.32910700",
      "675789.82155900", "5040741.40018700", "676178.56258100", "5026588.50000000"},
     {666390.91953000F, 5026588.0F, 666023.79529400F, 5040475.32910700F, 675789.82155900F,
      5040741.40018700F, 676178.56258100F, 5026588.5F},
     666390.91953000F,
     5026588.5F},
    {"equal integer parts, south-west fraction larger",
     {"666390.91953000", "5026588.50000000", "666023.79529400", "5040475.32910700",
      "675789.82155900", "5040741.40018700", "676178.56258100", "5026588.00000000"},
     {666390.91953000F, 5026588.5F, 666023.79529400F, 5040475.32910700F, 675789.82155900F,
      5040741.40018700F, 676178.56258100F, 5026588.0F},
     666390.91953000F,
     5026588.0F},
    // Texts longer than 18 characters are converted whole.
    {"long texts",
     {"0000000000000000000666390.5", "5026588.57789500", "666023.7952940000000000001",
      "5040475.32910700", "675789.82155900", "5040741.40018700", "676178.56258100",
      "5026854.665591000000000000"},
     {666390.5F, 5026588.57789500F, 666023.79529400F, 5040475.32910700F, 675789.82155900F,
      5040741.40018700F, 676178.56258100F, 5026854.66559100F},
     666023.79529400F,
     5026588.57789500F},
};

class SpdmReader : public ::testing::TestWithParam<SpdmCase>
{
};

TEST_P(SpdmReader, CornersAndOrigin)
{
    const SpdmCase& c = GetParam();
    TransferPlan transfer;
    transfer.corners = c.texts;
    Readers r;
    r.put_module("SPDM", fixture::spdm_module(transfer).bytes());
    r.k.get_UTM_coordinates();
    const std::array<float, 8> a11 = {r.k.a11swx, r.k.a11swy, r.k.a11nwx, r.k.a11nwy,
                                      r.k.a11nex, r.k.a11ney, r.k.a11sex, r.k.a11sey};
    const std::array<float, 8> corners = {r.k.sw_cornerx, r.k.sw_cornery, r.k.nw_cornerx,
                                          r.k.nw_cornery, r.k.ne_cornerx, r.k.ne_cornery,
                                          r.k.se_cornerx, r.k.se_cornery};
    EXPECT_EQ(a11, c.values);
    EXPECT_EQ(corners, c.values);
    EXPECT_EQ(r.k.basex_float, c.basex);
    EXPECT_EQ(r.k.basey_float, c.basey);
    EXPECT_EQ(r.console_since(), "");
}

INSTANTIATE_TEST_SUITE_P(Modules, SpdmReader, ::testing::ValuesIn(kSpdm), fixture::CaseName());

// The origin on the grid's posts, from the corner texts, the spacing code and the rows.
struct PostCase
{
    const char* name;
    std::array<std::string, 8> texts; // x, y of SW, NW, NE, SE
    std::int16_t spacing_code;
    std::int16_t rows;
    float basex;
    float basey;
    const char* console = ""; // what the reader says
};

void PrintTo(const PostCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr const char* kNotFinite = "a corner coordinate is not a finite number\n";

const std::array<std::string, 8> kCorners1107 = fixture::corners_1107();
const std::array<std::string, 8> kCornersWest = {
    "323821.43741900", "5026854.66559100", "324210.17844100", "5040741.40018700",
    "333976.20470600", "5040475.32910700", "333609.08047000", "5026588.57789500"};
const std::array<std::string, 8> kCorners3814 = {
    "521647.95280700", "4316806.29002100", "521609.81097300", "4330677.85092000",
    "532414.74295400", "4330715.03809800", "532471.95630500", "4316843.44283100"};

// kCorners1107 with the north-west x and the north-east y replaced.
std::array<std::string, 8> with_north(const std::string& nw_x, const std::string& ne_y)
{
    std::array<std::string, 8> texts = kCorners1107;
    texts[2] = nw_x;
    texts[5] = ne_y;
    return texts;
}

const PostCase kPosts[] = {
    // Whole quadrangles: the west column and the first post north of the southernmost corner.
    {"1107, 472 rows of 30 m", kCorners1107, 3, 472, 666030.0F, 5026590.0F},
    {"1107 at 10 m, 1416 rows", kCorners1107, 1, 1416, 666030.0F, 5026590.0F},
    {"west of the meridian, from the south-west x", kCornersWest, 3, 472, 323850.0F, 5026590.0F},
    // The RSDF of 3814 gives the north-west cell centre (521610, 4330710).
    {"3814, 1391 rows of 10 m", kCorners3814, 1, 1391, 521610.0F, 4316810.0F},
    // Cut to its first rows: those rows lie at the north edge.
    {"1107 cut to 25 rows", kCorners1107, 3, 25, 666030.0F, 5040000.0F},
    {"one row", kCorners1107, 3, 1, 666030.0F, 5040720.0F},
    // Corners on posts stay there.
    {"corners on posts", with_north("666030.00000000", "5040720.00000000"), 3, 2, 666030.0F,
     5040690.0F},
    // Within a single-precision step of a post, on the side the text says: 666030.00001 and
    // 5040719.9 read as the float posts 666030 and 5040720.
    {"just east of a post", with_north("666030.00001000", "5040741.40018700"), 3, 2, 666060.0F,
     5040690.0F},
    {"just south of a post", with_north("666023.79529400", "5040719.90000000"), 3, 2, 666030.0F,
     5040660.0F},
    // The north row 5040750, the last post south of 5040761.
    {"the north-west corner the northernmost",
     {"666390.91953000", "5026588.57789500", "666023.79529400", "5040761.00000000",
      "675789.82155900", "5040741.40018700", "676178.56258100", "5026854.66559100"},
     3,
     2,
     666030.0F,
     5040720.0F},
    // ceil(-15.5 / 30) and floor(-0.0 / 30) are -0.0.
    {"no negative zero",
     {"-40.00000000", "-20.00000000", "-15.50000000", "-0.00000000", "50.00000000", "-0.00000000",
      "50.00000000", "-10.00000000"},
     3,
     1,
     0.0F,
     0.0F},
    // Left at the chosen corner.
    {"spacing code 5", kCorners1107, 5, 472, 666023.79529400F, 5026588.57789500F},
    {"spacing code 0", kCorners1107, 0, 472, 666023.79529400F, 5026588.57789500F},
    {"no rows", kCorners1107, 3, 0, 666023.79529400F, 5026588.57789500F},
    {"negative rows", kCorners1107, 3, -5, 666023.79529400F, 5026588.57789500F},
    // Left at the chosen corner; the reader says the corners are no coordinates.
    {"north-east y beyond double", with_north("666023.79529400", "1e999"), 3, 472, 666023.79529400F,
     5026588.57789500F, kNotFinite},
    {"north-west x beyond double", with_north("-1e999", "5040741.40018700"), 3, 472,
     -std::numeric_limits<float>::infinity(), 5026588.57789500F, kNotFinite},
};

class PostOrigin : public ::testing::TestWithParam<PostCase>
{
};

TEST_P(PostOrigin, IsTheWestColumnAndTheSouthRowCountedFromTheNorthRow)
{
    const PostCase& c = GetParam();
    TransferPlan transfer;
    transfer.corners = c.texts;
    Readers r;
    r.put_module("SPDM", fixture::spdm_module(transfer).bytes());
    r.k.grid_spacing = c.spacing_code;
    r.k.nrows = c.rows;
    r.k.get_UTM_coordinates();
    EXPECT_EQ(r.k.basex_float, c.basex);
    EXPECT_EQ(r.k.basey_float, c.basey);
    EXPECT_FALSE(std::signbit(r.k.basex_float) && c.basex == 0.0F);
    EXPECT_FALSE(std::signbit(r.k.basey_float) && c.basey == 0.0F);
    // The corners themselves are as read.
    EXPECT_EQ(r.k.nw_cornerx, std::strtof(c.texts[2].c_str(), nullptr));
    EXPECT_EQ(r.k.ne_cornery, std::strtof(c.texts[5].c_str(), nullptr));
    EXPECT_EQ(r.console_since(), c.console);
}

INSTANTIATE_TEST_SUITE_P(Modules, PostOrigin, ::testing::ValuesIn(kPosts), fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// XREF: the zone after the first "NA", the datum letter and the vertical datum.

struct XrefCase
{
    const char* name;
    const char* zone;
    const char* hdat;
    const char* vdat;
    std::int16_t utm_zone;
    char letter;
    const char* vertical_datum;
    const char* console;
};

void PrintTo(const XrefCase& c, std::ostream* os)
{
    *os << c.name;
}

const XrefCase kXref[] = {
    {"zone 16 NAD27 NGVD", "16", "NAS", "NGVD", 16, 'S', "NGVD", ""},
    {"zone 17 NAD83 NAVD", "17", "NAX", "NAVD", 17, 'X', "NAVD", ""},
    // The zone's FT is the second of the two bytes read; the vertical datum follows it.
    {"one-digit zone 9", "9", "NAS", "NGVD", 9, 'S', "NGVD", ""},
    {"one-digit zone 9 NAVD", "9", "NAX", "NAVD", 9, 'X', "NAVD", ""},
    {"zone 60", "60", "NAX", "NGVD", 60, 'X', "NGVD", ""},
    {"zone 1", "1", "NAX", "NGVD", 1, 'X', "NGVD", ""},
    {"no datum code", "16", "WGS", "NGVD", -1, 0, "", "error reading UTM zone\n"},
    // The whole zone is read, and only 1 to 60 is a zone; the vertical datum still follows.
    {"zone 1000000 is no zone 10", "1000000", "NAS", "NGVD", -1, 'S', "NGVD",
     "the UTM zone 1000000 is not one of 1 to 60\n"},
    {"zone 0", "0", "NAS", "NGVD", 0, 'S', "NGVD", "the UTM zone 0 is not one of 1 to 60\n"},
    {"zone 61", "61", "NAS", "NGVD", 61, 'S', "NGVD", "the UTM zone 61 is not one of 1 to 60\n"},
    {"zone 99", "99", "NAS", "NGVD", 99, 'S', "NGVD", "the UTM zone 99 is not one of 1 to 60\n"},
    {"zone -3", "-3", "NAS", "NGVD", -1, 'S', "NGVD", "the UTM zone -3 is not one of 1 to 60\n"},
    {"letters", "ab", "NAS", "NGVD", -1, 'S', "NGVD", "the UTM zone is not a number\n"},
    {"digits and a letter", "1a", "NAS", "NGVD", -1, 'S', "NGVD", "the UTM zone is not a number\n"},
    {"empty", "", "NAS", "NGVD", -1, 'S', "NGVD", "the UTM zone is not a number\n"},
};

class XrefReader : public ::testing::TestWithParam<XrefCase>
{
};

TEST_P(XrefReader, ZoneAndDatums)
{
    const XrefCase& c = GetParam();
    TransferPlan transfer;
    transfer.zone = c.zone;
    transfer.hdat = c.hdat;
    transfer.vdat = c.vdat;
    Readers r;
    r.put_module("XREF", fixture::xref_module(transfer).bytes());
    r.k.get_UTM_zone();
    EXPECT_EQ(r.k.utm_zone, c.utm_zone);
    EXPECT_EQ(r.k.horizontal_datum_letter, c.letter);
    EXPECT_STREQ(r.k.vertical_datum, c.vertical_datum);
    EXPECT_EQ(r.console_since(), c.console);
    EXPECT_FALSE(r.k.infile1.is_open());
}

INSTANTIATE_TEST_SUITE_P(Modules, XrefReader, ::testing::ValuesIn(kXref), fixture::CaseName());

// Offset within the first XREF data record of the first 'N' 'A', for a comment of n 'x'.
std::size_t na_position(std::size_t n, Bytes& bytes)
{
    TransferPlan transfer;
    transfer.xref_comment = std::string(n, 'x');
    const fixture::Iso8211Builder b = fixture::xref_module(transfer);
    bytes = b.bytes();
    const std::size_t start = b.record_offset(1);
    for (std::size_t i = start; i + 1 < bytes.size(); ++i)
    {
        if (bytes[i] == 'N' && bytes[i + 1] == 'A')
        {
            return i - start;
        }
    }
    return 0;
}

TEST(XrefReader, TheScanComparesAtMost500Pairs)
{
    // The scan's first pair is bytes 7 and 8 of the record, its 500th bytes 506 and 507.
    struct Case
    {
        std::size_t n_at;
        std::int16_t utm_zone;
        const char* console;
    };
    const Case cases[] = {{505, 16, ""},
                          {506, 16, ""},
                          {507, -1, "error reading UTM zone\n"},
                          {508, -1, "error reading UTM zone\n"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "NA at record byte " << c.n_at);
        Bytes bytes;
        std::size_t n = 300;
        while (n < 600 && na_position(n, bytes) != c.n_at)
        {
            ++n;
        }
        ASSERT_EQ(na_position(n, bytes), c.n_at);
        Readers r;
        r.put_module("XREF", bytes);
        r.k.get_UTM_zone();
        EXPECT_EQ(r.k.utm_zone, c.utm_zone);
        EXPECT_EQ(r.console_since(), c.console);
    }
}

// ---------------------------------------------------------------------------------------------
// Leader checks: a wrong identifier is reported and the values are read all the same.

struct ReaderCase
{
    const char* module;
    const char* message; // empty: the reader makes no check
    // Runs the reader and describes what it read.
    std::function<std::string(kelvane4&)> read;
};

const ReaderCase kReaders[] = {
    {"DDSH", kDdshMessage,
     [](kelvane4& k) { return std::string(1, k.get_datatype()) + " " + k.elevation_unit; }},
    {"LDEF", "",
     [](kelvane4& k)
     {
         k.get_rows_cols2();
         return std::to_string(k.nrows) + " " + std::to_string(k.ncols);
     }},
    {"IREF", kIrefMessage, [](kelvane4& k) { return std::to_string(k.get_xy_spacing()); }},
    {"SPDM", kSpdmMessage,
     [](kelvane4& k)
     {
         k.get_UTM_coordinates();
         std::ostringstream out;
         out.precision(9);
         out << k.a11swx << " " << k.a11swy << " " << k.a11nwx << " " << k.a11nwy << " " << k.a11nex
             << " " << k.a11ney << " " << k.a11sex << " " << k.a11sey << " " << k.basex_float << " "
             << k.basey_float;
         return out.str();
     }},
    {"XREF", kXrefMessage,
     [](kelvane4& k)
     {
         k.get_UTM_zone();
         return std::to_string(k.utm_zone) + " " + std::string(1, k.horizontal_datum_letter) + " " +
                k.vertical_datum;
     }},
};

TEST(LeaderCheck, AWrongIdentifierIsReportedAndReadingGoesOn)
{
    const TransferPlan transfer = fixture::sample_1107();
    struct Corruption
    {
        const char* name;
        bool ddr;
        bool data;
    };
    const Corruption corruptions[] = {
        {"DDR not 'L'", true, false}, {"data record not 'D'", false, true}, {"both", true, true}};
    for (const ReaderCase& reader : kReaders)
    {
        Readers clean;
        clean.load(transfer);
        const std::string clean_values = reader.read(clean.k);
        const std::string clean_console = clean.console_since();
        ASSERT_EQ(clean_console.find("Not a legitimate"), std::string::npos) << reader.module;

        for (const Corruption& c : corruptions)
        {
            SCOPED_TRACE(testing::Message() << reader.module << ", " << c.name);
            fixture::Iso8211Builder b = fixture::module_builder(transfer, reader.module);
            if (c.ddr)
            {
                b.set_leader_byte(0, 6, 'X');
            }
            if (c.data)
            {
                b.set_leader_byte(1, 6, 'R');
            }
            Readers r;
            r.load(transfer);
            r.put_module(reader.module, b.bytes());
            EXPECT_EQ(reader.read(r.k), clean_values);
            std::string expected;
            for (int i = 0; i < int{c.ddr} + int{c.data}; ++i)
            {
                expected += reader.message;
            }
            EXPECT_EQ(r.console_since(), expected + clean_console);
        }
    }
}

TEST(MetadataReaders, AMissingModuleReadsAsAnEmptyOne)
{
    struct Case
    {
        const char* module;
        std::string values;
        std::string console;
    };
    const std::string two_ddsh = std::string(kDdshMessage) + kDdshMessage;
    const std::string two_iref = std::string(kIrefMessage) + kIrefMessage;
    const std::string two_spdm = std::string(kSpdmMessage) + kSpdmMessage;
    const std::string two_xref = std::string(kXrefMessage) + kXrefMessage;
    // Every byte of an empty file reads as 255: no identifier matches, no terminator is found.
    const Case cases[] = {
        // No format code: no elevation type.
        {"DDSH", std::string("\0 ", 2), two_ddsh},
        {"LDEF", "0 0", ""},
        {"IREF", "0", two_iref + "error reading grid spacing\n"},
        {"SPDM", "0 0 0 0 0 0 0 0 0 0", two_spdm + "a corner coordinate is not a finite number\n"},
        {"XREF", std::string("-1 \0 ", 5), two_xref + "error reading UTM zone\n"},
    };
    for (const Case& c : cases)
    {
        const ReaderCase* reader = nullptr;
        for (const ReaderCase& candidate : kReaders)
        {
            if (std::string(candidate.module) == c.module)
            {
                reader = &candidate;
            }
        }
        ASSERT_NE(reader, nullptr);
        for (const bool present : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.module << (present ? " empty" : " missing"));
            Readers r;
            if (present)
            {
                r.put_module(c.module, {});
            }
            EXPECT_EQ(reader->read(r.k), c.values);
            EXPECT_EQ(r.console_since(), c.console);
            EXPECT_FALSE(r.k.infile1.is_open());
        }
    }
}

} // namespace
