// Whole conversion runs inside the test process: modules served from memory, the console
// scripted, the DEM caught in memory (or written to disk), optionally with allocations failing.
// It needs no test framework, so the fuzz target runs conversions through it too.
#pragma once

#include "core/KELVANE7.h"
#include "platform/console.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/memory_files.h"
#include "tests/support/scripted_console.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fixture
{

// Module name ("CEL0") to the module file's bytes.
using RunModules = std::map<std::string, std::vector<std::uint8_t>>;

struct InProcessOptions
{
    // The modules are served as prefix + the module's name in lower case + ".ddf".
    std::string prefix = "d/0000";
    // The console's input: the answers of a dialogue run.
    std::string script;
    std::string output = "out.dem";
    // The DEM goes to disk (output names a path there) instead of into memory.
    bool output_to_disk = false;
    // Every write to the in-memory DEM fails, as on a full disk.
    bool output_unwritable = false;
    // Allocations that succeed before every later one fails; negative: no limit.
    long allocations = -1;
    // Steps of the z resolution per elevation unit (run_direct only).
    std::int32_t z_steps = 1;
    // What follows each 1024-character unit (run_direct only; the dialogue writes CR LF).
    dem::RecordEnds record_ends = dem::RecordEnds::kCrLf;
};

struct InProcessRun
{
    std::int32_t status = -1;
    // How the converter says the run ended.
    control::RunResult outcome;
    std::string during;  // the console when the run has returned, before the destructor
    std::string console; // the whole console, the destructor's lines included
    std::size_t input_left = 0;
    bool dem_written = false; // the in-memory DEM file exists
    std::vector<std::uint8_t> dem;
    // What the converter found, for checks of the run against its own readers.
    std::int16_t ncols = 0;
    std::int16_t rows_read = 0;
};

// The file a run opens for module ("CEL0") under prefix.
inline std::string run_module_name(const std::string& prefix, const std::string& module)
{
    std::string name = prefix;
    for (const char c : module + ".ddf")
    {
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

namespace detail
{

// Serves the modules, runs `convert` on the guards' console and files, and collects the result.
template <typename Convert>
InProcessRun run_in_process(const RunModules& modules, const InProcessOptions& options,
                            Convert convert)
{
    MemoryFiles files;
    for (const auto& [module, bytes] : modules)
    {
        files.put(run_module_name(options.prefix, module), bytes);
    }
    if (options.output_unwritable)
    {
        files.set_unwritable(options.output);
    }
    InProcessRun result;
    ScriptedConsole console(options.script);
    {
        MemoryFilesGuard files_guard(files, options.output_to_disk
                                                ? MemoryFilesMode::kInputOnly
                                                : MemoryFilesMode::kInputAndOutput);
        platform::ConsoleGuard console_guard(console);
        AllocationLimitGuard limit(options.allocations);
        convert(result, console);
    }
    result.console = console.output();
    result.input_left = console.input_left();
    if (const auto* dem = files.find(options.output))
    {
        result.dem_written = true;
        result.dem = *dem;
    }
    return result;
}

inline void collect(InProcessRun& result, const kelvane4& run)
{
    result.status = run.run_result.failed() ? 1 : 0;
    result.outcome = run.run_result;
    result.ncols = run.ncols;
    result.rows_read = run.rows_read;
}

} // namespace detail

// One interactive run as the program entry makes it: banner, prompts answered by
// options.script, closing prompt.
inline InProcessRun run_dialogue(const RunModules& modules, const InProcessOptions& options)
{
    return detail::run_in_process(modules, options,
                                  [](InProcessRun& result, const ScriptedConsole& console)
                                  {
                                      kelvane4 run;
                                      result.during = console.output();
                                      detail::collect(result, run);
                                  });
}

// One run without dialogue: module names and the output set directly, ContainerFunction called.
inline InProcessRun run_direct(const RunModules& modules, const InProcessOptions& options = {})
{
    return detail::run_in_process(modules, options,
                                  [&options](InProcessRun& result, const ScriptedConsole& console)
                                  {
                                      kelvane4 run{kelvane4::NoRun{}};
                                      run.cel0_fileBuffer = run_module_name(options.prefix, "CEL0");
                                      run.ldef_fileBuffer = run_module_name(options.prefix, "LDEF");
                                      run.spdm_fileBuffer = run_module_name(options.prefix, "SPDM");
                                      run.ddsh_fileBuffer = run_module_name(options.prefix, "DDSH");
                                      run.iref_fileBuffer = run_module_name(options.prefix, "IREF");
                                      run.xref_fileBuffer = run_module_name(options.prefix, "XREF");
                                      run.output_path = options.output;
                                      run.z_steps = options.z_steps;
                                      run.record_ends = options.record_ends;
                                      run.ContainerFunction();
                                      result.during = console.output();
                                      detail::collect(result, run);
                                  });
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

} // namespace fixture
