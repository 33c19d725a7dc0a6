// USGS DEM transfers for tests: the six modules the converter reads, and synthetic grids.
#pragma once

#include "tests/support/iso8211_builder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace fixture
{

constexpr std::int16_t kVoidValue = -32767; // void cell inside the quad
constexpr std::int16_t kFillValue = -32766; // fill cell outside the quad's edges

enum class Encoding
{
    kBi16,
    kBfp32
};

// 'D': every CEL0 record has its own leader. 'R': the first record's leader stands for all,
// with every number seven digits wide between unit terminators. 'R' fixed: the same, with the
// fixed-width CELL field of the complete 1107 CEL0 ("CEL0" and three five-digit numbers, no
// unit terminators; the values at field position 28). 'D' 1997: the 'D' layout with the
// leaders of the 1997 conversion: bytes 8 and 22 of the DDR leader and bytes 7-11 and 22 of
// every data leader blank.
enum class Cel0Layout
{
    kD,
    kR,
    kRFixed,
    kD1997
};

// How a test names a layout in its messages.
inline const char* layout_name(Cel0Layout layout)
{
    switch (layout)
    {
    case Cel0Layout::kD:
        return "D";
    case Cel0Layout::kR:
        return "R";
    case Cel0Layout::kRFixed:
        return "R fixed";
    case Cel0Layout::kD1997:
        return "D 1997";
    }
    return "?";
}

// "1107CEL0.DDF" or "1107cel0.ddf".
enum class FileNames
{
    kUpperCase,
    kLowerCase
};

// How a test that takes FileNames names it in its messages.
inline void PrintTo(FileNames names, std::ostream* os)
{
    *os << (names == FileNames::kUpperCase ? "upper-case names" : "lower-case names");
}

// The six modules of a transfer that the converter reads.
inline constexpr std::array<const char*, 6> kModuleNames = {"CEL0", "LDEF", "SPDM",
                                                            "DDSH", "IREF", "XREF"};

// The DMSA corner texts of transfer 1107: x, y of SW, NW, NE, SE.
std::array<std::string, 8> corners_1107();

// The XREF comment of transfer 1107 (171 characters).
std::string xref_comment_1107();

// One transfer. The defaults are those of transfer 1107 untruncated (472 rows of 339 columns);
// sample_1107() gives the 25-row sample.
struct TransferPlan
{
    std::string prefix = "1107";
    std::int32_t rows = 472;
    std::int32_t cols = 339;
    Encoding encoding = Encoding::kBi16;
    std::int32_t spacing = 30; // metres; IREF XHRS and YHRS
    // XHRS and YHRS texts; empty: spacing with 8 decimals ("30.00000000").
    std::string spacing_text;
    // DDSH elevation format code; empty: "BI16" or "BFP32" as the encoding is.
    std::string format;
    Cel0Layout layout = Cel0Layout::kD;
    // Row-major, north row first, west value first; the one for the encoding is written.
    // Values missing at the end (vector shorter than rows x cols) are written as 0.
    std::vector<std::int16_t> bi16;
    std::vector<float> bfp32;
    std::array<std::string, 8> corners = corners_1107();
    std::string zone = "16";   // XREF ZONE, unpadded
    std::string hdat = "NAS";  // NAS (NAD27) or NAX (NAD83)
    std::string vdat = "NGVD"; // NGVD or NAVD
    std::string unit = "METERS";
    std::string xref_comment = xref_comment_1107();
    // LDEF NROW and NCOL texts; empty: rows and cols in decimal without padding.
    std::string ldef_rows;
    std::string ldef_cols;
};

using Modules = std::map<std::string, Bytes>;

// Each module as a builder, so a test can add defects before taking bytes().
Iso8211Builder cel0_module(const TransferPlan& plan);
Iso8211Builder ldef_module(const TransferPlan& plan);
Iso8211Builder spdm_module(const TransferPlan& plan);
Iso8211Builder ddsh_module(const TransferPlan& plan);
Iso8211Builder iref_module(const TransferPlan& plan);
Iso8211Builder xref_module(const TransferPlan& plan);
// RSDF, which the converter does not read: RWXT and CLXT are the plan's rows and columns, SADR
// the north-west post (grid_west_x, grid_north_y).
Iso8211Builder rsdf_module(const TransferPlan& plan);
// One of the six by name ("CEL0" ...).
Iso8211Builder module_builder(const TransferPlan& plan, const std::string& module);

// All six modules, keyed by module name.
Modules build_transfer(const TransferPlan& plan);

// prefix + module + ".DDF", or the same in lower case.
std::string module_file_name(const std::string& prefix, const std::string& module, FileNames names);

// Writes bytes to path; false when the file cannot be written in full.
bool write_bytes(const std::filesystem::path& path, const Bytes& bytes);

// Reads the whole file at path into bytes; false when it cannot be opened or read.
bool read_bytes(const std::filesystem::path& path, Bytes& bytes);
// The file's bytes; empty when it cannot be read.
Bytes file_bytes(const std::filesystem::path& path);

// Writes every module of modules into directory under module_file_name(); false on any failure.
bool write_transfer(const std::filesystem::path& directory, const std::string& prefix,
                    const Modules& modules, FileNames names);

// A synthetic grid laid on a quad as a USGS 7.5-minute DEM is.
struct GridOptions
{
    std::array<std::string, 8> corners = corners_1107();
    std::int32_t spacing = 30;
    std::int32_t min_elevation = 182; // reached by some interior cell of the whole grid
    std::int32_t max_elevation = 345;
    std::int32_t void_count = 4; // voids, in interior cells of the kept rows
    std::uint64_t seed = 1107;   // places the hills and the voids
    std::int32_t keep_rows = 0;  // 0: every row; else the first keep_rows rows only
};

struct SyntheticGrid
{
    std::array<std::string, 8> corners;
    std::int32_t spacing = 0;
    std::int32_t rows = 0;
    std::int32_t cols = 0;
    std::int64_t west_x = 0;  // easting of the west column of posts
    std::int64_t north_y = 0; // northing of the north row of posts
    std::vector<std::int16_t> bi16;
    std::vector<float> bfp32; // the same terrain in quarter metres; fill and void as above
};

// The posts are the smallest rectangle of multiples of the spacing inside the corners' bounding
// box. A cell whose centre lies outside the corner polygon is fill; a few interior cells are
// voids; the others follow smooth hills, scaled over the whole grid's interior cells so that the
// lowest is min_elevation and the highest max_elevation. Truncation keeps the first rows as they
// are in the whole grid. The same options give the same grid.
SyntheticGrid synthetic_grid(const GridOptions& options);

// Copies grid's corners, spacing, size and values into transfer; LDEF texts are left as they are.
void set_grid(TransferPlan& transfer, const SyntheticGrid& grid);

// A plan of rows x cols whose cell at row r (north first) and column c holds value(r, c): as
// it is in BI16, and a quarter more in BFP32 where it is no void or fill (-1000 and below).
template <typename Value> TransferPlan grid_plan(std::int32_t rows, std::int32_t cols, Value value)
{
    TransferPlan plan;
    plan.rows = rows;
    plan.cols = cols;
    for (std::int32_t r = 0; r < rows; ++r)
    {
        for (std::int32_t c = 0; c < cols; ++c)
        {
            const std::int16_t v = value(r, c);
            plan.bi16.push_back(v);
            plan.bfp32.push_back(v > -1000 ? static_cast<float>(v) + 0.25F : static_cast<float>(v));
        }
    }
    return plan;
}

// The west column and the north row of the posts inside the corners' bounding box.
std::int64_t grid_west_x(const std::array<std::string, 8>& corners, std::int32_t spacing);
std::int64_t grid_north_y(const std::array<std::string, 8>& corners, std::int32_t spacing);

// The synthetic terrain of transfer 3814's quad: 10 m posts, 2000 to 2350 m, 12 voids.
GridOptions grid_options_3814();

// The metadata of transfer 3814 (BLACK FOREST, CO: BFP32, NAD83, zone 13, NGVD) over plan's
// grid, which set_grid gives it.
void set_metadata_3814(TransferPlan& plan);

// Transfer 3814 (1391 rows of 1087 columns) with the rows of grid_options_3814(); keep_rows as
// in GridOptions (LDEF then gives the rows kept). Its CEL0 module is generated.
TransferPlan transfer_3814(std::int32_t keep_rows = 0);

// The sample transfer shipped with the project: 1107 cut to its first 25 rows of 339 columns,
// LDEF NROW "025", BI16, 'D' layout; the rows of a synthetic terrain that spans 182 to 345 m over
// the whole quad (the 25 rows reach 182 to 273 m), with 4 voids among them.
TransferPlan sample_1107();

} // namespace fixture
