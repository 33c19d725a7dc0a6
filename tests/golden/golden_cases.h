// The transfers behind the whole-run goldens: small quads laid out as USGS 7.5-minute DEMs are,
// with fill along skewed edges, interior voids and, in some, negative elevations.
#pragma once

#include "tests/support/usgs_transfer.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace golden
{

// Directory, relative to the run's working directory, that holds the golden transfers; the
// typed prefix is this directory and the case's four digits.
inline const std::string kTransferDirectory = "t";

// A quad drawn as a parallelogram whose bounding box is exactly a rectangle of rows x cols posts
// with its south-west post at (west_x, south_y). The north and south edges are tilted by
// skew_y posts, the west and east edges by skew_x posts. When the south edge rises toward the
// east the north-west corner is the westernmost and the south-west corner the southernmost;
// otherwise the south-west corner is the westernmost and the south-east corner the
// southernmost. Either way the converter's origin is (west_x, south_y).
struct Quad
{
    std::int64_t west_x;
    std::int64_t south_y;
    std::int32_t spacing;
    std::int32_t rows;
    std::int32_t cols;
    std::int32_t skew_x;
    std::int32_t skew_y;
    bool south_edge_rises;
};

inline std::string coordinate_text(std::int64_t metres)
{
    return std::to_string(metres) + ".00000000";
}

// x, y of SW, NW, NE, SE, as DMSA lists them.
inline std::array<std::string, 8> quad_corners(const Quad& q)
{
    const std::int64_t s = q.spacing;
    const std::int64_t east = q.west_x + (q.cols - 1) * s;
    const std::int64_t north = q.south_y + (q.rows - 1) * s;
    const std::int64_t dx = q.skew_x * s;
    const std::int64_t dy = q.skew_y * s;
    if (q.south_edge_rises)
    {
        return {coordinate_text(q.west_x + dx), coordinate_text(q.south_y),
                coordinate_text(q.west_x),      coordinate_text(north - dy),
                coordinate_text(east - dx),     coordinate_text(north),
                coordinate_text(east),          coordinate_text(q.south_y + dy)};
    }
    return {coordinate_text(q.west_x),      coordinate_text(q.south_y + dy),
            coordinate_text(q.west_x + dx), coordinate_text(north),
            coordinate_text(east),          coordinate_text(north - dy),
            coordinate_text(east - dx),     coordinate_text(q.south_y)};
}

struct CaseDefinition
{
    const char* name;   // file stem of the goldens: <name>.dem and <name>.txt
    const char* prefix; // four digits
    fixture::Encoding encoding;
    fixture::Cel0Layout layout;
    Quad quad;
    std::int32_t min_elevation;
    std::int32_t max_elevation;
    std::int32_t void_count;
    std::uint64_t seed;
    const char* zone;
    const char* hdat;
    const char* vdat;
    std::vector<std::int16_t> specials; // BI16 only: placed in the middle row's interior cells
    // BFP32 only: every elevation gets hundredths in place of its quarter metres.
    bool hundredths = false;
};

struct GoldenCase
{
    std::string name;
    std::string prefix;
    fixture::TransferPlan plan;
    fixture::SyntheticGrid grid;
};

// Names a case in test reports.
inline void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

inline std::vector<CaseDefinition> case_definitions()
{
    using fixture::Cel0Layout;
    using fixture::Encoding;
    return {
        {"bi16_d_30m",
         "7001",
         Encoding::kBi16,
         Cel0Layout::kD,
         Quad{600000, 4500000, 30, 30, 40, 3, 2, true},
         182,
         345,
         5,
         1107,
         "16",
         "NAS",
         "NGVD",
         {}},
        // Profiles of more than 316 elevations: three blocks each.
        {"bi16_r_30m_tall",
         "7002",
         Encoding::kBi16,
         Cel0Layout::kR,
         Quad{354000, 4100010, 30, 340, 12, 1, 3, false},
         -35,
         410,
         9,
         7002,
         "17",
         "NAS",
         "NGVD",
         {}},
        {"bfp32_r_10m",
         "7003",
         Encoding::kBfp32,
         Cel0Layout::kR,
         Quad{512340, 3920010, 10, 30, 36, 2, 3, true},
         -12,
         96,
         6,
         7003,
         "9",
         "NAX",
         "NAVD",
         {}},
        // The void and range thresholds inside a whole run.
        {"bi16_r_10m",
         "7004",
         Encoding::kBi16,
         Cel0Layout::kR,
         Quad{701230, 5211560, 10, 24, 40, 3, 2, false},
         1204,
         1388,
         4,
         7004,
         "10",
         "NAX",
         "NAVD",
         {-999, -1000, 9500, 30000, 30001, -1}},
        // Profiles of 147 to 316 elevations: two blocks each.
        // Hundredths as 10 m transfers carry them, for the DEMs at a finer z resolution too.
        {"bfp32_r_10m_fine",
         "7006",
         Encoding::kBfp32,
         Cel0Layout::kR,
         Quad{478230, 4321010, 10, 28, 34, 3, 2, false},
         -21,
         2456,
         5,
         7006,
         "13",
         "NAX",
         "NGVD",
         {},
         true},
        {"bfp32_r_30m",
         "7005",
         Encoding::kBfp32,
         Cel0Layout::kR,
         Quad{420030, 3300000, 30, 160, 16, 1, 4, true},
         -86,
         57,
         7,
         7005,
         "14",
         "NAS",
         "NGVD",
         {}},
    };
}

// Puts each special value into an interior cell of the middle row, spread over its columns.
inline void place_specials(fixture::SyntheticGrid& grid, const std::vector<std::int16_t>& specials)
{
    if (specials.empty() || grid.rows <= 0 || grid.cols <= 0)
    {
        return;
    }
    const auto cols = static_cast<std::size_t>(grid.cols);
    const std::size_t row = static_cast<std::size_t>(grid.rows / 2) * cols;
    std::size_t column = 1;
    for (const std::int16_t value : specials)
    {
        while (column < cols && grid.bi16[row + column] <= -1000)
        {
            ++column;
        }
        if (column >= cols)
        {
            return;
        }
        grid.bi16[row + column] = value;
        grid.bfp32[row + column] = value;
        column += 2;
    }
}

// Gives every elevation of the BFP32 grid a fraction of (37 x cell + 11) mod 100 hundredths on
// its whole metres below: all hundredths occur, some just below their step as singles and
// some just above.
inline void put_hundredths(fixture::SyntheticGrid& grid)
{
    for (std::size_t i = 0; i < grid.bfp32.size(); ++i)
    {
        const double value = grid.bfp32[i];
        if (value > -1000.0)
        {
            const double hundredths = static_cast<double>((37 * i + 11) % 100);
            grid.bfp32[i] = static_cast<float>(std::floor(value) + hundredths / 100.0);
        }
    }
}

inline GoldenCase make_case(const CaseDefinition& d)
{
    fixture::GridOptions options;
    options.corners = quad_corners(d.quad);
    options.spacing = d.quad.spacing;
    options.min_elevation = d.min_elevation;
    options.max_elevation = d.max_elevation;
    options.void_count = d.void_count;
    options.seed = d.seed;
    GoldenCase c;
    c.name = d.name;
    c.prefix = d.prefix;
    c.grid = fixture::synthetic_grid(options);
    place_specials(c.grid, d.specials);
    if (d.hundredths)
    {
        put_hundredths(c.grid);
    }
    c.plan.prefix = d.prefix;
    fixture::set_grid(c.plan, c.grid);
    c.plan.encoding = d.encoding;
    c.plan.layout = d.layout;
    c.plan.zone = d.zone;
    c.plan.hdat = d.hdat;
    c.plan.vdat = d.vdat;
    return c;
}

// Rows kept of transfer 3814 in its golden: every one of its 1087 profiles stays one block.
constexpr std::int32_t kRows3814 = 25;

// The metadata of the real 10 m BFP32 transfer 3814 with its terrain cut to the first rows, in
// the 'D' layout (every record with four-digit field lengths).
inline GoldenCase case_3814(std::int32_t keep_rows = kRows3814)
{
    fixture::GridOptions options = fixture::grid_options_3814();
    options.keep_rows = keep_rows;
    GoldenCase c;
    c.name = "bfp32_3814_10m";
    c.prefix = "3814";
    c.grid = fixture::synthetic_grid(options);
    fixture::set_grid(c.plan, c.grid);
    fixture::set_metadata_3814(c.plan);
    return c;
}

inline std::vector<GoldenCase> golden_cases()
{
    std::vector<GoldenCase> cases;
    for (const CaseDefinition& d : case_definitions())
    {
        cases.push_back(make_case(d));
    }
    cases.push_back(case_3814());
    return cases;
}

// A golden DEM that the command line writes at a finer z resolution from a case's transfer,
// with the dialogue's CR LF: kelvane2 -q -z <resolution> --record-ends crlf t/<prefix> <name>.dem.
struct ZResolutionGolden
{
    const char* name;
    const char* base; // the case whose transfer is converted
    const char* resolution;
    std::int32_t steps; // per elevation unit
};

inline const ZResolutionGolden kZResolutionGoldens[] = {
    {"bfp32_r_10m_fine_z01", "bfp32_r_10m_fine", "0.1", 10},
};

// A golden DEM that the command line writes in whole units from a case's transfer with the
// record ends named: kelvane2 -q --record-ends <ends> t/<prefix> <name>.dem.
struct RecordEndsGolden
{
    const char* name;
    const char* base;        // the case whose transfer is converted
    const char* record_ends; // "none", "lf" or "crlf"
};

inline const RecordEndsGolden kRecordEndsGoldens[] = {
    {"bi16_r_30m_tall_none", "bi16_r_30m_tall", "none"},
    {"bi16_r_30m_tall_lf", "bi16_r_30m_tall", "lf"},
    {"bi16_r_30m_tall_crlf", "bi16_r_30m_tall", "crlf"},
};

// The case of that name.
inline GoldenCase case_named(const std::string& name)
{
    for (GoldenCase& c : golden_cases())
    {
        if (c.name == name)
        {
            return std::move(c);
        }
    }
    return GoldenCase{};
}

// The run whose DEM goes to a full disk: the first case's transfer, output /dev/full.
inline const std::string kFullDiskName = "full_disk";
inline const std::string kFullDiskOutput = "/dev/full";

// The typed prefix of a case: directory and four digits.
inline std::string typed_prefix(const std::string& prefix)
{
    return kTransferDirectory + "/" + prefix;
}

// The answers of one dialogue: a key for the banner, the prefix, the output file, a key for
// the closing prompt. A key wait on a pipe takes one byte.
inline std::string dialogue_input(const std::string& prefix, const std::string& output)
{
    return "\n" + typed_prefix(prefix) + "\n" + output + "\n" + "\n";
}

} // namespace golden
