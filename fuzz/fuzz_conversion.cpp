// Fuzz target: a whole conversion of six modules split from one input, the DEM written to
// memory; a run that reports success must have written a DEM file that reads back without fault.
#include <cstdlib>

#include "core/record_ends.h"
#include "fuzz/harness.h"
#include "fuzz/module_split.h"
#include "tests/support/dem_reader.h"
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
    return 0;
}
