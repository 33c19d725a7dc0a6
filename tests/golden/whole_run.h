// Whole conversion runs inside the test process: modules served from memory, the console
// scripted, the DEM caught in memory (or written to disk), optionally with allocations failing.
#pragma once

#include "control/KELVANE7.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/golden/golden_cases.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/memory_files.h"
#include "tests/support/scripted_console.h"
#include "tests/support/usgs_transfer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace golden
{

struct RunOptions
{
    std::string output = "out.dem";
    // The DEM goes to disk (output names a path there) instead of into memory.
    bool output_to_disk = false;
    // Every write to the in-memory DEM fails, as on a full disk.
    bool output_unwritable = false;
    // Allocations that succeed before every later one fails; negative: no limit.
    long allocations = -1;
    // Steps of the z resolution per elevation unit (run_direct only).
    std::int32_t z_steps = 1;
};

struct RunResult
{
    std::int32_t status = -1;
    // How the converter says the run ended.
    ::RunResult outcome;
    std::string console;
    bool dem_written = false; // the in-memory DEM file exists
    std::vector<std::uint8_t> dem;
};

// The six modules under the names that prefix + the lower-case suffixes give.
inline void put_modules(fixture::MemoryFiles& files, const std::string& prefix,
                        const fixture::Modules& modules)
{
    for (const auto& [module, bytes] : modules)
    {
        files.put(fixture::module_file_name(prefix, module, fixture::FileNames::kLowerCase), bytes);
    }
}

// One interactive run as the program entry makes it: banner, prompts answered with the
// transfer's prefix and options.output, closing prompt.
inline RunResult run_dialogue(const fixture::Modules& modules, const std::string& prefix,
                              const RunOptions& options = {})
{
    fixture::MemoryFiles files;
    put_modules(files, typed_prefix(prefix), modules);
    if (options.output_unwritable)
    {
        files.set_unwritable(options.output);
    }
    RunResult result;
    fixture::ScriptedConsole console(dialogue_input(prefix, options.output));
    {
        fixture::MemoryFilesGuard files_guard(
            files, options.output_to_disk ? fixture::MemoryFilesMode::kInputOnly
                                          : fixture::MemoryFilesMode::kInputAndOutput);
        platform::ConsoleGuard console_guard(console);
        fixture::AllocationLimitGuard limit(options.allocations);
        kelvane4 run;
        result.status = run.run_status;
        result.outcome = run.run_result;
    }
    result.console = console.output();
    if (const auto* dem = files.find(options.output))
    {
        result.dem_written = true;
        result.dem = *dem;
    }
    return result;
}

// One run without dialogue: module names and the output set directly, ContainerFunction called.
inline RunResult run_direct(const fixture::Modules& modules, const RunOptions& options = {})
{
    const std::string prefix = "d/0000";
    fixture::MemoryFiles files;
    put_modules(files, prefix, modules);
    if (options.output_unwritable)
    {
        files.set_unwritable(options.output);
    }
    RunResult result;
    fixture::ScriptedConsole console;
    {
        fixture::MemoryFilesGuard files_guard(
            files, options.output_to_disk ? fixture::MemoryFilesMode::kInputOnly
                                          : fixture::MemoryFilesMode::kInputAndOutput);
        platform::ConsoleGuard console_guard(console);
        fixture::AllocationLimitGuard limit(options.allocations);
        kelvane4 run{kelvane4::NoRun{}};
        const auto name = [&prefix](const char* module)
        { return fixture::module_file_name(prefix, module, fixture::FileNames::kLowerCase); };
        run.cel0_fileBuffer = name("CEL0");
        run.ldef_fileBuffer = name("LDEF");
        run.spdm_fileBuffer = name("SPDM");
        run.ddsh_fileBuffer = name("DDSH");
        run.iref_fileBuffer = name("IREF");
        run.xref_fileBuffer = name("XREF");
        run.output_path = options.output;
        run.z_steps = options.z_steps;
        run.ContainerFunction();
        result.status = run.run_status;
        result.outcome = run.run_result;
    }
    result.console = console.output();
    if (const auto* dem = files.find(options.output))
    {
        result.dem_written = true;
        result.dem = *dem;
    }
    return result;
}

// Number of times text occurs in s.
inline std::size_t occurrences(const std::string& s, const std::string& text)
{
    std::size_t n = 0;
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1))
    {
        ++n;
    }
    return n;
}

} // namespace golden
