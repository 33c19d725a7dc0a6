// Single-byte damages of CEL0 framing: the fixture transfers of every CEL0 layout in both
// encodings, the CEL0 bytes that are no value bytes, and one damaged run held to the two rules
// of a run that exits 0: with no warning it gives the clean DEM, and with one every post is the
// clean one or void. It needs no test framework, so the sweep tool runs it too.
#pragma once

#include "tests/support/dem_posts.h"
#include "tests/support/in_process_run.h"
#include "tests/support/usgs_transfer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture
{

struct FramingFixture
{
    std::string name;
    TransferPlan plan;
};

inline constexpr std::int32_t kFramingRows = 6;
inline constexpr std::int32_t kFramingCols = 5;

// 6 rows of 5 columns, fill along a skewed edge, a void and a negative elevation, in the layout
// and encoding given.
inline TransferPlan framing_plan(Cel0Layout layout, Encoding encoding)
{
    TransferPlan plan = grid_plan(kFramingRows, kFramingCols,
                                  [](std::int32_t r, std::int32_t c)
                                  {
                                      if (c < r / 3 || c >= kFramingCols - (5 - r) / 3)
                                      {
                                          return kFillValue;
                                      }
                                      if (r == 2 && c == 2)
                                      {
                                          return kVoidValue;
                                      }
                                      if (r == 4 && c == 1)
                                      {
                                          return std::int16_t{-12};
                                      }
                                      return static_cast<std::int16_t>(182 + 7 * r + 3 * c);
                                  });
    plan.layout = layout;
    plan.encoding = encoding;
    return plan;
}

// 'D', 'R' delimited, 'R' fixed-width and the 1997 'D' leader, each in BI16 and BFP32.
inline std::vector<FramingFixture> framing_fixtures()
{
    std::vector<FramingFixture> fixtures;
    for (const Cel0Layout layout :
         {Cel0Layout::kD, Cel0Layout::kR, Cel0Layout::kRFixed, Cel0Layout::kD1997})
    {
        for (const Encoding encoding : {Encoding::kBi16, Encoding::kBfp32})
        {
            fixtures.push_back({std::string(layout_name(layout)) +
                                    (encoding == Encoding::kBi16 ? " BI16" : " BFP32"),
                                framing_plan(layout, encoding)});
        }
    }
    return fixtures;
}

// The CEL0 offsets of plan whose bytes frame the records: the data descriptive record's length
// (the rest of it is never read), and every byte of every data record but its value bytes.
inline std::vector<std::size_t> framing_offsets(const TransferPlan& plan)
{
    const Iso8211Builder b = cel0_module(plan);
    const std::size_t width = plan.encoding == Encoding::kBi16 ? 2 : 4;
    const std::size_t value_bytes = width * static_cast<std::size_t>(plan.cols);
    std::vector<std::size_t> offsets = {0, 1, 2, 3, 4};
    for (std::size_t r = 1; r < b.record_count(); ++r)
    {
        const std::size_t values = b.field_offset(r, 2);
        const std::size_t end = b.record_offset(r) + b.record_size(r);
        for (std::size_t at = b.record_offset(r); at < end; ++at)
        {
            if (at < values || at >= values + value_bytes)
            {
                offsets.push_back(at);
            }
        }
    }
    return offsets;
}

// The bytes a damage writes: terminators, digits, blanks, leader identifiers and the extremes.
inline std::vector<std::uint8_t> framing_damage_values(std::uint8_t clean)
{
    std::vector<std::uint8_t> values;
    for (const std::uint8_t v :
         {std::uint8_t{0x00}, std::uint8_t{0x1E}, std::uint8_t{0x1F}, std::uint8_t{'0'},
          std::uint8_t{'1'}, std::uint8_t{'9'}, std::uint8_t{' '}, std::uint8_t{'D'},
          std::uint8_t{'R'}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(clean + 1),
          static_cast<std::uint8_t>(clean - 1)})
    {
        if (v != clean && std::find(values.begin(), values.end(), v) == values.end())
        {
            values.push_back(v);
        }
    }
    return values;
}

enum class DamageOutcome
{
    kSame,    // exit 0, no warning: the clean DEM
    kWarned,  // exit 0 with a warning: every post clean or void
    kRefused, // exit 1, no DEM
    kFault,   // a rule broken; `fault` says which
};

struct DamageResult
{
    DamageOutcome outcome = DamageOutcome::kFault;
    std::string fault;
};

// True when the run's console holds a warning or the notice of rows not read.
inline bool warned(const InProcessRun& run)
{
    return run.console.find("warning: ") != std::string::npos ||
           run.console.find("CEL0 module holds ") != std::string::npos;
}

// Converts clean_modules with CEL0 byte `offset` set to `value` and holds the run to the rules,
// against the clean run.
inline DamageResult damaged_run(const Modules& clean_modules, const InProcessRun& clean,
                                std::size_t offset, std::uint8_t value)
{
    Modules modules = clean_modules;
    modules.at("CEL0").at(offset) = value;
    const InProcessRun run = run_direct(modules);
    DamageResult result;
    if (run.status != 0)
    {
        result.outcome =
            run.status == 1 && !run.dem_written ? DamageOutcome::kRefused : DamageOutcome::kFault;
        result.fault = "exit " + std::to_string(run.status) +
                       (run.dem_written ? " with a DEM" : "") + ": " + run.outcome.message;
        return result;
    }
    if (!warned(run))
    {
        result.outcome = run.dem == clean.dem ? DamageOutcome::kSame : DamageOutcome::kFault;
        result.fault = "exit 0 with no warning, and the DEM differs from the clean one";
        return result;
    }
    result.fault = post_fault(run.dem, clean.dem);
    result.outcome = result.fault.empty() ? DamageOutcome::kWarned : DamageOutcome::kFault;
    return result;
}

} // namespace fixture
