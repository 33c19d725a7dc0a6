// Fuzz target: IREF module through get_xy_spacing.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::run_reader(data, size, "IREF", &kelvane4::iref_fileBuffer,
                        [](kelvane4& k) { k.grid_spacing = k.get_xy_spacing(); });
    return 0;
}
