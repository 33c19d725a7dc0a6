// The preview grid: the grid the profiles are written from, in the rows the CEL0 records filled.
#include "cli/preview_grid.h"
#include "core/KELVANE7.h"
#include "tests/support/dem_reader.h"
#include "tests/support/in_process_run.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

struct PreviewCase
{
    const char* what;
    std::int16_t rows;
    std::int16_t cols;
    std::vector<std::int16_t> raw; // row-major, the northern row first
};

const PreviewCase kPreviews[] = {
    {"2_by_3", 2, 3, {1, 2, 3, 4, 5, 6}},
    {"3_by_2", 3, 2, {1, 2, 3, 4, 5, 6}},
    {"1_by_4", 1, 4, {9, 8, 7, 6}},
    {"4_by_1", 4, 1, {9, 8, 7, 6}},
    // Negative elevations, voids and fill keep their 16 bits.
    {"signs", 2, 3, {-1, -32767, -32766, 32767, -1000, 0}},
};

// A converter whose raw grid holds raw, made ready for its profiles as a conversion does.
void turn(kelvane4& k, const PreviewCase& c)
{
    k.nrows = c.rows;
    k.ncols = c.cols;
    ASSERT_TRUE(k.setup_array(c.rows, c.cols));
    for (std::size_t i = 0; i < c.raw.size(); ++i)
    {
        k.raw_array[i / static_cast<std::size_t>(c.cols)][i % static_cast<std::size_t>(c.cols)] =
            c.raw[i];
    }
    k.process_array();
}

TEST(PreviewGrid, RowsComeInTheOrderTheyWereRead)
{
    for (const auto& c : kPreviews)
    {
        SCOPED_TRACE(c.what);
        kelvane4 k{kelvane4::NoRun{}};
        turn(k, c);
        const shade::Grid grid = cli::preview_grid(k);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.columns, c.cols);
        EXPECT_EQ(grid.elevations, c.raw);
    }
}

struct ScaleCase
{
    const char* what;
    std::int32_t spacing; // metres, as IREF gives them
    const char* unit;
    fixture::Encoding encoding;
};

const ScaleCase kScales[] = {
    {"30 m in metres", 30, "METERS", fixture::Encoding::kBi16},
    {"10 m in metres", 10, "METERS", fixture::Encoding::kBfp32},
    {"30 m in feet", 30, "FEET", fixture::Encoding::kBi16},
    {"10 m in feet", 10, "FEET", fixture::Encoding::kBfp32},
};

// A whole conversion of a small transfer: the preview taken from the finished converter shows
// the grid the DEM it wrote holds, at the DEM's post spacing and in the DEM's elevation unit.
TEST(PreviewGrid, IsTheGridOfTheDemItGoesWith)
{
    for (const auto& c : kScales)
    {
        SCOPED_TRACE(c.what);
        fixture::TransferPlan plan;
        plan.rows = 5;
        plan.cols = 4;
        plan.spacing = c.spacing;
        plan.unit = c.unit;
        plan.encoding = c.encoding;
        for (std::int32_t i = 0; i < plan.rows * plan.cols; ++i)
        {
            plan.bi16.push_back(static_cast<std::int16_t>(200 + 7 * i));
            plan.bfp32.push_back(static_cast<float>(200 + 7 * i));
        }
        fixture::RunModules modules;
        for (const auto& [name, bytes] : fixture::build_transfer(plan))
        {
            modules[name] = bytes;
        }
        shade::Grid grid;
        const fixture::InProcessOptions options;
        const fixture::InProcessRun run = fixture::detail::run_in_process(
            modules, options,
            [&](fixture::InProcessRun& result, const fixture::ScriptedConsole&)
            {
                kelvane4 k{kelvane4::NoRun{}};
                k.cel0_fileBuffer = fixture::run_module_name(options.prefix, "CEL0");
                k.ldef_fileBuffer = fixture::run_module_name(options.prefix, "LDEF");
                k.spdm_fileBuffer = fixture::run_module_name(options.prefix, "SPDM");
                k.ddsh_fileBuffer = fixture::run_module_name(options.prefix, "DDSH");
                k.iref_fileBuffer = fixture::run_module_name(options.prefix, "IREF");
                k.xref_fileBuffer = fixture::run_module_name(options.prefix, "XREF");
                k.output_path = options.output;
                k.ContainerFunction();
                fixture::detail::collect(result, k);
                grid = cli::preview_grid(k);
            });
        ASSERT_EQ(run.status, 0) << run.console;
        const fixture::DemReader reader(run.dem);
        ASSERT_TRUE(reader.ok()) << reader.error();
        const fixture::DemFile& dem = reader.dem();

        // The spacing is the DEM's resolution and the step from one profile to the next.
        ASSERT_EQ(dem.profiles.size(), 4U);
        EXPECT_EQ(grid.spacing, dem.a.resolution[0]);
        EXPECT_EQ(grid.spacing, dem.a.resolution[1]);
        EXPECT_EQ(grid.spacing, dem.profiles[1].x - dem.profiles[0].x);
        // Elevation unit 1 is feet, 2 metres.
        ASSERT_TRUE(dem.a.elevation_units == 1 || dem.a.elevation_units == 2);
        EXPECT_EQ(grid.metres_per_unit, dem.a.elevation_units == 1 ? 0.3048 : 1.0);
        // Profile c, south to north, is the grid's column c from its last row up.
        ASSERT_EQ(grid.rows, 5);
        ASSERT_EQ(grid.columns, 4);
        for (std::size_t p = 0; p < dem.profiles.size(); ++p)
        {
            std::vector<std::int32_t> column;
            for (int r = grid.rows - 1; r >= 0; --r)
            {
                column.push_back(grid.elevations[static_cast<std::size_t>(r * grid.columns) + p]);
            }
            EXPECT_EQ(column, dem.profiles[p].elevations) << "profile " << p + 1;
        }
    }
}

TEST(PreviewGrid, NoProfilesNoGrid)
{
    kelvane4 k{kelvane4::NoRun{}};
    k.nrows = 3;
    k.ncols = 3;
    const shade::Grid grid = cli::preview_grid(k);
    EXPECT_EQ(grid.rows, 0);
    EXPECT_EQ(grid.columns, 0);
    EXPECT_TRUE(grid.elevations.empty());
}

} // namespace
