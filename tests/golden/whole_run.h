// A golden transfer's dialogue run inside the test process: the answers name the transfer's
// prefix and the output.
#pragma once

#include "tests/golden/golden_cases.h"
#include "tests/support/in_process_run.h"

#include <string>

namespace golden
{

// Banner key, the transfer's prefix as typed, options.output, closing key; the modules served
// under that prefix.
inline fixture::InProcessRun run_dialogue(const fixture::RunModules& modules,
                                          const std::string& prefix,
                                          fixture::InProcessOptions options = {})
{
    options.prefix = typed_prefix(prefix);
    options.script = dialogue_input(prefix, options.output);
    return fixture::run_dialogue(modules, options);
}

} // namespace golden
