// Command line: kelvane2 INPUT OUTPUT for one transfer, kelvane2 -d OUTDIR INPUT... for many.
#pragma once

#include <string>

#include "control/run_result.h"

namespace cli
{

// Runs the conversions that argv asks for (argv[0] is the program) and returns the exit
// status: 0 when every conversion succeeded, 1 when one failed, 2 for a usage error.
int run_command_line(int argc, char** argv);

// The line a failed conversion of input gives: "kelvane2: NAME: what went wrong: reason",
// NAME the file the failure concerns or else input. from_archive: the modules were
// looked for in an archive.
std::string failure_line(const RunResult& result, const std::string& input, bool from_archive);

} // namespace cli
