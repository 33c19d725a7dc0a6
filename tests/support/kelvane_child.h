// The program under test run as a child process, and a second transfer for runs that need
// two: for the test suites built with KELVANE_BINARY.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/usgs_transfer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixture
{

// Runs the program with args.
inline ChildResult run_kelvane(std::vector<std::string> args, const ChildSetup& setup = {})
{
    args.insert(args.begin(), KELVANE_BINARY);
    return run_child(args, setup);
}

// A transfer of the 25-row sample's shape, different from sample_1107() in every elevation.
inline TransferPlan other_transfer(const std::string& prefix, std::uint64_t seed = 1183)
{
    GridOptions options;
    options.keep_rows = 25;
    options.seed = seed;
    options.min_elevation = 400;
    options.max_elevation = 900;
    TransferPlan plan;
    set_grid(plan, synthetic_grid(options));
    plan.prefix = prefix;
    return plan;
}

} // namespace fixture
