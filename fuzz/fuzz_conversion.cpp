// Fuzz target: a whole conversion of six modules split from one input, the DEM written to
// memory; a run that reports success must have written a DEM file that reads back without fault.
#include <cstdlib>

#include "fuzz/harness.h"
#include "fuzz/module_split.h"
#include "tests/support/dem_reader.h"
#include "tests/support/memory_files.h"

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
bool declared_grid_fits(fixture::MemoryFiles& files)
{
    fuzzing::Sandbox sandbox(files);
    kelvane4 k{kelvane4::NoRun{}};
    k.ldef_fileBuffer = "LDEF";
    k.get_rows_cols2();
    return extent(k.ncols) <= kMaxDeclaredColumns &&
           (extent(k.nrows) + 1) * (extent(k.ncols) + 1) <= kMaxDeclaredCells;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<fuzzing::Bytes> pieces = fuzzing::split_modules(data, size);
    fixture::MemoryFiles files;
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        files.put(fuzzing::kModuleOrder[i], pieces[i]);
    }
    if (!declared_grid_fits(files))
    {
        return 0;
    }
    // In whole units, then at 0.1 or 0.01 (BI16 is refused there): a run that succeeds writes
    // a well-formed DEM, and at a finer resolution the same posts, so a DEM of the same size.
    const std::int32_t finer = size % 2 == 0 ? 10 : 100;
    std::size_t whole_size = 0;
    for (const std::int32_t z_steps : {1, finer})
    {
        std::int32_t status = 1;
        {
            fuzzing::Sandbox sandbox(files);
            kelvane4 k{kelvane4::NoRun{}};
            k.cel0_fileBuffer = "CEL0";
            k.ldef_fileBuffer = "LDEF";
            k.spdm_fileBuffer = "SPDM";
            k.ddsh_fileBuffer = "DDSH";
            k.iref_fileBuffer = "IREF";
            k.xref_fileBuffer = "XREF";
            k.output_path = "DEM";
            k.z_steps = z_steps;
            k.ContainerFunction();
            status = k.run_status;
        }
        const fuzzing::Bytes* dem = files.find("DEM");
        if (status == 0 && (dem == nullptr || !fixture::DemReader(*dem).ok()))
        {
            std::abort();
        }
        if (z_steps == 1)
        {
            whole_size = status == 0 ? dem->size() : 0;
        }
        else if (status == 0 && whole_size != 0 && dem->size() != whole_size)
        {
            std::abort();
        }
        files.remove("DEM");
    }
    return 0;
}
