// Fuzz target: XREF module through get_UTM_zone.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::run_reader(data, size, "XREF", &kelvane4::xref_fileBuffer,
                        [](kelvane4& k) { k.get_UTM_zone(); });
    return 0;
}
