// Fuzz target: DDSH module through get_datatype.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::run_reader(data, size, "DDSH", &kelvane4::ddsh_fileBuffer,
                        [](kelvane4& k) { k.datatype = k.get_datatype(); });
    return 0;
}
