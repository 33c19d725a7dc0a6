// Every single-byte damage of CEL0 framing on the fixture transfers of every layout and encoding:
// each byte of the data records but their value bytes, and the data descriptive record's length,
// set to each of a dozen values. Each run must end as a run may, and one that exits 0 must give
// the clean DEM when it warns of nothing, and posts that are each clean or void when it warns.
// Prints the outcomes of each transfer and the first faults; exit status 1 on any fault.
// Usage: cel0_framing_sweep
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tests/support/framing_sweep.h"

namespace
{

constexpr std::size_t kShown = 20;

struct Tally
{
    std::size_t runs = 0;
    std::size_t same = 0;
    std::size_t warned = 0;
    std::size_t refused = 0;
    std::size_t faults = 0;
};

void add(Tally& tally, fixture::DamageOutcome outcome)
{
    ++tally.runs;
    switch (outcome)
    {
    case fixture::DamageOutcome::kSame:
        ++tally.same;
        break;
    case fixture::DamageOutcome::kWarned:
        ++tally.warned;
        break;
    case fixture::DamageOutcome::kRefused:
        ++tally.refused;
        break;
    case fixture::DamageOutcome::kFault:
        ++tally.faults;
        break;
    }
}

void print_tally(const char* name, const Tally& t)
{
    std::printf("%-14s %6zu runs: %6zu the clean DEM, %6zu warned with clean or void posts, "
                "%6zu refused, %zu faults\n",
                name, t.runs, t.same, t.warned, t.refused, t.faults);
}

} // namespace

int main()
{
    Tally total;
    for (const fixture::FramingFixture& f : fixture::framing_fixtures())
    {
        const fixture::Modules clean_modules = fixture::build_transfer(f.plan);
        const fixture::InProcessRun clean = fixture::run_direct(clean_modules);
        if (clean.status != 0)
        {
            std::printf("%s: the clean transfer does not convert\n", f.name.c_str());
            return 1;
        }
        Tally tally;
        for (const std::size_t offset : fixture::framing_offsets(f.plan))
        {
            const std::uint8_t byte = clean_modules.at("CEL0").at(offset);
            for (const std::uint8_t value : fixture::framing_damage_values(byte))
            {
                const fixture::DamageResult r =
                    fixture::damaged_run(clean_modules, clean, offset, value);
                add(tally, r.outcome);
                if (r.outcome == fixture::DamageOutcome::kFault &&
                    total.faults + tally.faults <= kShown)
                {
                    std::printf("%s, CEL0 byte %zu (0x%02X) set to 0x%02X: %s\n", f.name.c_str(),
                                offset, static_cast<unsigned>(byte), static_cast<unsigned>(value),
                                r.fault.c_str());
                }
            }
        }
        print_tally(f.name.c_str(), tally);
        total.runs += tally.runs;
        total.same += tally.same;
        total.warned += tally.warned;
        total.refused += tally.refused;
        total.faults += tally.faults;
    }
    print_tally("all", total);
    return total.faults == 0 ? 0 : 1;
}
