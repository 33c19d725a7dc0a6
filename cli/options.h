// Command-line options: what argv asks for, and the usage text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/format_options.h"
#include "core/record_ends.h"
#include "platform/tiff.h"

namespace cli
{

// What a conversion writes to standard error besides errors and warnings.
enum class Level
{
    kQuiet,   // nothing
    kNormal,  // one summary line per converted INPUT
    kVerbose, // the readers' messages and the header echo, then the summary line
};

struct Options
{
    Level level = Level::kNormal;
    bool batch = false;
    // Steps of the z resolution per elevation unit; 0 until -z is given.
    std::int32_t z_steps = 0;
    dem::RecordEnds record_ends = dem::RecordEnds::kNone;
    bool record_ends_given = false;
    std::string preview; // the PNG file of --preview, or empty
    // --format, or what OUTPUT's name says; --compress for a GeoTIFF.
    OutputFormat format = OutputFormat::kDem;
    bool format_given = false;
    platform::TiffCompression compression = platform::TiffCompression::kLzw;
    bool compression_given = false;
    std::string out_dir;
    std::vector<std::string> operands;
};

// What parse_options found: run, or stop at once with an exit status.
enum class Parsed
{
    kRun,
    kHelp,
    kVersion,
    kUsageError
};

// Reads the options and operands of argv (argv[0] is the program) into options; a usage
// error has been given its line when the result says so.
Parsed parse_options(int argc, char** argv, Options& options);

// Prints the usage text (--help) on standard output.
void print_usage();

} // namespace cli
