// Command line: kelvane2 INPUT OUTPUT for one transfer, kelvane2 -d OUTDIR INPUT... for many.
#pragma once

namespace cli
{

// Runs the conversions that argv asks for (argv[0] is the program) and returns the exit
// status: 0 when every conversion succeeded, 1 when one failed, 2 for a usage error.
int run_command_line(int argc, char** argv);

} // namespace cli
