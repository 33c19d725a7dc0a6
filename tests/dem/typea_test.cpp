// Type A record: the 1024 characters and CR LF by position, the labels taken from the transfer,
// and the header echo on the console.
#include "core/KELVANE7.h"
#include "core/record_ends.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/byte_compare.h"
#include "tests/support/dem_reader.h"
#include "tests/support/in_process_run.h"
#include "tests/support/reader_session.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The values a Type A record is built from.
struct HeaderValues
{
    // The defaults give the usual record, so a test changes just the value it is about and the
    // rest of the record stays as EveryPositionOfTheUsualRecord spells it out.
    std::int16_t zone = 17;
    // Pairs of x and y, going round from the south-west corner: SW, NW, NE, SE. Pair i fills two
    // 24-character fields from column 547 + 48 * i, so corners[4], the NE x, is at 643-666.
    float corners[8] = {365000.0F, 4512345.67F, 364000.0F, 4526000.0F,
                        375000.0F, 4526500.0F,  376000.0F, 4512900.0F};
    // A code, not a distance: 3 is written as a resolution of 30 and 1 as 10.
    std::int16_t spacing = 3;
    std::int16_t nrows = 471;
    std::int16_t ncols = 354;
    std::int16_t min_elevation = 182;
    std::int16_t max_elevation = 345;
    // Goes to datum[4]. A 'C' there makes the vertical digit 4, but only while the vertical datum
    // is unknown; a known one decides the digit by itself.
    char datum_fifth = 0;
    // Unknown labels do not leave blanks in the record: they give horizontal digit 1, vertical
    // digit 2 and unit digit 2, the same as NAD27, NGVD29 and metres.
    kelvane4::HorizontalDatum horizontal = kelvane4::HorizontalDatum::kUnknown;
    kelvane4::VerticalDatum vertical = kelvane4::VerticalDatum::kUnknown;
    kelvane4::ElevationUnit unit = kelvane4::ElevationUnit::kUnknown;
};

using Written = fixture::WrittenRecord;

// Builds one Type A record without a transfer: the fields that the readers fill in a whole run are
// set by hand, then the writer's two Type A calls run under write_record, which hands back both
// the record's bytes and the console text.
Written write_type_a(const HeaderValues& v, dem::RecordEnds ends = dem::RecordEnds::kCrLf)
{
    kelvane4 k{kelvane4::NoRun{}};
    k.record_ends = ends;
    k.utm_zone = v.zone;
    k.sw_cornerx = v.corners[0];
    k.sw_cornery = v.corners[1];
    k.nw_cornerx = v.corners[2];
    k.nw_cornery = v.corners[3];
    k.ne_cornerx = v.corners[4];
    k.ne_cornery = v.corners[5];
    k.se_cornerx = v.corners[6];
    k.se_cornery = v.corners[7];
    k.grid_spacing = v.spacing;
    k.datum[4] = v.datum_fifth;
    k.horizontal_datum = v.horizontal;
    k.vertical_datum = v.vertical;
    k.elevation_unit = v.unit;
    // The header call must come before the body call, since together they make one record. The
    // counts and the range go in as arguments, while zone, corners, spacing and labels are taken
    // from the members set above.
    return fixture::write_record(k,
                                 [&v](kelvane4& writer)
                                 {
                                     writer.WriteTypeAHeader(writer.outfile1);
                                     writer.WriteTypeABody(v.nrows, v.ncols, v.min_elevation,
                                                           v.max_elevation, writer.datum);
                                 });
}

using fixture::columns;

std::string blanks(std::size_t n)
{
    return std::string(n, ' ');
}

// The whole record for the default values, piece by piece in the DEM layout.
TEST(TypeARecord, EveryPositionOfTheUsualRecord)
{
    // One 24-character real field: three blanks and 21 characters of number. Fifteen of them take
    // 360 characters, which is 169-528.
    const std::string zero = "   0.000000000000000e+00";
    std::string expected = "SDTS to USGS DEM by kelvane4" + blanks(52); // 1-80
    expected += blanks(64) + "     1" + "     1";                       // 81-156
    expected += "     1" + std::string("    17");                       // 157-168
    for (int i = 0; i < 15; ++i)
    {
        expected += zero; // 169-528
    }
    // Three 6-character integers. The middle one ends at column 540 and is the elevation unit
    // digit, 2 for metres or an unknown unit and 1 for feet.
    expected += "     2     2     4"; // 529-546
    expected += "   3.650000000000000e+05   4.512345500000000e+06"
                "   3.640000000000000e+05   4.526000000000000e+06"
                "   3.750000000000000e+05   4.526500000000000e+06"
                "   3.760000000000000e+05   4.512900000000000e+06"; // 547-738
    expected += "   1.820000000000000e+02   3.450000000000000e+02"; // 739-786
    expected += zero + "     0";                                    // 787-816
    // Three 12-character reals with no blank between them, so the e+01 of one runs straight into
    // the 3 or 1 of the next: 817-828, 829-840 and 841-852.
    expected += "3.000000e+013.000000e+011.000000e+00";             // 817-852
    expected += "     1   354";                                     // 853-864
    // The 16 characters in the middle are 881-896: nine blanks, the vertical digit at 890, a
    // blank, the horizontal digit at 892 and four blanks.
    expected += blanks(16) + "         2 1    " + blanks(128);      // 865-1024
    expected += "\r\n";

    const Written w = write_type_a(HeaderValues{});
    EXPECT_BYTES_EQ(w.record, expected);
}

// One zone with its six-character field and the text the console must begin with.
struct ZoneCase
{
    std::int16_t zone;
    const char* field; // 163-168
    const char* echo;
};

// The record's 1024 characters are the same in each form; only its end differs.
TEST(TypeARecord, EndsInTheRecordEndsOfTheRun)
{
    const std::string crlf = write_type_a(HeaderValues{}).record;
    // Stops the test on a wrong length: substr(1024) throws when the record is shorter than 1024
    // characters.
    ASSERT_EQ(crlf.size(), 1026U);
    EXPECT_EQ(crlf.substr(1024), "\r\n");
    EXPECT_EQ(write_type_a(HeaderValues{}, dem::RecordEnds::kLf).record,
              crlf.substr(0, 1024) + "\n");
    EXPECT_EQ(write_type_a(HeaderValues{}, dem::RecordEnds::kNone).record, crlf.substr(0, 1024));
}

// One digit, two digits and a minus sign must all fill the same six columns, right-aligned,
// whereas the echo shows the number unpadded after two blanks.
TEST(TypeARecord, ZoneInTheRecordAndOnTheConsole)
{
    const ZoneCase cases[] = {
        {-1, "    -1", "\nutm_zone is:  -1\n\n"}, {9, "     9", "\nutm_zone is:  9\n\n"},
        {17, "    17", "\nutm_zone is:  17\n\n"}, {60, "    60", "\nutm_zone is:  60\n\n"},
        {1, "     1", "\nutm_zone is:  1\n\n"},
    };
    for (const ZoneCase& c : cases)
    {
        SCOPED_TRACE(c.zone);
        HeaderValues v;
        v.zone = c.zone;
        const Written w = write_type_a(v);
        ASSERT_EQ(w.record.size(), 1026U);
        EXPECT_EQ(w.record.substr(1024), "\r\n");
        // The first CR or LF of any kind is at index 1024, so no line end has slipped into the
        // 1024 characters themselves.
        EXPECT_EQ(w.record.find_first_of("\r\n"), 1024U);
        EXPECT_EQ(columns(w.record, 157, 162), "     1");
        EXPECT_EQ(columns(w.record, 163, 168), c.field);
        // The projection parameters still begin at 169.
        EXPECT_EQ(columns(w.record, 169, 192), "   0.000000000000000e+00");
        // Compares the start of the console only, as the corners, range and counts are echoed
        // after the zone.
        EXPECT_EQ(w.console.substr(0, std::strlen(c.echo)), c.echo);
    }
}

// A spacing code and the three resolution reals it must give, as one 36-character text.
struct ResolutionCase
{
    std::int16_t spacing;
    const char* resolution; // 817-852
};

TEST(TypeARecord, ResolutionFromTheGridSpacing)
{
    const ResolutionCase cases[] = {
        {3, "3.000000e+013.000000e+011.000000e+00"},
        {1, "1.000000e+011.000000e+011.000000e+00"},
        {0, "0.000000e+000.000000e+001.000000e+00"},
    };
    for (const ResolutionCase& c : cases)
    {
        SCOPED_TRACE(c.spacing);
        HeaderValues v;
        v.spacing = c.spacing;
        EXPECT_EQ(columns(write_type_a(v).record, 817, 852), c.resolution);
    }
}

// The range as given to the writer, its two 24-character fields side by side, and its two echo
// lines.
struct RangeCase
{
    std::int16_t min;
    std::int16_t max;
    const char* field; // 739-786
    const char* echo;
};

// The writer takes the range as it is given: a minimum of 9000 above a maximum of 0 is neither
// swapped nor refused, and 30001 is written although a profile post of that value would be void. A
// minus sign uses one of the leading blanks, so the field stays 24 wide.
TEST(TypeARecord, ElevationRangeWithItsSign)
{
    const RangeCase cases[] = {
        {-42, 345, "  -4.200000000000000e+01   3.450000000000000e+02",
         "min_elevation is:  -42\nmax_elevation is:  345\n\n"},
        {-999, 0, "  -9.990000000000000e+02   0.000000000000000e+00",
         "min_elevation is:  -999\nmax_elevation is:  0\n\n"},
        {9000, 0, "   9.000000000000000e+03   0.000000000000000e+00",
         "min_elevation is:  9000\nmax_elevation is:  0\n\n"},
        {1234, 30001, "   1.234000000000000e+03   3.000100000000000e+04",
         "min_elevation is:  1234\nmax_elevation is:  30001\n\n"},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.min);
        HeaderValues v;
        v.min_elevation = c.min;
        v.max_elevation = c.max;
        const Written w = write_type_a(v);
        EXPECT_EQ(columns(w.record, 739, 786), c.field);
        // Searched for anywhere in the console, because the zone and corner lines come before it.
        EXPECT_NE(w.console.find(c.echo), std::string::npos) << w.console;
    }
}

// The profile count is the number of columns as read, negative or not; the rows of profiles
// are always 1.
TEST(TypeARecord, ProfileCounts)
{
    // Paired by index with the fields below, and the loop's bound of 5 is the length of both: a
    // new count needs a new field and a new bound.
    const std::int16_t counts[] = {0, 1, 7, 354, -3};
    const char* const fields[] = {"     1     0", "     1     1", "     1     7", "     1   354",
                                  "     1    -3"};
    for (std::size_t i = 0; i < 5; ++i)
    {
        HeaderValues v;
        v.ncols = counts[i];
        const Written w = write_type_a(v);
        EXPECT_EQ(columns(w.record, 853, 864), fields[i]);
        // The line ends are part of the text sought, so a count with further digits after the
        // expected ones would not match.
        EXPECT_NE(w.console.find("ncols is:  " + std::to_string(counts[i]) + "\n\n"),
                  std::string::npos);
    }
}

// ---------------------------------------------------------------------------------------------

using Horizontal = kelvane4::HorizontalDatum;
using Vertical = kelvane4::VerticalDatum;
using Unit = kelvane4::ElevationUnit;

// What the transfer said, as the writer's own enums, and the text and digit it must become; the
// reading of the transfer's codes is left to TransferLabelCase.
struct LabelCase
{
    const char* name;
    char datum_fifth;
    Horizontal horizontal;
    Vertical vertical;
    Unit unit;
    const char* datum_text; // 881-896
    char elevation_units;   // 540
};

// Horizontal digits: NAD27 1, WGS72 2, WGS84 3, NAD83 4. Vertical digits: NGVD29 2, NAVD88 3. The
// last two rows show that a 'C' gives 4 with an unknown vertical datum and gives way to NGVD29.
const LabelCase kLabels[] = {
    {"nothing_from_the_transfer", 0, Horizontal::kUnknown, Vertical::kUnknown, Unit::kUnknown,
     "         2 1    ", '2'},
    {"usual_transfer", 0, Horizontal::kNad27, Vertical::kNgvd29, Unit::kMetres, "         2 1    ",
     '2'},
    {"nad83", 0, Horizontal::kNad83, Vertical::kNgvd29, Unit::kMetres, "         2 4    ", '2'},
    {"wgs72", 0, Horizontal::kWgs72, Vertical::kNgvd29, Unit::kMetres, "         2 2    ", '2'},
    {"wgs84", 0, Horizontal::kWgs84, Vertical::kNavd88, Unit::kMetres, "         3 3    ", '2'},
    {"navd88", 0, Horizontal::kNad27, Vertical::kNavd88, Unit::kMetres, "         3 1    ", '2'},
    {"feet", 0, Horizontal::kNad27, Vertical::kNgvd29, Unit::kFeet, "         2 1    ", '1'},
    {"all_three", 0, Horizontal::kNad83, Vertical::kNavd88, Unit::kFeet, "         3 4    ", '1'},
    {"datum_fifth_C", 'C', Horizontal::kUnknown, Vertical::kUnknown, Unit::kUnknown,
     "         4 1    ", '2'},
    {"datum_fifth_C_with_ngvd", 'C', Horizontal::kNad27, Vertical::kNgvd29, Unit::kMetres,
     "         2 1    ", '2'},
};

TEST(TypeALabels, DatumAndUnitDigits)
{
    for (const LabelCase& c : kLabels)
    {
        SCOPED_TRACE(c.name);
        HeaderValues v;
        v.datum_fifth = c.datum_fifth;
        v.horizontal = c.horizontal;
        v.vertical = c.vertical;
        v.unit = c.unit;
        const Written w = write_type_a(v);
        ASSERT_EQ(w.record.size(), 1026U);
        EXPECT_EQ(columns(w.record, 881, 896), c.datum_text);
        // Columns 529-544 are eleven characters, the unit digit at 540 and four blanks; the range
        // stops short of the 4 at column 546.
        EXPECT_EQ(columns(w.record, 529, 544),
                  std::string("     2     ") + c.elevation_units + "    ");
        // The blanks on both sides of the datum text are checked too, so a digit written in a
        // wrong column fails here.
        EXPECT_EQ(columns(w.record, 865, 880), blanks(16));
        EXPECT_EQ(columns(w.record, 897, 1024), blanks(128));
    }
}

// The same digits, but starting from the code strings a transfer holds, so that reading and
// writing are tested together.
struct TransferLabelCase
{
    const char* name;
    const char* hdat;
    const char* vdat;
    const char* unit;
    char vertical_digit;   // 890
    char horizontal_digit; // 892
    char unit_digit;       // 540
};

// The labels through the readers: XREF HDAT and VATT VDAT, DDSH UNIT.
const TransferLabelCase kTransferLabels[] = {
    {"usual", "NAS", "NGVD", "METERS", '2', '1', '2'},
    {"nax", "NAX", "NGVD", "METERS", '2', '4', '2'},
    {"navd", "NAS", "NAVD", "METERS", '3', '1', '2'},
    {"feet", "NAS", "NGVD", "FEET", '2', '1', '1'},
    {"nax_navd_feet", "NAX", "NAVD", "FEET", '3', '4', '1'},
    {"wgc", "WGC", "NGVD", "METERS", '2', '2', '2'},
    {"wge_navd", "WGE", "NAVD", "METERS", '3', '3', '2'},
    // The unit in any case, blanks around it.
    {"feet_lower_case", "NAS", "NGVD", " feet ", '2', '1', '1'},
    {"meters_mixed_case", "NAS", "NGVD", "Meters", '2', '1', '2'},
};

// Builds a small transfer for each case, runs the program on it in process and looks at the first
// record of the DEM.
TEST(TypeALabels, FromTheTransfer)
{
    for (const TransferLabelCase& c : kTransferLabels)
    {
        SCOPED_TRACE(c.name);
        fixture::TransferPlan plan;
        plan.rows = 2;
        plan.cols = 2;
        // Four elevations, one for each post of the 2 by 2 grid.
        plan.bi16 = {10, 20, 30, 40};
        plan.hdat = c.hdat;
        plan.vdat = c.vdat;
        plan.unit = c.unit;
        const fixture::InProcessRun run = fixture::run_direct(fixture::build_transfer(plan));
        EXPECT_EQ(run.status, 0);
        // Needed before the copy below, which would read past the end of a shorter or empty DEM.
        ASSERT_GE(run.dem.size(), 1026U);
        const std::string record(run.dem.begin(), run.dem.begin() + 1024);
        // Columns count from 1 and the string from 0, so column 890 is index 889.
        EXPECT_EQ(record[889], c.vertical_digit);
        EXPECT_EQ(record[891], c.horizontal_digit);
        EXPECT_EQ(record[539], c.unit_digit);
        // Everything in 881-896 except the two digits: 9 + 1 + 4 = 14 blanks.
        EXPECT_EQ(columns(record, 881, 889) + record[890] + columns(record, 893, 896), blanks(14));
    }
}

// ---------------------------------------------------------------------------------------------

struct EchoCase
{
    const char* name;
    HeaderValues values;
    const char* console;
};

// Only the swx value is filled to 24 characters; every other corner follows its label (three
// blanks) directly, so for positive corners the values line up.
TEST(TypeAEcho, ExactConsoleBytes)
{
    // Negative x and y in the SW pair show the one difference in layout: swx keeps its width and
    // gives up a blank for the sign, while swy is pushed one character to the right. The zero row
    // count must be echoed like any other.
    HeaderValues negative;
    negative.zone = 9;
    negative.corners[0] = -1.5F;
    negative.corners[1] = -2.5F;
    negative.min_elevation = -7;
    negative.max_elevation = 0;
    negative.nrows = 0;
    negative.ncols = 2;
    const EchoCase cases[] = {
        {"usual", HeaderValues{},
         "\n"
         "utm_zone is:  17\n\n"
         "swx is:   3.650000000000000e+05\n"
         "swy is:   4.512345500000000e+06\n\n"
         "nwx is:   3.640000000000000e+05\n"
         "nwy is:   4.526000000000000e+06\n\n"
         "nex is:   3.750000000000000e+05\n"
         "ney is:   4.526500000000000e+06\n\n"
         "sex is:   3.760000000000000e+05\n"
         "sey is:   4.512900000000000e+06\n\n"
         "min_elevation is:  182\n"
         "max_elevation is:  345\n\n"
         "nrows is:  471\n"
         "ncols is:  354\n\n"},
        {"negative_corners", negative,
         "\n"
         "utm_zone is:  9\n\n"
         "swx is:  -1.500000000000000e+00\n"
         "swy is:   -2.500000000000000e+00\n\n"
         "nwx is:   3.640000000000000e+05\n"
         "nwy is:   4.526000000000000e+06\n\n"
         "nex is:   3.750000000000000e+05\n"
         "ney is:   4.526500000000000e+06\n\n"
         "sex is:   3.760000000000000e+05\n"
         "sey is:   4.512900000000000e+06\n\n"
         "min_elevation is:  -7\n"
         "max_elevation is:  0\n\n"
         "nrows is:  0\n"
         "ncols is:  2\n\n"},
    };
    for (const EchoCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The whole console is compared, so an extra, missing or reordered line fails as well as a
        // wrong number.
        EXPECT_BYTES_EQ(write_type_a(c.values).console, std::string(c.console));
    }
}

// Corners are single-precision values shown exactly: 4512345.67 is held as 4512345.5.
TEST(TypeARecord, CornersAreTheSinglePrecisionValues)
{
    HeaderValues v;
    // Exact in binary, so it shows the sign and the column without any rounding; 0.1 below is not
    // exact and shows the float's own digits.
    v.corners[4] = -1.5F;
    v.corners[5] = 0.1F;
    const Written w = write_type_a(v);
    // The default SW y. Floats between 2^22 and 2^23 are 0.5 apart, so .67 goes to the nearer .5
    // and not to the next whole number.
    EXPECT_EQ(columns(w.record, 571, 594), "   4.512345500000000e+06");
    EXPECT_EQ(columns(w.record, 643, 666), "  -1.500000000000000e+00");
    // The float nearest 0.1 is 0.100000001490116..., and its digits must appear; a value kept in
    // double precision would print as 1.000000000000000e-01.
    EXPECT_EQ(columns(w.record, 667, 690), "   1.000000014901161e-01");
}

} // namespace
