// Fuzz target: SPDM module through get_UTM_coordinates.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::run_reader(data, size, "SPDM", &kelvane4::spdm_fileBuffer,
                        [](kelvane4& k) { k.get_UTM_coordinates(); });
    return 0;
}
