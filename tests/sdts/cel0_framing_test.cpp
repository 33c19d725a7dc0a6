// Tests of the CEL0 framing over whole runs: damaged leaders, directories, record numbers and
// terminators on the fixture transfers of every layout, each with its outcome (the clean DEM,
// voided rows with a warning, or a refusal), and a sample of single-byte framing damages.
#include "tests/support/byte_compare.h"
#include "tests/support/framing_sweep.h"
#include "tests/support/in_process_run.h"
#include "tests/support/iso8211_builder.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{

using fixture::Bytes;
using fixture::Cel0Layout;
using fixture::Encoding;
using fixture::Iso8211Builder;
using fixture::TransferPlan;

bool has_leaders(Cel0Layout layout)
{
    return layout == Cel0Layout::kD || layout == Cel0Layout::kD1997;
}

// The plan with the cells of `row` void: the DEM a run must give when that record is voided.
TransferPlan with_void_row(TransferPlan plan, std::int32_t row)
{
    for (std::int32_t c = 0; c < plan.cols; ++c)
    {
        const auto i = static_cast<std::size_t>(row * plan.cols + c);
        plan.bi16[i] = fixture::kVoidValue;
        plan.bfp32[i] = static_cast<float>(fixture::kVoidValue);
    }
    return plan;
}

TEST(Cel0Framing, EveryLayoutGivesOneDemWithoutAWarning)
{
    Bytes dems[2];
    for (const fixture::FramingFixture& f : fixture::framing_fixtures())
    {
        SCOPED_TRACE(f.name);
        const fixture::InProcessRun run = fixture::run_direct(fixture::build_transfer(f.plan));
        EXPECT_EQ(run.status, 0) << run.console;
        EXPECT_FALSE(fixture::warned(run)) << run.console;
        EXPECT_EQ(run.rows_read, fixture::kFramingRows);
        Bytes& first = dems[f.plan.encoding == Encoding::kBi16 ? 0 : 1];
        if (first.empty())
        {
            first = run.dem;
            continue;
        }
        EXPECT_BYTES_EQ(run.dem, first);
    }
}

TEST(Cel0Framing, The1997LeadersHaveTheirBlanks)
{
    const Iso8211Builder b =
        fixture::cel0_module(fixture::framing_plan(Cel0Layout::kD1997, Encoding::kBi16));
    const Bytes bytes = b.bytes();
    EXPECT_EQ(fixture::slice(bytes, 0, 24), "001872L   0600061   23 4");
    EXPECT_EQ(fixture::slice(bytes, b.record_offset(1), 24), "00079 D     00055   33 4");
}

// ---------------------------------------------------------------------------------------------
// A table of damages.

enum class Expect
{
    kSameDem,   // exit 0, no warning, the clean DEM
    kVoidedRow, // exit 0, the warning of one damaged record, the DEM with that row void
    kRefused,   // exit 1, the line of the record not found, no DEM
};

struct Outcome
{
    Expect expect;
    std::int32_t row; // the row voided, or the last row read before the refusal (-1: none)
};

// Where a damage falls, in a data record of the well-formed file.
struct Place
{
    const Iso8211Builder& b;
    std::size_t record;

    std::size_t start() const
    {
        return b.record_offset(record);
    }
    std::size_t base() const
    {
        return start() + b.base_address(record);
    }
    std::size_t end() const
    {
        return start() + b.record_size(record);
    }
    std::size_t field(std::size_t f) const
    {
        return b.field_offset(record, f);
    }
    // The last digit of the last directory entry's field length.
    std::size_t last_length_digit() const
    {
        const fixture::Widths w = b.widths(record);
        return base() - 2 - static_cast<std::size_t>(w.position);
    }
};

struct Damage
{
    const char* name;
    // The data record damaged in the layouts with a leader in every record, and in the 'R'
    // layouts (1: the 'R' record).
    std::size_t d_record;
    std::size_t r_record;
    std::function<void(const Place&, Bytes&)> edit;
    Outcome d;
    Outcome r;
};

std::uint8_t next_digit(std::uint8_t digit)
{
    return static_cast<std::uint8_t>('0' + (digit - '0' + 1) % 10);
}

const Damage kDamages[] = {
    {"a record length digit",
     3,
     1,
     [](const Place& p, Bytes& b) { b[p.start() + 4] = next_digit(b[p.start() + 4]); },
     {Expect::kVoidedRow, 2},
     {Expect::kVoidedRow, 0}},
    {"a record length of 00000",
     3,
     1,
     [](const Place& p, Bytes& b)
     { std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(p.start()), 5, '0'); },
     {Expect::kVoidedRow, 2},
     {Expect::kVoidedRow, 0}},
    {"the leader identifier",
     3,
     1,
     [](const Place& p, Bytes& b) { b[p.start() + 6] = 'X'; },
     {Expect::kVoidedRow, 2},
     {Expect::kRefused, -1}},
    {"a base address digit",
     3,
     1,
     [](const Place& p, Bytes& b) { b[p.start() + 16] = next_digit(b[p.start() + 16]); },
     {Expect::kVoidedRow, 2},
     {Expect::kRefused, -1}},
    {"the size of field length",
     3,
     1,
     [](const Place& p, Bytes& b) { b[p.start() + 20] = '0'; },
     {Expect::kVoidedRow, 2},
     {Expect::kRefused, -1}},
    {"the directory's terminator",
     3,
     1,
     [](const Place& p, Bytes& b) { b[p.base() - 1] = fixture::kUnitTerminator; },
     {Expect::kVoidedRow, 2},
     {Expect::kRefused, -1}},
    {"the value field's length in the directory",
     3,
     1,
     [](const Place& p, Bytes& b)
     { b[p.last_length_digit()] = next_digit(b[p.last_length_digit()]); },
     {Expect::kVoidedRow, 2},
     {Expect::kVoidedRow, 0}},
    // Leader bytes that real transfers fill differently are not looked at.
    {"leader byte 8 changed",
     3,
     1,
     [](const Place& p, Bytes& b) { b[p.start() + 8] = b[p.start() + 8] == ' ' ? '1' : ' '; },
     {Expect::kSameDem, 0},
     {Expect::kSameDem, 0}},
    {"leader byte 22 changed",
     3,
     1,
     [](const Place& p, Bytes& b) { b[p.start() + 22] = b[p.start() + 22] == ' ' ? '0' : ' '; },
     {Expect::kSameDem, 0},
     {Expect::kSameDem, 0}},
    {"leader byte 23 a digit",
     4,
     1,
     [](const Place& p, Bytes& b) { b[p.start() + 23] = '9'; },
     {Expect::kSameDem, 0},
     {Expect::kSameDem, 0}},
    // The fields.
    {"a record number digit",
     3,
     3,
     [](const Place& p, Bytes& b) { b[p.field(1) - 2] = next_digit(b[p.field(1) - 2]); },
     {Expect::kVoidedRow, 2},
     {Expect::kVoidedRow, 2}},
    {"the record number's terminator",
     3,
     3,
     [](const Place& p, Bytes& b) { b[p.field(1) - 1] = '5'; },
     {Expect::kVoidedRow, 2},
     {Expect::kVoidedRow, 2}},
    {"the first record's number",
     1,
     1,
     [](const Place& p, Bytes& b) { b[p.field(1) - 2] = '7'; },
     {Expect::kVoidedRow, 0},
     {Expect::kVoidedRow, 0}},
    {"the last record's number",
     6,
     6,
     [](const Place& p, Bytes& b) { b[p.field(1) - 2] = next_digit(b[p.field(1) - 2]); },
     {Expect::kVoidedRow, 5},
     {Expect::kVoidedRow, 5}},
    // The unit terminator before COLI ('R' fixed: a digit of ROWI) made a field terminator.
    {"a CELL byte made a field terminator",
     3,
     3,
     [](const Place& p, Bytes& b) { b[p.field(2) - 3] = fixture::kFieldTerminator; },
     {Expect::kVoidedRow, 2},
     {Expect::kVoidedRow, 2}},
    // ROWI ('R' fixed: its second digit) never places a value.
    {"a ROWI digit",
     3,
     3,
     [](const Place& p, Bytes& b) { b[p.field(1) + 5] = '9'; },
     {Expect::kSameDem, 0},
     {Expect::kSameDem, 0}},
    {"the value field's terminator",
     3,
     3,
     [](const Place& p, Bytes& b) { b[p.end() - 1] = 0; },
     {Expect::kVoidedRow, 2},
     {Expect::kVoidedRow, 2}},
    {"the last record's terminator",
     6,
     6,
     [](const Place& p, Bytes& b) { b[p.end() - 1] = fixture::kUnitTerminator; },
     {Expect::kVoidedRow, 5},
     {Expect::kVoidedRow, 5}},
    // Two records in a row that do not hold their numbers: the framing cannot tell where it is.
    {"two record numbers in a row",
     3,
     3,
     [](const Place& p, Bytes& b)
     {
         b[p.field(1) - 2] = 'x';
         const Place next{p.b, p.record + 1};
         b[next.field(1) - 2] = 'x';
     },
     {Expect::kRefused, 2},
     {Expect::kRefused, 2}},
    // A record whose lengths disagree ends where the next record's number stands, read from that
    // record's own directory: here it frames no record, and no record can be found after them.
    {"a record length digit, and the next record's base address",
     3,
     1,
     [](const Place& p, Bytes& b)
     {
         b[p.start() + 4] = next_digit(b[p.start() + 4]);
         const Place next{p.b, p.record + 1};
         b[next.start() + 16] = next_digit(b[next.start() + 16]);
     },
     {Expect::kRefused, 2},
     {Expect::kVoidedRow, 0}},
    // The first record gone: the one after it, numbered 1, is not the first of a real layout.
    {"the first record removed",
     1,
     1,
     [](const Place& p, Bytes& b)
     {
         b.erase(b.begin() + static_cast<std::ptrdiff_t>(p.start()),
                 b.begin() + static_cast<std::ptrdiff_t>(p.end()));
     },
     {Expect::kRefused, 0},
     {Expect::kRefused, -1}},
    {"the data descriptive record's length",
     1,
     1,
     [](const Place&, Bytes& b) { b[4] = next_digit(b[4]); },
     {Expect::kRefused, -1},
     {Expect::kRefused, -1}},
};

TEST(Cel0Framing, DamagesGiveTheCleanDemVoidedRowsOrARefusal)
{
    for (const fixture::FramingFixture& f : fixture::framing_fixtures())
    {
        const fixture::Modules clean_modules = fixture::build_transfer(f.plan);
        const Iso8211Builder cel0 = fixture::cel0_module(f.plan);
        const bool led = has_leaders(f.plan.layout);
        for (const Damage& d : kDamages)
        {
            SCOPED_TRACE(f.name + ", " + d.name);
            const Outcome& o = led ? d.d : d.r;
            fixture::Modules modules = clean_modules;
            d.edit(Place{cel0, led ? d.d_record : d.r_record}, modules["CEL0"]);
            ASSERT_TRUE(modules["CEL0"] != clean_modules.at("CEL0"))
                << "the damage changes nothing";
            const fixture::InProcessRun run = fixture::run_direct(modules);
            switch (o.expect)
            {
            case Expect::kSameDem:
            case Expect::kVoidedRow:
            {
                const TransferPlan meant =
                    o.expect == Expect::kSameDem ? f.plan : with_void_row(f.plan, o.row);
                const fixture::InProcessRun reference =
                    fixture::run_direct(fixture::build_transfer(meant));
                EXPECT_EQ(run.status, 0) << run.console;
                EXPECT_EQ(run.rows_read, fixture::kFramingRows);
                EXPECT_BYTES_EQ(run.dem, reference.dem);
                const std::string warning = "warning: 1 CEL0 record had a damaged leader, "
                                            "directory, record number or terminator; its cells "
                                            "are void\n";
                if (o.expect == Expect::kSameDem)
                {
                    EXPECT_FALSE(fixture::warned(run)) << run.console;
                }
                else
                {
                    EXPECT_NE(run.console.find(warning), std::string::npos) << run.console;
                    EXPECT_EQ(fixture::occurrences(run.console, "warning: "), 1U) << run.console;
                }
                break;
            }
            case Expect::kRefused:
            {
                EXPECT_EQ(run.status, 1);
                EXPECT_FALSE(run.dem_written);
                EXPECT_EQ(run.outcome.failure, control::RunResult::Failure::kTransfer);
                const std::string after =
                    o.row < 0 ? "the data descriptive record" : "row " + std::to_string(o.row + 1);
                EXPECT_EQ(run.outcome.message,
                          "not a transfer: no CEL0 record can be found after " + after);
                break;
            }
            }
        }
    }
}

// The case that showed the fault: the unit terminator before COLI of a leaderless record of a
// 60-row 10 m BFP32 transfer set to 0x1E gave 59 of 60 rows wrong and no warning, the values
// of every later record read from the CELL field on. Now that row is void, and the rest clean.
TEST(Cel0Framing, ATerminatorInTheCellFieldVoidsItsRowOnly)
{
    TransferPlan plan = fixture::transfer_3814(60);
    plan.layout = Cel0Layout::kR;
    fixture::Modules modules = fixture::build_transfer(plan);
    const Iso8211Builder cel0 = fixture::cel0_module(plan);
    const std::size_t before_coli = cel0.field_offset(2, 2) - 3;
    ASSERT_EQ(modules["CEL0"].at(before_coli), fixture::kUnitTerminator);
    modules["CEL0"][before_coli] = fixture::kFieldTerminator;
    const fixture::InProcessRun run = fixture::run_direct(modules);
    const fixture::InProcessRun reference =
        fixture::run_direct(fixture::build_transfer(with_void_row(plan, 1)));
    EXPECT_EQ(run.status, 0) << run.console;
    EXPECT_BYTES_EQ(run.dem, reference.dem);
    EXPECT_NE(run.console.find("warning: 1 CEL0 record had a damaged"), std::string::npos)
        << run.console;
}

// The last record ends its values early, at its own field terminator, and a few stray bytes
// follow, fewer than the values it lacks: the file ends inside the record its framing gives.
// The terminator and the stray bytes are no values: every post is the clean one or void.
TEST(Cel0Framing, ARecordCutAfterItsTerminatorTakesNoStrayByteAsAValue)
{
    const Bytes tails[] = {{fixture::kFieldTerminator}, {'\r'}, {0, 0, 0}, {'a', 'b'}};
    for (const fixture::FramingFixture& f : fixture::framing_fixtures())
    {
        const fixture::Modules clean_modules = fixture::build_transfer(f.plan);
        const fixture::InProcessRun clean = fixture::run_direct(clean_modules);
        const std::size_t width = f.plan.encoding == Encoding::kBi16 ? 2 : 4;
        for (const std::size_t lacked : {std::size_t{1}, std::size_t{2}})
        {
            for (const Bytes& tail : tails)
            {
                if (tail.size() >= lacked * width)
                {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << f.name << ", " << lacked << " values lacked, "
                                                << tail.size() << " stray bytes");
                fixture::Modules modules = clean_modules;
                Bytes& bytes = modules["CEL0"];
                const auto values_end = static_cast<std::ptrdiff_t>(bytes.size() - 1);
                bytes.erase(bytes.begin() + values_end -
                                static_cast<std::ptrdiff_t>(lacked * width),
                            bytes.begin() + values_end);
                bytes.insert(bytes.end(), tail.begin(), tail.end());
                const fixture::InProcessRun run = fixture::run_direct(modules);
                EXPECT_EQ(run.status, 0) << run.console;
                EXPECT_TRUE(fixture::warned(run)) << run.console;
                EXPECT_EQ(fixture::post_fault(run.dem, clean.dem), "");
            }
        }
    }
}

// An 'R' layout record that lost as many bytes at its end as a record number field holds: the
// next record's number then ends where this record would, its terminator standing where this
// record's would. The record is cut, not whole; it and the next one, framed from its end, are
// void, and the records after them clean. Record 1 is the 'R' record, 3 a leaderless one.
TEST(Cel0Framing, ARecordCutByANumberFieldIsVoidInTheRLayouts)
{
    for (const fixture::FramingFixture& f : fixture::framing_fixtures())
    {
        if (has_leaders(f.plan.layout))
        {
            continue;
        }
        for (const std::size_t record : {std::size_t{1}, std::size_t{3}})
        {
            SCOPED_TRACE(testing::Message() << f.name << ", record " << record);
            fixture::Modules modules = fixture::build_transfer(f.plan);
            const Iso8211Builder cel0 = fixture::cel0_module(f.plan);
            const Place cut{cel0, record};
            const std::size_t number_field = cut.field(1) - cut.field(0);
            ASSERT_EQ(number_field, 8U);
            Bytes& bytes = modules["CEL0"];
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(cut.end() - number_field),
                        bytes.begin() + static_cast<std::ptrdiff_t>(cut.end()));
            const fixture::InProcessRun run = fixture::run_direct(modules);
            const auto row = static_cast<std::int32_t>(record) - 1;
            const fixture::InProcessRun reference = fixture::run_direct(
                fixture::build_transfer(with_void_row(with_void_row(f.plan, row), row + 1)));
            EXPECT_EQ(run.status, 0) << run.console;
            EXPECT_BYTES_EQ(run.dem, reference.dem);
            EXPECT_NE(run.console.find("warning: 2 CEL0 records had a damaged"), std::string::npos)
                << run.console;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A sample of the single-byte framing damages that tools/cel0_framing_sweep runs in full.

TEST(Cel0Framing, SampledSingleByteDamagesKeepTheRules)
{
    constexpr std::size_t kEvery = 23;
    std::size_t runs = 0;
    std::size_t faults = 0;
    std::size_t refused = 0;
    std::size_t warned = 0;
    for (const fixture::FramingFixture& f : fixture::framing_fixtures())
    {
        const fixture::Modules clean_modules = fixture::build_transfer(f.plan);
        const fixture::InProcessRun clean = fixture::run_direct(clean_modules);
        ASSERT_EQ(clean.status, 0) << f.name;
        std::size_t n = 0;
        for (const std::size_t offset : fixture::framing_offsets(f.plan))
        {
            const std::uint8_t byte = clean_modules.at("CEL0").at(offset);
            for (const std::uint8_t value : fixture::framing_damage_values(byte))
            {
                if (n++ % kEvery != 0)
                {
                    continue;
                }
                ++runs;
                const fixture::DamageResult r =
                    fixture::damaged_run(clean_modules, clean, offset, value);
                refused += r.outcome == fixture::DamageOutcome::kRefused ? 1 : 0;
                warned += r.outcome == fixture::DamageOutcome::kWarned ? 1 : 0;
                if (r.outcome == fixture::DamageOutcome::kFault && ++faults <= 20)
                {
                    ADD_FAILURE() << f.name << ", CEL0 byte " << offset << " set to " << int{value}
                                  << ": " << r.fault;
                }
            }
        }
    }
    EXPECT_EQ(faults, 0U) << "of " << runs << " runs (the first 20 are listed above)";
    // The sample reaches every outcome.
    EXPECT_GT(refused, 0U);
    EXPECT_GT(warned, 0U);
    EXPECT_GT(runs, 1000U);
}

} // namespace

namespace
{

// An 'R' record whose leader gives it no field area, and whose own number is the one the next
// record would hold, frames nothing after it: the transfer is refused, and the run ends.
TEST(Cel0Framing, AnRRecordWithoutAFieldAreaFramesNothing)
{
    const TransferPlan plan = fixture::framing_plan(Cel0Layout::kR, Encoding::kBi16);
    fixture::Modules modules = fixture::build_transfer(plan);
    const Iso8211Builder cel0 = fixture::cel0_module(plan);
    Bytes& bytes = modules["CEL0"];
    const std::size_t start = cel0.record_offset(1);
    const std::string base =
        fixture::zero_padded(static_cast<std::int64_t>(cel0.base_address(1)), 5);
    std::copy(base.begin(), base.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
    bytes[cel0.field_offset(1, 1) - 2] = '2';
    const fixture::InProcessRun run = fixture::run_direct(modules);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.dem_written);
    EXPECT_EQ(run.outcome.message, "not a transfer: no CEL0 record can be found after row 1");
}

} // namespace
