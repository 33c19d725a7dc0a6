// Tests of the ISO 8211 byte reader: single bytes, leader numbers, skips, byte order, and
// positioning CEL0 at its first data record.
#include "core/KELVANE7.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/iso8211_builder.h"
#include "tests/support/reader_session.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using fixture::Bytes;

// '|' stands for UT and '#' for FT, so the cases read like module bytes.
Bytes t(const std::string& pattern)
{
    Bytes out;
    for (const char c : pattern)
    {
        out.push_back(c == '|'   ? fixture::kUnitTerminator
                      : c == '#' ? fixture::kFieldTerminator
                                 : static_cast<std::uint8_t>(c));
    }
    return out;
}

// A converter that runs nothing, with its files served from memory and its console captured.
struct Session : fixture::ReaderSession
{
    // Serves bytes as the file "module" and opens it on infile1.
    void open(const Bytes& bytes)
    {
        ASSERT_TRUE(open_input("module", bytes));
    }
};

// ---------------------------------------------------------------------------------------------

TEST(ReadOneByte, GivesEveryByteUnchangedThen255AtAndAfterTheEnd)
{
    Session s;
    s.open({0x00, 0xFF, 0x1E, 0x1F, 'A'});
    const std::uint8_t expected[] = {0x00, 0xFF, 0x1E, 0x1F, 'A'};
    for (const std::uint8_t byte : expected)
    {
        EXPECT_EQ(s.k.ReadOneByte(s.k.infile1), byte);
        // A 0xFF that is in the file is not the end of it.
        EXPECT_FALSE(s.k.infile1.eof());
    }
    EXPECT_EQ(s.k.ReadOneByte(s.k.infile1), 255);
    EXPECT_TRUE(s.k.infile1.eof());
    EXPECT_EQ(s.k.ReadOneByte(s.k.infile1), 255);
    EXPECT_TRUE(s.k.infile1.eof());
}

TEST(ReadOneByte, EmptyAndMissingFilesGive255)
{
    Session s;
    s.open({});
    EXPECT_EQ(s.k.ReadOneByte(s.k.infile1), 255);
    EXPECT_TRUE(s.k.infile1.eof());

    // A file that cannot be opened reads as an empty one.
    EXPECT_FALSE(s.k.infile1.open("no such module"));
    EXPECT_EQ(s.k.ReadOneByte(s.k.infile1), 255);
    EXPECT_TRUE(s.k.infile1.eof());

    // And the stream can be opened again afterwards, in its good state.
    s.open({'7'});
    EXPECT_EQ(s.k.ReadOneByte(s.k.infile1), '7');
    EXPECT_FALSE(s.k.infile1.eof());
}

// ---------------------------------------------------------------------------------------------

struct LengthCase
{
    const char* name;
    const char* bytes;
    std::int16_t byte_number;
    std::int16_t value;
    std::size_t consumed;
};

const LengthCase kLengths[] = {
    {"five digits", "01234xyz", 4, 1234, 5},
    {"one digit and its UT", "9|x", 1, 9, 2},
    {"two digits and an FT", "47#x", 2, 47, 3},
    {"one byte", "7x", 0, 7, 1},
    {"leading blanks", "  123x", 4, 123, 5},
    {"minus sign", "-0005", 4, -5, 5},
    {"no digits", "abcde", 4, 0, 5},
    {"digits stop at the first non-digit", "12|45", 4, 12, 5},
    {"seven bytes, the widest leader number", "0012345x", 6, 12345, 7},
    {"eight bytes read whole", "00012345x", 7, 12345, 8},
    {"twelve bytes read whole", "000000000471x", 11, 471, 12},
    {"ten digits keep their low 16 bits", "1234567890x", 9, 722, 10},
    {"99999 keeps its low 16 bits", "99999", 4, -31073, 5},
    {"32768 wraps", "32768", 4, -32768, 5},
    {"70000 keeps its low 16 bits", "0070000", 6, 4464, 7},
    {"width 0 asked as -1 reads nothing", "123", -1, 0, 0},
    {"negative width reads nothing", "123", -5, 0, 0},
    {"the file ends inside the number", "12", 4, 12, 2},
    {"the file ends inside a wide number", "12", 9, 12, 2},
    {"empty file", "", 4, 0, 0},
};

TEST(GetLength, ReadsByteNumberPlusOneBytesAsADecimalNumber)
{
    for (const LengthCase& c : kLengths)
    {
        SCOPED_TRACE(c.name);
        Session s;
        s.open(t(c.bytes));
        EXPECT_EQ(s.k.get_length(s.k.infile1, c.byte_number), c.value);
        EXPECT_EQ(s.consumed(), c.consumed);
    }
}

TEST(GetLength, ConsecutiveCallsReadConsecutiveNumbers)
{
    Session s;
    s.open(t("01234005679|#"));
    EXPECT_EQ(s.k.get_length(s.k.infile1, 4), 1234);
    EXPECT_EQ(s.k.get_length(s.k.infile1, 4), 567);
    EXPECT_EQ(s.k.get_length(s.k.infile1, 1), 9);
    EXPECT_EQ(s.consumed(), 12u);
}

// ---------------------------------------------------------------------------------------------

TEST(Strip, SkipsTheCountGivenAndStopsAtTheEnd)
{
    struct Case
    {
        std::int16_t count;
        std::size_t consumed;
        bool at_eof;
    };
    const Case cases[] = {{0, 0, false}, {-1, 0, false},  {-32768, 0, false}, {1, 1, false},
                          {3, 3, false}, {10, 10, false}, {11, 10, true},     {32767, 10, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        Session s;
        s.open(t("0123456789"));
        s.k.strip(s.k.infile1, c.count);
        EXPECT_EQ(s.k.infile1.eof(), c.at_eof);
        EXPECT_EQ(s.consumed(), c.consumed);
    }
}

// ---------------------------------------------------------------------------------------------

// A DDR of exactly `size` bytes (one filler field) followed by one data record.
fixture::Iso8211Builder cel0_with_ddr_of(std::size_t size)
{
    fixture::Iso8211Builder b;
    // Leader 24, one entry of tag + 3 + 1 digits, FT: 33 bytes before the field.
    Bytes field(size - 34, 'x');
    field.push_back(fixture::kFieldTerminator);
    b.ddr({fixture::Field("0000", field)}, fixture::Widths{3, 1});
    b.record({fixture::Field("0001", fixture::subfields({"0"})),
              fixture::Field("CELL", fixture::subfields({"CEL0", "1", "1", "1"})),
              fixture::Field("CVLS", fixture::concat(fixture::be16({1341, -32767}),
                                                     {fixture::kFieldTerminator}))},
             fixture::Widths{3, 3});
    return b;
}

TEST(StripCel0Ddr, LeavesCel0AtTheFirstByteOfItsFirstDataRecord)
{
    const fixture::Iso8211Builder thousand = cel0_with_ddr_of(1000);
    ASSERT_EQ(thousand.record_size(0), 1000u);
    fixture::TransferPlan transfer;
    transfer.rows = 3;
    transfer.cols = 4;
    const fixture::Iso8211Builder usgs = fixture::cel0_module(transfer);
    ASSERT_EQ(usgs.record_size(0), 187u);

    struct Case
    {
        const char* name;
        Bytes bytes;
        std::int16_t ddr_bytes;
        std::size_t next; // offset of the next byte read; the file size when none is left
        bool at_eof;      // the skip ran into the end of the file
    };
    Bytes short_file = t("01000");
    short_file.resize(25, 'x');
    const Case cases[] = {
        {"DDR of 1000 bytes", thousand.bytes(), 1000, 1000, false},
        {"USGS CEL0 DDR", usgs.bytes(), 187, 187, false},
        {"file shorter than its DDR", short_file, 1000, 25, true},
        {"record length without digits", t("abcde12345"), 0, 0, false},
        // The length is counted from the file's first byte, its own five digits included.
        {"record length under five", t("00003abcdefgh"), 3, 3, false},
        {"negative record length", t("-0002abcdefgh"), -2, 0, false},
        {"file shorter than the record length's digits", t("12"), 12, 2, true},
        {"record length alone", t("00005"), 5, 5, false},
        // Reading the length runs into no end of file of its own.
        {"empty file", {}, 0, 0, false},
    };
    // The module's file as its finding opened it is read, and not its name opened again: the
    // name then names nothing.
    for (const bool found_open : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (found_open ? ", found open" : ", by its name"));
            Session s;
            s.files.put("t/1107cel0.ddf", c.bytes);
            s.k.cel0_fileBuffer = "t/1107cel0.ddf";
            if (found_open)
            {
                ASSERT_TRUE(s.k.cel0_opened.open("t/1107cel0.ddf"));
                s.k.cel0_fileBuffer = "t/none.ddf";
            }
            s.k.strip_cel0_ddr();
            EXPECT_EQ(s.k.ddr_bytes, c.ddr_bytes);
            EXPECT_TRUE(s.k.infile1.is_open());
            EXPECT_FALSE(s.k.cel0_opened.is_open());
            s.input_size = c.bytes.size();
            EXPECT_EQ(s.k.infile1.eof(), c.at_eof);
            EXPECT_EQ(s.consumed(), c.next);
        }
    }
}

TEST(StripCel0Ddr, AModuleThatCannotBeOpenedReadsAsEmpty)
{
    Session s;
    s.k.cel0_fileBuffer = "t/1107cel0.ddf";
    s.k.strip_cel0_ddr();
    EXPECT_EQ(s.k.ddr_bytes, 0);
    EXPECT_EQ(s.k.ReadOneByte(s.k.infile1), 255);
    EXPECT_TRUE(s.k.infile1.eof());
}

} // namespace
