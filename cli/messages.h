// The command line's failure texts and the one place that prints them on standard error.
#pragma once

#include <string>

#include "core/run_result.h"
#include "platform/console.h"

namespace cli
{

class StatusLine;

// Every line on standard error starts so.
constexpr const char* kErrorStart = "kelvane2: ";

// Writes one line to standard error, quiet or not, clearing the status line first when one
// is given. The line names inputs, outputs and archive members, whose control characters
// are escaped.
void print_error_line(StatusLine* status, const std::string& text);

// "kelvane2: NAME: what went wrong".
void print_failure(StatusLine* status, const std::string& name, const std::string& what);

// "kelvane2: what is wrong (kelvane2 --help shows the usage)".
void print_usage_error(const std::string& what);

// The line a failed conversion of input gives: "kelvane2: NAME: what went wrong: reason",
// NAME the file the failure concerns or else input. from_archive: the modules were
// looked for in an archive.
std::string failure_line(const control::RunResult& result, const std::string& input,
                         bool from_archive);

// The command line's presenter of a conversion's failure: its failure line on standard error.
// A grid too large or out of memory ends the run at the readers' last message, so when the
// console of the conversion is given (which shows the readers' messages only when verbose),
// it gets the failure's text first, where the readers' messages stop.
void present_failure(StatusLine* status, const control::RunResult& result, const std::string& input,
                     bool from_archive, platform::ConsoleDevice* conversion_console = nullptr);

} // namespace cli
