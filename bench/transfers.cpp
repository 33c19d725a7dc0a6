// The transfers the benchmarks convert, and the machine's load.
#include "bench/transfers.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace bench
{
namespace
{

std::string coordinate_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.8f", value);
    return text;
}

} // namespace

fixture::TransferPlan quad_transfer(std::int32_t rows, std::int32_t cols, std::int32_t spacing,
                                    fixture::Encoding encoding, fixture::Cel0Layout layout)
{
    // Posts from easting 666030 and northing 5040480, the neighbourhood of quad 1107.
    const double s = spacing;
    const double west = 666030.0;
    const double north = 5040480.0;
    const double east = west + (cols - 1) * s;
    const double south = north - (rows - 1) * s;
    // The bounding box reaches 0.4 of a spacing past the outer posts, so it holds exactly
    // rows x cols posts; the corners sit on its sides as a quad's do after projection.
    const double min_x = west - 0.4 * s;
    const double max_x = east + 0.4 * s;
    const double min_y = south - 0.4 * s;
    const double max_y = north + 0.4 * s;
    const std::array<double, 8> corners = {min_x + 367.1, min_y, min_x, max_y - 266.1,
                                           max_x - 388.7, max_y, max_x, min_y + 266.1};

    fixture::GridOptions options;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        options.corners[i] = coordinate_text(corners[i]);
    }
    options.spacing = spacing;
    options.void_count = 40;
    const fixture::SyntheticGrid grid = fixture::synthetic_grid(options);

    fixture::TransferPlan plan;
    fixture::set_grid(plan, grid);
    plan.encoding = encoding;
    plan.layout = layout;
    return plan;
}

std::vector<BenchTransfer> bench_transfers()
{
    using fixture::Cel0Layout;
    using fixture::Encoding;
    return {
        {"bi16-30m-D", quad_transfer(470, 350, 30, Encoding::kBi16, Cel0Layout::kD)},
        {"bfp32-10m-R", quad_transfer(1400, 1050, 10, Encoding::kBfp32, Cel0Layout::kR)},
        {"bi16-10m-R", quad_transfer(1400, 1050, 10, Encoding::kBi16, Cel0Layout::kR)},
    };
}

std::string load_text()
{
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    in >> one >> five >> fifteen;
    return in ? one + " " + five + " " + fifteen : std::string("unknown");
}

} // namespace bench
