// Console dialogue: the banner, the module prompt with its six names, the output prompt,
// the failure line.
// Defines: print_if_module OpenForOutput OpenForInput Write_Banner print_failure
#include <cstddef>
#include <string>

#include "control/module_names.h"
#include "core/KELVANE7.h"
#include "platform/console.h"
#include "platform/files.h"

namespace
{

const char* const kBanner[] = {
    "\t*************************************************",
    "\t*                                               *",
    "\t*           Welcome to KELVANE2 V1.1.           *",
    "\t*                                               *",
    "\t*                                               *",
    "\t*   The program accepts as input 7.5' SDTS DEM  *",
    "\t*   files (1:24000 scale) and converts them to  *",
    "        *   USGS native DEM format.                     *",
    "        *                                               *",
    "\t*   This program was written 8/30/01 to accept  *",
    "\t*   both new and old SDTS file format.  The     *",
    "\t*   program will handle both 30m and 10m        *",
    "\t*   postings and BI16 and BFP32 elevation       *",
    "\t*   files.                                      *",
    "\t*                                               *",
    "        *   Note:  the x-y (A11) coordinates of the     *",
    "        *   four map corners will differ from the (A11) *",
    "        *   values in the original USGS DEM source file *",
    "        *   because of the way that the elevation grid  *",
    "        *   is stored in the SDTS file.                 *",
    "        *                                               *",
    "        *   This is exactly compensated for by the way  *",
    "        *   in which the row coordinates are computed   *",
    "        *   and the elevations output to the target     *",
    "        *   file so that the resulting USGS DEM output  *",
    "        *   file is geographically equivalent to the    *",
    "        *   source and correct in this respect.         *",
    "\t*                                               *",
    "\t*************************************************",
};

void print_cannot_open(const char* name)
{
    platform::print("**Cannot open");
    platform::print_name(name);
    platform::print("**");
    platform::end_line();
    platform::print("Please try again.");
    platform::end_line();
    platform::end_line();
}

constexpr const char* kNulAnswer =
    "The answer holds a NUL byte, which no file name can hold; please answer again.";

// Reads an answer into buffer; an answer longer than the buffer keeps is named as kept.
// nul is set for an answer that holds a NUL byte, which is neither kept nor named.
bool read_answer(char* buffer, std::size_t capacity, bool& nul)
{
    const platform::LineRead read = platform::read_line(buffer, capacity);
    nul = read.nul;
    if (nul)
    {
        buffer[0] = '\0';
        platform::print(kNulAnswer);
        platform::end_line();
        return read.got;
    }
    if (read.cut)
    {
        platform::print("The answer is longer than ");
        platform::print_int(static_cast<long>(capacity - 1));
        platform::print(" characters; it is cut to ");
        platform::print_name(buffer);
        platform::end_line();
    }
    return read.got;
}

// The two prompts, their blank lines included.
constexpr const char* kModulePrompt =
    "\n\nInput the first four digits of the SDTS module.\n\n\n"
    "That is, the 'xxxx' part of 'xxxxldef.ddf', for example\n"
    "Please precede the four digits by the complete directory path\n"
    "for example: c:\\7018\n\n";
constexpr const char* kOutputPrompt =
    "\n\nInput the name of the output DEM file\n\n"
    "Please type in the complete file name including the directory path\n"
    "for example: a:\\outfile.dem\n\n";

constexpr const char* kInputEnded =
    "Console input ended before an answer was given; no DEM written.";

// Prints the prompt and reads the answer into buffer, again after an answer that holds a NUL
// byte; when console input has ended first, reports the run as stopped for it and returns
// false.
bool ask(kelvane4& k, const char* prompt, char* buffer, std::size_t capacity)
{
    bool nul = true;
    bool got = true;
    while (nul && got)
    {
        platform::print_lines(prompt);
        got = read_answer(buffer, capacity, nul);
    }
    if (got)
    {
        return true;
    }
    k.report_failure(control::RunResult::Failure::kInputEnded, "", kInputEnded);
    return false;
}

} // namespace

// An output name that is one of the six module files gets one line saying so; the
// module is never written over.
bool kelvane4::print_if_module(const char* name)
{
    const platform::FileStatus output = platform::file_status(name);
    for (const auto& module : control::kModules)
    {
        const std::string& module_name = this->*module.buffer;
        if (output.there && !module_name.empty() &&
            output.is_same_file(platform::file_status(module_name)))
        {
            platform::print("**");
            platform::print_name(name);
            platform::print(" is the module ");
            platform::print_name(module_name);
            platform::print("; it is not written over**");
            platform::end_line();
            return true;
        }
    }
    return false;
}

void kelvane4::OpenForOutput(platform::OutFile& otherFile, char* name_buffer, std::size_t capacity)
{
    for (;;)
    {
        if (!ask(*this, kOutputPrompt, name_buffer, capacity))
        {
            return;
        }
        if (print_if_module(name_buffer))
        {
            continue;
        }
        if (otherFile.open(name_buffer))
        {
            return;
        }
        print_cannot_open(name_buffer);
    }
}

void kelvane4::OpenForInput(platform::InFile& someFile)
{
    for (;;)
    {
        if (!ask(*this, kModulePrompt, file_prefix, sizeof file_prefix))
        {
            return;
        }
        bool all_open = true;
        // Each module is opened on someFile and kept open for its reader.
        control::ModuleOpener opener(*this, control::FolderNames());
        for (const auto& module : control::kModules)
        {
            std::string& name = this->*module.buffer;
            name = opener.open(someFile, module, file_prefix);
            if (name.empty())
            {
                print_cannot_open((file_prefix + std::string(module.lower_suffix)).c_str());
                all_open = false;
                break;
            }
        }
        if (all_open)
        {
            return;
        }
    }
}

void kelvane4::Write_Banner()
{
    for (const char* line : kBanner)
    {
        platform::print(line);
        platform::end_line();
    }
    platform::end_line();
    platform::print("  Press any key to continue");
    platform::end_line();
    platform::wait_key();
}

// Every failure of the dialogue, as one line. Modules that are no transfer have been named by
// the readers' own lines already, and the dialogue never meets an output that is an input,
// so those two print nothing. Of the system's reasons the line shows that of a read error.
void kelvane4::print_failure()
{
    switch (run_result.failure)
    {
    case control::RunResult::Failure::kNone:
    case control::RunResult::Failure::kSameFile:
    case control::RunResult::Failure::kTransfer:
        return;
    case control::RunResult::Failure::kWrite:
        platform::print("Cannot write the DEM file ");
        platform::print_name(run_result.file);
        break;
    case control::RunResult::Failure::kRead:
        platform::print("Cannot read ");
        platform::print_name(run_result.file);
        platform::print(": ");
        platform::print(platform::error_text(run_result.error_number).c_str());
        platform::print("; no DEM written.");
        break;
    case control::RunResult::Failure::kField:
        platform::print("A value too long for its field is written as asterisks in ");
        platform::print_name(run_result.file);
        break;
    case control::RunResult::Failure::kData:
        platform::print_name(run_result.file);
        platform::print(": ");
        platform::print(run_result.message.c_str());
        break;
    case control::RunResult::Failure::kModule:
    case control::RunResult::Failure::kCreate:
    case control::RunResult::Failure::kInputEnded:
    case control::RunResult::Failure::kGrid:
    case control::RunResult::Failure::kMemory:
        platform::print(run_result.message.c_str());
        break;
    }
    platform::end_line();
}
