// Type C record: ten I6 zeros, 60 characters, no line end; the last thing in the DEM file.
#include "core/KELVANE7.h"
#include "platform/files.h"
#include "tests/support/byte_compare.h"
#include "tests/support/in_process_run.h"
#include "tests/support/reader_session.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

const std::string kTypeC = "     0     0     0     0     0     0     0     0     0     0";

// The record says "no accuracy statistics": ten I6 zeros, 60 characters, no line end.
TEST(TypeCRecord, TenZerosWithoutLineEnd)
{
    kelvane4 k{kelvane4::NoRun{}};
    const std::string record =
        fixture::write_record(k, [](kelvane4& writer) { writer.WriteTypeCRecord(); }).record;
    EXPECT_BYTES_EQ(record, kTypeC);
}

// A whole run ends with the Type C record: 1026 bytes of Type A, 1026 per Type B block, 60.
TEST(TypeCRecord, EndsTheFile)
{
    struct Case
    {
        const char* name;
        std::int32_t rows;
        std::int32_t cols;
        std::size_t blocks;
    };
    const Case cases[] = {
        {"2_by_3", 2, 3, 3},
        {"one_cell", 1, 1, 1},
        {"two_blocks_per_profile", 147, 2, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fixture::TransferPlan plan;
        plan.rows = c.rows;
        plan.cols = c.cols;
        for (std::int32_t i = 0; i < c.rows * c.cols; ++i)
        {
            plan.bi16.push_back(static_cast<std::int16_t>(200 + i % 50));
        }
        const fixture::InProcessRun run = fixture::run_direct(fixture::build_transfer(plan));
        EXPECT_EQ(run.status, 0);
        ASSERT_EQ(run.dem.size(), 1026U + 1026U * c.blocks + 60U);
        const std::string dem(run.dem.begin(), run.dem.end());
        EXPECT_EQ(dem.substr(dem.size() - 60), kTypeC);
        EXPECT_EQ(dem.substr(dem.size() - 62, 2), "\r\n");
    }
}

} // namespace
