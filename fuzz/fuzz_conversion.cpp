// Fuzz target: a whole conversion of six modules split from one input, the DEM written to
// memory; a run that reports success must have written a DEM file that reads back without fault.
// An input that is one of the framing fixtures damaged anywhere but in its CEL0 value bytes must,
// when it converts, give posts that are each the fixture's clean post or void, and the clean DEM
// itself when it warns of nothing.
#include <cstdlib>

#include "core/record_ends.h"
#include "fuzz/harness.h"
#include "fuzz/module_split.h"
#include "tests/support/dem_reader.h"
#include "tests/support/framing_sweep.h"
#include "tests/support/in_process_run.h"
#include "tests/support/reader_session.h"

namespace
{

// The converter's memory and time grow with the grid LDEF declares, whatever CEL0 holds, and
// the DEM has a record per column; inputs that declare more than this are left out so that
// every run stays short.
constexpr std::int64_t kMaxDeclaredCells = std::int64_t{1} << 14;
constexpr std::int64_t kMaxDeclaredColumns = 128;

std::int64_t extent(std::int16_t count)
{
    return count > 0 ? count : 0;
}

// The grid the converter's own LDEF reader finds in these modules.
bool declared_grid_fits(const fixture::RunModules& modules)
{
    fixture::ReaderSession session;
    session.name_modules(fixture::InProcessOptions{}.prefix);
    session.put_modules(modules);
    session.k.get_rows_cols2();
    return extent(session.k.ncols) <= kMaxDeclaredColumns &&
           (extent(session.k.nrows) + 1) * (extent(session.k.ncols) + 1) <= kMaxDeclaredCells;
}

// A framing fixture: its modules, its clean DEM, and which of its CEL0 bytes are values.
struct FramingReference
{
    fixture::Modules modules;
    std::vector<std::uint8_t> dem;
    std::vector<bool> value_byte;
};

std::vector<FramingReference> make_framing_references()
{
    std::vector<FramingReference> references;
    for (const fixture::FramingFixture& f : fixture::framing_fixtures())
    {
        FramingReference r;
        r.modules = fixture::build_transfer(f.plan);
        r.dem = fixture::run_direct(r.modules).dem;
        const fixture::Iso8211Builder cel0 = fixture::cel0_module(f.plan);
        const std::size_t value_bytes = (f.plan.encoding == fixture::Encoding::kBi16 ? 2U : 4U) *
                                        static_cast<std::size_t>(f.plan.cols);
        r.value_byte.assign(r.modules.at("CEL0").size(), false);
        for (std::size_t record = 1; record < cel0.record_count(); ++record)
        {
            const std::size_t first = cel0.field_offset(record, 2);
            std::fill_n(r.value_byte.begin() + static_cast<std::ptrdiff_t>(first), value_bytes,
                        true);
        }
        references.push_back(std::move(r));
    }
    return references;
}

// The framing fixture whose modules these are, but for CEL0 bytes that are no value bytes;
// null when there is none.
const FramingReference* framing_reference(const fixture::RunModules& modules)
{
    static const std::vector<FramingReference> references = make_framing_references();
    for (const FramingReference& r : references)
    {
        bool same = modules.size() == r.modules.size();
        for (const auto& [module, bytes] : r.modules)
        {
            const auto found = modules.find(module);
            same = same && found != modules.end() && found->second.size() == bytes.size();
            if (same && module != "CEL0")
            {
                same = found->second == bytes;
            }
            else if (same)
            {
                for (std::size_t i = 0; same && i < bytes.size(); ++i)
                {
                    same = !r.value_byte[i] || found->second[i] == bytes[i];
                }
            }
        }
        if (same)
        {
            return &r;
        }
    }
    return nullptr;
}

// Aborts when these modules are a damaged framing fixture whose run exits 0 and breaks the
// rules; the run is made as the fixture's clean one was.
void check_framing(const fixture::RunModules& modules)
{
    const FramingReference* reference = framing_reference(modules);
    if (reference == nullptr)
    {
        return;
    }
    const fixture::InProcessRun run = fixture::run_direct(modules);
    if (run.status != 0)
    {
        return;
    }
    if (!fixture::warned(run) ? run.dem != reference->dem
                              : !fixture::post_fault(run.dem, reference->dem).empty())
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<fuzzing::Bytes> pieces = fuzzing::split_modules(data, size);
    fixture::RunModules modules;
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        modules[fuzzing::kModuleOrder[i]] = pieces[i];
    }
    if (!declared_grid_fits(modules))
    {
        return 0;
    }
    // In whole units, then at 0.1 or 0.01 (BI16 is refused there): a run that succeeds writes
    // a well-formed DEM, and at a finer resolution the same posts, so a DEM of the same size.
    // Each input takes one of the three record ends, the same for both runs.
    const std::int32_t finer = size % 2 == 0 ? 10 : 100;
    const fixture::RecordEndForm& form = fixture::kRecordEndForms[size / 2 % 3];
    std::size_t whole_size = 0;
    for (const std::int32_t z_steps : {1, finer})
    {
        fixture::InProcessOptions options;
        options.z_steps = z_steps;
        dem::record_ends_named(form.name, options.record_ends);
        const fixture::InProcessRun run = fixture::run_direct(modules, options);
        if (run.status == 0 && (!run.dem_written || !fixture::DemReader(run.dem, form.end).ok()))
        {
            std::abort();
        }
        if (z_steps == 1)
        {
            whole_size = run.status == 0 ? run.dem.size() : 0;
        }
        else if (run.status == 0 && whole_size != 0 && run.dem.size() != whole_size)
        {
            std::abort();
        }
    }
    check_framing(modules);
    return 0;
}
