// Tests of the metadata readers on modules laid out as USGS writes them and in other well-formed
// and broken shapes: encoding and unit (DDSH), rows and columns (LDEF), spacing (IREF), corners
// and origin (SPDM), zone and datums (XREF).
#include "core/KELVANE7.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/case_name.h"
#include "tests/support/iso8211_builder.h"
#include "tests/support/reader_session.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using fixture::Bytes;
using fixture::TransferPlan;

// The text each of these readers prints when a record's leader carries the wrong identifier, once
// for each wrong record. The tests compare it with the whole captured output, so the closing
// newline is part of the expected value. There is none for LDEF, whose entry in kReaders has an
// empty message.
const char kDdshMessage[] = "Not a legitimate 7.5' ddsh file or serious problems\n";
const char kIrefMessage[] = "Not a legitimate 7.5' iref file or serious problems\n";
const char kSpdmMessage[] = "Not a legitimate 7.5' spdm file or serious problems\n";
const char kXrefMessage[] = "Not a legitimate 7.5' xref file or serious problems\n";
// Printed by get_xy_spacing once it has accepted a spacing, even when nothing is wrong. The
// newline in front and the two blanks before the last newline are compared exactly, and tests that
// run all readers have to expect this text from IREF.
const char kDetected30m[] = "\nDetected 30m file type.  \n";
const char kDetected10m[] = "\nDetected 10m file type.  \n";

// A converter that runs nothing, its module names pointing at the files of the prefix t/1107
// served from memory, and its console captured.
struct Readers : fixture::ReaderSession
{
    // Sets the module names but stores no file. A test that neither loads a transfer nor puts a
    // module therefore has names that point at nothing, which is what AMissingModuleIsOneLine
    // relies on.
    Readers()
    {
        name_modules("t/1107");
    }

    // Stores the files of a whole transfer. A put_module after it replaces one module and leaves
    // the others well formed, so a test that damages one module must call load first and
    // put_module second.
    void load(const TransferPlan& transfer)
    {
        put_modules(fixture::build_transfer(transfer));
    }
};

// Turns the unit into text for the value strings that kReaders compares. The switch has no default
// label: kUnknown leaves it by break and reaches the return below. The 12 characters of "unknown
// unit" are also part of the first kUnread string, whose length of 14 is written out, so a change
// here must be made there too.
std::string unit_name(kelvane4::ElevationUnit unit)
{
    switch (unit)
    {
    case kelvane4::ElevationUnit::kMetres:
        return "metres";
    case kelvane4::ElevationUnit::kFeet:
        return "feet";
    case kelvane4::ElevationUnit::kUnknown:
        break;
    }
    return "unknown unit";
}

// Gives the text form for comparing and printing, so that a failed check shows NAD27 rather than
// the bytes of an enumerator. The vertical overload below returns the same "unknown datum", which
// is why the XREF entry of kUnread holds that text twice.
std::string datum_name(kelvane4::HorizontalDatum datum)
{
    switch (datum)
    {
    case kelvane4::HorizontalDatum::kNad27:
        return "NAD27";
    case kelvane4::HorizontalDatum::kNad83:
        return "NAD83";
    case kelvane4::HorizontalDatum::kWgs72:
        return "WGS72";
    case kelvane4::HorizontalDatum::kWgs84:
        return "WGS84";
    case kelvane4::HorizontalDatum::kUnknown:
        break;
    }
    return "unknown datum";
}

// Chosen by the argument's type, so a horizontal and a vertical datum are both written as
// datum_name(x) in the tests. Its texts differ from the horizontal ones except for the unknown
// value.
std::string datum_name(kelvane4::VerticalDatum datum)
{
    switch (datum)
    {
    case kelvane4::VerticalDatum::kNgvd29:
        return "NGVD29";
    case kelvane4::VerticalDatum::kNavd88:
        return "NAVD88";
    case kelvane4::VerticalDatum::kUnknown:
        break;
    }
    return "unknown datum";
}

// ---------------------------------------------------------------------------------------------
// The sample transfer, module by module.

TEST(MetadataReaders, Sample1107GivesTheValuesOfTheRealTransfer)
{
    // One converter runs the readers in sequence, because get_UTM_coordinates uses what earlier
    // readers left: nrows from get_rows_cols2 and the grid_spacing that the test stores. Calling
    // it earlier would leave the origin at a corner of the quadrangle instead of on a post.
    Readers r;
    r.load(fixture::sample_1107());

    // The return value is the format code's letter; the unit arrives as a side effect in
    // elevation_unit. leader_id then holds 'D', the identifier of the data record, which is read
    // after the descriptive record with its 'L'.
    EXPECT_EQ(r.k.get_datatype(), 'I');
    EXPECT_EQ(r.k.elevation_unit, kelvane4::ElevationUnit::kMetres);
    EXPECT_EQ(r.k.leader_id, 'D');
    EXPECT_FALSE(r.k.infile1.is_open());
    // console_since gives the output since its previous call, so each check covers just the
    // readers run in between. Here it also empties the record before the IREF reader prints its
    // detection line.
    EXPECT_EQ(r.console_since(), "");

    r.k.get_rows_cols2();
    EXPECT_EQ(r.k.nrows, 25);
    EXPECT_EQ(r.k.ncols, 339);
    EXPECT_FALSE(r.k.infile1.is_open());

    // get_xy_spacing returns the spacing as a code, 3 for 30 m and 1 for 10 m, and the test stores
    // it itself. get_UTM_coordinates reads grid_spacing, so the assignment must come before that
    // call.
    r.k.grid_spacing = r.k.get_xy_spacing();
    EXPECT_EQ(r.k.grid_spacing, 3);
    EXPECT_EQ(r.console_since(), kDetected30m);
    EXPECT_FALSE(r.k.infile1.is_open());

    r.k.get_UTM_coordinates();
    const std::array<float, 8> corners = {r.k.sw_cornerx, r.k.sw_cornery, r.k.nw_cornerx,
                                          r.k.nw_cornery, r.k.ne_cornerx, r.k.ne_cornery,
                                          r.k.se_cornerx, r.k.se_cornery};
    const std::array<float, 8> expected = {666390.91953000F,  5026588.57789500F, 666023.79529400F,
                                           5040475.32910700F, 675789.82155900F,  5040741.40018700F,
                                           676178.56258100F,  5026854.66559100F};
    // Exact equality works because both sides are the single-precision values nearest to the same
    // decimal texts. At northings near 5 million floats lie 0.5 apart, so 5026588.577895 is held
    // as 5026588.5 on both sides.
    EXPECT_EQ(corners, expected);
    // The first post east of the north-west corner; the 25 rows end at the north row, the
    // last post south of the north-east corner: 5040720 down to 5040000.
    EXPECT_EQ(r.k.basex_float, 666030.0F);
    // The south row is counted down from the north row: floor(5040741.4 / 30) * 30 = 5040720, less
    // 24 steps of 30 m for 25 rows, gives 5040000. The southern corners at about 5026588 do not
    // enter, since the sample keeps just the northern rows.
    EXPECT_EQ(r.k.basey_float, 5040000.0F);
    EXPECT_EQ(r.console_since(), "");
    EXPECT_FALSE(r.k.infile1.is_open());

    r.k.get_UTM_zone();
    EXPECT_EQ(r.k.utm_zone, 16);
    EXPECT_EQ(r.k.horizontal_datum, kelvane4::HorizontalDatum::kNad27);
    EXPECT_EQ(r.k.vertical_datum, kelvane4::VerticalDatum::kNgvd29);
    EXPECT_EQ(r.console_since(), "");
    EXPECT_FALSE(r.k.infile1.is_open());
}

// Each reader reads its module's file as the finding of its name left it open, not the name
// opened again (the name names nothing here), and leaves it closed: a second reading opens
// the name, which fails.
TEST(MetadataReaders, EachReadsItsModuleAsFoundOpen)
{
    // A reader together with the two members that tell it where its file is: a stream that may
    // already be open and a name to open otherwise. Both are pointers to members, so one loop can
    // set them on a fresh converter for each module.
    struct Case
    {
        const char* module;
        platform::InFile kelvane4::*opened;
        std::string kelvane4::*name;
        // Runs the reader and returns what it read as text, which lets readers that return a value
        // and readers that fill members share one comparison.
        std::function<std::string(kelvane4&)> read;
        std::string values;
    };
    // The SPDM values show the rounding to single precision. Near 666023 floats lie 0.0625 apart,
    // so the text 666023.795294 is held, and printed by to_string, as 666023.812500. The corners
    // need neither the spacing nor the rows, so this reader can run alone here.
    const Case cases[] = {
        {"DDSH", &kelvane4::ddsh_opened, &kelvane4::ddsh_fileBuffer,
         [](kelvane4& k) { return std::string(1, k.get_datatype()); }, "I"},
        {"LDEF", &kelvane4::ldef_opened, &kelvane4::ldef_fileBuffer,
         [](kelvane4& k)
         {
             k.get_rows_cols2();
             return std::to_string(k.nrows) + " " + std::to_string(k.ncols);
         },
         "25 339"},
        {"IREF", &kelvane4::iref_opened, &kelvane4::iref_fileBuffer,
         [](kelvane4& k) { return std::to_string(k.get_xy_spacing()); }, "3"},
        {"SPDM", &kelvane4::spdm_opened, &kelvane4::spdm_fileBuffer,
         [](kelvane4& k)
         {
             k.get_UTM_coordinates();
             return std::to_string(k.nw_cornerx) + " " + std::to_string(k.sw_cornery);
         },
         "666023.812500 5026588.500000"},
        {"XREF", &kelvane4::xref_opened, &kelvane4::xref_fileBuffer,
         [](kelvane4& k)
         {
             k.get_UTM_zone();
             return std::to_string(k.utm_zone);
         },
         "16"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.module);
        Readers r;
        r.load(fixture::sample_1107());
        // The stream must be opened while the name still points at the real file. The next
        // statement then changes the name to a file that does not exist, so correct values can
        // have come just from the stream opened here.
        ASSERT_TRUE((r.k.*c.opened).open((r.k.*c.name).c_str()));
        r.k.*c.name = "t/none.ddf";
        EXPECT_EQ(c.read(r.k), c.values);
        EXPECT_FALSE(r.k.run_result.failed()) << r.k.run_result.message;
        EXPECT_FALSE((r.k.*c.opened).is_open());
        EXPECT_FALSE(r.k.infile1.is_open());
        // The first reading left the stream closed, so this one falls back to the name and fails.
        // The returned text is ignored; what matters is that run_result now reports a failure and
        // carries the name that could not be opened. Without this second call, a reader that kept
        // the stream open for reuse would be harder to notice.
        c.read(r.k);
        EXPECT_TRUE(r.k.run_result.failed());
        EXPECT_EQ(r.k.run_result.file, "t/none.ddf");
    }
}

// ---------------------------------------------------------------------------------------------
// DDSH: the format code and the unit, each a code that must be known.

struct DdshCase
{
    // One DDSH module and the outcome expected from it. An expected console text that is not empty
    // also means that the run must be marked as failed, so the cases need no separate flag for
    // that.
    const char* name;
    fixture::Encoding encoding;
    const char* unit;
    // 'I' for BI16, 'F' for BFP32 and 0 for a format code that is neither. The unit has its own
    // outcome: an unknown format leaves a known unit readable, and an unknown unit leaves the
    // letter as it is.
    char datatype;
    kelvane4::ElevationUnit elevation_unit;
    const char* console;
    const char* format = ""; // the format code; empty: as the encoding is
};

// GoogleTest finds this overload by the type of its argument, so it has to stay in the namespace
// of DdshCase. With it a failing case is shown by its name instead of as a dump of the struct's
// bytes. The other case types below have one for the same reason.
void PrintTo(const DdshCase& c, std::ostream* os)
{
    *os << c.name;
}

using Unit = kelvane4::ElevationUnit;

// The two codes follow different rules. The unit is compared without regard to case and to blanks
// around it, so "  FEET " is feet; the format code must match exactly, so "bi16" is refused. A
// newline is not trimmed like a blank: "FEET\n" is refused and shown with a backslash and an n.
// When both codes are unknown, the format's line comes first and the unit's line still follows.
const DdshCase kDdsh[] = {
    {"BI16", fixture::Encoding::kBi16, "METERS", 'I', Unit::kMetres, ""},
    {"BFP32", fixture::Encoding::kBfp32, "METERS", 'F', Unit::kMetres, ""},
    {"feet", fixture::Encoding::kBi16, "FEET", 'I', Unit::kFeet, ""},
    {"BFP32 in feet", fixture::Encoding::kBfp32, "FEET", 'F', Unit::kFeet, ""},
    // In any case, blanks around allowed.
    {"feet in lower case", fixture::Encoding::kBi16, "feet", 'I', Unit::kFeet, ""},
    {"meters in mixed case", fixture::Encoding::kBi16, "Meters", 'I', Unit::kMetres, ""},
    {"blanks around", fixture::Encoding::kBfp32, "  FEET ", 'F', Unit::kFeet, ""},
    // Never taken as metres: each is one line naming the module and the code.
    {"FEEX", fixture::Encoding::kBi16, "FEEX", 'I', Unit::kUnknown,
     "the DDSH elevation unit \"FEEX\" is neither METERS nor FEET\n"},
    {"XXXX", fixture::Encoding::kBi16, "XXXX", 'I', Unit::kUnknown,
     "the DDSH elevation unit \"XXXX\" is neither METERS nor FEET\n"},
    {"METRES", fixture::Encoding::kBi16, "METRES", 'I', Unit::kUnknown,
     "the DDSH elevation unit \"METRES\" is neither METERS nor FEET\n"},
    {"a blank inside", fixture::Encoding::kBi16, "FE ET", 'I', Unit::kUnknown,
     "the DDSH elevation unit \"FE ET\" is neither METERS nor FEET\n"},
    {"empty unit", fixture::Encoding::kBi16, "", 'I', Unit::kUnknown,
     "the DDSH elevation unit \"\" is neither METERS nor FEET\n"},
    {"control bytes shown escaped", fixture::Encoding::kBi16, "FEET\n", 'I', Unit::kUnknown,
     "the DDSH elevation unit \"FEET\\n\" is neither METERS nor FEET\n"},
    {"a long unit cut in the line", fixture::Encoding::kBi16,
     "UUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUU", 'I', Unit::kUnknown,
     "the DDSH elevation unit \"UUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUU...\" is neither "
     "METERS nor FEET\n"},
    // Only BI16 and BFP32 themselves; the unit is still read.
    {"BI32 is no BI16", fixture::Encoding::kBi16, "METERS", 0, Unit::kMetres,
     "the DDSH elevation type \"BI32\" is neither BI16 nor BFP32\n", "BI32"},
    {"BI8 is no BI16", fixture::Encoding::kBi16, "METERS", 0, Unit::kMetres,
     "the DDSH elevation type \"BI8\" is neither BI16 nor BFP32\n", "BI8"},
    {"BFP64 is no BFP32", fixture::Encoding::kBfp32, "METERS", 0, Unit::kMetres,
     "the DDSH elevation type \"BFP64\" is neither BI16 nor BFP32\n", "BFP64"},
    {"BI16 and more", fixture::Encoding::kBi16, "METERS", 0, Unit::kMetres,
     "the DDSH elevation type \"BI16X\" is neither BI16 nor BFP32\n", "BI16X"},
    {"lower case type", fixture::Encoding::kBi16, "METERS", 0, Unit::kMetres,
     "the DDSH elevation type \"bi16\" is neither BI16 nor BFP32\n", "bi16"},
    {"type and unit both unknown", fixture::Encoding::kBi16, "FEEX", 0, Unit::kUnknown,
     "the DDSH elevation type \"BI8\" is neither BI16 nor BFP32\n"
     "the DDSH elevation unit \"FEEX\" is neither METERS nor FEET\n",
     "BI8"},
};

// Carries no state. The class gives TEST_P and the instantiation a shared name and the parameter
// type, and each case builds its own converter inside the test body.
class DdshReader : public ::testing::TestWithParam<DdshCase>
{
};

TEST_P(DdshReader, FormatCodeAndUnit)
{
    // Just the DDSH module is stored, so the result cannot depend on another module of the
    // transfer. The encoding supplies the format code unless the case gives a format text of its
    // own, as "BI32" does.
    const DdshCase& c = GetParam();
    TransferPlan transfer;
    transfer.encoding = c.encoding;
    transfer.unit = c.unit;
    transfer.format = c.format;
    Readers r;
    r.put_module("DDSH", fixture::ddsh_module(transfer).bytes());
    EXPECT_EQ(r.k.get_datatype(), c.datatype);
    EXPECT_EQ(r.k.elevation_unit, c.elevation_unit);
    EXPECT_EQ(r.console_since(), c.console);
    // A code that is not known makes the modules no transfer.
    EXPECT_EQ(r.k.run_result.failed(), std::string(c.console) != "");
}

INSTANTIATE_TEST_SUITE_P(Modules, DdshReader, ::testing::ValuesIn(kDdsh), fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// LDEF: NROW and NCOL, each read whole.

struct LdefCase
{
    // One LDEF module with its counts given as texts, and the two forms in which the reader leaves
    // each count: the 16-bit member and the whole 64-bit number.
    const char* name;
    const char* rows;
    const char* cols;
    // Holds the count when it fits in 16 bits and 0 when it does not or when the text is no
    // number. The 64-bit count tells these apart: 65596 gives nrows 0 with ldef_rows 65596, while
    // "ab" gives nrows 0 with kNoCount.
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

// A count may have a sign, leading zeros and blanks around it, but at least one digit and nothing
// else. Leading zeros do not make it octal: "025" is 25. Twenty nines exceed 64 bits and are held
// at INT64_MAX instead of wrapping. Values such as -5 and 0 are passed on as read, without a
// message.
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
    // Each count is its own subfield: one that is no number leaves the other as it is.
    {"letters are no count", "ab", "339", 0, 339, kelvane4::kNoCount, 339},
    {"digits and letters are no count", "25", "33x", 25, 0, 25, kelvane4::kNoCount},
    {"a blank text is no count", "25", "  ", 25, 0, 25, kelvane4::kNoCount},
    {"a sign alone is no count", "-", "339", 0, 339, kelvane4::kNoCount, 339},
    {"hexadecimal is no count", "0x1D8", "339", 0, 339, kelvane4::kNoCount, 339},
};

class LdefReader : public ::testing::TestWithParam<LdefCase>
{
};

TEST_P(LdefReader, RowsAndColumns)
{
    const LdefCase& c = GetParam();
    TransferPlan transfer;
    // The texts go into the module as they stand, apart from the size of the grid the plan
    // describes. That is how a case can hold "0x1D8" or a blank text where a number belongs.
    transfer.ldef_rows = c.rows;
    transfer.ldef_cols = c.cols;
    Readers r;
    r.put_module("LDEF", fixture::ldef_module(transfer).bytes());
    r.k.get_rows_cols2();
    EXPECT_EQ(r.k.nrows, c.nrows);
    EXPECT_EQ(r.k.ncols, c.ncols);
    // The 16-bit members alone could not show whether a 0 was read or put in place of something
    // else, so the whole counts are checked as well. The empty console output below holds for the
    // bad counts too: this reader leaves them in its members without a message.
    EXPECT_EQ(r.k.ldef_rows, c.rows_count);
    EXPECT_EQ(r.k.ldef_cols, c.cols_count);
    EXPECT_EQ(r.console_since(), "");
}

INSTANTIATE_TEST_SUITE_P(Modules, LdefReader, ::testing::ValuesIn(kLdef), fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// IREF: the x spacing, a number that is 10 or 30.

struct IrefCase
{
    // One spacing text and its outcome. The spacing is the code in tens of metres, 3 or 1, and 0
    // stands for a spacing that was refused.
    const char* name;
    const char* text; // XHRS and YHRS
    std::int16_t spacing;
    // A std::string rather than a pointer, because some expected lines are put together by
    // not_decimal and the table has to own the result.
    std::string console;
};

void PrintTo(const IrefCase& c, std::ostream* os)
{
    *os << c.name;
}

// Said of a text that is a proper decimal number but neither 10 nor 30. A text that is no decimal
// number gets the line built by not_decimal instead, so the two show how far the reader came.
constexpr const char* kNoSpacing = "error reading grid spacing\n";

// The line for a spacing text that is no decimal number.
std::string not_decimal(const std::string& text)
{
    // The text is quoted as it stands in the module, blanks included, so a spacing of two blanks
    // appears as two blanks between the quotes.
    return "the IREF spacing \"" + text + "\" is not a decimal number\n";
}

// The value is compared as a whole number with its fraction: "10", "10.000000" and "10.00000000"
// are the same spacing, while "30.5" is not cut to 30 and "100000" is not taken for 10 by its
// first digits. Blanks around a number are allowed, but blanks alone are not a number.
const IrefCase kIref[] = {
    {"30 m", "30.00000000", 3, kDetected30m},
    {"10 m", "10.00000000", 1, kDetected10m},
    {"30 m with six decimals", "30.000000", 3, kDetected30m},
    {"10 m with six decimals", "10.000000", 1, kDetected10m},
    {"10 m without decimals", "10", 1, kDetected10m},
    {"30 m with blanks around", " 30.0 ", 3, kDetected30m},
    {"5 m is no spacing", "5.00000000", 0, kNoSpacing},
    {"90 m is no spacing", "90.00000000", 0, kNoSpacing},
    // The whole number, not its first character.
    {"100000 m is no 10 m", "100000", 0, kNoSpacing},
    {"1 m is no 10 m", "1.00000000", 0, kNoSpacing},
    {"3 m is no 30 m", "3.00000000", 0, kNoSpacing},
    {"30.5 m is no 30 m", "30.5", 0, kNoSpacing},
    // A decimal number only: no hexadecimal, no letters.
    {"hexadecimal 30", "0x1Ep0", 0, not_decimal("0x1Ep0")},
    {"hexadecimal 30 without exponent", "0x1E", 0, not_decimal("0x1E")},
    {"an exponent is a letter", "3e1", 0, not_decimal("3e1")},
    {"1e308", "1e308", 0, not_decimal("1e308")},
    {"infinity", "inf", 0, not_decimal("inf")},
    {"30 and letters", "30.0m", 0, not_decimal("30.0m")},
    {"a blank spacing", "  ", 0, not_decimal("  ")},
};

class IrefReader : public ::testing::TestWithParam<IrefCase>
{
};

TEST_P(IrefReader, SpacingAndDetectionLine)
{
    const IrefCase& c = GetParam();
    TransferPlan transfer;
    // One text serves both axes, so these cases do not show what happens when the x and y spacings
    // differ.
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
    // Eight corner texts, the single-precision values they must give and the corner values chosen
    // for the origin. Neither the spacing nor the rows are set in these cases, so the origin stays
    // at the chosen corner and is not moved to a post.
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

// The whole metres of the two southern northings decide the origin. With SW 5026588 below SE
// 5026854 it takes the north-west easting and the south-west northing. Otherwise, equality
// included, it takes the south-west easting and the south-east northing. The two cases with equal
// whole metres swap the fractions .0 and .5 and must choose the same corners, which shows that the
// fractions play no part.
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
    // The texts are laid out as x and y of SW, NW, NE and SE. The array built from the members
    // below follows the same order, so the comparison also catches a reader that swaps two corners
    // or two axes.
    const SpdmCase& c = GetParam();
    TransferPlan transfer;
    transfer.corners = c.texts;
    Readers r;
    r.put_module("SPDM", fixture::spdm_module(transfer).bytes());
    r.k.get_UTM_coordinates();
    const std::array<float, 8> corners = {r.k.sw_cornerx, r.k.sw_cornery, r.k.nw_cornerx,
                                          r.k.nw_cornery, r.k.ne_cornerx, r.k.ne_cornery,
                                          r.k.se_cornerx, r.k.se_cornery};
    EXPECT_EQ(corners, c.values);
    EXPECT_EQ(r.k.basex_float, c.basex);
    EXPECT_EQ(r.k.basey_float, c.basey);
    EXPECT_EQ(r.console_since(), "");
}

INSTANTIATE_TEST_SUITE_P(Modules, SpdmReader, ::testing::ValuesIn(kSpdm), fixture::CaseName());

// The origin on the grid's posts, from the corner texts, the spacing code and the rows.
struct PostCase
{
    // Like SpdmCase, but with the spacing and the rows set, so that the origin moves from the
    // chosen corner to a post of the grid.
    const char* name;
    std::array<std::string, 8> texts; // x, y of SW, NW, NE, SE
    // The code is a tenth of the step in metres, so 3 means posts at multiples of 30 and 1 at
    // multiples of 10. With another code, or with no rows, the origin is left at the chosen
    // corner.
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

// Printed when a corner is too large for a double, as 1e999 is. The corner members and the origin
// are still filled, so a case can expect an infinite easting together with this line.
constexpr const char* kNotFinite = "a corner coordinate is not a finite number\n";

// Has to stay above with_north and kPosts. Objects at namespace scope in one file are initialised
// in the order of their definitions, and both of those read this array while the table is being
// built at start-up.
const std::array<std::string, 8> kCorners1107 = fixture::corners_1107();
const std::array<std::string, 8> kCornersWest = {
    "323821.43741900", "5026854.66559100", "324210.17844100", "5040741.40018700",
    "333976.20470600", "5040475.32910700", "333609.08047000", "5026588.57789500"};
// A quadrangle with posts 10 m apart. Its easting 521609.81 goes up to 521610. Its northernmost
// corner, 4330715.04, goes down to 4330710, and 1390 steps of 10 m below that lies 4316810.
const std::array<std::string, 8> kCorners3814 = {
    "521647.95280700", "4316806.29002100", "521609.81097300", "4330677.85092000",
    "532414.74295400", "4330715.03809800", "532471.95630500", "4316843.44283100"};

// kCorners1107 with the north-west x and the north-east y replaced.
std::array<std::string, 8> with_north(const std::string& nw_x, const std::string& ne_y)
{
    // Indexes 2 and 5 are the x of NW and the y of NE in the SW, NW, NE, SE order. For this
    // quadrangle they are the westernmost easting and the northernmost northing, the two numbers
    // from which the origin on the posts is worked out.
    std::array<std::string, 8> texts = kCorners1107;
    texts[2] = nw_x;
    texts[5] = ne_y;
    return texts;
}

// The easting goes up to the next post and the larger northern northing down to the last one,
// after which rows - 1 steps lead south. For 472 rows of 30 m: 666023.8 becomes 666030, and
// 5040720 - 471 * 30 = 5026590. The rounding has to start from the text's double value:
// 666030.00001 as a float is already 666030, which would give that post instead of 666060.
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
    // Both members stand in for the IREF and LDEF readers and must be set before the call, because
    // get_UTM_coordinates reads them while it works out the origin. Set afterwards, they would
    // leave it at the corner.
    r.k.grid_spacing = c.spacing_code;
    r.k.nrows = c.rows;
    r.k.get_UTM_coordinates();
    EXPECT_EQ(r.k.basex_float, c.basex);
    EXPECT_EQ(r.k.basey_float, c.basey);
    // -0.0F equals 0.0F, so the two comparisons above would pass with a negative zero. The sign
    // bit is therefore looked at separately, and just in cases that expect 0, since a negative
    // origin is a proper value elsewhere.
    EXPECT_FALSE(std::signbit(r.k.basex_float) && c.basex == 0.0F);
    EXPECT_FALSE(std::signbit(r.k.basey_float) && c.basey == 0.0F);
    // The corners themselves are as read.
    EXPECT_EQ(r.k.nw_cornerx, std::strtof(c.texts[2].c_str(), nullptr));
    // The infinite cases pass this check as well: strtof turns "1e999" into infinity, and two
    // infinities of the same sign compare equal.
    EXPECT_EQ(r.k.ne_cornery, std::strtof(c.texts[5].c_str(), nullptr));
    EXPECT_EQ(r.console_since(), c.console);
}

INSTANTIATE_TEST_SUITE_P(Modules, PostOrigin, ::testing::ValuesIn(kPosts), fixture::CaseName());

// ---------------------------------------------------------------------------------------------
// XREF: HDAT and ZONE, the subfields of the XREF field so labelled, and VATT's VDAT; each a
// code that must be known.

using Horizontal = kelvane4::HorizontalDatum;
using Vertical = kelvane4::VerticalDatum;

// One XREF module given as three texts, and the three values the reader must find in it. The texts
// are judged separately, so a wrong one does not stop the others from being read.
struct XrefCase
{
    const char* name;
    const char* zone;
    const char* hdat;
    const char* vdat;
    // Keeps a number that is out of range when it is 0 or more and fits, so 0 and 61 stay visible
    // beside their message. It is -1 for a negative number, for one too large to hold, and for a
    // text that is no number.
    std::int16_t utm_zone;
    Horizontal horizontal;
    Vertical vertical;
    const char* console;
};

void PrintTo(const XrefCase& c, std::ostream* os)
{
    *os << c.name;
}

// A macro and not a function, because joining neighbouring string literals needs the code as a
// literal. That keeps the table's console member a plain pointer and lets the case with two
// unknown datums write both macros side by side to expect two lines.
#define KELVANE_UNKNOWN_HDAT(code)                                                                 \
    "the XREF horizontal datum \"" code "\" is none of NAS (NAD27), NAX (NAD83), WGC (WGS72) "     \
    "and WGE (WGS84)\n"
#define KELVANE_UNKNOWN_VDAT(code) "the XREF vertical datum \"" code "\" is neither NGVD nor NAVD\n"

// The datum codes are matched exactly, without the trimming and the case folding that the DDSH
// unit gets: "NAS " and "nas" are both unknown. The horizontal line is printed before the vertical
// one. A zone number out of range is quoted in its message, while a text that is no number is not.
const XrefCase kXref[] = {
    {"zone 16 NAD27 NGVD", "16", "NAS", "NGVD", 16, Horizontal::kNad27, Vertical::kNgvd29, ""},
    {"zone 17 NAD83 NAVD", "17", "NAX", "NAVD", 17, Horizontal::kNad83, Vertical::kNavd88, ""},
    {"WGS 72", "33", "WGC", "NGVD", 33, Horizontal::kWgs72, Vertical::kNgvd29, ""},
    {"WGS 84", "60", "WGE", "NAVD", 60, Horizontal::kWgs84, Vertical::kNavd88, ""},
    {"one-digit zone 9", "9", "NAS", "NGVD", 9, Horizontal::kNad27, Vertical::kNgvd29, ""},
    {"zone 1", "1", "NAX", "NGVD", 1, Horizontal::kNad83, Vertical::kNgvd29, ""},
    // Never taken as NAD27 or NGVD29: each is one line naming the module and the code, and the
    // other values are still read.
    {"NAQ", "16", "NAQ", "NGVD", 16, Horizontal::kUnknown, Vertical::kNgvd29,
     KELVANE_UNKNOWN_HDAT("NAQ")},
    {"NA8", "16", "NA8", "NGVD", 16, Horizontal::kUnknown, Vertical::kNgvd29,
     KELVANE_UNKNOWN_HDAT("NA8")},
    {"WGS", "16", "WGS", "NGVD", 16, Horizontal::kUnknown, Vertical::kNgvd29,
     KELVANE_UNKNOWN_HDAT("WGS")},
    {"nas in lower case", "16", "nas", "NGVD", 16, Horizontal::kUnknown, Vertical::kNgvd29,
     KELVANE_UNKNOWN_HDAT("nas")},
    {"NAS with a blank", "16", "NAS ", "NGVD", 16, Horizontal::kUnknown, Vertical::kNgvd29,
     KELVANE_UNKNOWN_HDAT("NAS ")},
    {"empty datum", "16", "", "NGVD", 16, Horizontal::kUnknown, Vertical::kNgvd29,
     KELVANE_UNKNOWN_HDAT("")},
    {"NAVX", "16", "NAS", "NAVX", 16, Horizontal::kNad27, Vertical::kUnknown,
     KELVANE_UNKNOWN_VDAT("NAVX")},
    {"NGVD29", "16", "NAS", "NGVD29", 16, Horizontal::kNad27, Vertical::kUnknown,
     KELVANE_UNKNOWN_VDAT("NGVD29")},
    {"navd in lower case", "16", "NAS", "navd", 16, Horizontal::kNad27, Vertical::kUnknown,
     KELVANE_UNKNOWN_VDAT("navd")},
    {"both datums unknown", "16", "NAQ", "LMSL", 16, Horizontal::kUnknown, Vertical::kUnknown,
     KELVANE_UNKNOWN_HDAT("NAQ") KELVANE_UNKNOWN_VDAT("LMSL")},
    // The whole zone is read, and only 1 to 60 is a zone; the vertical datum still follows.
    {"zone 1000000 is no zone 10", "1000000", "NAS", "NGVD", -1, Horizontal::kNad27,
     Vertical::kNgvd29, "the UTM zone 1000000 is not one of 1 to 60\n"},
    {"zone 0", "0", "NAS", "NGVD", 0, Horizontal::kNad27, Vertical::kNgvd29,
     "the UTM zone 0 is not one of 1 to 60\n"},
    {"zone 61", "61", "NAS", "NGVD", 61, Horizontal::kNad27, Vertical::kNgvd29,
     "the UTM zone 61 is not one of 1 to 60\n"},
    {"zone -3", "-3", "NAS", "NGVD", -1, Horizontal::kNad27, Vertical::kNgvd29,
     "the UTM zone -3 is not one of 1 to 60\n"},
    {"letters", "ab", "NAS", "NGVD", -1, Horizontal::kNad27, Vertical::kNgvd29,
     "the UTM zone is not a number\n"},
    {"digits and a letter", "1a", "NAS", "NGVD", -1, Horizontal::kNad27, Vertical::kNgvd29,
     "the UTM zone is not a number\n"},
    {"empty zone", "", "NAS", "NGVD", -1, Horizontal::kNad27, Vertical::kNgvd29,
     "the UTM zone is not a number\n"},
};

#undef KELVANE_UNKNOWN_HDAT
#undef KELVANE_UNKNOWN_VDAT

class XrefReader : public ::testing::TestWithParam<XrefCase>
{
};

TEST_P(XrefReader, ZoneAndDatums)
{
    // Just the XREF module is stored. The fixture writes the three texts unchanged, so a case can
    // hold an empty zone or a datum code with a blank at its end.
    const XrefCase& c = GetParam();
    TransferPlan transfer;
    transfer.zone = c.zone;
    transfer.hdat = c.hdat;
    transfer.vdat = c.vdat;
    Readers r;
    r.put_module("XREF", fixture::xref_module(transfer).bytes());
    r.k.get_UTM_zone();
    EXPECT_EQ(r.k.utm_zone, c.utm_zone);
    // Compares the texts of the two datums rather than the enumerators, so that a failure names
    // them both.
    EXPECT_EQ(datum_name(r.k.horizontal_datum), datum_name(c.horizontal));
    EXPECT_EQ(datum_name(r.k.vertical_datum), datum_name(c.vertical));
    EXPECT_EQ(r.console_since(), c.console);
    // The text is made a std::string first because comparing two character pointers with != would
    // compare addresses and not characters.
    EXPECT_EQ(r.k.run_result.failed(), std::string(c.console) != "");
    EXPECT_FALSE(r.k.infile1.is_open());
}

INSTANTIATE_TEST_SUITE_P(Modules, XrefReader, ::testing::ValuesIn(kXref), fixture::CaseName());

// HDAT and ZONE are the subfields so labelled, wherever an "NA" stands before them: in the
// comment, at any length, and however far into the record.
TEST(XrefReader, TheDatumIsItsSubfieldNotTheFirstNA)
{
    // Decoys for a reader that would search for the letters "NA" or take the first number it
    // meets: a horizontal code that is valid but wrong, a second zone, and texts long enough to
    // move the real subfields by 600 or 2000 bytes. The expected values are those of the
    // transfer's own codes.
    const std::string comments[] = {"NA", "NAQ NA8 NAX", "the datum: NAX; zone 13",
                                    std::string(600, 'x') + "NAX", std::string(2000, 'c')};
    for (const std::string& comment : comments)
    {
        // Cut to 30 characters because the last comments run to hundreds of bytes and would fill
        // the failure message.
        SCOPED_TRACE(comment.substr(0, 30));
        TransferPlan transfer;
        transfer.xref_comment = comment;
        Readers r;
        r.put_module("XREF", fixture::xref_module(transfer).bytes());
        r.k.get_UTM_zone();
        EXPECT_EQ(r.k.utm_zone, 16);
        EXPECT_EQ(r.k.horizontal_datum, Horizontal::kNad27);
        EXPECT_EQ(r.k.vertical_datum, Vertical::kNgvd29);
        EXPECT_EQ(r.console_since(), "");
    }
}

// ---------------------------------------------------------------------------------------------
// Every reader, for the tests that run them all.

struct ReaderCase
{
    // Lets one loop run all five readers. The text made by read stands for everything a reader
    // leaves behind, so two runs agree exactly when their texts do.
    const char* module;
    const char* message; // empty: the reader makes no leader check
    // Runs the reader and describes what it read.
    std::function<std::string(kelvane4&)> read;
    // Takes the place of "$" in the messages of kBroken. It differs from the module's name where
    // the values are spread over two fields: SPDM ends with DMSA and XREF with VATT.
    const char* last_tag; // the tag of the first data record's last field
};

// The order is fixed by two other tables: kUnread holds the text for a failed reading at the same
// index, and the cases of AModuleWithoutItsValueIsOneLine name a reader by its number, from 0 for
// DDSH to 4 for XREF. A new reader belongs at the end, with a new entry in kUnread.
const ReaderCase kReaders[] = {
    {"DDSH", kDdshMessage,
     [](kelvane4& k)
     { return std::string(1, k.get_datatype()) + " " + unit_name(k.elevation_unit); },
     "DDSH"},
    {"LDEF", "",
     [](kelvane4& k)
     {
         k.get_rows_cols2();
         // The 16-bit and the 64-bit counts both go into the text. A reading that changed just one
         // pair would otherwise go unnoticed.
         return std::to_string(k.nrows) + " " + std::to_string(k.ncols) + " " +
                std::to_string(k.ldef_rows) + " " + std::to_string(k.ldef_cols);
     },
     "LDEF"},
    {"IREF", kIrefMessage, [](kelvane4& k) { return std::to_string(k.get_xy_spacing()); }, "IREF"},
    {"SPDM", kSpdmMessage,
     [](kelvane4& k)
     {
         k.get_UTM_coordinates();
         std::ostringstream out;
         // Nine significant digits are enough to tell any two different floats apart. With the
         // default of six, 5026588.5 and 5026589 would both print as 5.02659e+06, and a wrong
         // corner could pass as the right one.
         out.precision(9);
         out << k.sw_cornerx << " " << k.sw_cornery << " " << k.nw_cornerx << " " << k.nw_cornery
             << " " << k.ne_cornerx << " " << k.ne_cornery << " " << k.se_cornerx << " "
             << k.se_cornery << " " << k.basex_float << " " << k.basey_float;
         return out.str();
     },
     "DMSA"},
    {"XREF", kXrefMessage,
     [](kelvane4& k)
     {
         k.get_UTM_zone();
         return std::to_string(k.utm_zone) + " " + datum_name(k.horizontal_datum) + " " +
                datum_name(k.vertical_datum);
     },
     "VATT"},
};

// What each reader leaves when its module cannot be read at all.
const std::string kUnread[] = {std::string("\0 unknown unit", 14), "0 0 0 0", "0",
                               "0 0 0 0 0 0 0 0 0 0", "-1 unknown datum unknown datum"};

// ---------------------------------------------------------------------------------------------
// Leader checks: a wrong identifier is reported and the values are read all the same.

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
        // The expected values come from a run on the undamaged transfer instead of from constants,
        // so the same code serves all readers. The console text is kept too, since IREF prints its
        // detection line in a clean run.
        Readers clean;
        clean.load(transfer);
        const std::string clean_values = reader.read(clean.k);
        const std::string clean_console = clean.console_since();
        // Makes sure that the undamaged module does not already print a leader message; otherwise
        // the counts expected below would rest on a wrong base.
        ASSERT_EQ(clean_console.find("Not a legitimate"), std::string::npos) << reader.module;

        for (const Corruption& c : corruptions)
        {
            SCOPED_TRACE(testing::Message() << reader.module << ", " << c.name);
            fixture::Iso8211Builder b = fixture::module_builder(transfer, reader.module);
            if (c.ddr)
            {
                // Byte 6 of a leader is its identifier, 'L' in the descriptive record and 'D' in a
                // data record. Record 0 is the descriptive record here and record 1 the first data
                // record.
                b.set_leader_byte(0, 6, 'X');
            }
            if (c.data)
            {
                // 'R' is an identifier the standard knows for data records, but the readers accept
                // just 'D', so it must be reported like any other letter.
                b.set_leader_byte(1, 6, 'R');
            }
            Readers r;
            r.load(transfer);
            r.put_module(reader.module, b.bytes());
            EXPECT_EQ(reader.read(r.k), clean_values);
            std::string expected;
            // Adds the two flags as 0 or 1, so the message is expected once for each damaged
            // record and twice for "both". For LDEF the message is empty and the loop adds
            // nothing, which means that its console text must equal the clean one.
            for (int i = 0; i < int{c.ddr} + int{c.data}; ++i)
            {
                expected += reader.message;
            }
            // The order matters as well: the leader messages come before the reader's own output,
            // for IREF before the detection line.
            EXPECT_EQ(r.console_since(), expected + clean_console);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Structure: each value is found where the leader, the directory and the field descriptions put
// it, in any well-formed shape; a broken shape is one line naming the module.

// The three parts of a data descriptive field: controls and name, labels, formats.
struct DdrParts
{
    // The six characters in front of the field's name. They are kept apart from it so that a test
    // can lengthen or shorten the name without touching them.
    std::string controls;
    std::string name;
    std::string labels;
    std::string formats;
};

// Cuts a field's bytes at the separator and drops the last byte, which is taken to be the field
// terminator without a check. "a|b#" gives "a" and "b", and "a|#" gives "a" and an empty text.
// Empty data gives one empty part, and writing i + 1 < size keeps the loop from running there,
// where size - 1 would wrap.
std::vector<std::string> split_at(const Bytes& data, std::uint8_t separator)
{
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i + 1 < data.size(); ++i)
    {
        if (data[i] == separator)
        {
            parts.emplace_back();
        }
        else
        {
            parts.back().push_back(static_cast<char>(data[i]));
        }
    }
    return parts;
}

DdrParts ddr_parts(const fixture::Field& field)
{
    // The field reads as controls and name, labels, formats, with unit terminators between them. A
    // field with fewer than three parts makes at() throw, and so does a first part shorter than
    // six characters in substr, so a module of an unexpected shape stops the test instead of
    // giving wrong parts.
    const std::vector<std::string> parts = split_at(field.data, fixture::kUnitTerminator);
    return {parts.at(0).substr(0, 6), parts.at(0).substr(6), parts.at(1), parts.at(2)};
}

// The way back from ddr_parts. A test takes a field apart, changes one part and builds the field
// again, so the separators need not be handled in each case.
fixture::Field ddr_field_of(const std::string& tag, const DdrParts& p)
{
    return fixture::Field(tag, fixture::ddr_field(p.controls, p.name, p.labels, p.formats));
}

// The module's own first field: number 2 of the DDR (after 0000 and 0001), 1 of the data record.
using Reshape = std::function<void(fixture::Iso8211Builder&)>;

// Turns a change to the list of fields into a change to record 0, the descriptive record, and
// leaves the directory widths alone. The change is captured by value because the returned function
// is kept in a table long after the argument is gone.
Reshape in_ddr(const std::function<void(std::vector<fixture::Field>&)>& change)
{
    return [change](fixture::Iso8211Builder& b)
    { b.reshape(0, [&](std::vector<fixture::Field>& f, fixture::Widths&) { change(f); }); };
}

// The same for record 1, the first data record. A case that moves or renames subfields has to
// apply both functions, since the labels stand in the descriptive record and the values here.
Reshape in_data(const std::function<void(std::vector<fixture::Field>&)>& change)
{
    return [change](fixture::Iso8211Builder& b)
    { b.reshape(1, [&](std::vector<fixture::Field>& f, fixture::Widths&) { change(f); }); };
}

// Turns "A!B!C" into "C!B!A". The values of the data record are reversed along with it, so each
// label still belongs to its own value.
std::string reversed_labels(const std::string& labels)
{
    std::vector<std::string> parts(1);
    for (const char c : labels)
    {
        if (c == '!')
        {
            parts.emplace_back();
        }
        else
        {
            parts.back().push_back(c);
        }
    }
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
    {
        // The separator goes in front of each part but the first, which is recognised by the
        // output still being empty.
        out += (out.empty() ? "" : "!") + *it;
    }
    return out;
}

// A module that looks different but means the same. A case needs no expected values, because the
// clean reading supplies them.
struct ShapeCase
{
    const char* name;
    Reshape reshape;
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The first entry is also used by index in ShorterLdefNameStillGives472Rows, so it must stay
// first. Among the rest, the XTRA field repeats the labels NROW and HDAT with the values 99 and
// NAQ: a reader that looked for a label without regard to its field would return those.
const ShapeCase kShapes[] = {
    // The DDR grows or shrinks: every value after it moves.
    {"own field name one character shorter", in_ddr(
                                                 [](std::vector<fixture::Field>& f)
                                                 {
                                                     DdrParts p = ddr_parts(f.at(2));
                                                     p.name.pop_back();
                                                     f.at(2) = ddr_field_of(f.at(2).tag, p);
                                                 })},
    {"own field name longer", in_ddr(
                                  [](std::vector<fixture::Field>& f)
                                  {
                                      DdrParts p = ddr_parts(f.at(2));
                                      p.name += " of the transfer";
                                      f.at(2) = ddr_field_of(f.at(2).tag, p);
                                  })},
    {"0001 named as the 1997 writer named it",
     in_ddr(
         [](std::vector<fixture::Field>& f)
         {
             f.at(1) = fixture::Field(
                 "0001", fixture::ddr_field("0100;&", "DDF RECORD IDENTIFIER", "", ""));
         })},
    // Leaders as the 1997 writer left them, record numbers from 0.
    {"1997 leaders",
     [](fixture::Iso8211Builder& b)
     {
         // These bytes may be blank because the reading does not need them. In the data record the
         // blanks cover bytes 10 and 11, the field control length, which just the descriptive
         // record must give; a blank there in record 0 is one of the broken cases.
         b.set_leader_byte(0, 8, ' ').set_leader_byte(0, 22, ' ');
         for (std::size_t i = 7; i <= 11; ++i)
         {
             b.set_leader_byte(1, i, ' ');
         }
         b.set_leader_byte(1, 22, ' ');
     }},
    {"record number 0", in_data([](std::vector<fixture::Field>& f)
                                { f.at(0) = fixture::Field("0001", fixture::subfields({"0"})); })},
    {"wide directory entries",
     [](fixture::Iso8211Builder& b)
     {
         // The wider entries lengthen both directories and so move both base addresses. A reader
         // has to take the widths and the base address from the leader to land on the same values.
         b.reshape(0, [](std::vector<fixture::Field>&, fixture::Widths& w) { w = {5, 4}; });
         b.reshape(1, [](std::vector<fixture::Field>&, fixture::Widths& w) { w = {6, 5}; });
     }},
    // Fields found by their tags, subfields by their labels.
    {"another field first",
     [](fixture::Iso8211Builder& b)
     {
         // in_ddr returns a function, which is called on the builder at once. The new field goes
         // behind 0000 and 0001 in the descriptive record and behind 0001 in the data record, so
         // the module's own field is no longer at its usual place in either.
         in_ddr(
             [](std::vector<fixture::Field>& f) {
                 f.insert(f.begin() + 2,
                          ddr_field_of("XTRA", {"1600;&", "Extra", "NROW!HDAT", "(2A)"}));
             })(b);
         in_data(
             [](std::vector<fixture::Field>& f) {
                 f.insert(f.begin() + 1, fixture::Field("XTRA", fixture::subfields({"99", "NAQ"})));
             })(b);
     }},
    {"data fields in reverse order",
     in_data([](std::vector<fixture::Field>& f) { std::reverse(f.begin(), f.end()); })},
    {"own subfields in reverse order",
     [](fixture::Iso8211Builder& b)
     {
         in_ddr(
             [](std::vector<fixture::Field>& f)
             {
                 DdrParts p = ddr_parts(f.at(2));
                 // Just the labels are turned round here; the formats keep their order. The values
                 // are reversed to match in the second step, and one step without the other would
                 // give each label a wrong value.
                 p.labels = reversed_labels(p.labels);
                 f.at(2) = ddr_field_of(f.at(2).tag, p);
             })(b);
         in_data(
             [](std::vector<fixture::Field>& f)
             {
                 std::vector<std::string> values = split_at(f.at(1).data, fixture::kUnitTerminator);
                 std::reverse(values.begin(), values.end());
                 f.at(1) = fixture::Field(f.at(1).tag, fixture::subfields(values));
             })(b);
     }},
    {"a long text with NA before the values",
     in_data(
         [](std::vector<fixture::Field>& f)
         {
             std::vector<std::string> values = split_at(f.at(1).data, fixture::kUnitTerminator);
             // Lengthens the third subfield by 712 characters, so what follows it moves by that
             // much. The added text also holds two false datum codes and a number for a reader
             // that would search instead of counting subfields.
             values.at(2) += " NAQ NA8 " + std::string(700, 'N') + " 99";
             f.at(1) = fixture::Field(f.at(1).tag, fixture::subfields(values));
         })},
};

class ModuleShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(ModuleShape, GivesTheValuesOfTheUsualShape)
{
    const ShapeCase& c = GetParam();
    // The whole 1107 quad, 472 x 339.
    const TransferPlan transfer;
    for (const ReaderCase& reader : kReaders)
    {
        SCOPED_TRACE(reader.module);
        Readers clean;
        clean.load(transfer);
        // Read from the unchanged module of the same transfer. The check of the console output
        // after it makes sure that this reading was itself without complaint before it is used as
        // the measure.
        const std::string clean_values = reader.read(clean.k);
        ASSERT_EQ(clean.console_since(), reader.module == std::string("IREF") ? kDetected30m : "");

        fixture::Iso8211Builder b = fixture::module_builder(transfer, reader.module);
        const Bytes usual = b.bytes();
        c.reshape(b);
        // Without this check a reshape that changed nothing would pass, as the module would then
        // be the usual one.
        ASSERT_NE(b.bytes(), usual);
        Readers r;
        r.load(transfer);
        r.put_module(reader.module, b.bytes());
        EXPECT_EQ(reader.read(r.k), clean_values);
        EXPECT_EQ(r.console_since(), reader.module == std::string("IREF") ? kDetected30m : "");
        EXPECT_FALSE(r.k.run_result.failed()) << r.k.run_result.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleShape, ::testing::ValuesIn(kShapes), fixture::CaseName());

// The case of the report: an LDEF whose DDR field name is one character shorter moves NROW off
// byte 267, and the quad is still 472 x 339.
TEST(ModuleShape, ShorterLdefNameStillGives472Rows)
{
    const TransferPlan transfer;
    fixture::Iso8211Builder b = fixture::ldef_module(transfer);
    // Byte 267 is the first digit of 472 in the usual module. This check and the one after the
    // reshape show that the digits really moved by one byte, so the reading below cannot have
    // succeeded by a fixed offset.
    ASSERT_EQ(b.bytes().at(267), '4');
    kShapes[0].reshape(b);
    ASSERT_EQ(b.bytes().at(266), '4');
    Readers r;
    r.put_module("LDEF", b.bytes());
    r.k.get_rows_cols2();
    EXPECT_EQ(r.k.nrows, 472);
    EXPECT_EQ(r.k.ncols, 339);
}

// Broken shapes, each the same line for every module: `why` follows "the M module is broken: ",
// with "@" standing for the tag of the module's own first field and "$" for its last field.
struct BrokenCase
{
    // One kind of damage, applied to the module of each reader in turn. It works on the builder
    // and not on bytes, since the offsets differ from module to module.
    const char* name;
    std::function<void(fixture::Iso8211Builder&)> damage;
    const char* why;
};

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

// Sets leader bytes at..at + text of record to text.
std::function<void(fixture::Iso8211Builder&)> leader_text(std::size_t record, std::size_t at,
                                                          const std::string& text)
{
    // Copies its arguments, because the returned function is stored in kBroken and runs long after
    // they are gone. Just the given characters are written: a one-character text changes one digit
    // of a longer number.
    return [=](fixture::Iso8211Builder& b)
    {
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            b.set_leader_byte(record, at + i, static_cast<std::uint8_t>(text[i]));
        }
    };
}

// Offset in the data record of the last digit of directory entry n (from 0): its length
// (`position` false) or its position.
std::size_t entry_digit(const fixture::Iso8211Builder& b, std::size_t n, bool position)
{
    // The leader takes 24 bytes, and an entry is a tag of 4 followed by the length and the
    // position. With widths of 3 and 3, the position of entry 1 ends at 24 + 10 + 4 + 3 + 3 - 1 =
    // 43, and the length of entry 0 at 24 + 4 + 3 - 1 = 30.
    const fixture::Widths w = b.widths(1);
    const auto length = static_cast<std::size_t>(w.length);
    const auto place = static_cast<std::size_t>(w.position);
    return 24 + n * (4 + length + place) + 4 + length + (position ? place : 0) - 1;
}

// The cases go through the framing in the order of leader, directory and field ends. The digits
// '9' and '7' mean "one more" and "one less" just as long as the usual field 0001 is 8 bytes long
// and the next field starts at 8; if the builder changes that field, both cases need new digits.
// In "DDR record length one more" the first byte of the data record is counted to the descriptive
// record.
const BrokenCase kBroken[] = {
    {"empty file", [](fixture::Iso8211Builder& b) { b.truncate(0); },
     "the file ends inside the data descriptive record"},
    {"cut inside the DDR leader", [](fixture::Iso8211Builder& b) { b.truncate(10); },
     "the file ends inside the data descriptive record"},
    {"cut one byte short",
     [](fixture::Iso8211Builder& b) { b.truncate(b.record_offset(1) + b.record_size(1) - 1); },
     "the file ends inside the first data record"},
    {"DDR record length with a letter", leader_text(0, 3, "x"),
     "the data descriptive record's leader gives no record length"},
    {"data record length shorter than a leader", leader_text(1, 0, "00020"),
     "the first data record's leader gives a record length no longer than the leader"},
    {"DDR field control length blank", leader_text(0, 10, " "),
     "the data descriptive record's leader gives no field control length"},
    {"DDR field controls longer than its fields", leader_text(0, 10, "99"),
     "the data descriptive record's field 0000 is shorter than its field controls"},
    {"data base address with a letter", leader_text(1, 13, "x"),
     "the first data record's leader gives no base address"},
    {"data base address beyond the record", leader_text(1, 12, "9"),
     "the first data record's leader gives a base address outside the record"},
    {"DDR tag width 0", leader_text(0, 23, "0"),
     "the data descriptive record's leader gives no widths for its directory entries"},
    {"data length width blank", leader_text(1, 20, " "),
     "the first data record's leader gives no widths for its directory entries"},
    {"DDR record length one more",
     [](fixture::Iso8211Builder& b)
     { leader_text(0, 0, fixture::zero_padded(std::int64_t(b.record_size(0)) + 1, 5))(b); },
     "the data descriptive record's fields do not fill the record"},
    {"data directory terminator replaced",
     [](fixture::Iso8211Builder& b)
     { b.set_byte(b.record_offset(1) + b.base_address(1) - 1, 'x'); },
     "the first data record's directory does not end with a field terminator at the base "
     "address"},
    {"data entry 1 length one more",
     [](fixture::Iso8211Builder& b) { b.set_leader_byte(1, entry_digit(b, 0, false), '9'); },
     "the first data record's field 0001 does not end with a field terminator"},
    {"data entry 1 length a letter",
     [](fixture::Iso8211Builder& b) { b.set_leader_byte(1, entry_digit(b, 0, false), 'x'); },
     "the first data record's directory entry 1 gives no field length or position"},
    {"data entry 2 position one less",
     [](fixture::Iso8211Builder& b) { b.set_leader_byte(1, entry_digit(b, 1, true), '7'); },
     "the first data record's field @ does not follow the field before it"},
    {"last field terminator replaced",
     [](fixture::Iso8211Builder& b) { b.set_byte(b.record_offset(1) + b.record_size(1) - 1, 'x'); },
     "the first data record's field $ does not end with a field terminator"},
};

class BrokenModule : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(BrokenModule, IsOneLineNamingTheModule)
{
    const BrokenCase& c = GetParam();
    const TransferPlan transfer;
    for (std::size_t m = 0; m < std::size(kReaders); ++m)
    {
        const ReaderCase& reader = kReaders[m];
        SCOPED_TRACE(reader.module);
        fixture::Iso8211Builder b = fixture::module_builder(transfer, reader.module);
        c.damage(b);
        std::string why = c.why;
        const std::string own = reader.module;
        // Puts the reader's own tags into the message. Just the first occurrence of each mark is
        // replaced, so a message in the table may hold "@" and "$" once each.
        for (const auto& [mark, tag] : {std::pair<char, std::string>{'@', own},
                                        std::pair<char, std::string>{'$', reader.last_tag}})
        {
            const std::size_t at = why.find(mark);
            if (at != std::string::npos)
            {
                why.replace(at, 1, tag);
            }
        }
        Readers r;
        // The other modules of the transfer are present and whole, so the line on the console can
        // come just from the damaged one.
        r.load(transfer);
        r.put_module(reader.module, b.bytes());
        // kUnread is read at the same index as kReaders. Its first text begins with a zero byte,
        // the format letter of an unread DDSH, so it is built with an explicit length; a plain
        // literal would end before its first character.
        EXPECT_EQ(reader.read(r.k), kUnread[m]);
        const std::string line = "the " + own + " module is broken: " + why;
        EXPECT_EQ(r.console_since(), line + "\n");
        // The stored message has a prefix and no newline, while the console line has a newline and
        // no prefix, so the two are compared separately.
        EXPECT_EQ(r.k.run_result.message, "not a transfer: " + line);
        EXPECT_FALSE(r.k.infile1.is_open());
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, BrokenModule, ::testing::ValuesIn(kBroken), fixture::CaseName());

// A module without the file: one line, as for an empty one.
TEST(BrokenModule, AMissingModuleIsOneLine)
{
    for (std::size_t m = 0; m < std::size(kReaders); ++m)
    {
        SCOPED_TRACE(kReaders[m].module);
        // No load and no put_module: the names are set but no file exists. Opening fails, the
        // module reads as empty and the reader gives the same line as for a file of length 0.
        Readers r;
        EXPECT_EQ(kReaders[m].read(r.k), kUnread[m]);
        EXPECT_EQ(r.console_since(), std::string("the ") + kReaders[m].module +
                                         " module is broken: the file ends inside the data "
                                         "descriptive record\n");
    }
}

// Well formed, but without the field or the subfield the reader reads: one line naming the
// module, the field and the subfield.
TEST(BrokenModule, AModuleWithoutItsValueIsOneLine)
{
    const TransferPlan transfer;
    struct Case
    {
        // An index into kReaders and, with it, into kUnread: 0 DDSH, 1 LDEF, 2 IREF, 3 SPDM, 4
        // XREF.
        std::size_t reader;
        Reshape reshape;
        const char* line;
    };
    // Renames a label in the descriptive record, so the data are whole but the wanted subfield has
    // no name. The cases swap one letter for another, which keeps the lengths and leaves the
    // framing valid.
    const auto rename_label = [](const std::string& from, const std::string& to)
    {
        return in_ddr(
            [=](std::vector<fixture::Field>& f)
            {
                for (fixture::Field& field : f)
                {
                    // Passes over fields that are too short to hold more than the six control
                    // characters, as ddr_parts could not take them apart.
                    if (field.tag.size() == 4 && field.data.size() > 6)
                    {
                        DdrParts p = ddr_parts(field);
                        const std::size_t at = p.labels.find(from);
                        if (at != std::string::npos)
                        {
                            p.labels.replace(at, from.size(), to);
                            field = ddr_field_of(field.tag, p);
                        }
                    }
                }
            });
    };
    // Removes the field from the data record alone. The descriptive record still describes it, so
    // the message has to speak of the first data record.
    const auto drop_field = [](const std::string& tag)
    {
        return in_data(
            [=](std::vector<fixture::Field>& f)
            {
                f.erase(std::remove_if(f.begin(), f.end(),
                                       [&](const fixture::Field& x) { return x.tag == tag; }),
                        f.end());
            });
    };
    // Cuts the module's own field after its first n values while the labels stay complete. The
    // wanted label is then found, but there is no value at its place; n must not exceed the number
    // of values, or resize would add empty ones.
    const auto keep_subfields = [](std::size_t n)
    {
        return in_data(
            [=](std::vector<fixture::Field>& f)
            {
                std::vector<std::string> values = split_at(f.at(1).data, fixture::kUnitTerminator);
                values.resize(n);
                f.at(1) = fixture::Field(f.at(1).tag, fixture::subfields(values));
            });
    };
    const Case cases[] = {
        {0, rename_label("UNIT", "UNIX"), "the DDSH module names no subfield UNIT of field DDSH"},
        {0, drop_field("DDSH"), "the DDSH module has no field DDSH in its first data record"},
        {1, rename_label("NROW", "NROX"), "the LDEF module names no subfield NROW of field LDEF"},
        {1, keep_subfields(6), "the LDEF module holds 6 subfields in field LDEF, too few for NCOL"},
        {2, keep_subfields(10),
         "the IREF module holds 10 subfields in field IREF, too few for XHRS"},
        {3, drop_field("DMSA"), "the SPDM module has no field DMSA in its first data record"},
        {3,
         in_data(
             [](std::vector<fixture::Field>& f)
             {
                 // In SPDM the corners are in the third field of the data record, behind 0001 and
                 // SPDM. Repeating the first pair at the end makes 10 coordinates of the 8, as in
                 // a closed ring, and the reader must refuse that rather than take the first
                 // eight.
                 std::vector<std::string> values = split_at(f.at(2).data, fixture::kUnitTerminator);
                 values.push_back(values.at(0));
                 values.push_back(values.at(1));
                 f.at(2) = fixture::Field("DMSA", fixture::subfields(values));
             }),
         "the SPDM field DMSA holds 10 coordinates, not the 8 of four corners"},
        {4, rename_label("HDAT", "HDAX"), "the XREF module names no subfield HDAT of field XREF"},
        {4, drop_field("VATT"), "the XREF module has no field VATT in its first data record"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        fixture::Iso8211Builder b = fixture::module_builder(transfer, kReaders[c.reader].module);
        c.reshape(b);
        Readers r;
        r.put_module(kReaders[c.reader].module, b.bytes());
        // A missing subfield leaves the same values as a module that cannot be read at all. For
        // XREF without VATT this means that the zone and the horizontal datum are given up as
        // well, unlike an unknown datum code, after which the other values stay.
        EXPECT_EQ(kReaders[c.reader].read(r.k), kUnread[c.reader]);
        EXPECT_EQ(r.console_since(), std::string(c.line) + "\n");
        EXPECT_EQ(r.k.run_result.message, std::string("not a transfer: ") + c.line);
    }
}

// Every byte of the leaders and directories of both records, set to each of a few bytes: the
// reader gives the clean values, with at most the leader line for each record, or one line naming
// the module and the values of a module it cannot read. Never other values.
TEST(BrokenModule, NoFramingByteGivesOtherValues)
{
    const TransferPlan transfer;
    // A letter, a blank, two digits and the two terminators: bytes that make a number unreadable,
    // bytes that make it a different number, and bytes that could be taken for the end of a field
    // or a directory.
    const std::uint8_t replacements[] = {
        'x', ' ', '0', '9', fixture::kFieldTerminator, fixture::kUnitTerminator};
    for (std::size_t m = 0; m < std::size(kReaders); ++m)
    {
        const ReaderCase& reader = kReaders[m];
        Readers clean;
        clean.load(transfer);
        const std::string clean_values = reader.read(clean.k);
        const std::string clean_console = clean.console_since();
        const fixture::Iso8211Builder usual = fixture::module_builder(transfer, reader.module);
        for (std::size_t record = 0; record < 2; ++record)
        {
            // Everything below the base address is leader or directory, and the last of these
            // bytes is the directory's terminator. The fields themselves are left alone, since a
            // changed byte there may well be a different valid value.
            for (std::size_t at = 0; at < usual.base_address(record); ++at)
            {
                for (const std::uint8_t byte : replacements)
                {
                    // Starts again from the usual module, so that exactly one byte differs in each
                    // round.
                    fixture::Iso8211Builder b = usual;
                    b.set_leader_byte(record, at, byte);
                    Readers r;
                    r.put_module(reader.module, b.bytes());
                    const std::string values = reader.read(r.k);
                    const std::string console = r.console_since();
                    const std::string leader_line = reader.message;
                    // A replacement may equal the byte already there, or hit one the reading does
                    // not need, so an unchanged result has to be allowed. A leader message is
                    // accepted just for byte 6, the identifier, and just from a reader that has
                    // one.
                    const bool clean_run =
                        values == clean_values &&
                        (console == clean_console || (at == 6 && *reader.message != '\0' &&
                                                      console == leader_line + clean_console));
                    const std::string named = std::string("the ") + reader.module + " module ";
                    // A refusal needs three things together: the values of an unread module, a
                    // console text that starts by naming this module, and exactly one line end.
                    // Right values with a refusal, or unread values without a message, therefore
                    // fail the test.
                    const bool refused = values == kUnread[m] &&
                                         console.compare(0, named.size(), named) == 0 &&
                                         std::count(console.begin(), console.end(), '\n') == 1;
                    // The byte is printed as a number because half of the replacements could not
                    // be told apart, or seen at all, as characters.
                    EXPECT_TRUE(clean_run || refused)
                        << reader.module << " record " << record << " byte " << at << " set to "
                        << int{byte} << ": " << values << " / " << console;
                }
            }
        }
    }
}

} // namespace
