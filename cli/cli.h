// Command line: kelvane2 INPUT OUTPUT for one transfer, kelvane2 -d OUTDIR INPUT... for many.
// The options are read in cli/options.cpp, the conversions driven in cli/run.cpp, and their
// failures worded in cli/messages.cpp.
#pragma once

#include "cli/messages.h"

namespace cli
{

// Runs the conversions that argv asks for (argv[0] is the program) and returns the exit
// status: 0 when every conversion succeeded, 1 when one failed, 2 for a usage error.
int run_command_line(int argc, char** argv); // cli/run.cpp

} // namespace cli
