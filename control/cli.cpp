// Command line: options, finding a transfer from what INPUT names, one conversion per INPUT.
#include "control/cli.h"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/KELVANE7.h"
#include "control/module_names.h"
#include "platform/archive.h"
#include "platform/console.h"
#include "platform/files.h"

namespace cli
{
namespace
{

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kVersion = "kelvane2 1.1.0";
constexpr const char* kErrorStart = "kelvane2: ";
constexpr const char* kSeeHelp = " (kelvane2 --help shows the usage)";
// The start of a converter line that warns of a doubtful result without failing the run.
constexpr const char* kWarningStart = "warning: ";

// "1107" + "CEL0.DDF": a module file name ends in four letters or digits and ".DDF".
constexpr std::size_t kModuleSuffixLength = 8;

const char* const kUsage[] = {
    "Usage: kelvane2 [-q] INPUT OUTPUT",
    "       kelvane2 [-q] -d OUTDIR INPUT...",
    "       kelvane2",
    "",
    "Converts USGS 7.5-minute DEM SDTS raster transfers to USGS native DEM files.",
    "Without arguments it asks for the transfer and the output in a dialogue.",
    "",
    "INPUT names one transfer, as any of:",
    "  its path and module prefix         data/1107",
    "  the path of any of its modules     data/1107CEL0.DDF, data/1107catd.ddf",
    "  a directory holding one transfer   data",
    "  a tar archive of it                1107.tar.gz, 1107.tgz, 1107.tar",
    "OUTPUT is the DEM file to write; - writes the DEM to standard output.",
    "",
    "Options:",
    "  -d OUTDIR  convert each INPUT to OUTDIR/PREFIX.dem; a failing INPUT does not",
    "             stop the others, and no DEM of the same run is written over",
    "  -q         quiet: no reader messages or header echo (errors are still shown)",
    "  --help     show this help and exit",
    "  --version  show the version and exit",
    "  --         end of options",
    "",
    "Exit status: 0 when every conversion succeeded, 1 when one failed, 2 for a usage",
    "error.",
};

struct Options
{
    bool quiet = false;
    bool batch = false;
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

// One transfer found from an INPUT.
struct Transfer
{
    // Path and prefix of the modules: the names are prefix + "cel0.ddf" and so on.
    std::string prefix;
    // The modules of an archive, served from memory; null for modules on disk.
    std::unique_ptr<platform::MemoryFiles> memory;
};

// Console for one conversion. Reader messages and the header echo go to standard error
// unless quiet. Lines that start "kelvane2: " are the converter's failure lines: they go
// to standard error even when quiet, and the console notes that one was given. Lines that
// start "warning: " go there too, as "kelvane2: INPUT: warning: ...".
class ConversionConsole : public platform::ConsoleDevice
{
  public:
    ConversionConsole(bool quiet, std::string input)
        : messages_(quiet), errors_(false), input_(std::move(input))
    {
    }

    void write(const char* data, std::size_t size) override
    {
        for (std::size_t i = 0; i < size; ++i)
        {
            line_ += data[i];
            if (data[i] == '\n')
            {
                finish_line();
            }
        }
    }
    void flush() override {}
    int read_byte() override
    {
        return -1;
    }
    bool wait_key() override
    {
        return true;
    }

    // Passes on a last line that has no line end.
    void finish()
    {
        if (!line_.empty())
        {
            line_ += '\n';
            finish_line();
        }
    }
    bool failure_shown() const
    {
        return failure_shown_;
    }
    // The last non-blank message line, without its line end.
    const std::string& last_message() const
    {
        return last_message_;
    }

  private:
    void finish_line()
    {
        if (line_.compare(0, std::string(kErrorStart).size(), kErrorStart) == 0)
        {
            errors_.write(line_.data(), line_.size());
            errors_.flush();
            failure_shown_ = true;
        }
        else if (line_.compare(0, std::string(kWarningStart).size(), kWarningStart) == 0)
        {
            const std::string shown = kErrorStart + input_ + ": " + line_;
            errors_.write(shown.data(), shown.size());
            errors_.flush();
        }
        else
        {
            messages_.write(line_.data(), line_.size());
            messages_.flush();
            if (line_.find_first_not_of(" \t\r\n") != std::string::npos)
            {
                last_message_ = line_.substr(0, line_.size() - 1);
            }
        }
        line_.clear();
    }

    platform::MessageConsole messages_;
    platform::MessageConsole errors_;
    std::string input_;
    std::string line_;
    std::string last_message_;
    bool failure_shown_ = false;
};

// Writes one line to standard error, quiet or not. The line names inputs, outputs and
// archive members, whose control characters are escaped.
void print_error_line(const std::string& text)
{
    platform::MessageConsole errors(false);
    platform::ConsoleGuard guard(errors);
    platform::print_name(text);
    platform::end_line();
}

// "kelvane2: NAME: what went wrong".
void print_failure(const std::string& name, const std::string& what)
{
    print_error_line(kErrorStart + name + ": " + what);
}

void print_usage_error(const std::string& what)
{
    print_error_line(kErrorStart + what + kSeeHelp);
}

char upper_case(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_letter_or_digit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ends_with, letters compared without case; end is given in upper case.
bool ends_with_any_case(const std::string& text, const std::string& upper_end)
{
    if (text.size() < upper_end.size())
    {
        return false;
    }
    const std::size_t from = text.size() - upper_end.size();
    for (std::size_t i = 0; i < upper_end.size(); ++i)
    {
        if (upper_case(text[from + i]) != upper_end[i])
        {
            return false;
        }
    }
    return true;
}

// The part of path after its last '/'.
std::string base_name(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join_path(const std::string& directory, const std::string& name)
{
    if (directory.empty() || ends_with(directory, "/"))
    {
        return directory + name;
    }
    return directory + "/" + name;
}

// A module file name in either case: prefix, four letters or digits, ".DDF" ("1107catd.ddf").
bool is_module_file(const std::string& path)
{
    const std::string name = base_name(path);
    if (name.size() < kModuleSuffixLength || !ends_with_any_case(name, ".DDF"))
    {
        return false;
    }
    for (std::size_t i = name.size() - kModuleSuffixLength; i < name.size() - 4; ++i)
    {
        if (!is_letter_or_digit(name[i]))
        {
            return false;
        }
    }
    return true;
}

// A CEL0 module name, in one of the two cases the converter opens.
bool is_cel0_module(const std::string& path)
{
    return ends_with(path, "cel0.ddf") || ends_with(path, "CEL0.DDF");
}

std::string strip_module_name(const std::string& path)
{
    return path.substr(0, path.size() - kModuleSuffixLength);
}

bool is_archive_name(const std::string& path)
{
    return ends_with_any_case(path, ".TAR.GZ") || ends_with_any_case(path, ".TGZ") ||
           ends_with_any_case(path, ".TAR");
}

// "1107, 1183" for a failure line.
std::string listed(const std::set<std::string>& prefixes)
{
    std::string text;
    for (const auto& prefix : prefixes)
    {
        text += text.empty() ? "" : ", ";
        text += prefix.empty() ? std::string("(no prefix)") : prefix;
    }
    return text;
}

// The prefixes of the CEL0 modules among names.
std::set<std::string> cel0_prefixes(const std::vector<std::string>& names)
{
    std::set<std::string> prefixes;
    for (const auto& name : names)
    {
        if (is_cel0_module(name))
        {
            prefixes.insert(strip_module_name(name));
        }
    }
    return prefixes;
}

bool cel0_opens(const std::string& prefix)
{
    platform::InFile probe;
    return probe.open((prefix + "cel0.ddf").c_str()) || probe.open((prefix + "CEL0.DDF").c_str());
}

bool locate_in_archive(const std::string& input, Transfer& transfer, std::string& error)
{
    std::vector<platform::ArchiveMember> members;
    if (!platform::read_archive(input, is_module_file, members, error))
    {
        return false;
    }
    std::vector<std::string> names;
    names.reserve(members.size());
    for (const auto& member : members)
    {
        names.push_back(member.name);
    }
    const std::set<std::string> prefixes = cel0_prefixes(names);
    if (prefixes.empty())
    {
        error = "no transfer in the archive (no member named like 1107CEL0.DDF)";
        return false;
    }
    if (prefixes.size() > 1)
    {
        error = "the archive holds " + std::to_string(prefixes.size()) + " transfers (" +
                listed(prefixes) + "); it must hold one";
        return false;
    }
    transfer.prefix = *prefixes.begin();
    transfer.memory.reset(new platform::MemoryFiles);
    for (auto& member : members)
    {
        transfer.memory->put(member.name, std::move(member.bytes));
    }
    return true;
}

bool locate_in_directory(const std::string& input, Transfer& transfer, std::string& error)
{
    std::vector<std::string> names;
    if (!platform::directory_entries(input, names))
    {
        error = "cannot read the directory";
        return false;
    }
    const std::set<std::string> prefixes = cel0_prefixes(names);
    if (prefixes.size() == 1)
    {
        transfer.prefix = join_path(input, *prefixes.begin());
        return true;
    }
    if (prefixes.size() > 1)
    {
        error = "the directory holds " + std::to_string(prefixes.size()) + " transfers (" +
                listed(prefixes) + "); name one by its path and prefix";
        return false;
    }
    // A directory named like the prefix of modules beside it ("data/1107" with
    // "data/1107CEL0.DDF") names those modules.
    if (cel0_opens(input))
    {
        transfer.prefix = input;
        return true;
    }
    error = "no transfer in the directory (no file named like 1107CEL0.DDF)";
    return false;
}

// Finds the transfer that input names; false with error set when there is none.
bool locate_transfer(const std::string& input, Transfer& transfer, std::string& error)
{
    if (platform::is_directory(input))
    {
        return locate_in_directory(input, transfer, error);
    }
    if (is_archive_name(input))
    {
        return locate_in_archive(input, transfer, error);
    }
    transfer.prefix = is_module_file(input) ? strip_module_name(input) : input;
    return true;
}

// Converts transfer to output (a path, or "-" for standard output); false, with one
// failure line given, when it did not convert.
bool convert(const std::string& input, const Transfer& transfer, const std::string& output,
             bool quiet)
{
    std::unique_ptr<platform::MemoryFilesGuard> serve_archive;
    if (transfer.memory)
    {
        // The modules come from memory; the DEM still goes to disk.
        serve_archive.reset(new platform::MemoryFilesGuard(*transfer.memory,
                                                           platform::MemoryFilesMode::kInputOnly));
    }
    kelvane4 k{kelvane4::NoRun{}};
    for (const auto& module : control::kModules)
    {
        const std::string lower = transfer.prefix + module.lower_suffix;
        const std::string upper = transfer.prefix + module.upper_suffix;
        platform::InFile probe;
        if (probe.open(lower.c_str()))
        {
            k.*module.buffer = lower;
        }
        else if (probe.open(upper.c_str()))
        {
            k.*module.buffer = upper;
        }
        else
        {
            std::string what = "cannot open ";
            what += lower;
            what += " (nor ";
            what += upper;
            what += transfer.memory ? ") in the archive" : ")";
            print_failure(input, what);
            return false;
        }
    }
    k.output_path = output;

    ConversionConsole console(quiet, input);
    {
        platform::ConsoleGuard guard(console);
        k.ContainerFunction();
        k.infile1.close();
        k.outfile1.close();
    }
    console.finish();
    if (k.run_status == 0)
    {
        return true;
    }
    if (!console.failure_shown())
    {
        print_failure(input, console.last_message().empty()
                                 ? std::string("conversion failed")
                                 : "conversion failed: " + console.last_message());
    }
    // Only a failed write leaves a file behind, which holds a DEM cut short.
    if (output != "-" && k.outfile1.failed())
    {
        platform::remove_regular_file(output);
    }
    return false;
}

int run_single(const Options& options)
{
    const std::string& input = options.operands[0];
    Transfer transfer;
    std::string error;
    if (!locate_transfer(input, transfer, error))
    {
        print_failure(input, error);
        return kExitFailed;
    }
    return convert(input, transfer, options.operands[1], options.quiet) ? kExitConverted
                                                                        : kExitFailed;
}

int run_batch(const Options& options)
{
    if (!platform::is_directory(options.out_dir))
    {
        print_failure(options.out_dir, "not a directory");
        return kExitFailed;
    }
    // DEM name -> the INPUT it was written from, for the DEMs of this run.
    std::map<std::string, std::string> written;
    std::size_t converted = 0;
    for (const auto& input : options.operands)
    {
        Transfer transfer;
        std::string error;
        if (!locate_transfer(input, transfer, error))
        {
            print_failure(input, error);
            continue;
        }
        const std::string dem_name = base_name(transfer.prefix) + ".dem";
        if (dem_name == ".dem")
        {
            print_failure(input, "the modules have no prefix to name the DEM after");
            continue;
        }
        const std::string output = join_path(options.out_dir, dem_name);
        const auto earlier = written.find(dem_name);
        if (earlier != written.end())
        {
            print_failure(input, output + " was written from " + earlier->second +
                                     " earlier in this run; not written over");
            continue;
        }
        if (convert(input, transfer, output, options.quiet))
        {
            written.emplace(dem_name, input);
            ++converted;
        }
    }
    print_error_line(kErrorStart + std::to_string(converted) + " of " +
                     std::to_string(options.operands.size()) + " transfers converted");
    return converted == options.operands.size() ? kExitConverted : kExitFailed;
}

// Reads the options and operands of argv into options.
Parsed parse_options(int argc, char** argv, Options& options)
{
    bool options_ended = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (options_ended || arg == "-" || arg.empty() || arg[0] != '-')
        {
            options.operands.push_back(arg);
            continue;
        }
        if (arg == "--")
        {
            options_ended = true;
            continue;
        }
        if (arg == "--help")
        {
            return Parsed::kHelp;
        }
        if (arg == "--version")
        {
            return Parsed::kVersion;
        }
        if (arg.compare(0, 2, "--") == 0)
        {
            print_usage_error(arg + ": unknown option");
            return Parsed::kUsageError;
        }
        // Short options, which may be run together: -q, -d OUTDIR, -dOUTDIR, -qd OUTDIR.
        for (std::size_t j = 1; j < arg.size(); ++j)
        {
            const char letter = arg[j];
            if (letter == 'q')
            {
                options.quiet = true;
                continue;
            }
            if (letter == 'h')
            {
                return Parsed::kHelp;
            }
            if (letter != 'd')
            {
                print_usage_error(std::string("-") + letter + ": unknown option");
                return Parsed::kUsageError;
            }
            if (options.batch)
            {
                print_usage_error("-d: given more than once");
                return Parsed::kUsageError;
            }
            if (j + 1 < arg.size())
            {
                options.out_dir = arg.substr(j + 1);
            }
            else if (i + 1 < argc)
            {
                options.out_dir = argv[++i];
            }
            else
            {
                print_usage_error("-d: needs the output directory");
                return Parsed::kUsageError;
            }
            options.batch = true;
            break;
        }
    }
    if (options.batch && options.operands.empty())
    {
        print_usage_error("-d: no INPUT to convert");
        return Parsed::kUsageError;
    }
    if (!options.batch && options.operands.size() != 2)
    {
        print_usage_error(options.operands.empty()       ? "missing INPUT and OUTPUT"
                          : options.operands.size() == 1 ? "missing OUTPUT after INPUT"
                                                         : "too many arguments for INPUT "
                                                           "OUTPUT (-d OUTDIR takes many "
                                                           "INPUTs)");
        return Parsed::kUsageError;
    }
    return Parsed::kRun;
}

} // namespace

int run_command_line(int argc, char** argv)
{
    Options options;
    switch (parse_options(argc, argv, options))
    {
    case Parsed::kHelp:
        for (const char* line : kUsage)
        {
            platform::print(line);
            platform::end_line();
        }
        return kExitConverted;
    case Parsed::kVersion:
        platform::print(kVersion);
        platform::end_line();
        return kExitConverted;
    case Parsed::kUsageError:
        return kExitUsage;
    case Parsed::kRun:
        break;
    }
    return options.batch ? run_batch(options) : run_single(options);
}

} // namespace cli
