// Tests of the fixture builders against the byte layout of real USGS transfers (1107, 1183).
#include "tests/support/byte_compare.h"
#include "tests/support/case_name.h"
#include "tests/support/iso8211_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace
{

using fixture::Bytes;
using fixture::Field;
using fixture::Iso8211Builder;
using fixture::TransferPlan;
using fixture::Widths;

// Expected text with '|' for UT and '#' for FT, so tables read like the records; '_' only
// separates leader and directory entries for the reader and stands for no byte.
std::string t(const std::string& pattern)
{
    // Since these three characters are translated or dropped, a record that really holds one of
    // them cannot be written through t(). Binary values are appended to its result as separate
    // strings.
    std::string out;
    for (const char c : pattern)
    {
        if (c == '|')
        {
            out += '\x1f';
        }
        else if (c == '#')
        {
            out += '\x1e';
        }
        else if (c != '_')
        {
            out += c;
        }
    }
    return out;
}

using fixture::slice;

// A field of n bytes: n - 1 filler bytes and FT.
Field filler(const std::string& tag, std::size_t n)
{
    // n must be at least 1, because n - 1 would wrap around at zero. The n counts the terminator,
    // as the lengths in a directory do.
    Bytes data(n - 1, static_cast<std::uint8_t>('x'));
    data.push_back(fixture::kFieldTerminator);
    return Field(tag, data);
}

// ---------------------------------------------------------------------------------------------
// Leaders and directories.

struct LayoutCase
{
    const char* name;
    char kind;                        // 'L' DDR, 'D' data record, 'R' record whose leader is reused
    const char* fields;               // "TAG:length ..."
    std::int32_t length_width;        // 0: smallest
    std::int32_t position_width;      // 0: smallest
    const char* leader_and_directory; // '#' for the directory's FT
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

// The expected heads can be worked out by hand. In LdefRecord an entry takes 4 + 2 + 1 = 7
// characters, so two entries and FT take 15; with the 24-byte leader the base address is 39, and
// 39 + 8 + 43 gives the record length 90. The last four leader characters, 2104, carry the length
// width 2, the position width 1 and the tag width 4.
const LayoutCase kLayouts[] = {
    // Smallest widths: lengths 8 and 43 need 2 digits, positions 0 and 8 one.
    {"LdefRecord", 'D', "0001:8 LDEF:43", 0, 0, "00090 D 1   00039   2104_0001080_LDEF438#"},
    // Width boundaries: 9 fits one digit, 10 needs two.
    {"OneDigitWidths", 'D', "0001:9 ABCD:5", 0, 0, "00051 D 1   00037   1104_000190_ABCD59#"},
    {"TwoDigitWidths", 'D', "0001:10 ABCD:1", 0, 0, "00052 D 1   00041   2204_00011000_ABCD0110#"},
    {"LdefDdr", 'L', "0000:21 0001:29 LDEF:97", 0, 0,
     "001962L 1 0600049   2204_00002100_00012921_LDEF9750#"},
    // Position 100 needs 3 digits, every length 2.
    {"SpdmDdr", 'L', "0000:21 0001:29 SPDM:50 DMSA:38", 0, 0,
     "001992L 1 0600061   2304_000021000_000129021_SPDM50050_DMSA38100#"},
    {"IrefRecord", 'D', "0001:8 IREF:102", 0, 0, "00151 D 1   00041   3104_00010080_IREF1028#"},
    // Forced P=3 where 2 digits would do.
    {"Cel0Ddr", 'L', "0000:21 0001:30 CELL:38 CVLS:37", 0, 3,
     "001872L 1 0600061   2304_000021000_000130021_CELL38051_CVLS37089#"},
    {"Cel0DRecord", 'D', "0001:2 CELL:11 CVLS:759", 3, 3,
     "00827 D 1   00055   3304_0001002000_CELL011002_CVLS759013#"},
    // Forced L=3 for a record whose longest field has 2 digits.
    {"Cel0DSmallRecord", 'D', "0001:2 CELL:11 CVLS:51", 3, 3,
     "00119 D 1   00055   3304_0001002000_CELL011002_CVLS051013#"},
    {"Cel0RRecord", 'R', "0001:8 CELL:23 CVLS:701", 0, 2,
     "00784 R 1   00052   3204_000100800_CELL02308_CVLS70131#"},
    {"Cel0RFloatRecord", 'R', "0001:8 CELL:23 CVLS:4201", 0, 0,
     "04287 R 1   00055   4204_0001000800_CELL002308_CVLS420131#"},
};

class BuilderLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// Builds one record from a case and compares the whole file, so the leader, the directory and the
// field data are checked in one go.
TEST_P(BuilderLayout, LeaderDirectoryAndFieldArea)
{
    const LayoutCase& c = GetParam();
    std::vector<Field> fields;
    Bytes field_area;
    const std::string list = c.fields;
    // Each entry is a four-character tag, a colon and a length. In "0001:8 LDEF:43" the first
    // entry ends at 6 and its length is the one character at 5; the next entry starts at 7. After
    // the last entry find() gives npos, min() cuts it to the list's size, and at steps past the
    // end to finish the loop.
    for (std::size_t at = 0; at < list.size();)
    {
        const std::size_t end = std::min(list.find(' ', at), list.size());
        const std::string tag = list.substr(at, 4);
        fields.push_back(filler(tag, std::stoul(list.substr(at + 5, end - at - 5))));
        // Collects the fields in directory order, which is the order the builder must write them
        // in after the directory.
        field_area = fixture::concat(field_area, fields.back().data);
        at = end + 1;
    }
    // A zero asks the builder for the smallest width that fits; any other number is a forced
    // width, as in the Cel0Ddr case where positions take 3 digits.
    const Widths widths{c.length_width, c.position_width};
    Iso8211Builder b;
    if (c.kind == 'L')
    {
        b.ddr(fields, widths);
    }
    else
    {
        b.record(fields, widths);
    }
    if (c.kind == 'R')
    {
        // This follows record() because it acts on the record just added: the expected leaders of
        // these cases carry 'R' in place of 'D'.
        b.reuse_leader();
    }
    const std::string head = t(c.leader_and_directory);
    EXPECT_BYTES_EQ(b.bytes(), fixture::concat(fixture::text_bytes(head), field_area));
    // The base address is where the field area begins, which is just after the directory's FT, the
    // last byte of head.
    EXPECT_EQ(b.base_address(0), head.size());
    EXPECT_EQ(b.record_size(0), b.bytes().size());
}

INSTANTIATE_TEST_SUITE_P(Records, BuilderLayout, ::testing::ValuesIn(kLayouts),
                         fixture::CaseName());

// Covers what a single record cannot show: after reuse_leader() the record just written keeps its
// leader, and the ones added later are written as field data alone.
TEST(Iso8211Builder, ReusedLeaderMakesLaterRecordsLeaderless)
{
    Iso8211Builder b;
    b.ddr({filler("0000", 21)});
    b.record({Field("0001", "0000001\x1e"), filler("CVLS", 12)});
    b.reuse_leader();
    b.record({Field("0001", "0000002\x1e"), filler("CVLS", 12)});
    b.record({Field("0001", "0000003\x1e"), filler("CVLS", 12)});

    const Bytes bytes = b.bytes();
    // The single directory entry is the tag, "21" and "0", 4 + 2 + 1 = 7 bytes, so the DDR takes
    // 53 bytes.
    const std::size_t first = 24 + 7 + 1 + 21; // DDR: leader, one 7-byte entry, FT, field
    // The expectations below count from this offset, so the test stops here if it is wrong.
    ASSERT_EQ(b.record_offset(1), first);
    EXPECT_EQ(slice(bytes, first, 24), "00059 R 1   00039   2104");
    // Field areas only: record number, FT, then the values field.
    const std::size_t second = first + 59;
    // Record 1 takes 59 bytes: leader 24, two 7-byte entries with FT 15, and fields of 8 and 12.
    // Dropping the first 39 leaves the 20 bytes of each later record.
    EXPECT_EQ(b.record_offset(2), second);
    EXPECT_EQ(b.record_size(2), 20u);
    // A record without a leader has no directory either, so its base address is reported as 0 and
    // its fields start at the record's own offset.
    EXPECT_EQ(b.base_address(2), 0u);
    EXPECT_EQ(slice(bytes, second, 8), t("0000002#"));
    EXPECT_EQ(slice(bytes, second + 20, 8), t("0000003#"));
    // Field 1 of record 3 lies past record 2, 20 bytes, and past the 8 bytes of its own record
    // number field.
    EXPECT_EQ(b.field_offset(3, 1), second + 28);
    EXPECT_EQ(bytes.size(), second + 40);
}

// ---------------------------------------------------------------------------------------------
// Field and value helpers.

struct TextCase
{
    const char* name;
    Bytes actual;
    std::string expected;
};

TEST(Iso8211Builder, FieldHelpers)
{
    // The binary texts need the s suffix, since a plain literal would be cut at its first zero
    // byte. They are big-endian: 1341 is 0x053D, -32766 is 0x8002, and 1234.5 as a 32-bit float is
    // 0x449A5000. Without subfields a field is still closed by FT, and empty labels and formats
    // keep their separators.
    const TextCase cases[] = {
        {"three subfields", fixture::subfields({"a", "bc", "d"}), t("a|bc|d#")},
        {"empty last subfield", fixture::subfields({"a", ""}), t("a|#")},
        {"one subfield", fixture::subfields({"0000001"}), t("0000001#")},
        {"no subfield", fixture::subfields({}), t("#")},
        {"ddr field", fixture::ddr_field("1600;&", "Cell", "MODN!RCID!ROWI!COLI", "(A,3I)"),
         t("1600;&Cell|MODN!RCID!ROWI!COLI|(A,3I)#")},
        {"ddr field without labels", fixture::ddr_field("0000;&", "1107LDEF.DDF", "", ""),
         t("0000;&1107LDEF.DDF||#")},
        {"be16", fixture::be16({1341, -32766, -32767, 0, -1, 32767, -32768}),
         "\x05\x3d\x80\x02\x80\x01\x00\x00\xff\xff\x7f\xff\x80\x00"s},
        {"be32f", fixture::be32f({1234.5f, -32767.0f, 1.0f, -2.0f, 0.0f}),
         "\x44\x9a\x50\x00\xc6\xff\xfe\x00\x3f\x80\x00\x00\xc0\x00\x00\x00\x00\x00\x00\x00"s},
        {"concat", fixture::concat(fixture::text_bytes("ab"), fixture::text_bytes("c")), "abc"},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_BYTES_EQ(c.actual, c.expected);
    }
}

TEST(Iso8211Builder, ZeroPadded)
{
    // The width counts the minus sign, so -5 in width 3 is "-05". It is a minimum: 1234 in width 3
    // keeps its four digits, and width 0 pads nothing.
    struct Case
    {
        std::int64_t value;
        std::int32_t width;
        const char* text;
    };
    const Case cases[] = {{1, 7, "0000001"}, {0, 3, "000"}, {472, 3, "472"}, {25, 3, "025"},
                          {1234, 3, "1234"}, {42, 0, "42"}, {-5, 3, "-05"},  {-5, 0, "-5"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fixture::zero_padded(c.value, c.width), c.text);
    }
}

// ---------------------------------------------------------------------------------------------
// Defects. The base is the LDEF module of 1107: DDR 0-195 (fields at 49, 70, 99), data record
// 196-285 (directory FT at 234, fields at 235 and 243; the file's last byte is the LDEF FT).

struct DefectCase
{
    const char* name;
    // apply makes the defect through the builder; expect makes the same change by hand on the
    // plain bytes, so the two routes check each other.
    std::function<void(Iso8211Builder&)> apply;
    std::function<void(Bytes&)> expect;
};

TEST(Iso8211Builder, Defects)
{
    const Bytes pristine = fixture::ldef_module(TransferPlan{}).bytes();
    // The offsets written into the cases hold only for this size, 196 + 90 bytes, so nothing below
    // is worth running when it differs.
    ASSERT_EQ(pristine.size(), 286u);
    // The offsets follow from the layout above. Leader byte 6 of record 1 is 196 + 6 = 202, the
    // record number's FT is 235 + 8 - 1 = 242, and the FT of the DDR's first field is 49 + 21 - 1
    // = 69. Inserting at 286, the file's size, appends, and truncating beyond the size changes
    // nothing.
    const DefectCase cases[] = {
        {"truncate", [](Iso8211Builder& b) { b.truncate(250); }, [](Bytes& e) { e.resize(250); }},
        {"truncate past the end", [](Iso8211Builder& b) { b.truncate(999); }, [](Bytes&) {}},
        {"set byte", [](Iso8211Builder& b) { b.set_byte(267, '9'); },
         [](Bytes& e) { e[267] = '9'; }},
        {"leader byte of the data record", [](Iso8211Builder& b) { b.set_leader_byte(1, 6, 'X'); },
         [](Bytes& e) { e[202] = 'X'; }},
        {"remove byte", [](Iso8211Builder& b) { b.remove_byte(0); },
         [](Bytes& e) { e.erase(e.begin()); }},
        {"insert byte", [](Iso8211Builder& b) { b.insert_byte(286, '\n'); },
         [](Bytes& e) { e.push_back('\n'); }},
        {"drop the last FT", [](Iso8211Builder& b) { b.drop_terminator(1, 1); },
         [](Bytes& e) { e.erase(e.begin() + 285); }},
        {"drop the record number FT", [](Iso8211Builder& b) { b.drop_terminator(1, 0); },
         [](Bytes& e) { e.erase(e.begin() + 242); }},
        {"drop a DDR field FT", [](Iso8211Builder& b) { b.drop_terminator(0, 0); },
         [](Bytes& e) { e.erase(e.begin() + 69); }},
        {"drop the directory FT", [](Iso8211Builder& b) { b.drop_directory_terminator(1); },
         [](Bytes& e) { e.erase(e.begin() + 234); }},
        // Edits apply in order, each to the result of the ones before.
        {"remove then set", [](Iso8211Builder& b) { b.remove_byte(10).set_byte(10, '7'); },
         [](Bytes& e)
         {
             e.erase(e.begin() + 10);
             // Index 10 now holds what was byte 11, so a builder that resolved positions against
             // the unedited file would change the wrong byte.
             e[10] = '7';
         }},
        {"raw bytes after the last record",
         [](Iso8211Builder& b) { b.raw(fixture::text_bytes("\r\n")); },
         [](Bytes& e) {
             e.insert(e.end(), {'\r', '\n'});
         }},
    };
    for (const DefectCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new builder for each case, because edits stay in the builder and would add up.
        Iso8211Builder b = fixture::ldef_module(TransferPlan{});
        c.apply(b);
        Bytes expected = pristine;
        c.expect(expected);
        EXPECT_BYTES_EQ(b.bytes(), expected);
    }
}

// A record or field that does not exist is refused at the call itself, whereas a plain byte
// position can be judged only when the edits are applied.
TEST(Iso8211Builder, DefectsOutsideTheFileThrow)
{
    Iso8211Builder b = fixture::ldef_module(TransferPlan{});
    // The module has two records, 0 and 1, and record 1 has two fields, so index 2 is the first
    // one out of range in both calls.
    EXPECT_THROW(b.set_leader_byte(2, 0, 'X'), std::out_of_range);
    EXPECT_THROW(b.drop_terminator(1, 2), std::out_of_range);
    // Both calls are accepted here; the error comes from bytes(), which applies the edits in
    // order. Byte 150 exists in the 286-byte file but no longer does after the cut to 100.
    b.truncate(100).set_byte(150, 'X');
    EXPECT_THROW(b.bytes(), std::out_of_range);
}

// ---------------------------------------------------------------------------------------------
// The six modules against the bytes of transfers 1107 and 1183.

TransferPlan untruncated()
{
    // The default plan: 472 rows by 339 columns of BI16 at 30 metres, as the LDEF, DDSH and IREF
    // expectations below show.
    return TransferPlan{};
}

// With no rows the CEL0 module is its DDR alone, 187 bytes, which lets the tables check that
// record by itself.
TransferPlan no_cel0_rows()
{
    TransferPlan s;
    s.rows = 0;
    return s;
}

// The encoding shows in two places, the FMT subfield of DDSH and the (B(32)) format in the CEL0
// DDR; no cells are needed for either.
TransferPlan bfp32()
{
    TransferPlan s = no_cel0_rows();
    s.encoding = fixture::Encoding::kBfp32;
    return s;
}

// Only the spacing changes. "10.00000000" is as long as "30.00000000", so the IREF module keeps
// its 358 bytes.
TransferPlan ten_metre()
{
    TransferPlan s;
    s.spacing = 10;
    return s;
}

TransferPlan feet()
{
    TransferPlan s;
    s.unit = "FEET";
    return s;
}

// The one-digit zone makes the XREF field one byte shorter than zone 16 does, which tells whether
// the following VATT field moves with it.
TransferPlan nad83_zone9()
{
    TransferPlan s;
    s.hdat = "NAX";
    s.vdat = "NAVD";
    s.zone = "9";
    return s;
}

// The row count is given twice: rows is the number, and ldef_rows is the text LDEF shows in its
// place, here padded to three digits.
TransferPlan truncated()
{
    TransferPlan s;
    s.rows = 25;
    s.ldef_rows = "025";
    return s;
}

// 1183's example: 379 BI16 columns, 'D' layout; 12 rows to pass a decade of numbers.
TransferPlan d_379()
{
    TransferPlan s;
    s.rows = 12;
    s.cols = 379;
    // The list is shorter than the grid; the cells after it are expected as zeros, as the bytes
    // after the third value in Cel0DFirstRecord show.
    s.bi16 = {1341, -32766, -32767};
    return s;
}

// CVLS of 999 bytes (L=3) and of 1001 bytes (L=4).
TransferPlan d_499()
{
    // 499 x 2 + 1 = 999 bytes, the longest BI16 row whose length still fits three digits.
    TransferPlan s;
    s.rows = 1;
    s.cols = 499;
    return s;
}

TransferPlan d_500()
{
    TransferPlan s = d_499();
    // One more column gives 500 x 2 + 1 = 1001 bytes, so the length width grows to 4, each of the
    // three directory entries grows by one and the base address moves from 55 to 58.
    s.cols = 500;
    return s;
}

TransferPlan d_250_bfp32()
{
    TransferPlan s = d_499();
    // 250 values of four bytes and FT are again 1001 bytes, so the widths must depend on the byte
    // length and not on the column count.
    s.cols = 250;
    s.encoding = fixture::Encoding::kBfp32;
    return s;
}

TransferPlan d_1050()
{
    TransferPlan s;
    s.rows = 2;
    // The rows take 1050 x 2 + 1 = 2101 bytes, well inside the four-digit lengths, and the record
    // is 58 + 2 + 11 + 2101 = 2172 bytes.
    s.cols = 1050;
    return s;
}

TransferPlan r_350()
{
    TransferPlan s;
    s.rows = 3;
    s.cols = 350;
    s.layout = fixture::Cel0Layout::kR;
    // Fills row 1 exactly, so that the value pushed next can only appear at the start of row 2.
    // That shows the values run on from row to row.
    s.bi16.assign(350, 7);
    s.bi16.push_back(-32767); // first value of row 2
    return s;
}

TransferPlan r_1050_bfp32()
{
    TransferPlan s;
    s.rows = 2;
    s.cols = 1050;
    s.layout = fixture::Cel0Layout::kR;
    s.encoding = fixture::Encoding::kBfp32;
    // The two values differ in sign and size, and the bytes after them are expected as zeros, in
    // the first record and in the leaderless second one.
    s.bfp32 = {1234.5f, -32767.0f};
    return s;
}

// The complete 1107 CEL0: 'R' layout with the fixed-width CELL field; row 1 starts with fill.
TransferPlan r_fixed_1107()
{
    TransferPlan s;
    s.layout = fixture::Cel0Layout::kRFixed;
    // The two values are the bytes 80 02 00 B6 at the start of the first record's values. The
    // other cells of the grid are expected as zeros.
    s.bi16 = {-32766, 182};
    return s;
}

// A second real transfer with other dimensions: 1391 by 1087 posts at 10 metres, with BFP32 named
// in DDSH.
TransferPlan metadata_3814()
{
    return fixture::transfer_3814();
}

struct ByteFact
{
    const char* name;
    // Called when the test runs, so the table itself holds no built plans.
    TransferPlan (*make)();
    const char* module;
    // Counted from the start of the module file, with the DDR included.
    std::size_t offset;
    std::string expected; // literal bytes: '|' UT, '#' FT
};

void PrintTo(const ByteFact& c, std::ostream* os)
{
    *os << c.name;
}

// Offsets are sums of earlier sizes. A 'D' record of d_379 is 55 + 2 + 11 + 759 = 827 bytes.
// Record ten writes its row number twice with a second digit, giving 829, and record eleven has
// the two-digit record number 10, giving 830, because those numbers start at 0. In the 'R' layout
// the first record has a leader and directory of 52 bytes that later ones lack: 784 - 52 = 732.
// When a module's layout changes, the offsets after the change must be worked out again.
const ByteFact kByteFacts[] = {
    // DDSH
    {"DdshDdr", untruncated, "DDSH", 0,
     t("001832L 1 0600049   2204_00002100_00012921_DDSH8450#"
       "0000;&1107DDSH.DDF||#"
       "0100;&DDF RECORD IDENTIFER||#"
       "1600;&Data Dictionary/Schema|MODN!RCID!NAME!TYPE!ATLB!AUTH!FMT!UNIT!PREC|(A,I,6A,R)#")},
    {"DdshRecord", untruncated, "DDSH", 183,
     t("00106 D 1   00039   2104_0001080_DDSH598#"
       "0000001#"
       "DDSH|1|CEL0|CELL|ELEVATION|USGS/NMD|BI16|METERS|1.00000000#")},
    {"DdshFormatBi16", untruncated, "DDSH", 266, t("BI16|METERS|")},
    {"DdshFormatBfp32", bfp32, "DDSH", 266, t("BFP32|METERS|1.00000000#")},
    {"DdshUnitFeet", feet, "DDSH", 266, t("BI16|FEET|1.00000000#")},
    // LDEF
    {"LdefDdr", untruncated, "LDEF", 0,
     t("001962L 1 0600049   2204_00002100_00012921_LDEF9750#"
       "0000;&1107LDEF.DDF||#"
       "0100;&DDF RECORD IDENTIFER||#"
       "1600;&Layer Definition|MODN!RCID!CMNM!LLBL!CODE!NROW!NCOL!SORI!SOCI!RWOO!CLOO!INTR|"
       "(A,I,3A,6I,A)#")},
    {"LdefRecord", untruncated, "LDEF", 196,
     t("00090 D 1   00039   2104_0001080_LDEF438#"
       "0000001#"
       "LDEF|1|CEL0|ELEVATION|V|472|339|1|1|0|0|CE#")},
    {"LdefRowsPadded", truncated, "LDEF", 267, t("025|339|1|")},
    // IREF
    {"IrefDdr", untruncated, "IREF", 0,
     t("002072L 1 0600052   3204_000002100_000102921_IREF10550#"
       "0000;&1107IREF.DDF||#"
       "0100;&DDF RECORD IDENTIFER||#"
       "1600;&Internal Spacial Reference|"
       "MODN!RCID!SATP!XLBL!YLBL!HFMT!SFAX!SFAY!XORG!YORG!XHRS!YHRS|(A,I,4A,6R)#")},
    {"IrefRecord", untruncated, "IREF", 207,
     t("00151 D 1   00041   3104_00010080_IREF1028#"
       "0000001#"
       "IREF|1|2-TUPLE|Easting|Northing|R|1.00000000|1.00000000|0.00000000|0.00000000|"
       "30.00000000|30.00000000#")},
    {"IrefSpacing30", untruncated, "IREF", 334, t("30.00000000|30.00000000#")},
    {"IrefSpacing10", ten_metre, "IREF", 334, t("10.00000000|10.00000000#")},
    // XREF
    {"XrefDdr", untruncated, "XREF", 0,
     t("002332L 1 0600061   2304_000021000_000129021_XREF72050_VATT50122#"
       "0000;&1107XREF.DDF||#"
       "0100;&DDF RECORD IDENTIFER||#"
       "1600;&External Spatial Reference|MODN!RCID!COMT!RSNM!HDAT!ZONE|(A,I,4A)#"
       "1600;&Vertical Attributes|VDAT!VEM!ATLB!AUTH|(4A)#")},
    {"XrefRecord", untruncated, "XREF", 233,
     t("00282 D 1   00055   3304_0001008000_XREF190008_VATT029198#"
       "0000001#"
       "XREF|1|National Geodetic Vertical Datum 1929 Vertical Datum Shift = -0.05; always "
       "add to convert from National Geodetic Vertical Datum 1929 to North American Vertical "
       "Datum 1988.|UTM|NAS|16#"
       "NGVD|CELL|ELEVATION|USGS/NMD#")},
    {"XrefHdatZoneVdat", untruncated, "XREF", 479, t("NAS|16#NGVD|")},
    {"XrefNad83Zone9", nad83_zone9, "XREF", 479, t("NAX|9#NAVD|CELL|ELEVATION|USGS/NMD#")},
    // SPDM
    {"SpdmDdr", untruncated, "SPDM", 0,
     t("001992L 1 0600061   2304_000021000_000129021_SPDM50050_DMSA38100#"
       "0000;&1107SPDM.DDF||#"
       "0100;&DDF RECORD IDENTIFER||#"
       "1600;&Spatial Domain|MODN!RCID!DTYP!DSTP|(A,I,2A)#"
       "1600;&Domain Spatial Address|X!Y|(2R)#")},
    {"SpdmRecord", untruncated, "SPDM", 199,
     t("00213 D 1   00052   3204_000100800_SPDM02108_DMSA13229#"
       "0000001#"
       "SPDM|1|RING|EXTERNAL#")},
    {"SpdmLastPositionBeforeDirectoryFt", untruncated, "SPDM", 199 + 49, t("29#")},
    {"SpdmCorners", untruncated, "SPDM", 280,
     t("666390.91953000|5026588.57789500|666023.79529400|5040475.32910700|"
       "675789.82155900|5040741.40018700|676178.56258100|5026854.66559100#")},
    // CEL0 (DDR of 1183 with the 1107 prefix)
    {"Cel0Ddr", no_cel0_rows, "CEL0", 0,
     t("001872L 1 0600061   2304_000021000_000130021_CELL38051_CVLS37089#"
       "0000;&1107CEL0.DDF||#"
       "0100;&DDF RECORD IDENTIFIER||#"
       "1600;&Cell|MODN!RCID!ROWI!COLI|(A,3I)#"
       "2600;&Cell Values|*ELEVATION|(B(16))#")},
    {"Cel0DdrBfp32", bfp32, "CEL0", 150, t("2600;&Cell Values|*ELEVATION|(B(32))#")},
    {"Cel0DFirstRecord", d_379, "CEL0", 187,
     t("00827 D 1   00055   3304_0001002000_CELL011002_CVLS759013#"
       "0#"
       "CEL0|1|1|1#") +
         "\x05\x3d\x80\x02\x80\x01\x00\x00"s},
    {"Cel0DRecordNine", d_379, "CEL0", 187 + 8 * 827,
     t("00827 D 1   00055   3304_0001002000_CELL011002_CVLS759013#"
       "8#"
       "CEL0|9|9|1#")},
    {"Cel0DRecordTen", d_379, "CEL0", 187 + 9 * 827,
     t("00829 D 1   00055   3304_0001002000_CELL013002_CVLS759015#"
       "9#"
       "CEL0|10|10|1#")},
    {"Cel0DRecordEleven", d_379, "CEL0", 187 + 9 * 827 + 829,
     t("00830 D 1   00055   3304_0001003000_CELL013003_CVLS759016#"
       "10#"
       "CEL0|11|11|1#")},
    {"Cel0DLongestThreeDigitRow", d_499, "CEL0", 187 + 5,
     t(" D 1   00055   3304_0001002000_CELL011002_CVLS999013#")},
    {"Cel0DShortestFourDigitRow", d_500, "CEL0", 187 + 5,
     t(" D 1   00058   4304_00010002000_CELL0011002_CVLS1001013#")},
    {"Cel0DFloatFourDigitRow", d_250_bfp32, "CEL0", 187 + 5,
     t(" D 1   00058   4304_00010002000_CELL0011002_CVLS1001013#")},
    {"Cel0DWideRows", d_1050, "CEL0", 187 + 5,
     t(" D 1   00058   4304_00010002000_CELL0011002_CVLS2101013#"
       "0#")},
    {"Cel0RFirstRecord", r_350, "CEL0", 187,
     t("00784 R 1   00052   3204_000100800_CELL02308_CVLS70131#"
       "0000001#"
       "CEL0|0000001|0000001|1#") +
         "\x00\x07"s},
    {"Cel0RSecondRecord", r_350, "CEL0", 187 + 784,
     t("0000002#CEL0|0000002|0000002|1#") + "\x80\x01\x00\x00"s},
    {"Cel0RThirdRecord", r_350, "CEL0", 187 + 784 + 732, t("0000003#CEL0|0000003|0000003|1#")},
    {"Cel0RFloatFirstRecord", r_1050_bfp32, "CEL0", 187,
     t("04287 R 1   00055   4204_0001000800_CELL002308_CVLS420131#"
       "0000001#"
       "CEL0|0000001|0000001|1#") +
         "\x44\x9a\x50\x00\xc6\xff\xfe\x00\x00\x00\x00\x00"s},
    {"Cel0RFloatSecondRecord", r_1050_bfp32, "CEL0", 187 + 4287,
     t("0000002#CEL0|0000002|0000002|1#") + "\x00\x00\x00\x00"s},
    // The complete 1107 CEL0: fixed-width CELL fields, the values at field position 28.
    {"Cel0RFixedDdr", r_fixed_1107, "CEL0", 0,
     t("001882L 1 0600057   2204_00002100_00012921_CELL4450_CVLS3794#"
       "0000;&1107CEL0.DDF||#"
       "0100;&DDF RECORD IDENTIFER||#"
       "1600;&Cell|MODN!RCID!ROWI!COLI|(A(4),3I(5))#"
       "2600;&Cell Values|*ELEVATION|(B(16))#")},
    {"Cel0RFixedFirstRecord", r_fixed_1107, "CEL0", 188,
     t("00759 R 1   00052   3204_000100800_CELL02008_CVLS67928#"
       "0000001#"
       "CEL0000010000100001#") +
         "\x80\x02\x00\xb6"s},
    {"Cel0RFixedSecondRecord", r_fixed_1107, "CEL0", 188 + 759,
     t("0000002#CEL0000020000200001#") + "\x00\x00"s},
    {"Cel0RFixedLastRecord", r_fixed_1107, "CEL0", 188 + 759 + 470 * 707,
     t("0000472#CEL0004720047200001#")},
    // Transfer 3814: the same shapes with its values.
    {"Ddsh3814Record", metadata_3814, "DDSH", 183,
     t("00107 D 1   00039   2104_0001080_DDSH608#"
       "0000001#"
       "DDSH|1|CEL0|CELL|ELEVATION|USGS/NMD|BFP32|METERS|1.00000000#")},
    {"Ldef3814Record", metadata_3814, "LDEF", 196,
     t("00092 D 1   00039   2104_0001080_LDEF458#"
       "0000001#"
       "LDEF|1|CEL0|ELEVATION|V|1391|1087|1|1|0|0|CE#")},
    {"Ldef3814Rows", metadata_3814, "LDEF", 267, t("1391|1087|")},
    {"Iref3814Record", metadata_3814, "IREF", 207,
     t("00151 D 1   00041   3104_00010080_IREF1028#"
       "0000001#"
       "IREF|1|2-TUPLE|Easting|Northing|R|1.00000000|1.00000000|0.00000000|0.00000000|"
       "10.00000000|10.00000000#")},
    {"Spdm3814Record", metadata_3814, "SPDM", 199,
     t("00213 D 1   00052   3204_000100800_SPDM02108_DMSA13229#"
       "0000001#"
       "SPDM|1|RING|EXTERNAL#"
       "521647.95280700|4316806.29002100|521609.81097300|4330677.85092000|"
       "532414.74295400|4330715.03809800|532471.95630500|4316843.44283100#")},
    {"Xref3814Record", metadata_3814, "XREF", 233,
     t("00281 D 1   00055   3304_0001008000_XREF189008_VATT029197#")},
    {"Xref3814HdatZoneVdat", metadata_3814, "XREF", 478, t("NAX|13#NGVD|CELL|ELEVATION|USGS/NMD#")},
    {"RsdfDdr", untruncated, "RSDF", 0, t("003512L 1 0600085   3304")},
    {"RsdfRecord", untruncated, "RSDF", 351,
     t("00177 D 1   00070   2304_000108000_RSDF52008_ISID07060_SADR33067_LYID07100#"
       "0000001#"
       "RSDF|1|G2|GI|DEF|472|339|TL|NOTESS|1|R|1.00000000|1#"
       "IREF|1#"
       "666030.00000000|5040720.00000000#"
       "LDEF|1#")},
    {"Rsdf3814Record", metadata_3814, "RSDF", 351,
     t("00179 D 1   00070   2304_000108000_RSDF54008_ISID07062_SADR33069_LYID07102#"
       "0000001#"
       "RSDF|1|G2|GI|DEF|1391|1087|TL|NOTESS|1|R|1.00000000|1#"
       "IREF|1#"
       "521610.00000000|4330710.00000000#"
       "LDEF|1#")},
};

class TransferBytes : public ::testing::TestWithParam<ByteFact>
{
};

TEST_P(TransferBytes, MatchTheRealTransfer)
{
    const ByteFact& c = GetParam();
    // The whole module is built for each fact and only the stretch as long as the expected text is
    // compared, so a failure names one part of the layout.
    const Bytes bytes = fixture::module_builder(c.make(), c.module).bytes();
    EXPECT_BYTES_EQ(slice(bytes, c.offset, c.expected.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Modules, TransferBytes, ::testing::ValuesIn(kByteFacts),
                         fixture::CaseName());

struct SizeFact
{
    const char* name;
    TransferPlan (*make)();
    const char* module;
    // Because the record sizes leave out the DDR, the DDR's size is checked through this total.
    std::size_t file_size;
    std::vector<std::size_t> record_sizes; // from record 1 (after the DDR)
};

// The totals are written as sums where a module has several records, so that each term can be
// traced: the DDR, the first record, then the later ones. A module with no data records has an
// empty list.
const SizeFact kSizeFacts[] = {
    {"Ddsh", untruncated, "DDSH", 289, {106}},
    {"DdshBfp32", bfp32, "DDSH", 290, {107}},
    {"Ldef", untruncated, "LDEF", 286, {90}},
    {"Iref", untruncated, "IREF", 358, {151}},
    {"Iref10m", ten_metre, "IREF", 358, {151}},
    {"Xref", untruncated, "XREF", 515, {282}},
    {"Spdm", untruncated, "SPDM", 412, {213}},
    {"Cel0Ddr", no_cel0_rows, "CEL0", 187, {}},
    {"Cel0DdrBfp32", bfp32, "CEL0", 187, {}},
    // Record 10 adds a digit to the row twice, record 11 one to the record number.
    {"Cel0D379",
     d_379,
     "CEL0",
     187 + 9 * 827 + 829 + 830 + 830,
     {827, 827, 827, 827, 827, 827, 827, 827, 827, 829, 830, 830}},
    {"Cel0D1050", d_1050, "CEL0", 187 + 2 * 2172, {2172, 2172}},
    {"Cel0R350", r_350, "CEL0", 187 + 784 + 2 * 732, {784, 732, 732}},
    {"Cel0R1050Bfp32", r_1050_bfp32, "CEL0", 187 + 4287 + 4232, {4287, 4232}},
    // The complete 1107 CEL0 of 333,944 bytes.
    {"Cel0RFixed1107", r_fixed_1107, "CEL0", 333944,
     []
     {
         // A leaderless record is 8 + 20 + 339 x 2 + 1 = 707 bytes. The first adds a 24-byte
         // leader and a 28-byte directory, 759 in all, and 188 + 759 + 471 x 707 gives the 333944
         // bytes of the file.
         std::vector<std::size_t> sizes(472, 707);
         sizes[0] = 759;
         return sizes;
     }()},
    {"Rsdf", untruncated, "RSDF", 528, {177}},
    {"Ddsh3814", metadata_3814, "DDSH", 290, {107}},
    {"Ldef3814", metadata_3814, "LDEF", 288, {92}},
    {"Iref3814", metadata_3814, "IREF", 358, {151}},
    {"Spdm3814", metadata_3814, "SPDM", 412, {213}},
    {"Xref3814", metadata_3814, "XREF", 514, {281}},
    {"Rsdf3814", metadata_3814, "RSDF", 530, {179}},
};

void PrintTo(const SizeFact& c, std::ostream* os)
{
    *os << c.name;
}

class TransferSizes : public ::testing::TestWithParam<SizeFact>
{
};

TEST_P(TransferSizes, FileAndRecordSizes)
{
    const SizeFact& c = GetParam();
    const Iso8211Builder b = fixture::module_builder(c.make(), c.module);
    EXPECT_EQ(b.bytes().size(), c.file_size);
    // The extra one is the DDR, record 0. The test must stop on a mismatch, since the loop below
    // would ask for records that are not there.
    ASSERT_EQ(b.record_count(), c.record_sizes.size() + 1);
    for (std::size_t i = 0; i < c.record_sizes.size(); ++i)
    {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        EXPECT_EQ(b.record_size(i + 1), c.record_sizes[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, TransferSizes, ::testing::ValuesIn(kSizeFacts),
                         fixture::CaseName());

// Every leader's length and base address agree with where the next record starts, and every
// field ends with FT, in each module of a few transfers.
TEST(UsgsTransfer, LeadersAgreeWithTheRecords)
{
    // Chosen to cover the 'D' layout, both 'R' layouts, the two encodings and both sets of real
    // values.
    const std::pair<const char*, TransferPlan (*)()> transfers[] = {{"d_379", d_379},
                                                                    {"r_350", r_350},
                                                                    {"r_1050_bfp32", r_1050_bfp32},
                                                                    {"feet", feet},
                                                                    {"r_fixed_1107", r_fixed_1107},
                                                                    {"3814", metadata_3814}};
    for (const auto& [name, make] : transfers)
    {
        for (const char* module : fixture::kModuleNames)
        {
            SCOPED_TRACE(std::string(name) + " " + module);
            const Iso8211Builder b = fixture::module_builder(make(), module);
            const Bytes bytes = b.bytes();
            // Walks the file record by record: offset is where the next record must start, by
            // adding up the sizes the builder reports.
            std::size_t offset = 0;
            // Reset for each module, and set once a leader with 'R' has been seen; from then on
            // there is no leader to check.
            bool leaderless = false;
            for (std::size_t r = 0; r < b.record_count(); ++r)
            {
                ASSERT_EQ(b.record_offset(r), offset);
                const std::size_t size = b.record_size(r);
                if (!leaderless)
                {
                    // The first five characters of a leader are the record length in zero-padded
                    // decimal.
                    EXPECT_EQ(slice(bytes, offset, 5),
                              fixture::zero_padded(static_cast<std::int64_t>(size), 5));
                    const std::size_t base = b.base_address(r);
                    // Characters 12-16 hold the base address. The byte just before that address
                    // must be the FT that closes the directory.
                    EXPECT_EQ(slice(bytes, offset + 12, 5),
                              fixture::zero_padded(static_cast<std::int64_t>(base), 5));
                    EXPECT_EQ(bytes.at(offset + base - 1), fixture::kFieldTerminator);
                    // Character 6 is the record's kind, 'L', 'D' or 'R'. It is read after the
                    // checks on this record because 'R' takes effect from the next one.
                    leaderless = bytes.at(offset + 6) == 'R';
                }
                offset += size;
                // With offset moved past the record, the byte before it is the last of the
                // record's last field, whether or not the record has a leader.
                EXPECT_EQ(bytes.at(offset - 1), fixture::kFieldTerminator);
            }
            // Nothing may follow the last record.
            EXPECT_EQ(offset, bytes.size());
        }
    }
}

// NROW sits at byte 267 whatever the counts, so a reader may take it from there.
TEST(UsgsTransfer, LdefCountsStayAtByte267)
{
    struct Case
    {
        std::int32_t rows;
        std::int32_t cols;
        const char* ldef_rows;
        const char* text;
    };
    // The position is 196 for the DDR, 39 for leader and directory, 8 for the record number and 24
    // for "LDEF|1|CEL0|ELEVATION|V|", 267 in all. It stays because the LDEF field has a two-digit
    // length for all these counts: 24 + 16 = 40 bytes for 1 by 2, and 24 + 22 - 1 = 45 for 9999 by
    // 9999.
    const Case cases[] = {{472, 339, "", "472|339|1|1|0|0|CE#"},
                          {25, 339, "025", "025|339|1|1|0|0|CE#"},
                          {1, 2, "", "1|2|1|1|0|0|CE#"},
                          {1416, 1015, "", "1416|1015|1|1|0|0|CE#"},
                          {9999, 9999, "", "9999|9999|1|1|0|0|CE#"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TransferPlan s;
        s.rows = c.rows;
        s.cols = c.cols;
        s.ldef_rows = c.ldef_rows;
        const Bytes bytes = fixture::ldef_module(s).bytes();
        // The length asked for is more than is left in the file, so the comparison runs to the
        // file's end and would also show stray bytes after the text.
        EXPECT_EQ(slice(bytes, 267, 100), t(c.text));
    }
}

// A reader may find HDAT as the first "NA" of the XREF data record.
TEST(UsgsTransfer, FirstNaOfTheXrefRecordIsHdat)
{
    const std::pair<const char*, const char*> datums[] = {{"NAS", "16"}, {"NAX", "9"}};
    for (const auto& [hdat, zone] : datums)
    {
        SCOPED_TRACE(hdat);
        TransferPlan s;
        s.hdat = hdat;
        s.zone = zone;
        const Bytes bytes = fixture::xref_module(s).bytes();
        // Starts at the data record, after the 233-byte DDR, since the claim is about that record
        // alone.
        const std::string record = slice(bytes, 233, bytes.size());
        // The search is case-sensitive, so the "Na" of "National" in the comment text before HDAT
        // does not match.
        EXPECT_EQ(record.find("NA"), 479u - 233u);
        EXPECT_EQ(slice(bytes, 479, 3), hdat);
        // The zone starts after the three letters of HDAT and a separator, 479 + 4 = 483. The FT
        // in the expected text makes sure that no further digit follows.
        EXPECT_EQ(slice(bytes, 483, std::string(zone).size() + 1), std::string(zone) + "\x1e");
    }
}

TEST(UsgsTransfer, PrefixNamesTheModuleInEveryDdr)
{
    // CEL0 needs no rows here, as only the first field of each DDR is looked at.
    TransferPlan s = no_cel0_rows();
    s.prefix = "0042";
    for (const auto& [module, bytes] : fixture::build_transfer(s))
    {
        SCOPED_TRACE(module);
        // The offset is asked of the builder because directories differ in length between modules.
        // The field is 6 + 8 + 4 + 3 = 21 bytes in each of them.
        const std::size_t field0 = fixture::module_builder(s, module).field_offset(0, 0);
        EXPECT_EQ(slice(bytes, field0, 21), t("0000;&0042" + module + ".DDF||#"));
    }
}

TEST(UsgsTransfer, WritesTheSixFilesUnderEitherCase)
{
    struct Case
    {
        fixture::FileNames names;
        std::set<std::string> files;
    };
    const Case cases[] = {
        {fixture::FileNames::kUpperCase,
         {"1107CEL0.DDF", "1107DDSH.DDF", "1107IREF.DDF", "1107LDEF.DDF", "1107SPDM.DDF",
          "1107XREF.DDF"}},
        {fixture::FileNames::kLowerCase,
         {"1107cel0.ddf", "1107ddsh.ddf", "1107iref.ddf", "1107ldef.ddf", "1107spdm.ddf",
          "1107xref.ddf"}},
    };
    // The modules are built once and written twice; the case of the names must change nothing in
    // the contents.
    const TransferPlan plan = d_379();
    const fixture::Modules modules = fixture::build_transfer(plan);
    for (const Case& c : cases)
    {
        // A new directory for each case, so that the names of the first case cannot turn up in the
        // listing of the second.
        fixture::TempDir dir;
        ASSERT_TRUE(fixture::write_transfer(dir.path(), plan.prefix, modules, c.names));
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        {
            found.insert(entry.path().filename().string());
        }
        // Comparing the whole set finds an extra file as well as a missing one.
        EXPECT_EQ(found, c.files);
        for (const auto& [module, bytes] : modules)
        {
            SCOPED_TRACE(module);
            Bytes contents;
            // Read back under the name the fixture itself gives, so the naming used for writing
            // and for reading must agree.
            ASSERT_TRUE(fixture::read_bytes(
                dir.file(fixture::module_file_name(plan.prefix, module, c.names)), contents));
            EXPECT_BYTES_EQ(contents, bytes);
        }
    }
}

TEST(UsgsTransfer, WriteAndReadFailInAMissingDirectory)
{
    fixture::TempDir dir;
    // The parent directory exists but "absent" was never made, so a write that succeeded would
    // have had to create it.
    EXPECT_FALSE(fixture::write_transfer(dir.file("absent"), "1107",
                                         fixture::build_transfer(no_cel0_rows()),
                                         fixture::FileNames::kLowerCase));
    // Starts with one byte in it, so that the last check proves a failed read empties the result.
    Bytes bytes = {1};
    EXPECT_FALSE(fixture::read_bytes(dir.file("absent/1107cel0.ddf"), bytes));
    EXPECT_TRUE(bytes.empty());
}

// ---------------------------------------------------------------------------------------------
// Synthetic grids.

std::size_t count_of(const std::vector<std::int16_t>& values, std::int16_t value)
{
    return static_cast<std::size_t>(std::count(values.begin(), values.end(), value));
}

TEST(SyntheticGrid, PostsAreTheRectangleInsideTheCorners)
{
    struct Case
    {
        std::int32_t spacing;
        std::int32_t rows;
        std::int32_t cols;
        std::int64_t west_x;
        std::int64_t north_y;
    };
    // 30 m as in transfer 1107; 10 m: 666030 to 676170, 5040740 down to 5026590.
    const Case cases[] = {{30, 472, 339, 666030, 5040720}, {10, 1416, 1015, 666030, 5040740}};
    // At 30 metres the west corner at x 666023.8 gives the first multiple inside, 666030, and the
    // east one at 676178.6 gives 676170: 10140 / 30 + 1 = 339 columns. From 5040720 down to
    // 5026590 there are 14130 / 30 + 1 = 472 rows. At 10 metres the north row moves up to 5040740,
    // so the finer grid does not start at the same post.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spacing);
        fixture::GridOptions options;
        options.spacing = c.spacing;
        const fixture::SyntheticGrid g = fixture::synthetic_grid(options);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.cols, c.cols);
        EXPECT_EQ(g.west_x, c.west_x);
        EXPECT_EQ(g.north_y, c.north_y);
        // The two grids hold one value for each post, fill included, and so have the same size.
        EXPECT_EQ(g.bi16.size(),
                  static_cast<std::size_t>(c.rows) * static_cast<std::size_t>(c.cols));
        EXPECT_EQ(g.bfp32.size(), g.bi16.size());
    }
}

// Fill is the cells whose centre lies outside the corner polygon. Near the NW corner (the
// westernmost) the west column's posts are inside for rows 9-15, near the SE corner the east
// column's for rows 452-462; every other row has fill at both ends. The quad being convex, each
// row's other cells are one run. (Counts from the 1107 corners in exact arithmetic.)
TEST(SyntheticGrid, FillLiesOutsideTheQuad)
{
    const fixture::SyntheticGrid g = fixture::synthetic_grid(fixture::GridOptions{});
    const auto cols = static_cast<std::size_t>(g.cols);
    // Voids do not count as fill: they lie inside the quad and belong to a row's run of inner
    // cells.
    const auto is_fill = [](std::int16_t v) { return v == fixture::kFillValue; };
    std::vector<std::int32_t> west_inside;
    std::vector<std::int32_t> east_inside;
    std::vector<std::size_t> interior;
    for (std::int32_t r = 0; r < g.rows; ++r)
    {
        SCOPED_TRACE(r);
        // The values are stored row by row from the north, so row r starts at r x 339.
        const auto first = g.bi16.begin() + static_cast<std::ptrdiff_t>(cols) * r;
        const auto last = first + static_cast<std::ptrdiff_t>(cols);
        if (!is_fill(*first))
        {
            west_inside.push_back(r);
        }
        if (!is_fill(*(last - 1)))
        {
            east_inside.push_back(r);
        }
        const auto run_begin = std::find_if_not(first, last, is_fill);
        // Everything after the first run must be fill. A second run of inner cells in the row
        // would break the check below, so the length taken from the two ends is the row's full
        // count.
        const auto run_end = std::find_if(run_begin, last, is_fill);
        ASSERT_TRUE(std::all_of(run_end, last, is_fill));
        interior.push_back(static_cast<std::size_t>(run_end - run_begin));
    }
    EXPECT_EQ(west_inside, (std::vector<std::int32_t>{9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(east_inside,
              (std::vector<std::int32_t>{452, 453, 454, 455, 456, 457, 458, 459, 460, 461, 462}));
    EXPECT_EQ(interior.front(), 26u); // the north row meets the north edge near its east end
    // Index 24 is the twenty-fifth row, the last one a grid cut to 25 rows keeps.
    EXPECT_EQ(interior.at(24), 326u);
    // The grid has 472 x 339 = 160008 cells, so 9042 of them are fill.
    EXPECT_EQ(g.bi16.size() - count_of(g.bi16, fixture::kFillValue), 150966u);
}

TEST(SyntheticGrid, ElevationsSpanTheRangeWithVoids)
{
    struct Case
    {
        std::int32_t min;
        std::int32_t max;
        std::int32_t voids;
        std::size_t void_cells;
    };
    // Asking for more voids than cells leaves only the lowest and the highest of 150966.
    const Case cases[] = {
        {182, 345, 4, 4}, {-50, 120, 6, 6}, {0, 0, 1, 1}, {182, 345, 1000000, 150964}};
    // The cases cover the default-like range, a range that crosses zero, a flat surface where
    // lowest and highest are equal, and a request far beyond the cells there are: 150966 - 2 =
    // 150964 voids.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        fixture::GridOptions options;
        options.min_elevation = c.min;
        options.max_elevation = c.max;
        options.void_count = c.voids;
        const fixture::SyntheticGrid g = fixture::synthetic_grid(options);
        EXPECT_EQ(count_of(g.bi16, fixture::kVoidValue), c.void_cells);
        std::vector<std::int16_t> terrain;
        std::vector<float> float_terrain;
        for (std::size_t i = 0; i < g.bi16.size(); ++i)
        {
            const std::int16_t v = g.bi16[i];
            if (v == fixture::kFillValue || v == fixture::kVoidValue)
            {
                // Marked cells carry the same number in the float grid, and they are left out of
                // the terrain, where they would win as the minimum.
                ASSERT_EQ(g.bfp32[i], static_cast<float>(v));
                continue;
            }
            terrain.push_back(v);
            float_terrain.push_back(g.bfp32[i]);
            // The float grid is the same terrain to the quarter metre.
            const float quarters = g.bfp32[i] * 4.0f;
            // A half is allowed because the integer grid can only hold the quarter-metre value to
            // the nearest metre.
            ASSERT_LE(std::abs(g.bfp32[i] - static_cast<float>(v)), 0.5f);
            // Multiplying by 4 is exact in binary floating point, so a value is on a quarter metre
            // exactly when the product is whole: 182.25 gives 729.
            ASSERT_EQ(quarters, std::floor(quarters));
        }
        // min_element on an empty range returns the end iterator, which must not be dereferenced.
        ASSERT_FALSE(terrain.empty());
        // Both ends of the range must still be present, which holds only if the voids leave the
        // lowest and the highest cell alone.
        EXPECT_EQ(*std::min_element(terrain.begin(), terrain.end()), c.min);
        EXPECT_EQ(*std::max_element(terrain.begin(), terrain.end()), c.max);
        EXPECT_EQ(*std::min_element(float_terrain.begin(), float_terrain.end()),
                  static_cast<float>(c.min));
        EXPECT_EQ(*std::max_element(float_terrain.begin(), float_terrain.end()),
                  static_cast<float>(c.max));
    }
}

TEST(SyntheticGrid, TheSameOptionsGiveTheSameGrid)
{
    fixture::GridOptions options;
    const fixture::SyntheticGrid a = fixture::synthetic_grid(options);
    const fixture::SyntheticGrid b = fixture::synthetic_grid(options);
    EXPECT_EQ(a.bi16, b.bi16);
    EXPECT_EQ(a.bfp32, b.bfp32);
    // Equal results alone would also come from a generator that ignores its seed; a different seed
    // must change the grid.
    options.seed = 1183;
    EXPECT_NE(fixture::synthetic_grid(options).bi16, a.bi16);
}

// The cut keeps the whole grid's first rows; only the voids move into the kept rows.
TEST(SyntheticGrid, KeptRowsAreTheFirstRowsOfTheWholeGrid)
{
    fixture::GridOptions options;
    const fixture::SyntheticGrid whole = fixture::synthetic_grid(options);
    struct Case
    {
        std::int32_t keep_rows;
        std::int32_t rows;
    };
    // One row is the smallest cut, 471 and 472 stand on either side of the full height, and 1000
    // asks for more rows than there are and gets all 472.
    const Case cases[] = {{1, 1}, {25, 25}, {471, 471}, {472, 472}, {1000, 472}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keep_rows);
        // The options are shared by the cases and only this member changes, so the seed and the
        // elevation range stay those of the whole grid.
        options.keep_rows = c.keep_rows;
        const fixture::SyntheticGrid cut = fixture::synthetic_grid(options);
        ASSERT_EQ(cut.rows, c.rows);
        ASSERT_EQ(cut.cols, whole.cols);
        ASSERT_EQ(cut.bi16.size(), static_cast<std::size_t>(c.rows) * 339u);
        // All four voids are still placed, even when a single row with 26 inner cells is kept.
        EXPECT_EQ(count_of(cut.bi16, fixture::kVoidValue), 4u);
        for (std::size_t i = 0; i < cut.bi16.size(); ++i)
        {
            // A void replaces the elevation of its cell and sits elsewhere in the two grids, so a
            // cell is compared only where neither has one.
            if (cut.bi16[i] != fixture::kVoidValue && whole.bi16[i] != fixture::kVoidValue)
            {
                ASSERT_EQ(cut.bi16[i], whole.bi16[i]) << "cell " << i;
            }
        }
    }
}

// The shipped sample: 25 rows of 339 BI16 columns, one 'D' record per row holding that row.
TEST(UsgsTransfer, Sample1107)
{
    // Checks the plan first, then the built modules, so that a wrong sample shows before its bytes
    // are compared.
    const TransferPlan s = fixture::sample_1107();
    ASSERT_EQ(s.rows, 25);
    ASSERT_EQ(s.cols, 339);
    const fixture::Modules m = fixture::build_transfer(s);
    EXPECT_EQ(slice(m.at("LDEF"), 267, 8), t("025|339|"));
    const Iso8211Builder cel0 = fixture::cel0_module(s);
    // The DDR and 25 data records. The row loop below asks for records up to 25.
    ASSERT_EQ(cel0.record_count(), 26u);
    // 55 + "0" FT + CELL (11) + 339 x 2 + FT.
    EXPECT_EQ(slice(m.at("CEL0"), 187, 24), "00747 D 1   00055   3304");
    for (std::size_t r = 0; r < 25; ++r)
    {
        SCOPED_TRACE(r);
        // Row r is the values from r x 339 up to, but not including, r x 339 + 339.
        const std::vector<std::int16_t> row(s.bi16.begin() + static_cast<std::ptrdiff_t>(r * 339),
                                            s.bi16.begin() +
                                                static_cast<std::ptrdiff_t>(r * 339 + 339));
        Bytes expected = fixture::be16(row);
        expected.push_back(fixture::kFieldTerminator);
        // Record r + 1 because record 0 is the DDR, and field 2 because the record number and CELL
        // come first. The builder gives the offset, since records grow by a few bytes from row 10
        // on.
        EXPECT_BYTES_EQ(slice(m.at("CEL0"), cel0.field_offset(r + 1, 2), expected.size()),
                        expected);
    }
    // The last row's record must end the file, so no rows beyond the 25 are written.
    EXPECT_EQ(cel0.record_offset(25) + cel0.record_size(25), m.at("CEL0").size());
    EXPECT_EQ(count_of(s.bi16, fixture::kVoidValue), 4u);
}

} // namespace
