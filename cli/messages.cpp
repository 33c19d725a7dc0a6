// The command line's failure texts: the failure line of a conversion and the error lines.
#include "cli/messages.h"

#include "cli/status_line.h"
#include "platform/console.h"
#include "platform/files.h"

namespace cli
{
namespace
{

// Each error line goes out through print_error_line, which clears the status line if there is one,
// then uses its own console for that one write. For a failed conversion, present_failure hands the
// RunResult to failure_line, which takes the name from failure_name and builds the wording around
// the result's message. Usage errors take the shorter path through print_usage_error, with no
// status line and the help hint at the end.
constexpr const char* kSeeHelp = " (kelvane2 --help shows the usage)";

// The name a failure line starts with: the file the failure concerns, or the INPUT.
std::string failure_name(const control::RunResult& result, const std::string& input)
{
    // Kinds that leave the switch by break are reported under the INPUT, and result.file is not
    // used for them.
    switch (result.failure)
    {
    case control::RunResult::Failure::kCreate:
    case control::RunResult::Failure::kField:
    case control::RunResult::Failure::kWrite:
    case control::RunResult::Failure::kSameFile:
        return result.file == "-" ? std::string("standard output") : result.file;
    case control::RunResult::Failure::kRead:
    case control::RunResult::Failure::kData:
    case control::RunResult::Failure::kTransfer:
        return result.file;
    case control::RunResult::Failure::kNone:
    case control::RunResult::Failure::kModule:
    case control::RunResult::Failure::kInputEnded:
    case control::RunResult::Failure::kGrid:
    case control::RunResult::Failure::kMemory:
        break;
    }
    return input;
}

} // namespace

void print_error_line(StatusLine* status, const std::string& text)
{
    if (status != nullptr)
    {
        status->clear();
    }
    platform::MessageConsole errors(false);
    platform::ConsoleGuard guard(errors);
    platform::print_name(text);
    platform::end_line();
}

void print_failure(StatusLine* status, const std::string& name, const std::string& what)
{
    print_error_line(status, kErrorStart + name + ": " + what);
}

void print_usage_error(const std::string& what)
{
    print_error_line(nullptr, kErrorStart + what + kSeeHelp);
}

std::string failure_line(const control::RunResult& result, const std::string& input,
                         bool from_archive)
{
    std::string what = result.message;
    // With input a, message M and error number 0, a kGrid failure reads "kelvane2: a: conversion
    // failed: M".
    if (result.failure == control::RunResult::Failure::kGrid ||
        result.failure == control::RunResult::Failure::kMemory)
    {
        what = "conversion failed: " + what;
    }
    if (result.failure == control::RunResult::Failure::kModule && from_archive)
    {
        what += " in the archive";
    }
    // Zero means there is no system reason to add. The reason comes last, after any " in the
    // archive".
    if (result.error_number != 0)
    {
        what += ": " + platform::error_text(result.error_number);
    }
    // A member of an archive is named after the archive it is in.
    std::string name = failure_name(result, input);
    // A member M of a.tar that cannot be read is named "a.tar: M". When failure_name fell back to
    // the input, the name test prevents "a.tar: a.tar"; the three kinds excluded here concern the
    // output, which is no member.
    if (from_archive && name != input && result.failure != control::RunResult::Failure::kCreate &&
        result.failure != control::RunResult::Failure::kWrite &&
        result.failure != control::RunResult::Failure::kField)
    {
        name = input + ": " + name;
    }
    return kErrorStart + name + ": " + what;
}

void present_failure(StatusLine* status, const control::RunResult& result, const std::string& input,
                     bool from_archive, platform::ConsoleDevice* conversion_console)
{
    if (conversion_console != nullptr && (result.failure == control::RunResult::Failure::kGrid ||
                                          result.failure == control::RunResult::Failure::kMemory))
    {
        // This console gets the bare message, without the name and "conversion failed: " that
        // failure_line adds. The guard's scope ends before print_error_line sets up its own.
        platform::ConsoleGuard guard(*conversion_console);
        platform::print(result.message.c_str());
        platform::end_line();
    }
    print_error_line(status, failure_line(result, input, from_archive));
}

} // namespace cli
