// Hostile input: whole in-process runs on cut, corrupted and nonsensical transfers. Every run
// must end, report in the way a run reports, and leave either no DEM or a well-formed one; the
// sanitizer build tells any read or write outside a buffer.
#include "tests/support/byte_compare.h"
#include "tests/support/dem_posts.h"
#include "tests/support/dem_reader.h"
#include "tests/support/in_process_run.h"
#include "tests/support/iso8211_builder.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

using fixture::Bytes;
using fixture::Modules;
using fixture::TransferPlan;

// ---------------------------------------------------------------------------------------------
// The fixture transfers and one run.

constexpr std::int32_t kRows = 8;
constexpr std::int32_t kCols = 12;

// 8 rows of 12 columns: fill at the row ends along a skewed edge, a void, a negative elevation.
TransferPlan small_transfer(fixture::Encoding encoding, fixture::Cel0Layout layout)
{
    TransferPlan transfer =
        fixture::grid_plan(kRows, kCols,
                           [](std::int32_t r, std::int32_t c)
                           {
                               if (c < r / 3 || c >= kCols - (kRows - 1 - r) / 3)
                               {
                                   return fixture::kFillValue;
                               }
                               if (r == 3 && c == 5)
                               {
                                   return fixture::kVoidValue;
                               }
                               if (r == 5 && c == 4)
                               {
                                   return std::int16_t{-12};
                               }
                               return static_cast<std::int16_t>(182 + 7 * r + 3 * c);
                           });
    transfer.encoding = encoding;
    transfer.layout = layout;
    return transfer;
}

struct Transfer
{
    const char* name;
    TransferPlan transfer;
};

std::vector<Transfer> fixture_transfers()
{
    return {{"D BI16", small_transfer(fixture::Encoding::kBi16, fixture::Cel0Layout::kD)},
            {"R BFP32", small_transfer(fixture::Encoding::kBfp32, fixture::Cel0Layout::kR)}};
}

// ---------------------------------------------------------------------------------------------
// What a finished run must look like.

// Empty when dem reads back without fault and holds one profile for each of the converter's
// ncols columns, each naming its own column; else what is wrong with it.
std::string dem_shape_fault(const Bytes& dem, std::int16_t ncols)
{
    const fixture::DemReader reader(dem);
    if (!reader.ok())
    {
        return reader.error();
    }
    const std::vector<fixture::DemProfile>& profiles = reader.dem().profiles;
    const std::size_t columns = ncols > 0 ? static_cast<std::size_t>(ncols) : 0;
    if (profiles.size() != columns)
    {
        return std::to_string(profiles.size()) + " profiles for " + std::to_string(columns) +
               " columns";
    }
    for (std::size_t p = 0; p < profiles.size(); ++p)
    {
        if (profiles[p].row_id != 1 || profiles[p].column_id != static_cast<std::int32_t>(p + 1))
        {
            return "profile " + std::to_string(p + 1) + " is named row " +
                   std::to_string(profiles[p].row_id) + ", column " +
                   std::to_string(profiles[p].column_id);
        }
    }
    return "";
}

// Empty when the run ended as a run may: converted with a well-formed DEM, or failed with a line
// on the console and no DEM.
std::string run_fault(const fixture::InProcessRun& r)
{
    if (r.status == 1)
    {
        if (r.dem_written)
        {
            return "a failed run left a DEM";
        }
        return r.console.empty() ? "a failed run said nothing" : "";
    }
    if (r.status != 0)
    {
        return "exit status " + std::to_string(r.status);
    }
    if (!r.dem_written)
    {
        return "a converted run left no DEM";
    }
    return dem_shape_fault(r.dem, r.ncols);
}

// Converts the damaged modules and holds the run to the DEM of the transfer they stand for:
// status 0, every row read, the same bytes, and the warning line that says what was mended.
void expect_dem_of(const Modules& damaged, const TransferPlan& meant, std::int32_t rows,
                   const std::string& warning)
{
    const fixture::InProcessRun r = fixture::run_direct(damaged);
    const fixture::InProcessRun reference = fixture::run_direct(fixture::build_transfer(meant));
    ASSERT_EQ(reference.status, 0) << reference.console;
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.rows_read, rows);
    EXPECT_BYTES_EQ(r.dem, reference.dem);
    EXPECT_NE(r.console.find(warning), std::string::npos) << r.console;
}

// Same outcome: status, DEM and console.
std::string difference(const fixture::InProcessRun& r, const fixture::InProcessRun& clean)
{
    if (r.status != clean.status)
    {
        return "status " + std::to_string(r.status) + ", clean run " + std::to_string(clean.status);
    }
    if (r.dem != clean.dem)
    {
        return "the DEM differs from the clean run's";
    }
    if (r.console != clean.console)
    {
        return "the console differs from the clean run's";
    }
    return "";
}

// Runs every variant and counts the faults, reporting the first few in full. A run that hangs
// is ended by the test's time limit (the TIMEOUT ctest gives every test).
class Sweep
{
  public:
    Sweep() = default;

    fixture::InProcessRun check(const std::string& what, const Modules& modules)
    {
        fixture::InProcessRun r = fixture::run_direct(modules);
        const std::string fault = run_fault(r);
        if (!fault.empty())
        {
            report(what, fault);
        }
        return r;
    }

    void report(const std::string& what, const std::string& fault)
    {
        if (++faults_ <= 20)
        {
            ADD_FAILURE() << what << ": " << fault;
        }
    }

    ~Sweep()
    {
        EXPECT_EQ(faults_, 0U) << "runs with a fault (the first 20 are listed above)";
    }

    Sweep(const Sweep&) = delete;
    Sweep& operator=(const Sweep&) = delete;

  private:
    std::size_t faults_ = 0;
};

// Where module's data descriptive record ends, and what a reader skips unread.
struct SkippedBytes
{
    std::size_t from;
    std::size_t to; // exclusive
};

// Bytes whose value no reader looks at. In a metadata module: the leader bytes that the real
// layouts fill differently (5, 7-9, 17-19, 22, and 10-11 of a data record), and 6 in LDEF, whose
// identifiers are not checked; the DDR's fields 0000 and 0001 and the data record's field 0001
// but for their field terminators. In CEL0: its DDR but for its length (0-4).
std::vector<SkippedBytes> skipped_bytes(const std::string& module,
                                        const fixture::Iso8211Builder& builder)
{
    if (module == "CEL0")
    {
        return {{5, builder.record_size(0)}};
    }
    std::vector<SkippedBytes> skipped;
    for (std::size_t record = 0; record < 2; ++record)
    {
        const std::size_t start = builder.record_offset(record);
        const std::size_t last = record == 0 ? 9 : 11;
        skipped.push_back({start + 5, start + (module == "LDEF" ? 7 : 6)});
        skipped.push_back({start + 7, start + last + 1});
        skipped.push_back({start + 17, start + 20});
        skipped.push_back({start + 22, start + 23});
    }
    skipped.push_back({builder.field_offset(0, 0), builder.field_offset(0, 1) - 1});
    skipped.push_back({builder.field_offset(0, 1), builder.field_offset(0, 2) - 1});
    skipped.push_back({builder.field_offset(1, 0), builder.field_offset(1, 1) - 1});
    return skipped;
}

bool is_skipped(const std::vector<SkippedBytes>& ranges, std::size_t offset)
{
    for (const SkippedBytes& r : ranges)
    {
        if (offset >= r.from && offset < r.to)
        {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The clean transfers themselves.

TEST(HostileInput, TheFixtureTransfersConvert)
{
    for (const Transfer& t : fixture_transfers())
    {
        SCOPED_TRACE(t.name);
        const fixture::InProcessRun r = fixture::run_direct(fixture::build_transfer(t.transfer));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(run_fault(r), "");
        EXPECT_EQ(r.rows_read, kRows);
        EXPECT_EQ(r.ncols, kCols);
        // Type A, one block per profile, Type C.
        EXPECT_EQ(r.dem.size(), 1026U * (1 + kCols) + 60);
    }
}

// ---------------------------------------------------------------------------------------------
// Every truncation of every module.

TEST(HostileInput, EveryTruncationOfEveryModule)
{
    Sweep sweep;
    for (const Transfer& t : fixture_transfers())
    {
        const Modules clean = fixture::build_transfer(t.transfer);
        const fixture::Iso8211Builder cel0 = fixture::cel0_module(t.transfer);
        for (const char* module : fixture::kModuleNames)
        {
            const Bytes& whole = clean.at(module);
            for (std::size_t size = 0; size <= whole.size(); ++size)
            {
                const std::string what = std::string(t.name) + ", " + module + " cut to " +
                                         std::to_string(size) + " of " +
                                         std::to_string(whole.size()) + " bytes";
                Modules modules = clean;
                modules[module].resize(size);
                const fixture::InProcessRun r = sweep.check(what, modules);
                if (std::string(module) != "CEL0" || r.status != 0)
                {
                    continue;
                }
                // A row counts once its record is whole, its last FT with it.
                std::int16_t complete = 0;
                for (std::int32_t row = 0; row < kRows; ++row)
                {
                    const std::size_t record = static_cast<std::size_t>(row) + 1;
                    if (size >= cel0.record_offset(record) + cel0.record_size(record))
                    {
                        ++complete;
                    }
                }
                if (r.rows_read != complete)
                {
                    sweep.report(what, std::to_string(r.rows_read) + " rows counted as read, " +
                                           std::to_string(complete) + " complete in the file");
                }
                const std::string line = "CEL0 module holds " + std::to_string(complete) +
                                         " complete rows of 8; the rest are void.\n";
                if ((complete < kRows) != (r.console.find(line) != std::string::npos))
                {
                    sweep.report(what, "the console does not say how many rows were read");
                }
            }
        }
    }
}

// A CEL0 module cut at the end of a record gives the DEM of a grid whose later rows are void;
// one cut before its first row is no transfer.
TEST(HostileInput, Cel0CutAtARecordEndGivesVoidRows)
{
    for (const Transfer& t : fixture_transfers())
    {
        const fixture::Iso8211Builder cel0 = fixture::cel0_module(t.transfer);
        for (std::int32_t rows = 0; rows < kRows; ++rows)
        {
            SCOPED_TRACE(testing::Message() << t.name << ", " << rows << " rows kept");
            Modules cut = fixture::build_transfer(t.transfer);
            const std::size_t record = static_cast<std::size_t>(rows);
            cut["CEL0"].resize(cel0.record_offset(record) + cel0.record_size(record));

            TransferPlan voided = t.transfer;
            for (std::size_t i = static_cast<std::size_t>(rows * kCols);
                 i < static_cast<std::size_t>(kRows * kCols); ++i)
            {
                voided.bi16[i] = fixture::kVoidValue;
                voided.bfp32[i] = static_cast<float>(fixture::kVoidValue);
            }
            const fixture::InProcessRun r = fixture::run_direct(cut);
            EXPECT_EQ(r.rows_read, rows);
            if (rows == 0)
            {
                // Not one row: no transfer.
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.outcome.failure, control::RunResult::Failure::kTransfer);
                EXPECT_FALSE(r.dem_written);
                continue;
            }
            const fixture::InProcessRun reference =
                fixture::run_direct(fixture::build_transfer(voided));
            ASSERT_EQ(reference.status, 0);
            EXPECT_EQ(r.status, 0);
            EXPECT_BYTES_EQ(r.dem, reference.dem);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Every single-byte corruption of the metadata modules and of the first CEL0 records.

TEST(HostileInput, EverySingleByteCorruption)
{
    const std::uint8_t kValues[] = {0x00, 0xFF, '9', 0x1E, 0x1F};
    Sweep sweep;
    for (const Transfer& t : fixture_transfers())
    {
        const Modules clean_modules = fixture::build_transfer(t.transfer);
        const fixture::InProcessRun clean = fixture::run_direct(clean_modules);
        ASSERT_EQ(run_fault(clean), "") << t.name;
        for (const char* module : fixture::kModuleNames)
        {
            const fixture::Iso8211Builder builder = fixture::module_builder(t.transfer, module);
            const Bytes& whole = clean_modules.at(module);
            // CEL0: its DDR and its first two data records.
            const std::size_t end = std::string(module) == "CEL0"
                                        ? builder.record_offset(2) + builder.record_size(2)
                                        : whole.size();
            const std::vector<SkippedBytes> skipped = skipped_bytes(module, builder);
            for (std::size_t offset = 0; offset < end; ++offset)
            {
                for (const std::uint8_t value : kValues)
                {
                    if (whole[offset] == value)
                    {
                        continue;
                    }
                    const std::string what = std::string(t.name) + ", " + module + " byte " +
                                             std::to_string(offset) + " set to " +
                                             std::to_string(value);
                    Modules modules = clean_modules;
                    modules[module][offset] = value;
                    const fixture::InProcessRun r = sweep.check(what, modules);
                    if (is_skipped(skipped, offset))
                    {
                        const std::string differs = difference(r, clean);
                        if (!differs.empty())
                        {
                            sweep.report(what,
                                         "a byte no reader looks at changed the run: " + differs);
                        }
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Huge, negative and malformed counts and widths.

// Text written over the bytes of a record, counted from the record's first byte.
struct Overwrite
{
    const char* module;
    std::size_t record; // 0 the DDR, 1 the first data record; kEveryDataRecord for all
    std::size_t index;
    const char* text;
};

constexpr std::size_t kEveryDataRecord = static_cast<std::size_t>(-1);

enum class Outcome
{
    kSameAsClean,     // the bytes changed are never used: the same DEM and console
    kConverts,        // status 0 and a well-formed DEM
    kConvertsOrFails, // either way, as long as the run ends as a run may
    kNoTransfer,      // fails without a DEM: the modules are no transfer
    kTooLarge,        // fails without a DEM: the grid is larger than any transfer's
    kCleanOrVoid,     // status 0, a warning, and every post the clean one or void
};

struct CountCase
{
    const char* name;
    const char* transfers; // "D", "R" or "DR": which fixture transfers
    const char* ldef_rows; // empty: as in the transfer
    const char* ldef_cols;
    std::vector<Overwrite> overwrites;
    Outcome outcome;
};

const CountCase kCountCases[] = {
    // LDEF counts.
    {"rows 4096", "DR", "4096", "", {}, Outcome::kConverts},
    {"columns 4096", "DR", "", "4096", {}, Outcome::kConverts},
    {"rows 32767", "DR", "32767", "", {}, Outcome::kConvertsOrFails},
    {"columns 32767", "DR", "", "32767", {}, Outcome::kConvertsOrFails},
    {"rows -5", "DR", "-5", "", {}, Outcome::kNoTransfer},
    {"columns -5", "DR", "", "-5", {}, Outcome::kNoTransfer},
    {"rows and columns -5", "DR", "-5", "-5", {}, Outcome::kNoTransfer},
    {"rows 0", "DR", "0", "", {}, Outcome::kNoTransfer},
    {"columns 0", "DR", "", "0", {}, Outcome::kNoTransfer},
    {"rows and columns 0", "DR", "0", "0", {}, Outcome::kNoTransfer},
    {"rows -32768", "DR", "-32768", "", {}, Outcome::kNoTransfer},
    {"rows 99999 (low 16 bits negative)", "DR", "99999", "", {}, Outcome::kTooLarge},
    {"rows 70000 (low 16 bits 4464)", "DR", "70000", "", {}, Outcome::kTooLarge},
    {"columns 65537 (low 16 bits 1)", "DR", "", "65537", {}, Outcome::kTooLarge},
    {"rows -70000", "DR", "-70000", "", {}, Outcome::kNoTransfer},
    {"rows that are no number", "DR", "8a", "", {}, Outcome::kNoTransfer},
    {"columns 1 of 12", "DR", "", "1", {}, Outcome::kConverts},
    {"rows 9, one more than CEL0 holds", "DR", "9", "", {}, Outcome::kConverts},
    // The CEL0 data descriptive record.
    {"CEL0 DDR length 99999", "DR", "", "", {{"CEL0", 0, 0, "99999"}}, Outcome::kConvertsOrFails},
    {"CEL0 DDR length 00000", "DR", "", "", {{"CEL0", 0, 0, "00000"}}, Outcome::kConvertsOrFails},
    {"CEL0 DDR length 00001", "DR", "", "", {{"CEL0", 0, 0, "00001"}}, Outcome::kConvertsOrFails},
    // CEL0 record lengths frame the records: a record whose leader disagrees with its directory
    // is damaged, and its cells are void; with every record so, no elevation is left.
    {"CEL0 record lengths 99999",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 0, "99999"}},
     Outcome::kNoTransfer},
    {"CEL0 'R' record length 99999", "R", "", "", {{"CEL0", 1, 0, "99999"}}, Outcome::kCleanOrVoid},
    {"CEL0 record lengths 00000",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 0, "00000"}},
     Outcome::kNoTransfer},
    // 'D' size of field length and size of field position.
    {"CEL0 'D' size digits 00",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 20, "00"}},
     Outcome::kConvertsOrFails},
    {"CEL0 'D' size digits AA",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 20, "AA"}},
     Outcome::kConvertsOrFails},
    {"CEL0 'D' size digits 99",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 20, "99"}},
     Outcome::kConvertsOrFails},
    {"CEL0 'D' size digits 33, as written",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 20, "33"}},
     Outcome::kSameAsClean},
    {"CEL0 first 'D' length size 0",
     "D",
     "",
     "",
     {{"CEL0", 1, 20, "0"}},
     Outcome::kConvertsOrFails},
    {"CEL0 first 'D' position size 9",
     "D",
     "",
     "",
     {{"CEL0", 1, 21, "9"}},
     Outcome::kConvertsOrFails},
    // Base addresses.
    {"CEL0 base addresses 99999",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 12, "99999"}},
     Outcome::kConvertsOrFails},
    {"CEL0 base addresses 00000",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 12, "00000"}},
     Outcome::kConvertsOrFails},
    {"CEL0 base addresses 00024",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 12, "00024"}},
     Outcome::kConvertsOrFails},
    {"CEL0 'R' base address 99999",
     "R",
     "",
     "",
     {{"CEL0", 1, 12, "99999"}},
     Outcome::kConvertsOrFails},
    {"CEL0 'R' base address 00000",
     "R",
     "",
     "",
     {{"CEL0", 1, 12, "00000"}},
     Outcome::kConvertsOrFails},
    // 'R' size of field length and size of field position.
    {"CEL0 'R' length size 0", "R", "", "", {{"CEL0", 1, 20, "0"}}, Outcome::kConvertsOrFails},
    {"CEL0 'R' length size A", "R", "", "", {{"CEL0", 1, 20, "A"}}, Outcome::kConvertsOrFails},
    {"CEL0 'R' length size 9", "R", "", "", {{"CEL0", 1, 20, "9"}}, Outcome::kConvertsOrFails},
    {"CEL0 'R' position size 0", "R", "", "", {{"CEL0", 1, 21, "0"}}, Outcome::kConvertsOrFails},
    {"CEL0 'R' position size A", "R", "", "", {{"CEL0", 1, 21, "A"}}, Outcome::kConvertsOrFails},
    {"CEL0 'R' position size 9", "R", "", "", {{"CEL0", 1, 21, "9"}}, Outcome::kConvertsOrFails},
    {"CEL0 'R' sizes 99", "R", "", "", {{"CEL0", 1, 20, "99"}}, Outcome::kConvertsOrFails},
    {"CEL0 'R' sizes 00", "R", "", "", {{"CEL0", 1, 20, "00"}}, Outcome::kConvertsOrFails},
    // The last directory entry of 'D' records: length and position digits (B - 7 to B - 2).
    {"CEL0 'D' field lengths 999",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 48, "999"}},
     Outcome::kConvertsOrFails},
    {"CEL0 'D' field lengths 000",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 48, "000"}},
     Outcome::kConvertsOrFails},
    {"CEL0 'D' field positions 999",
     "D",
     "",
     "",
     {{"CEL0", kEveryDataRecord, 51, "999"}},
     Outcome::kConvertsOrFails},
    {"CEL0 first 'D' field length 999",
     "D",
     "",
     "",
     {{"CEL0", 1, 48, "999"}},
     Outcome::kConvertsOrFails},
    // Metadata leaders and directories: a length, base address or field position that does not
    // fit the module's bytes breaks its structure, and the modules are no transfer.
    {"DDSH DDR length 99999", "DR", "", "", {{"DDSH", 0, 0, "99999"}}, Outcome::kNoTransfer},
    {"IREF DDR length 99999", "DR", "", "", {{"IREF", 0, 0, "99999"}}, Outcome::kNoTransfer},
    {"SPDM DDR length 99999", "DR", "", "", {{"SPDM", 0, 0, "99999"}}, Outcome::kNoTransfer},
    {"XREF DDR length 99999", "DR", "", "", {{"XREF", 0, 0, "99999"}}, Outcome::kNoTransfer},
    {"DDSH DDR length 00000", "DR", "", "", {{"DDSH", 0, 0, "00000"}}, Outcome::kNoTransfer},
    {"XREF DDR length 00000", "DR", "", "", {{"XREF", 0, 0, "00000"}}, Outcome::kNoTransfer},
    {"metadata record lengths 99999",
     "DR",
     "",
     "",
     {{"DDSH", 1, 0, "99999"},
      {"IREF", 1, 0, "99999"},
      {"SPDM", 1, 0, "99999"},
      {"XREF", 1, 0, "99999"}},
     Outcome::kNoTransfer},
    {"metadata base addresses 99999",
     "DR",
     "",
     "",
     {{"DDSH", 1, 12, "99999"}, {"IREF", 1, 12, "99999"}, {"SPDM", 1, 12, "99999"}},
     Outcome::kNoTransfer},
    {"metadata base addresses 00000",
     "DR",
     "",
     "",
     {{"DDSH", 1, 12, "00000"}, {"IREF", 1, 12, "00000"}, {"SPDM", 1, 12, "00000"}},
     Outcome::kNoTransfer},
    // SPDM: the coordinate field's position, two digits before the directory's FT (49-50).
    {"SPDM field position 99", "DR", "", "", {{"SPDM", 1, 49, "99"}}, Outcome::kNoTransfer},
    {"SPDM field position 00", "DR", "", "", {{"SPDM", 1, 49, "00"}}, Outcome::kNoTransfer},
    {"SPDM field position -9", "DR", "", "", {{"SPDM", 1, 49, "-9"}}, Outcome::kNoTransfer},
};

// The fixture transfer with the case's LDEF counts and overwrites.
Modules hostile_modules(const TransferPlan& base, const CountCase& c)
{
    TransferPlan transfer = base;
    if (*c.ldef_rows != '\0')
    {
        transfer.ldef_rows = c.ldef_rows;
    }
    if (*c.ldef_cols != '\0')
    {
        transfer.ldef_cols = c.ldef_cols;
    }
    Modules modules = fixture::build_transfer(transfer);
    for (const Overwrite& o : c.overwrites)
    {
        fixture::Iso8211Builder b = fixture::module_builder(transfer, o.module);
        std::vector<std::size_t> records;
        if (o.record == kEveryDataRecord)
        {
            for (std::size_t r = 1; r < b.record_count(); ++r)
            {
                records.push_back(r);
            }
        }
        else
        {
            records.push_back(o.record);
        }
        Bytes& bytes = modules[o.module];
        for (const std::size_t r : records)
        {
            const std::size_t at = b.record_offset(r) + o.index;
            for (std::size_t i = 0; o.text[i] != '\0'; ++i)
            {
                bytes.at(at + i) = static_cast<std::uint8_t>(o.text[i]);
            }
        }
    }
    return modules;
}

TEST(HostileInput, HugeNegativeAndMalformedCountsAndWidths)
{
    Sweep sweep;
    for (const Transfer& t : fixture_transfers())
    {
        const fixture::InProcessRun clean =
            fixture::run_direct(fixture::build_transfer(t.transfer));
        const char layout = t.transfer.layout == fixture::Cel0Layout::kD ? 'D' : 'R';
        for (const CountCase& c : kCountCases)
        {
            if (std::string(c.transfers).find(layout) == std::string::npos)
            {
                continue;
            }
            const std::string what = std::string(t.name) + ", " + c.name;
            const fixture::InProcessRun r = sweep.check(what, hostile_modules(t.transfer, c));
            switch (c.outcome)
            {
            case Outcome::kSameAsClean:
                if (const std::string differs = difference(r, clean); !differs.empty())
                {
                    sweep.report(what, differs);
                }
                break;
            case Outcome::kConverts:
                if (r.status != 0)
                {
                    sweep.report(what, "did not convert: " + r.console);
                }
                break;
            case Outcome::kConvertsOrFails:
                break;
            case Outcome::kCleanOrVoid:
                if (r.status != 0 || r.console.find("warning: ") == std::string::npos)
                {
                    sweep.report(what, "did not convert with a warning: " + r.console);
                }
                else if (const std::string fault = fixture::post_fault(r.dem, clean.dem);
                         !fault.empty())
                {
                    sweep.report(what, fault);
                }
                break;
            case Outcome::kNoTransfer:
                if (r.status != 1 || r.dem_written ||
                    r.outcome.failure != control::RunResult::Failure::kTransfer)
                {
                    sweep.report(what, "not failed as no transfer: " + r.console);
                }
                break;
            case Outcome::kTooLarge:
                if (r.status != 1 || r.dem_written ||
                    r.outcome.failure != control::RunResult::Failure::kGrid)
                {
                    sweep.report(what, "not refused as too large: " + r.console);
                }
                break;
            }
        }
    }
}

// Values that cannot be right give the DEM of the same transfer with void cells in their place,
// byte for byte, at every z resolution: BFP32 values beyond 16 bits, and the values a leaderless
// record lacks. Rows beyond those LDEF declares give the DEM of the declared rows alone.
TEST(HostileInput, ValuesThatCannotBeRightGiveTheDemOfVoids)
{
    const std::size_t kCells[] = {13, 14, 15, 16, 40};
    const float kBeyond[] = {-40000.0F, 70000.0F, -65000.0F, -100000.0F, 32768.0F};
    for (const fixture::Cel0Layout layout : {fixture::Cel0Layout::kD, fixture::Cel0Layout::kR})
    {
        const TransferPlan clean = small_transfer(fixture::Encoding::kBfp32, layout);
        TransferPlan damaged = clean;
        TransferPlan voided = clean;
        for (std::size_t i = 0; i < std::size(kCells); ++i)
        {
            damaged.bfp32[kCells[i]] = kBeyond[i];
            voided.bfp32[kCells[i]] = static_cast<float>(fixture::kVoidValue);
        }
        for (const std::int32_t steps : {1, 10, 100})
        {
            SCOPED_TRACE(testing::Message() << (layout == fixture::Cel0Layout::kD ? "D" : "R")
                                            << ", z steps " << steps);
            fixture::InProcessOptions options;
            options.z_steps = steps;
            const fixture::InProcessRun r =
                fixture::run_direct(fixture::build_transfer(damaged), options);
            const fixture::InProcessRun reference =
                fixture::run_direct(fixture::build_transfer(voided), options);
            ASSERT_EQ(reference.status, 0);
            EXPECT_EQ(r.status, 0) << r.console;
            EXPECT_BYTES_EQ(r.dem, reference.dem);
        }
    }

    // One leaderless record a value short, in both encodings: the lacking cell is void.
    for (const fixture::Encoding encoding : {fixture::Encoding::kBi16, fixture::Encoding::kBfp32})
    {
        const bool bi16 = encoding == fixture::Encoding::kBi16;
        SCOPED_TRACE(bi16 ? "BI16" : "BFP32");
        const TransferPlan clean = small_transfer(encoding, fixture::Cel0Layout::kR);
        Modules modules = fixture::build_transfer(clean);
        const fixture::Iso8211Builder cel0 = fixture::cel0_module(clean);
        // Data record 4 is grid row 3; its last value is cell 3 x 12 + 11.
        const std::size_t terminator = cel0.record_offset(4) + cel0.record_size(4) - 1;
        const std::size_t width = bi16 ? 2 : 4;
        ASSERT_EQ(modules["CEL0"].at(terminator), 0x1E);
        modules["CEL0"].erase(modules["CEL0"].begin() +
                                  static_cast<std::ptrdiff_t>(terminator - width),
                              modules["CEL0"].begin() + static_cast<std::ptrdiff_t>(terminator));
        TransferPlan voided = clean;
        voided.bi16[3 * kCols + 11] = fixture::kVoidValue;
        voided.bfp32[3 * kCols + 11] = static_cast<float>(fixture::kVoidValue);
        const fixture::InProcessRun r = fixture::run_direct(modules);
        const fixture::InProcessRun reference =
            fixture::run_direct(fixture::build_transfer(voided));
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_EQ(r.rows_read, kRows);
        EXPECT_BYTES_EQ(r.dem, reference.dem);
        EXPECT_NE(r.console.find("warning: 1 CEL0 record lacked 1 value of its row; that cell is "
                                 "void\n"),
                  std::string::npos)
            << r.console;
    }

    // LDEF declares 5 of the 8 rows: the DEM of those 5.
    for (const Transfer& t : fixture_transfers())
    {
        SCOPED_TRACE(t.name);
        TransferPlan declared = t.transfer;
        declared.ldef_rows = "5";
        TransferPlan first_rows = t.transfer;
        first_rows.rows = 5;
        const fixture::InProcessRun r = fixture::run_direct(fixture::build_transfer(declared));
        const fixture::InProcessRun reference =
            fixture::run_direct(fixture::build_transfer(first_rows));
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_BYTES_EQ(r.dem, reference.dem);
        EXPECT_NE(
            r.console.find("warning: CEL0 holds 3 rows more than the 5 LDEF declares; they are "
                           "left out\n"),
            std::string::npos)
            << r.console;
    }
}

// A leaderless record many values short is taken as short by where its field terminator and
// the next record's number are, never by value bytes of the next record that look like them:
// there, a 0x1E byte and another 8 bytes on (a flat row of 286 m, 0x011E, in the fixed layout;
// 7700, 0x1E14, in the other) passed for this record's terminator, and the record was read
// whole, the next record's number and values with it.
TEST(HostileInput, AShortLeaderlessRecordIsNotMeasuredOnTheNextRecordsValues)
{
    constexpr std::int32_t kGridRows = 4;
    constexpr std::int32_t kGridCols = 40;
    constexpr std::int32_t kLacking = 20;
    struct Case
    {
        const char* name;
        fixture::Cel0Layout layout;
        std::int16_t next_row;
    };
    const Case cases[] = {
        {"R fixed, next row 286", fixture::Cel0Layout::kRFixed, 286},
        {"R, next row 7700", fixture::Cel0Layout::kR, 7700},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TransferPlan clean = fixture::grid_plan(
            kGridRows, kGridCols,
            [&c](std::int32_t r, std::int32_t col)
            { return static_cast<std::int16_t>(r == 2 ? c.next_row : 100 + col); });
        clean.layout = c.layout;
        Modules modules = fixture::build_transfer(clean);
        const fixture::Iso8211Builder cel0 = fixture::cel0_module(clean);
        // Data record 2 is grid row 1: its last kLacking values go.
        const std::size_t terminator = cel0.record_offset(2) + cel0.record_size(2) - 1;
        ASSERT_EQ(modules["CEL0"].at(terminator), 0x1E);
        modules["CEL0"].erase(modules["CEL0"].begin() +
                                  static_cast<std::ptrdiff_t>(terminator - 2 * kLacking),
                              modules["CEL0"].begin() + static_cast<std::ptrdiff_t>(terminator));
        TransferPlan voided = clean;
        for (std::int32_t col = kGridCols - kLacking; col < kGridCols; ++col)
        {
            voided.bi16[static_cast<std::size_t>(kGridCols + col)] = fixture::kVoidValue;
        }
        expect_dem_of(modules, voided, kGridRows,
                      "warning: 1 CEL0 record lacked 20 values of its row; those cells are void\n");
    }
}

// A leaderless record holding a value more than the 'R' record declares is read whole, its
// surplus value dropped, so the records after it are read in step and the run warns of the
// record's count: there, the record was read to the declared count, the stream drifted by the
// surplus value, and later rows took bytes of the next records (here 19504 m in BI16 and 0 m
// in BFP32 for a row of 182 m and more) with exit 0 and at most a warning of a row more.
TEST(HostileInput, ALeaderlessRecordHoldingAValueMoreIsReadWhole)
{
    constexpr std::int32_t kGridRows = 6;
    constexpr std::int32_t kGridCols = 5;
    struct Case
    {
        const char* name;
        fixture::Cel0Layout layout;
        fixture::Encoding encoding;
    };
    const Case cases[] = {
        {"R, BI16", fixture::Cel0Layout::kR, fixture::Encoding::kBi16},
        {"R, BFP32", fixture::Cel0Layout::kR, fixture::Encoding::kBfp32},
        {"R fixed, BI16", fixture::Cel0Layout::kRFixed, fixture::Encoding::kBi16},
        {"R fixed, BFP32", fixture::Cel0Layout::kRFixed, fixture::Encoding::kBfp32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TransferPlan clean =
            fixture::grid_plan(kGridRows, kGridCols,
                               [](std::int32_t r, std::int32_t col)
                               { return static_cast<std::int16_t>(182 + 7 * r + 3 * col); });
        clean.layout = c.layout;
        clean.encoding = c.encoding;
        Modules modules = fixture::build_transfer(clean);
        const fixture::Iso8211Builder cel0 = fixture::cel0_module(clean);
        // Data record 5 is grid row 4: one value more before its terminator.
        const std::size_t terminator = cel0.record_offset(5) + cel0.record_size(5) - 1;
        ASSERT_EQ(modules["CEL0"].at(terminator), 0x1E);
        const Bytes extra = c.encoding == fixture::Encoding::kBi16
                                ? Bytes{0x01, 0x2C}              // 300
                                : Bytes{0x43, 0x96, 0x00, 0x00}; // 300.0
        modules["CEL0"].insert(modules["CEL0"].begin() + static_cast<std::ptrdiff_t>(terminator),
                               extra.begin(), extra.end());
        expect_dem_of(modules, clean, kGridRows,
                      "warning: 1 CEL0 record held 6 values, but the grid has 5 columns\n");
    }
}

// Corner and zone texts that are no usable numbers are no transfer; those next to them still
// convert.
TEST(HostileInput, CornerAndZoneTextsThatAreNoUsableNumbers)
{
    struct Case
    {
        const char* name;
        std::string corner; // every one of the eight corner texts
        const char* zone;
        bool converts;
    };
    const Case cases[] = {
        {"NaN corners", "nan", "16", false},
        {"infinite corners", "inf", "16", false},
        {"negative infinite corners", "-inf", "16", false},
        {"corners beyond single precision", "1e39", "16", false},
        {"corners beyond double precision", "1e999", "16", false},
        {"corners rounding to the largest single", "3.4028235e38", "16", true},
        {"corners below single precision", "1e-50", "16", true},
        {"empty corner texts", "", "16", false},
        {"corner texts of letters", "abc", "16", false},
        {"a 300-digit corner", "1" + std::string(299, '0'), "16", false},
        {"a 30-digit corner", "1" + std::string(29, '0'), "16", true},
        {"negative zone", "666390.5", "-9", false},
        {"empty zone", "666390.5", "", false},
        {"zone without digits", "666390.5", "ZZ", false},
        {"zone 1", "666390.5", "1", true},
        {"zone 60", "666390.5", "60", true},
    };
    Sweep sweep;
    for (const Transfer& t : fixture_transfers())
    {
        for (const Case& c : cases)
        {
            const std::string what = std::string(t.name) + ", " + c.name;
            TransferPlan transfer = t.transfer;
            transfer.corners.fill(c.corner);
            transfer.zone = c.zone;
            const fixture::InProcessRun r = sweep.check(what, fixture::build_transfer(transfer));
            if (c.converts != (r.status == 0))
            {
                sweep.report(what, c.converts ? "did not convert: " + r.console
                                              : "converted: " + r.console);
            }
            if (!c.converts && r.outcome.failure != control::RunResult::Failure::kTransfer)
            {
                sweep.report(what, "not failed as no transfer");
            }
        }
    }
}

} // namespace
