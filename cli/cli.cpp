// Command line: options, one conversion per INPUT, the failure lines.
#include "cli/cli.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cli/status_line.h"
#include "cli/summary.h"
#include "cli/transfer.h"
#include "control/conversion.h"
#include "dem/record_ends.h"
#include "dem/z_resolution.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/png.h"
#include "platform/terminal.h"
#include "shade/hillshade.h"

namespace cli
{
namespace
{

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kVersion = "kelvane2 " KELVANE_VERSION;
constexpr const char* kErrorStart = "kelvane2: ";
constexpr const char* kSeeHelp = " (kelvane2 --help shows the usage)";

const char* const kUsage[] = {
    "Usage: kelvane2 [-q | -v] [-z R] [--record-ends E] [--preview FILE.png]",
    "                INPUT OUTPUT",
    "       kelvane2 [-q | -v] [-z R] [--record-ends E] -d OUTDIR INPUT...",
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
    "Each converted INPUT gives one line on standard error, for example",
    "  1107.tar.gz -> dems/1107.dem: 472 x 339 posts, 30 m, BI16, UTM zone 16, NAD27,",
    "  NGVD29, 182..345 m",
    "",
    "Options:",
    "  -d OUTDIR  convert each INPUT to OUTDIR/PREFIX.dem; a failing INPUT does not",
    "             stop the others, and no DEM of the same run is written over; on a",
    "             terminal a status line shows the INPUT being converted",
    "  -q         quiet: only errors and warnings",
    "  -v         verbose: the readers' messages and the header echo as well",
    "  -z R, --z-resolution R",
    "             z resolution of the elevations: 1 (whole metres or feet, the default),",
    "             0.1 or 0.01, which keep the decimals of BFP32 elevations; no",
    "             elevation field holds six digits without a sign, so the largest",
    "             elevation is 999.99 at 0.01 and 9999.9 at 0.1, and a larger one",
    "             fails the conversion",
    "  --record-ends E",
    "             what follows each 1024-character record of the DEM (the last",
    "             record, of 60 characters, never has one):",
    "               none  nothing, the default: the form the USGS distributed,",
    "                     and the only one that every DEM reader studied takes",
    "               lf    a line feed, to read the file with text tools; readers",
    "                     that know 1025-byte records take it",
    "               crlf  CR LF, the dialogue's DEM byte for byte; no reader",
    "                     studied knows 1026-byte records, and readers that seek",
    "                     to each 1024-byte record fail after some profiles",
    "  --preview FILE.png",
    "             also write the grid as a shaded-relief picture, one pixel a post",
    "             (one INPUT only)",
    "  -h, --help show this help and exit",
    "  --version  show the version and exit",
    "  --         end of options",
    "",
    "Exit status: 0 when every conversion succeeded, 1 when one failed, 2 for a usage",
    "error.",
};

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

// The status line of a batch run while it is shown; every other line on standard error
// clears it first.
StatusLine* g_status_line = nullptr;

void clear_status_line()
{
    if (g_status_line != nullptr)
    {
        g_status_line->clear();
    }
}

// Console for one conversion: the readers' messages and the header echo go to standard
// error when verbose; notices always go there, as "kelvane2: INPUT: warning: ...".
class ConversionConsole : public platform::ConsoleDevice
{
  public:
    ConversionConsole(bool verbose, std::string input)
        : verbose_(verbose), messages_(!verbose), notices_(false), input_(std::move(input))
    {
    }

    void write(const char* data, std::size_t size) override
    {
        while (size > 0)
        {
            const void* line_end = std::memchr(data, '\n', size);
            const std::size_t n =
                line_end == nullptr
                    ? size
                    : static_cast<std::size_t>(static_cast<const char*>(line_end) - data) + 1;
            if (notice_ || verbose_)
            {
                clear_status_line();
            }
            (notice_ ? notices_ : messages_).write(data, n);
            if (line_end != nullptr)
            {
                notice_ = false;
            }
            data += n;
            size -= n;
        }
    }
    void flush() override
    {
        messages_.flush();
        notices_.flush();
    }
    int read_byte() override
    {
        return -1;
    }
    bool wait_key() override
    {
        return true;
    }
    void begin_notice() override
    {
        notice_ = true;
        clear_status_line();
        const std::string start = kErrorStart + platform::escaped_name(input_) + ": ";
        notices_.write(start.data(), start.size());
    }

  private:
    bool verbose_;
    platform::MessageConsole messages_;
    platform::MessageConsole notices_;
    std::string input_;
    bool notice_ = false;
};

// Writes one line to standard error, quiet or not. The line names inputs, outputs and
// archive members, whose control characters are escaped.
void print_error_line(const std::string& text)
{
    clear_status_line();
    platform::MessageConsole errors(false);
    platform::ConsoleGuard guard(errors);
    platform::print_name(text);
    platform::end_line();
}

// A grid too large or out of memory ends the run at the readers' last message: the verbose
// console (the one that is current) shows its text there too, before the failure line.
void echo_failure(const RunResult& result)
{
    if (result.failure == RunResult::Failure::kGrid ||
        result.failure == RunResult::Failure::kMemory)
    {
        platform::print(result.message.c_str());
        platform::end_line();
    }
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

// The name a failure line starts with: the file the failure concerns, or the INPUT.
std::string failure_name(const RunResult& result, const std::string& input)
{
    switch (result.failure)
    {
    case RunResult::Failure::kCreate:
    case RunResult::Failure::kField:
    case RunResult::Failure::kWrite:
        return result.file == "-" ? std::string("standard output") : result.file;
    case RunResult::Failure::kRead:
    case RunResult::Failure::kData:
    case RunResult::Failure::kSameFile:
    case RunResult::Failure::kTransfer:
        return result.file;
    case RunResult::Failure::kNone:
    case RunResult::Failure::kModule:
    case RunResult::Failure::kInputEnded:
    case RunResult::Failure::kGrid:
    case RunResult::Failure::kMemory:
        break;
    }
    return input;
}

// Draws the shaded relief of details' grid into picture, which run_single opened, and
// closes it, holding it for put_in_place(); false, with one failure line given, when it
// cannot be drawn or written (and then nothing is left of it).
bool write_preview(const std::string& path, const control::ConversionDetails& details,
                   platform::OutFile& picture_file)
{
    std::string error;
    bool written = false;
    if (!details.preview_no_memory)
    {
        try
        {
            const shade::Picture picture = shade::hillshade(details.preview);
            written = platform::write_png(picture_file, picture.width, picture.height,
                                          picture.grey_alpha, error);
        }
        catch (const std::bad_alloc&)
        {
            error.clear();
        }
    }
    if (error.empty() && !written)
    {
        // Only a shortage of memory fails without a reason of its own.
        picture_file.abandon();
        error = "not enough memory for the preview picture; nothing written";
    }
    if (!written)
    {
        print_failure(path, error);
    }
    return written;
}

// Converts transfer into output, which conversion has opened, and the grid to the preview
// picture when options ask for one (into picture_file, opened); false, with one failure line
// given, when either was not written. The DEM and the picture take their names only when
// both are whole: nothing is left of a failed run, and the files of those names stay as
// they were.
bool convert(const std::string& input, const Transfer& transfer, const std::string& output,
             control::Conversion& conversion, const Options& options,
             platform::OutFile* picture_file = nullptr)
{
    std::unique_ptr<platform::FileStoreGuard> serve_archive;
    if (transfer.memory)
    {
        // The modules come from memory; the DEM still goes to disk.
        serve_archive.reset(new platform::FileStoreGuard(*transfer.memory));
    }
    if (!transfer.named_module.empty())
    {
        conversion.read_module_as(transfer.named_module);
    }
    ConversionConsole console(options.level == Level::kVerbose, input);
    control::ConversionDetails details;
    details.want_preview = picture_file != nullptr;
    RunResult result;
    {
        platform::ConsoleGuard guard(console);
        result = conversion.convert(transfer.prefix,
                                    options.z_steps == 0 ? dem::kWholeUnits : options.z_steps,
                                    options.record_ends, &details);
        echo_failure(result);
    }
    if (result.failed())
    {
        print_error_line(failure_line(result, input, transfer.memory != nullptr));
        return false;
    }
    if (picture_file != nullptr)
    {
        if (!write_preview(options.preview, details, *picture_file))
        {
            return false;
        }
        if (!conversion.put_output_in_place(result))
        {
            picture_file->abandon();
            print_error_line(failure_line(result, input, false));
            return false;
        }
        if (!picture_file->put_in_place())
        {
            print_failure(options.preview,
                          "cannot write: " + platform::error_text(picture_file->error_number()));
            return false;
        }
    }
    if (options.level != Level::kQuiet)
    {
        print_error_line(conversion_summary(input, output, details.rows, details.datatype,
                                            details.type_a.data(), details.type_a_size));
    }
    return true;
}

// Opens output for conversion; false, with one failure line given, when it cannot be.
bool open_output(const std::string& input, control::Conversion& conversion)
{
    RunResult result;
    if (conversion.open_output(result))
    {
        return true;
    }
    print_error_line(failure_line(result, input, false));
    return false;
}

// An output that names the INPUT itself (a module file or the archive) is never written.
bool output_is_input(const std::string& input, const std::string& output)
{
    if (output == "-" || !platform::same_file(input, output))
    {
        return false;
    }
    print_failure(output, "is the input " + input + "; not written over");
    return true;
}

// A preview that names the OUTPUT, the INPUT (a module file or the archive) or the same
// file as either is never written; one failure line says so. Modules the INPUT does not
// name are checked as the conversion finds them.
bool preview_clashes(const std::string& input, const std::string& output,
                     const std::string& preview)
{
    // Standard output is the same place whatever name reaches it.
    const std::string output_place = output == "-" ? std::string("/dev/stdout") : output;
    if (platform::same_place(preview, output_place))
    {
        print_failure(preview, "is the OUTPUT as well; not written over");
        return true;
    }
    if (platform::same_place(preview, input))
    {
        print_failure(preview, "is the input " + input + "; not written over");
        return true;
    }
    return false;
}

// Opens the preview picture like the DEM, before any input is read; false, with one failure
// line given, when it cannot be created.
bool open_preview(const std::string& preview, platform::OutFile& picture_file)
{
    if (picture_file.open(preview.c_str()))
    {
        picture_file.hold_on_close();
        return true;
    }
    print_failure(preview, "cannot create: " + platform::error_text(picture_file.error_number()));
    return false;
}

// The outputs are created before the transfer is looked for, so that an output that cannot
// be written fails before an archive has been read.
int run_single(const Options& options)
{
    const std::string& input = options.operands[0];
    const std::string& output = options.operands[1];
    const bool with_preview = !options.preview.empty();
    if (output_is_input(input, output) ||
        (with_preview && preview_clashes(input, output, options.preview)))
    {
        return kExitFailed;
    }
    control::Conversion conversion(output);
    platform::OutFile picture_file;
    if (with_preview)
    {
        conversion.hold_output();
        conversion.add_other_output(options.preview);
    }
    if (!open_output(input, conversion) ||
        (with_preview && !open_preview(options.preview, picture_file)))
    {
        return kExitFailed;
    }
    Transfer transfer;
    std::string error;
    if (!locate_transfer(input, transfer, error))
    {
        print_failure(input, error);
        return kExitFailed;
    }
    return convert(input, transfer, output, conversion, options,
                   with_preview ? &picture_file : nullptr)
               ? kExitConverted
               : kExitFailed;
}

int run_batch(const Options& options)
{
    if (!platform::is_directory(options.out_dir))
    {
        const int error = platform::look_up_error(options.out_dir);
        print_failure(options.out_dir,
                      error != 0 ? platform::error_text(error) : std::string("not a directory"));
        return kExitFailed;
    }
    // Never when quiet, and only on a terminal: a log keeps only whole lines.
    StatusLine status(options.level != Level::kQuiet && platform::error_is_terminal(),
                      platform::error_terminal_columns(), platform::write_error_bytes);
    g_status_line = &status;
    // DEM name -> the INPUT it was written from, for the DEMs of this run.
    std::map<std::string, std::string> written;
    std::size_t converted = 0;
    for (std::size_t i = 0; i < options.operands.size(); ++i)
    {
        const std::string& input = options.operands[i];
        status.show(i + 1, options.operands.size(), input);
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
        if (output_is_input(input, output))
        {
            continue;
        }
        control::Conversion conversion(output);
        if (open_output(input, conversion) && convert(input, transfer, output, conversion, options))
        {
            written.emplace(dem_name, input);
            ++converted;
        }
    }
    print_error_line(kErrorStart + std::to_string(converted) + " of " +
                     std::to_string(options.operands.size()) + " transfers converted");
    g_status_line = nullptr;
    return converted == options.operands.size() ? kExitConverted : kExitFailed;
}

// Sets the z resolution that `option` gives as `text`; false, with a usage error, for a text
// that is not a resolution or a second one.
bool take_z_resolution(const std::string& option, const std::string& text, Options& options)
{
    if (options.z_steps != 0)
    {
        print_usage_error(option + ": the z resolution is given more than once");
        return false;
    }
    options.z_steps = dem::steps_for_resolution(text);
    if (options.z_steps == 0)
    {
        print_usage_error(option + ": the z resolution is 1, 0.1 or 0.01, not '" + text + "'");
        return false;
    }
    return true;
}

// Whether argv[i] is the long option `name` with a value, as --NAME VALUE (i then moves to
// the value) or --NAME=VALUE, or is --NAME as the last argument, or is another argument.
enum class LongOption
{
    kOther,
    kValue,
    kNoValue
};
LongOption long_option(const std::string& name, int argc, char** argv, int& i, std::string& value)
{
    const std::string arg = argv[i];
    if (arg == name)
    {
        if (i + 1 >= argc)
        {
            return LongOption::kNoValue;
        }
        value = argv[++i];
        return LongOption::kValue;
    }
    if (arg.compare(0, name.size() + 1, name + "=") == 0)
    {
        value = arg.substr(name.size() + 1);
        return LongOption::kValue;
    }
    return LongOption::kOther;
}

// Sets the record ends that `text` names; false, with a usage error, for any other text or a
// second --record-ends.
bool take_record_ends(const std::string& text, Options& options)
{
    if (options.record_ends_given)
    {
        print_usage_error("--record-ends: given more than once");
        return false;
    }
    options.record_ends_given = true;
    if (!dem::record_ends_named(text, options.record_ends))
    {
        print_usage_error("--record-ends: the record ends are none, lf or crlf, not '" + text +
                          "'");
        return false;
    }
    return true;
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
        // --z-resolution R or --z-resolution=R, --record-ends E or --record-ends=E.
        std::string value;
        const LongOption z = long_option("--z-resolution", argc, argv, i, value);
        if (z != LongOption::kOther)
        {
            if (z == LongOption::kNoValue)
            {
                print_usage_error("--z-resolution: needs the z resolution (1, 0.1 or 0.01)");
                return Parsed::kUsageError;
            }
            if (!take_z_resolution("--z-resolution", value, options))
            {
                return Parsed::kUsageError;
            }
            continue;
        }
        const LongOption ends = long_option("--record-ends", argc, argv, i, value);
        if (ends != LongOption::kOther)
        {
            if (ends == LongOption::kNoValue)
            {
                print_usage_error("--record-ends: needs the record ends (none, lf or crlf)");
                return Parsed::kUsageError;
            }
            if (!take_record_ends(value, options))
            {
                return Parsed::kUsageError;
            }
            continue;
        }
        // --preview FILE.png or --preview=FILE.png.
        if (arg == "--preview" || arg.compare(0, 10, "--preview=") == 0)
        {
            if (!options.preview.empty())
            {
                print_usage_error("--preview: given more than once");
                return Parsed::kUsageError;
            }
            if (arg.size() > 10)
            {
                options.preview = arg.substr(10);
            }
            else if (arg == "--preview" && i + 1 < argc && argv[i + 1][0] != '\0')
            {
                options.preview = argv[++i];
            }
            else
            {
                print_usage_error("--preview: needs the PNG file to write");
                return Parsed::kUsageError;
            }
            continue;
        }
        if (arg.compare(0, 2, "--") == 0)
        {
            print_usage_error(arg + ": unknown option");
            return Parsed::kUsageError;
        }
        // Short options, which may be run together: -q, -v, -d OUTDIR, -dOUTDIR, -qd OUTDIR,
        // -z R, -z0.1, -qz R. Of -q and -v the last one given counts.
        for (std::size_t j = 1; j < arg.size(); ++j)
        {
            const char letter = arg[j];
            if (letter == 'q' || letter == 'v')
            {
                options.level = letter == 'q' ? Level::kQuiet : Level::kVerbose;
                continue;
            }
            if (letter == 'h')
            {
                return Parsed::kHelp;
            }
            if (letter == 'z')
            {
                if (j + 1 == arg.size() && i + 1 >= argc)
                {
                    print_usage_error("-z: needs the z resolution (1, 0.1 or 0.01)");
                    return Parsed::kUsageError;
                }
                if (!take_z_resolution("-z", j + 1 < arg.size() ? arg.substr(j + 1) : argv[++i],
                                       options))
                {
                    return Parsed::kUsageError;
                }
                break;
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
    if (options.batch && !options.preview.empty())
    {
        print_usage_error("--preview: takes one INPUT and OUTPUT, not -d OUTDIR");
        return Parsed::kUsageError;
    }
    if (options.preview == "-")
    {
        print_usage_error("--preview: needs a file name; the picture cannot go to standard "
                          "output");
        return Parsed::kUsageError;
    }
    if (!options.preview.empty() && !platform::png_supported())
    {
        print_error_line(std::string(kErrorStart) +
                         "--preview: this kelvane2 was built without libpng and cannot write "
                         "PNG files");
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

std::string failure_line(const RunResult& result, const std::string& input, bool from_archive)
{
    std::string what = result.message;
    if (result.failure == RunResult::Failure::kGrid ||
        result.failure == RunResult::Failure::kMemory)
    {
        what = "conversion failed: " + what;
    }
    if (result.failure == RunResult::Failure::kModule && from_archive)
    {
        what += " in the archive";
    }
    if (result.error_number != 0)
    {
        what += ": " + platform::error_text(result.error_number);
    }
    // A member of an archive is named after the archive it is in.
    std::string name = failure_name(result, input);
    if (from_archive && name != input && result.failure != RunResult::Failure::kCreate &&
        result.failure != RunResult::Failure::kWrite &&
        result.failure != RunResult::Failure::kField)
    {
        name = input + ": " + name;
    }
    return kErrorStart + name + ": " + what;
}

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
