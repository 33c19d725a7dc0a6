// Fuzz target: LDEF module through get_rows_cols2.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::run_reader(data, size, "LDEF", &kelvane4::ldef_fileBuffer,
                        [](kelvane4& k) { k.get_rows_cols2(); });
    return 0;
}
