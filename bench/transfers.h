// The transfers the benchmarks convert: quadrangle-sized grids made with the fixture builder;
// and the machine's load, which the benchmarks print beside their figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/usgs_transfer.h"

namespace bench
{

struct BenchTransfer
{
    std::string name; // also the folder the end-to-end benchmark writes it to
    fixture::TransferPlan plan;
};

// A skewed quad whose posts form exactly rows x cols at the spacing, with fill along its
// edges and a few voids, as a USGS 7.5-minute DEM has.
fixture::TransferPlan quad_transfer(std::int32_t rows, std::int32_t cols, std::int32_t spacing,
                                    fixture::Encoding encoding, fixture::Cel0Layout layout);

// 30 m BI16 'D' 470 x 350, 10 m BFP32 'R' 1400 x 1050, 10 m BI16 'R' 1400 x 1050.
std::vector<BenchTransfer> bench_transfers();

// The three load averages as /proc/loadavg gives them, or "unknown".
std::string load_text();

} // namespace bench
