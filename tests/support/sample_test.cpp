// The sample transfer shipped in sample/ is what the generator writes today.
#include <gtest/gtest.h>

#include "tests/support/byte_compare.h"
#include "tests/support/usgs_transfer.h"

namespace
{

// Rebuilds the sample plan's modules in memory and compares each byte for byte with its file,
// found by lower-case name in the source tree's sample directory.
TEST(ShippedSample, MatchesTheGenerator)
{
    const fixture::TransferPlan plan = fixture::sample_1107();
    const fixture::Modules modules = fixture::build_transfer(plan);
    const std::filesystem::path directory = std::filesystem::path(KELVANE_SOURCE_DIR) / "sample";
    for (const auto& [module, expected] : modules)
    {
        SCOPED_TRACE(module);
        fixture::Bytes shipped;
        // An unreadable file ends the test here, leaving later modules uncompared.
        ASSERT_TRUE(fixture::read_bytes(
            directory /
                fixture::module_file_name(plan.prefix, module, fixture::FileNames::kLowerCase),
            shipped));
        EXPECT_BYTES_EQ(shipped, expected);
    }
}

} // namespace
