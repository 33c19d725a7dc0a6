// BFP32 values kept in tenths or hundredths of the elevation unit: the integer each word is
// stored as, voids and fill decided on the whole-unit elevation, and the fit of the result in
// a DEM elevation field.
#include "cli/cli.h"
#include "core/KELVANE7.h"
#include "core/elevation_range.h"
#include "core/scaled_elevation.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/reader_session.h"
#include "tests/support/scripted_console.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr std::int32_t kVoid = sdts::kScaledVoid;

float from_bits(std::uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// One BFP32 word and what it is stored as at 0.1 and 0.01. The exact value of the word is
// given beside it, and the expected integers are its decimal digits cut after the first or
// second decimal (toward zero), read off that exact value by hand.
struct WordCase
{
    std::uint32_t word;
    const char* exact; // the word's value, every digit
    std::int32_t tenths;
    std::int32_t hundredths;
};

const WordCase kWords[] = {
    // Decimals as 10 m transfers carry them.
    {0x450325EC, "2098.3701171875", 20983, 209837},
    {0x449A5000, "1234.5", 12345, 123450},
    {0x458A2800, "4421", 44210, 442100},
    {0x40200000, "2.5", 25, 250},
    // Just above a step: kept.
    {0x3E99999A, "0.300000011920928955078125", 3, 30},
    {0x3DCCCCCD, "0.100000001490116119384765625", 1, 10},
    // Just below a step: the step is not reached.
    {0x3F333333, "0.699999988079071044921875", 6, 69},
    {0x3C23D70A, "0.00999999977648258209228515625", 0, 0},
    {0x3E947AE1, "0.2899999916553497314453125", 2, 28},
    {0x3F933333, "1.14999997615814208984375", 11, 114},
    {0x42C7FAE1, "99.98999786376953125", 999, 9998},
    {0x461C3FF6, "9999.990234375", 99999, 999999},
    // Negative values truncate toward zero, never down.
    {0xC14B3333, "-12.69999980926513671875", -126, -1269},
    {0xBF400000, "-0.75", -7, -75},
    {0xBD4CCCCD, "-0.0500000007450580596923828125", 0, -5},
    {0xBC23D70A, "-0.00999999977648258209228515625", 0, 0},
    {0xC479FF5C, "-999.989990234375", -9999, -99998},
    {0xC479E000, "-999.5", -9995, -99950},
    // Zeros and the reserved exponent field 0.
    {0x00000000, "0", 0, 0},
    {0x80000000, "-0", 0, 0},
    {0x00000001, "2^-150", 0, 0},
    // At the void thresholds: -999.x and 30000.x are elevations, -1000 and 30001 are not.
    {0x46EA6000, "30000", 300000, 3000000},
    {0x46EA6100, "30000.5", 300005, 3000050},
    {0xC47A0000, "-1000", kVoid, kVoid},
    {0x46EA6200, "30001", kVoid, kVoid},
    // Void and fill as USGS writes them, and the reserved exponent field 255.
    {0xC6FFFE00, "-32767", kVoid, kVoid},
    {0xC6FFFC00, "-32766", kVoid, kVoid},
    {0x7F800000, "2^128", kVoid, kVoid},
};

// A converter that runs nothing: one CEL0 row of the given words in memory, read at a
// resolution of 1 / steps, the console captured.
struct ScaledRow : fixture::ReaderSession
{
    ScaledRow(const std::vector<std::uint32_t>& words, std::int32_t steps, char datatype = 'F')
    {
        fixture::TransferPlan plan;
        plan.prefix = "3814";
        plan.rows = 1;
        plan.cols = static_cast<std::int32_t>(words.size());
        plan.encoding = fixture::Encoding::kBfp32;
        plan.layout = fixture::Cel0Layout::kR;
        for (const std::uint32_t word : words)
        {
            plan.bfp32.push_back(from_bits(word));
        }
        files.put("t/3814cel0.ddf", fixture::cel0_module(plan).bytes());
        k.cel0_fileBuffer = "t/3814cel0.ddf";
        k.ddsh_fileBuffer = "t/3814ddsh.ddf";
        k.datatype = datatype;
        k.nrows = 1;
        k.ncols = static_cast<std::int16_t>(words.size());
        k.z_steps = steps;
        set_up = k.setup_array(k.nrows, k.ncols) && k.setup_scaled_array();
    }

    // Reads the row; the stored values before the voids are marked.
    std::vector<std::int32_t> read()
    {
        k.strip_cel0_ddr();
        k.get_data(0);
        k.infile1.close();
        if (k.scaled_array == nullptr)
        {
            return {};
        }
        return std::vector<std::int32_t>(k.scaled_array[0], k.scaled_array[0] + k.ncols);
    }

    std::vector<std::int32_t> settled()
    {
        return std::vector<std::int32_t>(k.scaled_array[0], k.scaled_array[0] + k.ncols);
    }

    bool set_up = false;
};

std::vector<std::uint32_t> table_words()
{
    std::vector<std::uint32_t> words;
    for (const WordCase& c : kWords)
    {
        words.push_back(c.word);
    }
    return words;
}

// Every word of the table, read as one CEL0 row: the integer stored after the voids are
// marked, at each resolution; the whole-unit row beside it is the one the default DEM uses.
TEST(ScaledElevation, EachWordIsStoredAsItsValueCutAtTheStep)
{
    for (const std::int32_t steps : {10, 100})
    {
        SCOPED_TRACE("steps per unit " + std::to_string(steps));
        ScaledRow row(table_words(), steps);
        ASSERT_TRUE(row.set_up);
        row.read();
        row.k.settle_scaled_array();
        const std::vector<std::int32_t> stored = row.settled();
        ASSERT_EQ(stored.size(), std::size(kWords));
        for (std::size_t i = 0; i < stored.size(); ++i)
        {
            const WordCase& c = kWords[i];
            SCOPED_TRACE(c.exact);
            EXPECT_EQ(stored[i], steps == 10 ? c.tenths : c.hundredths);
            // The whole-unit grid is read as it is without the option.
            if (stored[i] != kVoid)
            {
                EXPECT_EQ(row.k.raw_array[0][i], stored[i] / steps);
            }
        }
    }
}

// Voids are decided on the whole-unit value: the stored integer before marking is the value in
// steps even for a void, and marking leaves every other cell as it was.
TEST(ScaledElevation, VoidsAreMarkedByTheWholeUnitRule)
{
    // -1000.5 and -1000.0 are void; -999.99 is not. 30000.99 is not; 30001.0 is.
    const std::vector<std::uint32_t> words = {0xC47A2000, 0xC47A0000, 0xC479FF5C, 0x46EA61FB,
                                              0x46EA6200};
    ScaledRow row(words, 10);
    ASSERT_TRUE(row.set_up);
    EXPECT_EQ(row.read(), (std::vector<std::int32_t>{-10005, -10000, -9999, 300009, 300010}));
    // 300009 tenths is no void, and too long for its field: the grid is refused, its voids
    // marked all the same.
    EXPECT_FALSE(row.k.settle_scaled_array());
    EXPECT_EQ(row.settled(), (std::vector<std::int32_t>{kVoid, kVoid, -9999, 300009, kVoid}));
}

// The Type A range in steps is that of the values written: those whose whole-unit elevation
// is no void (30001 and -1000 are), whatever their sign or size; 9000 and 0 units for none.
TEST(ScaledElevation, TypeARangeInSteps)
{
    struct RangeCase
    {
        const char* name;
        std::vector<std::uint32_t> words;
        std::int32_t steps;
        std::int32_t min;
        std::int32_t max;
    };
    const RangeCase cases[] = {
        {"decimals", {0x450325EC, 0xC14B3333, 0x46EA6200, 0xC6FFFE00}, 10, -126, 20983},
        {"hundredths", {0x4479FF5C, 0x3F333333}, 100, 69, 99998},
        {"all above 9000", {0x46147000, 0x461C3F9A}, 10, 95000, 99999},
        {"all below 0", {0xBF400000, 0xC479E000}, 10, -9995, -7},
        {"all void", {0xC6FFFE00, 0xC47A0000}, 100, 900000, 0},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScaledRow row(c.words, c.steps);
        ASSERT_TRUE(row.set_up);
        row.read();
        EXPECT_TRUE(row.k.settle_scaled_array());
        const dem::WrittenRange range = dem::written_range(row.k);
        EXPECT_EQ(range.lowest, c.min);
        EXPECT_EQ(range.highest, c.max);
        EXPECT_EQ(range.steps_per_unit, c.steps);
    }
}

// An elevation that the six-character field cannot hold fails the run; the command line's
// one line names it and the resolution that would hold it. The run itself prints nothing.
TEST(ScaledElevation, AnElevationBeyondTheFieldFailsWithOneLine)
{
    struct FitCase
    {
        const char* name;
        std::vector<std::uint32_t> words;
        std::int32_t steps;
        const char* line; // empty: it fits
    };
    // No field holds six digits without a sign: 99999 steps is the most, at either resolution.
    const FitCase cases[] = {
        {"999.99 at 0.01", {0x4479FF5C, 0x3F333333}, 100, ""},
        {"-999.99 at 0.01", {0xC479FF5C}, 100, ""},
        {"9999.9 at 0.1, 99999 tenths", {0x461C3F9A}, 10, ""},
        {"1000.00 at 0.01",
         {0x4479FF5C, 0x447A0000, 0x3F333333},
         100,
         "kelvane2: t/3814cel0.ddf: the largest elevation, 1000.00, does not fit a DEM "
         "elevation field at z resolution 0.01; z resolution 0.1 fits\n"},
        {"9999.99 at 0.01",
         {0x461C3FF6, 0x3F333333},
         100,
         "kelvane2: t/3814cel0.ddf: the largest elevation, 9999.99, does not fit a DEM "
         "elevation field at z resolution 0.01; z resolution 0.1 fits\n"},
        {"10000.0 at 0.1",
         {0x461C3F9A, 0x461C4000},
         10,
         "kelvane2: t/3814cel0.ddf: the largest elevation, 10000.0, does not fit a DEM "
         "elevation field at z resolution 0.1; z resolution 1 fits\n"},
        {"10000 at 0.01",
         {0x461C3FF6, 0x461C4000, 0x3F333333},
         100,
         "kelvane2: t/3814cel0.ddf: the largest elevation, 10000.00, does not fit a DEM "
         "elevation field at z resolution 0.01; z resolution 1 fits\n"},
        {"30000.5 at 0.1",
         {0x46EA6100},
         10,
         "kelvane2: t/3814cel0.ddf: the largest elevation, 30000.5, does not fit a DEM "
         "elevation field at z resolution 0.1; z resolution 1 fits\n"},
        {"30000.5 at 0.01",
         {0x46EA6100},
         100,
         "kelvane2: t/3814cel0.ddf: the largest elevation, 30000.50, does not fit a DEM "
         "elevation field at z resolution 0.01; z resolution 1 fits\n"},
        // Beyond 16 bits a value is void in whole units, so at every finer step too: it is
        // not written and does not count, however large.
        {"131072 at 0.01", {0x48000000, 0x3F333333}, 100, ""},
        {"-65536.5 at 0.1", {0xC7800040, 0x3F333333}, 10, ""},
        {"-40000 at 0.1", {0xC71C4000, 0x3F333333}, 10, ""},
        {"2^40 at 0.1", {0x53800000, 0x3F333333}, 10, ""},
        // A void above the field is no elevation: it is not written, so it does not count.
        {"void 30001 at 0.01", {0x46EA6200, 0x3F333333}, 100, ""},
    };
    for (const FitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScaledRow row(c.words, c.steps);
        ASSERT_TRUE(row.set_up);
        row.read();
        const std::string before = row.console.output();
        const bool fits = row.k.settle_scaled_array();
        EXPECT_EQ(fits, std::string(c.line).empty());
        EXPECT_EQ(row.k.run_result.failed(), !fits);
        const std::string line =
            fits ? std::string() : cli::failure_line(row.k.run_result, "t/3814", false) + "\n";
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(row.console.output(), before);
        EXPECT_EQ(row.k.run_result.failed(), !fits);
    }
}

// BI16 elevations are whole units: a finer resolution is refused with one line before any
// value is read. Whole units need no grid of their own.
TEST(ScaledElevation, OnlyBfp32TakesAFinerResolution)
{
    {
        ScaledRow row({0x3F333333}, 10, 'I');
        EXPECT_FALSE(row.set_up);
        EXPECT_EQ(cli::failure_line(row.k.run_result, "t/3814", false),
                  "kelvane2: t/3814ddsh.ddf: z resolution 0.1 needs BFP32 elevations; BI16 "
                  "elevations are whole units");
        EXPECT_EQ(row.console.output(), "");
        EXPECT_EQ(row.k.run_result.failed(), true);
        EXPECT_EQ(row.k.scaled_array, nullptr);
    }
    for (const char datatype : {'I', 'F'})
    {
        ScaledRow row({0x3F333333}, 1, datatype);
        EXPECT_TRUE(row.set_up);
        EXPECT_EQ(row.k.scaled_array, nullptr);
        EXPECT_EQ(row.console.output(), "");
        EXPECT_TRUE(row.k.settle_scaled_array());
    }
}

// Without memory for its grid (a table and one block of rows) the run stops with one failure,
// before any value is read, and leaves no grid behind. The command line words it from the
// record after the run and prints nothing on the way; the dialogue shows the line at once.
TEST(ScaledElevation, NoMemoryForTheGridIsOneLine)
{
    const std::string line =
        "Not enough memory for the z resolution grid of 3 rows and 4 columns; no DEM written.";
    for (const bool dialogue : {false, true})
    {
        for (const long allowed : {0L, 1L})
        {
            SCOPED_TRACE(std::to_string(allowed) + (dialogue ? " dialogue" : " command line"));
            fixture::ScriptedConsole console;
            platform::ConsoleGuard console_guard(console);
            kelvane4 k{kelvane4::NoRun{}};
            k.datatype = 'F';
            k.nrows = 3;
            k.ncols = 4;
            k.z_steps = 10;
            fixture::AllocationLimitGuard limit(allowed);
            k.dialogue = dialogue;
            EXPECT_FALSE(k.setup_scaled_array());
            k.dialogue = false;
            EXPECT_EQ(k.scaled_array, nullptr);
            EXPECT_EQ(k.run_result.failure, control::RunResult::Failure::kMemory);
            EXPECT_EQ(k.run_result.message, line);
            EXPECT_EQ(console.output(), dialogue ? line + "\n" : std::string());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The conversion of one word against an integer-only reference: the word's value is
// M x 2^(E - 150) with M its 24-bit significand, so value x steps truncated toward zero is
// M x steps shifted right by 150 - E, the sign put back after.

std::int64_t reference_steps(std::uint32_t word, std::int32_t steps)
{
    const std::uint32_t field = (word >> 23) & 0xFFU;
    const std::uint64_t fraction = word & 0x7FFFFFU;
    const std::uint64_t significand = field == 0 ? fraction : (fraction | 0x800000U);
    // Field 0 decodes at 2^-150 per unit of the fraction, the others at 2^(field - 150).
    const int shift = 150 - static_cast<int>(field);
    const std::uint64_t product = significand * static_cast<std::uint64_t>(steps);
    std::uint64_t magnitude = 0;
    if (shift >= 64)
    {
        magnitude = 0;
    }
    else if (shift >= 0)
    {
        magnitude = product >> shift;
    }
    else
    {
        magnitude = product << -shift; // only called where this stays below 2^62
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return (word >> 31) != 0U ? -value : value;
}

// Words whose value in steps stays within 32 bits, over exponent fields 1 to 150 with every
// sign and a stride through the fractions, and the words on both sides of every 0.01 step
// from -1000 to 10000.
TEST(ScaledElevation, EveryWordAgreesWithTheIntegerReference)
{
    std::vector<std::uint32_t> words;
    for (std::uint32_t field = 1; field <= 150; ++field)
    {
        for (std::uint32_t fraction = 0; fraction < 0x800000U; fraction += 7919U)
        {
            const std::uint32_t word = (field << 23) | fraction;
            words.push_back(word);
            words.push_back(word | 0x80000000U);
        }
    }
    for (std::int32_t hundredths = -100000; hundredths <= 1000000; ++hundredths)
    {
        std::uint32_t word;
        const float nearest = static_cast<float>(hundredths) / 100.0F;
        std::memcpy(&word, &nearest, sizeof word);
        words.push_back(word - 1U);
        words.push_back(word);
        words.push_back(word + 1U);
    }
    std::size_t checked = 0;
    for (const std::int32_t steps : {10, 100})
    {
        for (const std::uint32_t word : words)
        {
            if (((word >> 23) & 0xFFU) > 150U)
            {
                continue;
            }
            const std::int64_t expected = reference_steps(word, steps);
            const std::int32_t stored = sdts::scaled_single(word, steps);
            if (stored != expected)
            {
                ADD_FAILURE() << std::hex << "word 0x" << word << std::dec << " at " << steps
                              << " steps: stored " << stored << ", expected " << expected;
                return;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 6000000U);
}

// Beyond 32 bits a value is held at the nearest end, never at the void marker.
TEST(ScaledElevation, ValuesBeyondThirtyTwoBitsAreHeldAtTheEnds)
{
    EXPECT_EQ(sdts::scaled_single(0x4F000000, 1), 2147483647);  // 2^31
    EXPECT_EQ(sdts::scaled_single(0x4E800000, 10), 2147483647); // 2^30 x 10
    EXPECT_EQ(sdts::scaled_single(0xCF000000, 1), -2147483647); // -2^31
    EXPECT_EQ(sdts::scaled_single(0x4EFFFFFF, 1), 2147483520);  // 2^31 - 128 fits
    EXPECT_EQ(sdts::scaled_result(0x1p128L, 100), 2147483647);
    EXPECT_EQ(sdts::scaled_result(-0x1p128L, 100), -2147483647);
    EXPECT_EQ(sdts::scaled_result(0x1p-150L, 100), 0);
}

} // namespace
