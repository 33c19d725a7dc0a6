// Tests of the CEL0 reader: 'D' records, the 'R' record and the leaderless records after it,
// BI16 and BFP32 values, the grid row they fill and the running elevation range.
#include "core/KELVANE7.h"
#include "core/elevation_range.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/bfp32_reference.h"
#include "tests/support/byte_compare.h"
#include "tests/support/iso8211_builder.h"
#include "tests/support/memory_files.h"
#include "tests/support/reader_session.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

using fixture::Bytes;
using fixture::Field;
using fixture::Iso8211Builder;

constexpr std::int16_t kVoid = -32767;

enum class Layout
{
    kD, // every record with its own leader
    kR  // an 'R' record, then leaderless records
};

// The values followed by the field terminator: a CVLS field.
Bytes with_ft(Bytes values)
{
    values.push_back(fixture::kFieldTerminator);
    return values;
}

// BFP32 bit patterns, most significant byte first.
Bytes be32_words(const std::vector<std::uint32_t>& words)
{
    Bytes out;
    for (const std::uint32_t w : words)
    {
        out.push_back(static_cast<std::uint8_t>(w >> 24));
        out.push_back(static_cast<std::uint8_t>((w >> 16) & 0xFFU));
        out.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFFU));
        out.push_back(static_cast<std::uint8_t>(w & 0xFFU));
    }
    return out;
}

// Appends one CEL0 data record holding `cvls` (values and FT) for grid row `row` (from 0), as
// USGS writes it: in the 'D' layout the record number and row unpadded with three-digit
// directory numbers where they fit; in the 'R' layout everything seven digits wide, so the first
// record's directory fits them all.
void add_record(Iso8211Builder& b, Layout layout, std::int32_t row, Bytes cvls)
{
    if (layout == Layout::kD)
    {
        const std::string number = std::to_string(row + 1);
        const std::int32_t length_width = cvls.size() < 1000 ? 3 : 0;
        b.record({Field("0001", fixture::subfields({std::to_string(row)})),
                  Field("CELL", fixture::subfields({"CEL0", number, number, "1"})),
                  Field("CVLS", std::move(cvls))},
                 fixture::Widths{length_width, 3});
        return;
    }
    const std::string number = fixture::zero_padded(row + 1, 7);
    b.record({Field("0001", fixture::subfields({number})),
              Field("CELL", fixture::subfields({"CEL0", number, number, "1"})),
              Field("CVLS", std::move(cvls))},
             fixture::Widths{0, 2});
    if (row == 0)
    {
        b.reuse_leader();
    }
}

// Distinct-looking values from -500 to 2499: negatives above -1000 and a spread of positives.
std::vector<std::int16_t> sample_values(std::size_t count, int seed)
{
    std::vector<std::int16_t> values;
    for (std::size_t i = 0; i < count; ++i)
    {
        values.push_back(static_cast<std::int16_t>(
            static_cast<int>((i * 37 + 11U * static_cast<unsigned>(seed)) % 3000U) - 500));
    }
    return values;
}

// The same values with a fraction that truncation toward zero drops and rounding or flooring
// would not: +0.75 on the positives, -0.5 on the negatives.
std::vector<float> with_fractions(const std::vector<std::int16_t>& values)
{
    std::vector<float> out;
    for (const std::int16_t v : values)
    {
        out.push_back(static_cast<float>(v) + (v < 0 ? -0.5F : 0.75F));
    }
    return out;
}

// A converter that runs nothing, CEL0 served from memory on infile1, the console captured.
struct Cel0 : fixture::ReaderSession
{
    // Opens bytes on infile1 with a raw grid of rows x cols and the data type given.
    void start(const Bytes& bytes, char datatype, std::int16_t rows, std::int16_t cols)
    {
        k.datatype = datatype;
        k.nrows = rows;
        k.ncols = cols;
        ASSERT_TRUE(k.setup_array(rows, cols));
        ASSERT_TRUE(open_input("t/1107cel0.ddf", bytes));
    }

    std::vector<std::int16_t> row(std::int16_t r) const
    {
        return std::vector<std::int16_t>(k.raw_array[r], k.raw_array[r] + k.ncols);
    }
};

using fixture::slice;

std::vector<std::int16_t> voids(std::size_t count)
{
    return std::vector<std::int16_t>(count, kVoid);
}

// ---------------------------------------------------------------------------------------------
// Whole records: the value count comes from the last directory entry.

struct RecordCase
{
    const char* name;
    Layout layout;
    fixture::Encoding encoding;
    std::size_t values;
    const char* entry;         // the last directory entry as written
    const char* leader_widths; // leader positions 20 and 21
    const char* console;       // what the record prints
};

// A CVLS field of 1000 bytes or more needs four digits for its length: 500 BI16 or 250 BFP32
// values, so every 10 m grid and every BFP32 30 m grid.
const RecordCase kRecords[] = {
    {"D BI16 as in transfer 1183", Layout::kD, fixture::Encoding::kBi16, 379, "CVLS759013", "33",
     ""},
    {"D BI16 one value", Layout::kD, fixture::Encoding::kBi16, 1, "CVLS003013", "33", ""},
    {"D BFP32", Layout::kD, fixture::Encoding::kBfp32, 200, "CVLS801013", "33", ""},
    {"D BI16 499 values, the widest three-digit length", Layout::kD, fixture::Encoding::kBi16, 499,
     "CVLS999013", "33", ""},
    {"D BI16 500 values", Layout::kD, fixture::Encoding::kBi16, 500, "CVLS1001013", "43", ""},
    {"D BI16 10 m, 1050 values", Layout::kD, fixture::Encoding::kBi16, 1050, "CVLS2101013", "43",
     ""},
    {"D BFP32 249 values, the widest three-digit length", Layout::kD, fixture::Encoding::kBfp32,
     249, "CVLS997013", "33", ""},
    {"D BFP32 250 values", Layout::kD, fixture::Encoding::kBfp32, 250, "CVLS1001013", "43", ""},
    {"D BFP32 30 m, 339 values", Layout::kD, fixture::Encoding::kBfp32, 339, "CVLS1357013", "43",
     ""},
    {"D BFP32 10 m, 1087 values", Layout::kD, fixture::Encoding::kBfp32, 1087, "CVLS4349013", "43",
     ""},
    {"R BI16 2403 bytes", Layout::kR, fixture::Encoding::kBi16, 1201, "CVLS240331", "42",
     "data_elements is:  600\n\ncomputing.....\n"},
    {"R BFP32 4805 bytes", Layout::kR, fixture::Encoding::kBfp32, 1201, "CVLS480531", "42",
     "data_elements is:  1201\n\ncomputing.....\n"},
    {"R BI16 350 values", Layout::kR, fixture::Encoding::kBi16, 350, "CVLS70131", "32",
     "data_elements is:  175\n\ncomputing.....\n"},
};

// Both records of a pair are read in full, the second one from where the first left off.
TEST(Cel0Record, StoresEveryValueOfTheLastFieldAndEndsAtTheNextRecord)
{
    for (const RecordCase& c : kRecords)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> ints = sample_values(c.values, 1);
        const std::vector<float> floats = with_fractions(ints);
        const bool bi16 = c.encoding == fixture::Encoding::kBi16;
        Iso8211Builder b;
        for (std::int32_t row = 0; row < 2; ++row)
        {
            add_record(b, c.layout, row,
                       with_ft(bi16 ? fixture::be16(ints) : fixture::be32f(floats)));
        }
        const Bytes bytes = b.bytes();
        const std::string entry = c.entry;
        ASSERT_EQ(slice(bytes, b.base_address(0) - 1 - entry.size(), entry.size()), entry);
        ASSERT_EQ(slice(bytes, 20, 2), c.leader_widths);

        Cel0 s;
        s.start(bytes, bi16 ? 'I' : 'F', 2, static_cast<std::int16_t>(c.values));
        s.k.get_data(0);
        EXPECT_EQ(s.k.elements_field_width, c.leader_widths[0] - '0');
        EXPECT_EQ(s.k.data_offset_width, c.leader_widths[1] - '0');
        EXPECT_EQ(s.k.data_elements, static_cast<std::int16_t>(c.values));
        // Truncation toward zero takes 12.75 to 12 and -12.5 to -12: the integers written.
        EXPECT_EQ(s.row(0), ints);
        EXPECT_EQ(s.console.output(), c.console);
        s.k.get_data(1);
        EXPECT_EQ(s.row(1), ints);
        EXPECT_EQ(s.k.miscounted_records, 0);
        EXPECT_EQ(s.k.damaged_records, 0);
        EXPECT_EQ(s.consumed(), bytes.size());
    }
}

TEST(Cel0Record, RRecordWithPositionSize3IsReadByItsLeaderWidths)
{
    // Entries "CVLS" "07" "031": a two-digit length and a three-digit position.
    Iso8211Builder b;
    for (std::int32_t row = 0; row < 4; ++row)
    {
        const std::string number = fixture::zero_padded(row + 1, 7);
        b.record({Field("0001", fixture::subfields({number})),
                  Field("CELL", fixture::subfields({"CEL0", number, number, "1"})),
                  Field("CVLS",
                        with_ft(fixture::be16({100, 200, static_cast<std::int16_t>(300 + row)})))},
                 fixture::Widths{0, 3});
        if (row == 0)
        {
            b.reuse_leader();
        }
    }
    const Bytes bytes = b.bytes();
    const std::size_t base = b.base_address(0);
    ASSERT_EQ(slice(bytes, 20, 2), "23");
    ASSERT_EQ(slice(bytes, base - 10, 10), "CVLS07031\x1e");

    Cel0 s;
    s.start(bytes, 'I', 4, 3);
    s.k.get_data(0);
    EXPECT_EQ(s.k.elements_field_width, 2);
    EXPECT_EQ(s.k.data_offset_width, 3);
    EXPECT_EQ(s.k.data_elements, 3);
    EXPECT_EQ(s.k.data_offset, 31);
    EXPECT_EQ(s.console.output(), "data_elements is:  1\n\ncomputing.....\n");
    for (std::int16_t row = 1; row < 4; ++row)
    {
        s.k.get_data(row);
    }
    for (std::int16_t row = 0; row < 4; ++row)
    {
        EXPECT_EQ(s.row(row),
                  (std::vector<std::int16_t>{100, 200, static_cast<std::int16_t>(300 + row)}))
            << "row " << row;
    }
    EXPECT_EQ(s.consumed(), bytes.size());
}

TEST(Cel0Record, DRecordWithLastEntry769At040Holds384Values)
{
    const std::vector<std::int16_t> values = sample_values(384, 2);
    Bytes cell(37, 'x');
    cell.push_back(fixture::kFieldTerminator);
    Iso8211Builder b;
    b.record({Field("0001", fixture::subfields({"0"})), Field("CELL", cell),
              Field("CVLS", with_ft(fixture::be16(values)))},
             fixture::Widths{3, 3});
    const Bytes bytes = b.bytes();
    const std::size_t base = b.base_address(0);
    ASSERT_EQ(slice(bytes, base - 11, 11), "CVLS769040\x1e");
    ASSERT_EQ(b.field_offset(0, 2), base + 40);

    Cel0 s;
    s.start(bytes, 'I', 1, 384);
    s.k.get_data(0);
    EXPECT_EQ(s.k.data_pointer, static_cast<std::int16_t>(base));
    EXPECT_EQ(s.k.data_offset, 40);
    EXPECT_EQ(s.k.data_elements, 384);
    EXPECT_EQ(s.row(0), values);
    EXPECT_EQ(s.consumed(), bytes.size());
}

TEST(Cel0Record, DRecordWithFourDigitLength1537Holds384Bfp32Values)
{
    // 384 BFP32 values make a field of 1537 bytes: leader widths 4 and 3, and the last entry's
    // length is the four characters at data_pointer - 8.
    const std::vector<std::int16_t> ints = sample_values(384, 3);
    const std::vector<float> floats(ints.begin(), ints.end());
    Bytes cell(37, 'x');
    cell.push_back(fixture::kFieldTerminator);
    Iso8211Builder b;
    b.record({Field("0001", fixture::subfields({"0"})), Field("CELL", cell),
              Field("CVLS", with_ft(fixture::be32f(floats)))},
             fixture::Widths{0, 3});
    const Bytes bytes = b.bytes();
    const std::size_t base = b.base_address(0);
    ASSERT_EQ(slice(bytes, 20, 2), "43");
    ASSERT_EQ(slice(bytes, base - 12, 12), "CVLS1537040\x1e");

    Cel0 s;
    s.start(bytes, 'F', 1, 384);
    s.k.get_data(0);
    // (1537 - 1) / 2 = 768 byte pairs, halved again for four-byte values.
    EXPECT_EQ(s.k.data_elements, 384);
    EXPECT_EQ(s.k.data_offset, 40);
    EXPECT_EQ(s.row(0), ints);
    EXPECT_EQ(s.consumed(), bytes.size());
}

TEST(Cel0Record, EvenFieldLengthDropsTheOddByte)
{
    // A 768-byte field: 383 values, one stray byte, FT.
    const std::vector<std::int16_t> values = sample_values(383, 4);
    Bytes cvls = fixture::be16(values);
    cvls.push_back(0xAB);
    Iso8211Builder b;
    add_record(b, Layout::kD, 0, with_ft(cvls));
    const Bytes bytes = b.bytes();
    ASSERT_EQ(slice(bytes, b.base_address(0) - 11, 11), "CVLS768013\x1e");

    Cel0 s;
    s.start(bytes, 'I', 1, 384);
    s.k.get_data(0);
    EXPECT_EQ(s.k.data_elements, 383);
    std::vector<std::int16_t> expected = values;
    expected.push_back(kVoid);
    EXPECT_EQ(s.row(0), expected);
    // The record is taken to its end, its FT with it.
    EXPECT_EQ(s.consumed(), bytes.size());
}

// ---------------------------------------------------------------------------------------------
// Values and the range they enter, in both layouts.

// A record pair whose second record carries cvls: a 'D' record, or a leaderless one after an
// 'R' record (so the value goes through the leaderless reader). The first record holds `first`.
Bytes second_record_with(Layout layout, const Bytes& first, const Bytes& cvls)
{
    Iso8211Builder b;
    add_record(b, layout, 0, with_ft(first));
    add_record(b, layout, 1, with_ft(cvls));
    return b.bytes();
}

struct Bi16Case
{
    std::uint8_t high;
    std::uint8_t low;
    std::int16_t stored;
    std::int16_t min;
    std::int16_t max;
};

const Bi16Case kBi16[] = {
    {0x80, 0x01, -32767, 9000, 0}, // void: no part in the range, which has no elevation
    {0x80, 0x02, -32766, 9000, 0}, // fill
    {0xFC, 0x18, -1000, 9000, 0},  // -1000 takes no part either
    {0xFC, 0x19, -999, -999, -999}, {0xFF, 0xFF, -1, -1, -1},
    {0x00, 0x00, 0, 0, 0},          {0x05, 0x3D, 1341, 1341, 1341},
    {0x23, 0x28, 9000, 9000, 9000}, {0x75, 0x30, 30000, 30000, 30000},
    {0x75, 0x31, 30001, 9000, 0}, // above 30000: void, in no range
    {0x7F, 0xFF, 32767, 9000, 0},   {0x80, 0x00, -32768, 9000, 0},
    {0x1E, 0x1F, 7711, 7711, 7711}, // terminator bytes as value bytes
};

TEST(Cel0Values, Bi16IsMostSignificantByteFirstInEveryLayout)
{
    for (const Layout layout : {Layout::kD, Layout::kR})
    {
        for (const Bi16Case& c : kBi16)
        {
            SCOPED_TRACE(testing::Message() << (layout == Layout::kD ? "D " : "leaderless ")
                                            << int{c.high} << " " << int{c.low});
            // The first record's value is a void, so only the second one's enters the range.
            Cel0 s;
            s.start(second_record_with(layout, fixture::be16({kVoid}), {c.high, c.low}), 'I', 2, 1);
            s.k.get_data(0);
            s.k.get_data(1);
            EXPECT_EQ(s.row(1), std::vector<std::int16_t>{c.stored});
            const dem::ElevationRange range = dem::whole_unit_range(s.k);
            EXPECT_EQ(range.min, c.min);
            EXPECT_EQ(range.max, c.max);
            EXPECT_EQ(s.consumed(), s.input_size);
        }
    }
}

struct Bfp32Case
{
    std::uint32_t word;
    std::int16_t stored;
    std::int16_t min;
    std::int16_t max;
};

const Bfp32Case kBfp32[] = {
    {0x449A5000, 1234, 1234, 1234},    // 1234.5
    {0xC6FFFE00, -32767, 9000, 0},     // -32767.0, the void
    {0x3F800000, 1, 1, 1},             // 1.0
    {0xBF400000, 0, 0, 0},             // -0.75
    {0xC1CB3333, -25, -25, -25},       // -25.4
    {0x461C3C00, 9999, 9999, 9999},    // 9999.0
    {0x46EA6000, 30000, 30000, 30000}, // 30000.0
    {0x46FFFE00, 32767, 9000, 0},      // 32767.0: void, in no range
    {0x46FFFFFF, 32767, 9000, 0},      // 32767.998
    {0xC7000000, -32768, 9000, 0},     // -32768.0, the lowest 16-bit value
    {0xC7000080, -32768, 9000, 0},     // -32768.5 truncates to -32768
    // Beyond 16 bits: the void, never the low 16 bits (25536, 4464, 536, 31072).
    {0x47000000, -32767, 9000, 0}, // 32768.0
    {0xC7000100, -32767, 9000, 0}, // -32769.0
    {0xC71C4000, -32767, 9000, 0}, // -40000.0
    {0x4788B800, -32767, 9000, 0}, // 70000.0
    {0xC77DE800, -32767, 9000, 0}, // -65000.0
    {0xC7C35000, -32767, 9000, 0}, // -100000.0
    {0x471C4000, -32767, 9000, 0}, // 40000.0
    {0x4F000000, -32767, 9000, 0}, // 2^31
    {0x00000001, 0, 0, 0},         // smallest subnormal pattern
    {0x80000000, 0, 0, 0},         // -0
    {0x5EFFFFFF, -32767, 9000, 0}, // 2^63 - 2^39
    {0x5F000000, -32767, 9000, 0}, // 2^63: no 64-bit integer
    {0xDF000000, -32767, 9000, 0}, // -2^63: magnitude 2^63
    {0x7F800000, -32767, 9000, 0}, // exponent field 255, fraction 0
    {0xFFFFFFFF, -32767, 9000, 0}, // exponent field 255, fraction not 0
};

TEST(Cel0Values, Bfp32IsTruncatedTowardZeroInEveryLayout)
{
    for (const Layout layout : {Layout::kD, Layout::kR})
    {
        for (const Bfp32Case& c : kBfp32)
        {
            SCOPED_TRACE(testing::Message()
                         << (layout == Layout::kD ? "D " : "leaderless ") << std::hex << c.word);
            Cel0 s;
            s.start(second_record_with(layout, be32_words({0xC6FFFE00}), be32_words({c.word})), 'F',
                    2, 1);
            s.k.get_data(0);
            s.k.get_data(1);
            EXPECT_EQ(s.row(1), std::vector<std::int16_t>{c.stored});
            const dem::ElevationRange range = dem::whole_unit_range(s.k);
            EXPECT_EQ(range.min, c.min);
            EXPECT_EQ(range.max, c.max);
        }
    }
}

struct RangeCase
{
    const char* name;
    std::vector<std::vector<std::int16_t>> rows;
    std::int16_t min;
    std::int16_t max;
};

// The Type A range is that of the elevations the rows hold, -999 to 30000, whatever their sign
// or size; 9000 and 0 when there is none. Each row's ranges are kept as it is read, every
// column's with them.
TEST(Cel0Values, RangeIsThatOfTheElevationsOfTheRows)
{
    const RangeCase cases[] = {
        {"all negative", {{-5, -20}, {-999, -1000}, {-32767, -32766}}, -999, -5},
        {"all above 9000", {{9001, 12000}, {30000, 9500}}, 9001, 30000},
        {"9000 itself", {{9000}}, 9000, 9000},
        // The extremes come first, so the later rows must not reset them.
        {"range over several rows", {{50, 300}, {100, 200}, {150, 250}}, 50, 300},
        {"voids and fill only", {{-32767, -32766}, {-32767, -32767}}, 9000, 0},
        {"zero", {{0, 0}}, 0, 0},
        // Rows of more than eight values: the first eight of each are taken a lane each.
        {"-1000 in every lane takes no part",
         {{-1000, -1000, -1000, -1000, -1000, -1000, -1000, -1000, -1000}},
         9000,
         0},
        {"-999 in the lanes takes part, -1000 and below do not",
         {{-1000, -999, 500, -32767, -32766, -1001, 7, 8000, 3, 40}},
         -999,
         8000},
        {"above 9000 in the lanes, above 30000 in no range",
         {{9001, 12000, 30000, 30001, 9500, 10000, 20000, 32767, 9002, 31000}},
         9001,
         30000},
        {"extremes in the second row's lanes and tails",
         {{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600,
           1700},
          {-1000, 2000, 1000, 50, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000,
           1000, 2500}},
         50,
         2500},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto cols = static_cast<std::int16_t>(c.rows[0].size());
        Iso8211Builder b;
        for (std::size_t r = 0; r < c.rows.size(); ++r)
        {
            add_record(b, Layout::kD, static_cast<std::int32_t>(r),
                       with_ft(fixture::be16(c.rows[r])));
        }
        Cel0 s;
        s.start(b.bytes(), 'I', static_cast<std::int16_t>(c.rows.size()), cols);
        for (std::size_t r = 0; r < c.rows.size(); ++r)
        {
            s.k.get_data(static_cast<std::int16_t>(r));
            EXPECT_EQ(s.row(static_cast<std::int16_t>(r)), c.rows[r]);
        }
        const dem::ElevationRange range = dem::whole_unit_range(s.k);
        EXPECT_EQ(range.min, c.min);
        EXPECT_EQ(range.max, c.max);
        // Each column's range is that of its own cells.
        for (std::int16_t col = 0; col < cols; ++col)
        {
            std::int16_t low = 32767;
            std::int16_t high = 0;
            bool any = false;
            for (const std::vector<std::int16_t>& row : c.rows)
            {
                const std::int16_t e = row[static_cast<std::size_t>(col)];
                if (e > -1000 && e <= 30000)
                {
                    low = any ? std::min(low, e) : e;
                    high = any ? std::max(high, e) : e;
                    any = true;
                }
            }
            const dem::ElevationRange column = dem::profile_range(s.k, col);
            EXPECT_EQ(column.min, low) << "column " << col;
            EXPECT_EQ(column.max, high) << "column " << col;
        }
    }
}

// BFP32 words are taken many at a time where every word of a run truncates in 32 bits, one at
// a time elsewhere: rows mixing the two, and rows longer than the grid, store what the long
// way of decoding gives for each word, and keep the range.
TEST(Cel0Values, Bfp32RunsAndSingleWordsStoreTheSameElevations)
{
    std::vector<std::uint32_t> words;
    for (int i = 0; i < 300; ++i)
    {
        const float v = static_cast<float>(i * 7 % 500) - 120.25F;
        std::uint32_t w = 0;
        std::memcpy(&w, &v, sizeof w);
        words.push_back(w);
    }
    // 2^31, 3e9 and 1e12 of both signs, a subnormal, zero, an infinity and a NaN, each in a
    // different run of 64.
    const std::uint32_t specials[] = {0x4F000000U, 0x4F32D05EU, 0xD3689E0EU, 0x00000001U,
                                      0x00000000U, 0x7F800000U, 0x7FC00000U, 0xCF000000U};
    for (std::size_t s = 0; s < std::size(specials); ++s)
    {
        words[10 + 37 * s] = specials[s];
    }
    for (const std::int16_t cols : {std::int16_t{300}, std::int16_t{250}})
    {
        SCOPED_TRACE(cols);
        Iso8211Builder b;
        add_record(b, Layout::kD, 0, with_ft(be32_words(words)));
        Cel0 s;
        s.start(b.bytes(), 'F', 1, cols);
        s.k.get_data(0);
        std::vector<std::int16_t> expected;
        std::int16_t min = 32767;
        std::int16_t max = -32768;
        for (std::size_t i = 0; i < static_cast<std::size_t>(cols); ++i)
        {
            const std::int16_t e = bfp32_reference::power_sum_decode(words[i]).elevation;
            expected.push_back(e);
            if (e > -1000 && e <= 30000)
            {
                min = std::min(min, e);
                max = std::max(max, e);
            }
        }
        EXPECT_EQ(s.row(0), expected);
        EXPECT_EQ(s.k.min_elevation, min);
        EXPECT_EQ(s.k.max_elevation, max);
    }
}

// ---------------------------------------------------------------------------------------------
// The 'R' record and the leaderless records after it, over a whole module.

TEST(Cel0Leaderless, EveryRowIsReadAndEachRecordEndsWhereTheNextStarts)
{
    for (const fixture::Encoding encoding : {fixture::Encoding::kBi16, fixture::Encoding::kBfp32})
    {
        const bool bi16 = encoding == fixture::Encoding::kBi16;
        SCOPED_TRACE(bi16 ? "BI16" : "BFP32");
        fixture::TransferPlan transfer;
        transfer.rows = 12; // two-digit record numbers from the tenth record on
        transfer.cols = 7;
        transfer.encoding = encoding;
        transfer.layout = fixture::Cel0Layout::kR;
        transfer.bi16 = sample_values(12 * 7, 5);
        transfer.bfp32 = with_fractions(transfer.bi16);
        const Iso8211Builder b = fixture::cel0_module(transfer);
        const Bytes bytes = b.bytes();

        // After row r the stream stands at the next record, in either encoding.
        for (std::int16_t last = 0; last < 12; ++last)
        {
            SCOPED_TRACE(testing::Message() << "through row " << last);
            Cel0 s;
            s.k.cel0_fileBuffer = "t/1107cel0.ddf";
            s.start(bytes, bi16 ? 'I' : 'F', 12, 7);
            s.k.strip_cel0_ddr();
            for (std::int16_t r = 0; r <= last; ++r)
            {
                s.k.get_data(r);
            }
            const std::size_t next =
                last + 2 < 13 ? b.record_offset(static_cast<std::size_t>(last) + 2) : bytes.size();
            EXPECT_EQ(s.consumed(), next);
            if (last < 11)
            {
                continue;
            }
            for (std::int16_t r = 0; r < 12; ++r)
            {
                const std::vector<std::int16_t> expected(transfer.bi16.begin() + r * 7,
                                                         transfer.bi16.begin() + r * 7 + 7);
                EXPECT_EQ(s.row(r), expected) << "row " << r;
            }
            const std::string line = bi16 ? "data_elements is:  3\n\ncomputing.....\n"
                                          : "data_elements is:  7\n\ncomputing.....\n";
            EXPECT_EQ(s.console.output(), line);
        }
    }
}

TEST(Cel0Leaderless, ALeaderlessRecordWhoseByte6IsDIsADamagedRecordNumber)
{
    Iso8211Builder b;
    for (std::int32_t row = 0; row < 3; ++row)
    {
        add_record(b, Layout::kR, row,
                   with_ft(fixture::be16({100, 200, static_cast<std::int16_t>(300 + row)})));
    }
    b.set_leader_byte(1, 6, 'D');
    const Bytes bytes = b.bytes();
    ASSERT_EQ(slice(bytes, b.record_offset(1), 8), "000000D\x1e");

    Cel0 s;
    s.start(bytes, 'I', 3, 3);
    for (std::int16_t row = 0; row < 3; ++row)
    {
        s.k.get_data(row);
    }
    // The record is where the 'R' record's field area puts it, but its number is no number:
    // its cells stay void, and the record after it is read in step.
    EXPECT_EQ(s.k.leader_id, 'R');
    EXPECT_EQ(s.k.damaged_records, 1);
    EXPECT_FALSE(s.k.cel0_lost);
    EXPECT_EQ(s.row(0), (std::vector<std::int16_t>{100, 200, 300}));
    EXPECT_EQ(s.row(1), voids(3));
    EXPECT_EQ(s.row(2), (std::vector<std::int16_t>{100, 200, 302}));
    EXPECT_EQ(s.consumed(), bytes.size());
}

// ---------------------------------------------------------------------------------------------
// Data types other than 'I' and 'F'.

TEST(Cel0Record, OtherDataTypesReadNoValues)
{
    struct Case
    {
        const char* name;
        Layout layout;
        const char* console;
    };
    const Case cases[] = {
        {"D record", Layout::kD, ""},
        {"R record", Layout::kR, "data_elements is:  1\n\ncomputing.....\n"},
    };
    for (const Case& c : cases)
    {
        for (const char datatype : {'X', '\0', 'i'})
        {
            SCOPED_TRACE(testing::Message() << c.name << " " << int{datatype});
            Iso8211Builder b;
            add_record(b, c.layout, 0, with_ft(fixture::be16({100, 200, 300})));
            add_record(b, c.layout, 1, with_ft(fixture::be16({400, 500, 600})));
            Cel0 s;
            s.start(b.bytes(), datatype, 2, 3);
            s.k.get_data(0);
            EXPECT_EQ(s.row(0), voids(3));
            EXPECT_EQ(s.console.output(), c.console);
            // The whole record, found by its framing all the same.
            EXPECT_EQ(s.consumed(), b.record_offset(1));
        }
    }
}

TEST(Cel0Leaderless, OtherDataTypesAreASeriousError)
{
    for (const char datatype : {'X', '\0', 'i'})
    {
        SCOPED_TRACE(int{datatype});
        Iso8211Builder b;
        add_record(b, Layout::kR, 0, with_ft(fixture::be16({100, 200, 300})));
        add_record(b, Layout::kR, 1, with_ft(fixture::be16({400, 500, 600})));
        Cel0 s;
        s.start(b.bytes(), 'I', 2, 3);
        s.k.get_data(0);
        ASSERT_EQ(s.row(0), (std::vector<std::int16_t>{100, 200, 300}));
        const std::size_t before = s.console.output().size();
        s.k.datatype = datatype;
        s.k.get_data(1);
        EXPECT_EQ(s.row(1), voids(3));
        EXPECT_EQ(s.console.output().substr(before), "serious error\n");
        // The record is passed over whole all the same.
        EXPECT_EQ(s.consumed(), s.input_size);
    }
}

// ---------------------------------------------------------------------------------------------
// Records that hold more or fewer values than the grid has columns.

TEST(Cel0Record, SurplusValuesAreDroppedAndMissingOnesStayVoid)
{
    struct Case
    {
        const char* name;
        Layout layout;
        fixture::Encoding encoding;
        std::int16_t cols;
        std::vector<std::vector<std::int16_t>> records;
        std::vector<std::vector<std::int16_t>> rows;
        std::int16_t min;
        std::int16_t max;
    };
    const Case cases[] = {
        // The dropped values are not in the grid and take no part in the range.
        {"surplus, D BI16",
         Layout::kD,
         fixture::Encoding::kBi16,
         3,
         {{10, 20, 30, 5000, -500}, {60, 70, 80, 4000, 1}},
         {{10, 20, 30}, {60, 70, 80}},
         10,
         80},
        {"surplus, leaderless BI16",
         Layout::kR,
         fixture::Encoding::kBi16,
         3,
         {{10, 20, 30, 5000, -500}, {60, 70, 80, 4000, 1}, {90, 91, 92, 3, 8000}},
         {{10, 20, 30}, {60, 70, 80}, {90, 91, 92}},
         10,
         92},
        {"surplus, leaderless BFP32",
         Layout::kR,
         fixture::Encoding::kBfp32,
         2,
         {{10, 20, 30}, {60, 70, 8000}, {90, 91, -999}},
         {{10, 20}, {60, 70}, {90, 91}},
         10,
         91},
        {"fewer, D BI16",
         Layout::kD,
         fixture::Encoding::kBi16,
         5,
         {{10, 20, 30}, {40, 50, 60}},
         {{10, 20, 30, kVoid, kVoid}, {40, 50, 60, kVoid, kVoid}},
         10,
         60},
        {"fewer, leaderless BFP32",
         Layout::kR,
         fixture::Encoding::kBfp32,
         4,
         {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
         {{10, 20, 30, kVoid}, {40, 50, 60, kVoid}, {70, 80, 90, kVoid}},
         10,
         90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool bi16 = c.encoding == fixture::Encoding::kBi16;
        Iso8211Builder b;
        for (std::size_t r = 0; r < c.records.size(); ++r)
        {
            const std::vector<float> floats(c.records[r].begin(), c.records[r].end());
            add_record(b, c.layout, static_cast<std::int32_t>(r),
                       with_ft(bi16 ? fixture::be16(c.records[r]) : fixture::be32f(floats)));
        }
        const Bytes bytes = b.bytes();
        Cel0 s;
        s.start(bytes, bi16 ? 'I' : 'F', static_cast<std::int16_t>(c.rows.size()), c.cols);
        for (std::size_t r = 0; r < c.rows.size(); ++r)
        {
            s.k.get_data(static_cast<std::int16_t>(r));
            EXPECT_EQ(s.row(static_cast<std::int16_t>(r)), c.rows[r]) << "row " << r;
        }
        EXPECT_EQ(s.k.min_elevation, c.min);
        EXPECT_EQ(s.k.max_elevation, c.max);
        // In step to the end.
        EXPECT_EQ(s.consumed(), bytes.size());
    }
}

TEST(Cel0Record, AFileThatEndsInsideARecordLeavesTheRestOfTheRowVoid)
{
    const std::vector<std::int16_t> values = {10, 20, 30, 40, 50};
    for (const fixture::Encoding encoding : {fixture::Encoding::kBi16, fixture::Encoding::kBfp32})
    {
        const bool bi16 = encoding == fixture::Encoding::kBi16;
        const std::size_t width = bi16 ? 2 : 4;
        Iso8211Builder b;
        const std::vector<float> floats(values.begin(), values.end());
        add_record(b, Layout::kD, 0,
                   with_ft(bi16 ? fixture::be16(values) : fixture::be32f(floats)));
        const std::size_t first_value = b.field_offset(0, 2);
        // Cut after 0 to 5 whole values and after half of the next one, and inside the leader.
        for (std::size_t whole = 0; whole <= 5; ++whole)
        {
            for (const std::size_t part : {std::size_t{0}, width / 2})
            {
                if (whole == 5 && part > 0)
                {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << (bi16 ? "BI16 " : "BFP32 ") << whole
                                                << " values and " << part << " bytes");
                Bytes bytes = b.bytes();
                bytes.resize(first_value + whole * width + part);
                Cel0 s;
                s.start(bytes, bi16 ? 'I' : 'F', 1, 5);
                s.k.get_data(0);
                std::vector<std::int16_t> expected = voids(5);
                std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(whole),
                          expected.begin());
                EXPECT_EQ(s.row(0), expected);
                EXPECT_TRUE(s.k.infile1.eof());
            }
        }
        for (const std::size_t cut :
             {std::size_t{0}, std::size_t{3}, std::size_t{7}, std::size_t{20}})
        {
            SCOPED_TRACE(testing::Message() << "cut at " << cut);
            Bytes bytes = b.bytes();
            bytes.resize(cut);
            Cel0 s;
            s.start(bytes, bi16 ? 'I' : 'F', 1, 5);
            s.k.get_data(0);
            EXPECT_EQ(s.row(0), voids(5));
            EXPECT_TRUE(s.k.infile1.eof());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The values are taken in blocks from the stream's 64 KiB read-ahead: read from a file on disk,
// where records and values straddle the ends of the read-ahead, a module fills the grid and
// leaves every member as it does read from one buffer in memory, whole or cut inside a value.

struct Cel0Members
{
    std::vector<std::int16_t> grid;
    std::int16_t rows_read = 0;
    std::int16_t min = 0, max = 0, data_elements = 0;

    bool operator==(const Cel0Members& o) const
    {
        return grid == o.grid && rows_read == o.rows_read && min == o.min && max == o.max &&
               data_elements == o.data_elements;
    }
};

std::ostream& operator<<(std::ostream& os, const Cel0Members& m)
{
    return os << "rows read " << m.rows_read << ", range " << m.min << " to " << m.max
              << ", elements " << m.data_elements << ", grid of " << m.grid.size();
}

// Reads every record of the CEL0 module at `name` as a run does.
Cel0Members read_module(const std::string& name, const fixture::TransferPlan& plan)
{
    fixture::ScriptedConsole console;
    platform::ConsoleGuard console_guard(console);
    kelvane4 k{kelvane4::NoRun{}};
    k.datatype = plan.encoding == fixture::Encoding::kBi16 ? 'I' : 'F';
    k.nrows = static_cast<std::int16_t>(plan.rows);
    k.ncols = static_cast<std::int16_t>(plan.cols);
    Cel0Members m;
    if (!k.setup_array(k.nrows, k.ncols))
    {
        return m;
    }
    k.cel0_fileBuffer = name;
    k.strip_cel0_ddr();
    for (std::int16_t r = 0; r < k.nrows && !k.infile1.at_end(); ++r)
    {
        k.get_data(r);
        if (!k.infile1.eof())
        {
            ++m.rows_read;
        }
    }
    for (std::int16_t r = 0; r < k.nrows; ++r)
    {
        m.grid.insert(m.grid.end(), k.raw_array[r], k.raw_array[r] + k.ncols);
    }
    m.min = k.min_elevation;
    m.max = k.max_elevation;
    m.data_elements = k.data_elements;
    return m;
}

TEST(Cel0ReadAhead, FileOnDiskReadsAsOneBufferDoes)
{
    struct Case
    {
        const char* name;
        fixture::Encoding encoding;
        fixture::Cel0Layout layout;
    };
    const Case cases[] = {
        {"BI16 D", fixture::Encoding::kBi16, fixture::Cel0Layout::kD},
        {"BI16 R", fixture::Encoding::kBi16, fixture::Cel0Layout::kR},
        {"BFP32 D", fixture::Encoding::kBfp32, fixture::Cel0Layout::kD},
        {"BFP32 R", fixture::Encoding::kBfp32, fixture::Cel0Layout::kR},
    };
    fixture::TempDir dir;
    for (const Case& c : cases)
    {
        fixture::TransferPlan plan;
        plan.encoding = c.encoding;
        plan.layout = c.layout;
        // Some 160 KiB of BFP32 and 80 of BI16: the read-ahead ends inside records and values.
        plan.rows = 40;
        plan.cols = 1001;
        const std::vector<std::int16_t> values =
            sample_values(static_cast<std::size_t>(plan.rows * plan.cols), 5);
        plan.bi16 = values;
        plan.bfp32 = with_fractions(values);
        // Words the extended decoding takes, and a void.
        plan.bfp32[3] = std::numeric_limits<float>::infinity();
        plan.bfp32[2000] = std::numeric_limits<float>::quiet_NaN();
        plan.bfp32[70000 % plan.bfp32.size()] = -32767.0F;
        plan.bi16[1500] = kVoid;
        const Bytes whole = fixture::cel0_module(plan).bytes();
        // Whole, and cut on each byte of a value around the end of the first read-ahead.
        std::vector<std::size_t> sizes = {whole.size()};
        for (std::size_t cut = 65530; cut < 65540 && cut < whole.size(); ++cut)
        {
            sizes.push_back(cut);
        }
        for (const std::size_t size : sizes)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size) + " bytes");
            const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            const std::string path = (dir.path() / "1107cel0.ddf").string();
            fixture::write_bytes(path, bytes);
            const Cel0Members from_disk = read_module(path, plan);
            Cel0Members from_memory;
            {
                fixture::MemoryFiles files;
                files.put("t/1107cel0.ddf", bytes);
                fixture::MemoryFilesGuard files_guard(files);
                from_memory = read_module("t/1107cel0.ddf", plan);
            }
            ASSERT_EQ(from_disk.grid.size(), values.size());
            EXPECT_EQ(from_disk, from_memory);
            if (size == whole.size())
            {
                EXPECT_EQ(from_disk.rows_read, plan.rows);
                EXPECT_EQ(from_disk.grid[7], values[7]);
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The count check: records whose value count is not the grid's columns are reported once.

TEST(Cel0Count, ReportsTheRecordsWhoseValueCountIsNotTheColumns)
{
    struct Case
    {
        const char* name;
        Layout layout;
        fixture::Encoding encoding;
        std::int16_t cols;
        std::vector<std::size_t> counts; // values in each record
        std::size_t cut;                 // bytes cut off the end of the file
        const char* line;                // what report_value_counts prints
    };
    const Case cases[] = {
        {"D, every record a row", Layout::kD, fixture::Encoding::kBi16, 4, {4, 4, 4}, 0, ""},
        {"D, every record short",
         Layout::kD,
         fixture::Encoding::kBi16,
         4,
         {3, 3, 3},
         0,
         "warning: 3 CEL0 records held 3 values, but the grid has 4 columns\n"},
        {"D, two records off, one short and one long",
         Layout::kD,
         fixture::Encoding::kBi16,
         4,
         {2, 4, 5},
         0,
         "warning: 2 CEL0 records held 2 to 5 values, but the grid has 4 columns\n"},
        {"D BFP32, counted after the halving",
         Layout::kD,
         fixture::Encoding::kBfp32,
         2,
         {1, 2},
         0,
         "warning: 1 CEL0 record held 1 value, but the grid has 2 columns\n"},
        {"D, one column",
         Layout::kD,
         fixture::Encoding::kBi16,
         1,
         {2, 2},
         0,
         "warning: 2 CEL0 records held 2 values, but the grid has 1 column\n"},
        // The leaderless records take the 'R' record's count and are not counted again.
        {"R, long",
         Layout::kR,
         fixture::Encoding::kBi16,
         3,
         {5, 5, 5},
         0,
         "data_elements is:  2\n\ncomputing.....\n"
         "warning: 1 CEL0 record held 5 values, but the grid has 3 columns\n"},
        {"R BFP32, every record a row",
         Layout::kR,
         fixture::Encoding::kBfp32,
         4,
         {4, 4},
         0,
         "data_elements is:  4\n\ncomputing.....\n"},
        // A record cut short by the end of the file is left to the row count.
        {"D, the last record cut inside its directory",
         Layout::kD,
         fixture::Encoding::kBi16,
         4,
         {4, 4},
         30,
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool bi16 = c.encoding == fixture::Encoding::kBi16;
        Iso8211Builder b;
        for (std::size_t r = 0; r < c.counts.size(); ++r)
        {
            const std::vector<std::int16_t> ints = sample_values(c.counts[r], 5);
            const std::vector<float> floats(ints.begin(), ints.end());
            add_record(b, c.layout, static_cast<std::int32_t>(r),
                       with_ft(bi16 ? fixture::be16(ints) : fixture::be32f(floats)));
        }
        Bytes bytes = b.bytes();
        bytes.resize(bytes.size() - c.cut);
        Cel0 s;
        s.start(bytes, bi16 ? 'I' : 'F', static_cast<std::int16_t>(c.counts.size()), c.cols);
        for (std::size_t r = 0; r < c.counts.size(); ++r)
        {
            s.k.get_data(static_cast<std::int16_t>(r));
        }
        s.k.report_value_counts();
        EXPECT_EQ(s.console.output(), c.line);
    }
}
