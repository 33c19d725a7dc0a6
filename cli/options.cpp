// Command-line options: the parser of argv and the usage text.
#include "cli/options.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/format_options.h"
#include "cli/messages.h"
#include "core/z_resolution.h"
#include "platform/console.h"
#include "platform/png.h"

namespace cli
{
namespace
{

const char* const kUsage[] = {
    "Usage: kelvane2 [-q | -v] [-z R] [--record-ends E] [--preview FILE.png]",
    "                INPUT OUTPUT",
    "       kelvane2 [-q | -v] [-z R] [--record-ends E] -d OUTDIR INPUT...",
    "       kelvane2 [-q | -v] [--format gtiff] [--compress C] [--preview FILE.png]",
    "                INPUT OUTPUT.tif",
    "       kelvane2 [-q | -v] --format gtiff [--compress C] -d OUTDIR INPUT...",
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
    "OUTPUT is the DEM file to write; - writes the DEM to standard output. An OUTPUT",
    "ending in .tif or .tiff is a GeoTIFF of the grid instead (unless --format dem).",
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
    "  --format F dem (the default) or gtiff: a GeoTIFF of the grid, one pixel a post,",
    "             Int16 for BI16 and Float32 for BFP32 elevations, nodata -32767,",
    "             georeferenced by EPSG code; with -d each to OUTDIR/PREFIX.tif, with",
    "             OUTPUT - to standard output",
    "  --compress C",
    "             the GeoTIFF's compression: lzw (the default, with a predictor),",
    "             deflate (with a predictor) or none",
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

// Each option is a row of kOptions below: its spellings, what it takes, and the step that
// applies it. A step returns kRun to go on, or what the whole parse returns at once.

// One option as the command line gave it.
struct Given
{
    std::string spelled;      // as its messages name it: "-z" or "--z-resolution"
    const char* needs;        // what a missing value is said to be
    const std::string* value; // its value; nullptr when none was given
};

// "-z: needs the z resolution (1, 0.1 or 0.01)".
Parsed missing_value(const Given& given)
{
    print_usage_error(given.spelled + ": needs " + given.needs);
    return Parsed::kUsageError;
}

Parsed usage_error(const std::string& what)
{
    print_usage_error(what);
    return Parsed::kUsageError;
}

// Of -q and -v the last one given counts.
Parsed set_quiet(const Given&, Options& options)
{
    options.level = Level::kQuiet;
    return Parsed::kRun;
}

Parsed set_verbose(const Given&, Options& options)
{
    options.level = Level::kVerbose;
    return Parsed::kRun;
}

Parsed stop_for_help(const Given&, Options&)
{
    return Parsed::kHelp;
}

Parsed stop_for_version(const Given&, Options&)
{
    return Parsed::kVersion;
}

// A second -d is refused before its value is looked at.
Parsed take_out_dir(const Given& given, Options& options)
{
    if (options.batch)
    {
        return usage_error(given.spelled + ": given more than once");
    }
    if (given.value == nullptr)
    {
        return missing_value(given);
    }
    options.out_dir = *given.value;
    options.batch = true;
    return Parsed::kRun;
}

// -z and --z-resolution set the one z resolution.
Parsed take_z_resolution(const Given& given, Options& options)
{
    if (given.value == nullptr)
    {
        return missing_value(given);
    }
    if (options.z_steps != 0)
    {
        return usage_error(given.spelled + ": the z resolution is given more than once");
    }
    options.z_steps = dem::steps_for_resolution(*given.value);
    if (options.z_steps == 0)
    {
        return usage_error(given.spelled + ": the z resolution is 1, 0.1 or 0.01, not '" +
                           *given.value + "'");
    }
    return Parsed::kRun;
}

Parsed take_record_ends(const Given& given, Options& options)
{
    if (given.value == nullptr)
    {
        return missing_value(given);
    }
    if (options.record_ends_given)
    {
        return usage_error(given.spelled + ": given more than once");
    }
    options.record_ends_given = true;
    if (!dem::record_ends_named(*given.value, options.record_ends))
    {
        return usage_error(given.spelled + ": the record ends are none, lf or crlf, not '" +
                           *given.value + "'");
    }
    return Parsed::kRun;
}

// A second --preview is refused before its value is looked at.
Parsed take_preview(const Given& given, Options& options)
{
    if (!options.preview.empty())
    {
        return usage_error(given.spelled + ": given more than once");
    }
    if (given.value == nullptr)
    {
        return missing_value(given);
    }
    options.preview = *given.value;
    return Parsed::kRun;
}

// --format and --compress choose the output's format and a GeoTIFF's compression.
Parsed take_output_format(const Given& given, Options& options)
{
    if (given.value == nullptr)
    {
        return missing_value(given);
    }
    return take_format(*given.value, options) ? Parsed::kRun : Parsed::kUsageError;
}

Parsed take_output_compression(const Given& given, Options& options)
{
    if (given.value == nullptr)
    {
        return missing_value(given);
    }
    return take_compression(*given.value, options) ? Parsed::kRun : Parsed::kUsageError;
}

// What an option takes after it.
enum class Takes : std::uint8_t
{
    kNothing,
    kValue,         // the rest of its short cluster, =VALUE, or else the next argument
    kNonEmptyValue, // likewise, and an empty value counts as none
};

struct OptionRow
{
    const char* name; // its long form --NAME without the dashes, or nullptr
    char letter;      // its short form -L, or 0
    Takes takes;
    const char* needs; // for one that takes a value: what a missing one is said to be
    Parsed (*step)(const Given& given, Options& options);
};

// Long forms are matched whole: no abbreviation. No option reads the environment.
const OptionRow kOptions[] = {
    {nullptr, 'q', Takes::kNothing, nullptr, set_quiet},
    {nullptr, 'v', Takes::kNothing, nullptr, set_verbose},
    {nullptr, 'd', Takes::kValue, "the output directory", take_out_dir},
    {"z-resolution", 'z', Takes::kValue, "the z resolution (1, 0.1 or 0.01)", take_z_resolution},
    {"record-ends", 0, Takes::kValue, "the record ends (none, lf or crlf)", take_record_ends},
    {"format", 0, Takes::kValue, "the format (dem or gtiff)", take_output_format},
    {"compress", 0, Takes::kValue, "the compression (lzw, deflate or none)",
     take_output_compression},
    {"preview", 0, Takes::kNonEmptyValue, "the PNG file to write", take_preview},
    {"help", 'h', Takes::kNothing, nullptr, stop_for_help},
    {"version", 0, Takes::kNothing, nullptr, stop_for_version},
};

const OptionRow* row_of_letter(char letter)
{
    for (const OptionRow& row : kOptions)
    {
        if (row.letter != 0 && row.letter == letter)
        {
            return &row;
        }
    }
    return nullptr;
}

const OptionRow* row_of_name(const std::string& name)
{
    for (const OptionRow& row : kOptions)
    {
        if (row.name != nullptr && name == row.name)
        {
            return &row;
        }
    }
    return nullptr;
}

// The arguments of argv, and the next one to read.
struct Arguments
{
    int count;
    char** values;
    int next;
};

// Applies row's step to the option spelled so. A value-taking option's value is `attached`
// when the argument holds it (-zVALUE, --NAME=VALUE), else the next argument, which is then
// read; an empty one that counts as none is left unread.
Parsed apply(const OptionRow& row, const std::string& spelled, const std::string* attached,
             Arguments& args, Options& options)
{
    std::string value;
    bool given = false;
    if (attached != nullptr)
    {
        value = *attached;
        given = true;
    }
    else if (row.takes != Takes::kNothing && args.next < args.count &&
             (row.takes == Takes::kValue || args.values[args.next][0] != '\0'))
    {
        value = args.values[args.next++];
        given = true;
    }
    given = given && !(row.takes == Takes::kNonEmptyValue && value.empty());
    return row.step(Given{spelled, row.needs, given ? &value : nullptr}, options);
}

// --NAME or --NAME=VALUE.
Parsed read_long_option(const std::string& arg, Arguments& args, Options& options)
{
    const std::size_t equals = arg.find('=');
    const bool attached = equals != std::string::npos;
    const std::string name = arg.substr(2, attached ? equals - 2 : std::string::npos);
    const OptionRow* row = row_of_name(name);
    if (row == nullptr || (attached && row->takes == Takes::kNothing))
    {
        return usage_error(arg + ": unknown option");
    }
    const std::string value = attached ? arg.substr(equals + 1) : std::string();
    return apply(*row, "--" + name, attached ? &value : nullptr, args, options);
}

// Short options, which may be run together: -q, -v, -d OUTDIR, -dOUTDIR, -qd OUTDIR, -z R,
// -z0.1, -qz R. One that takes a value takes the rest of the cluster, if any.
Parsed read_short_options(const std::string& arg, Arguments& args, Options& options)
{
    for (std::size_t j = 1; j < arg.size(); ++j)
    {
        const std::string spelled = std::string("-") + arg[j];
        const OptionRow* row = row_of_letter(arg[j]);
        if (row == nullptr)
        {
            return usage_error(spelled + ": unknown option");
        }
        if (row->takes != Takes::kNothing)
        {
            const std::string rest = arg.substr(j + 1);
            return apply(*row, spelled, rest.empty() ? nullptr : &rest, args, options);
        }
        const Parsed parsed = apply(*row, spelled, nullptr, args, options);
        if (parsed != Parsed::kRun)
        {
            return parsed;
        }
    }
    return Parsed::kRun;
}

// What the options and operands ask for together.
Parsed check_command(const Options& options)
{
    if (options.batch && options.operands.empty())
    {
        return usage_error("-d: no INPUT to convert");
    }
    if (options.batch && !options.preview.empty())
    {
        return usage_error("--preview: takes one INPUT and OUTPUT, not -d OUTDIR");
    }
    if (options.preview == "-")
    {
        return usage_error("--preview: needs a file name; the picture cannot go to standard "
                           "output");
    }
    if (!options.preview.empty() && !platform::png_supported())
    {
        print_error_line(nullptr,
                         std::string(kErrorStart) +
                             "--preview: this kelvane2 was built without libpng and cannot write "
                             "PNG files");
        return Parsed::kUsageError;
    }
    if (!options.batch && options.operands.size() != 2)
    {
        return usage_error(options.operands.empty()       ? "missing INPUT and OUTPUT"
                           : options.operands.size() == 1 ? "missing OUTPUT after INPUT"
                                                          : "too many arguments for INPUT "
                                                            "OUTPUT (-d OUTDIR takes many "
                                                            "INPUTs)");
    }
    return Parsed::kRun;
}

} // namespace

// Options and operands may come in any order; after "--" every argument is an operand, and
// "-" is one anywhere.
Parsed parse_options(int argc, char** argv, Options& options)
{
    Arguments args{argc, argv, 1};
    bool options_ended = false;
    while (args.next < args.count)
    {
        const std::string arg = args.values[args.next++];
        Parsed parsed = Parsed::kRun;
        if (options_ended || arg == "-" || arg.empty() || arg[0] != '-')
        {
            options.operands.push_back(arg);
        }
        else if (arg == "--")
        {
            options_ended = true;
        }
        else if (arg[1] == '-')
        {
            parsed = read_long_option(arg, args, options);
        }
        else
        {
            parsed = read_short_options(arg, args, options);
        }
        if (parsed != Parsed::kRun)
        {
            return parsed;
        }
    }
    const Parsed checked = check_command(options);
    if (checked != Parsed::kRun)
    {
        return checked;
    }
    // An OUTPUT's name may choose the format; what goes with which is checked then.
    return settle_format(options) ? Parsed::kRun : Parsed::kUsageError;
}

void print_usage()
{
    for (const char* line : kUsage)
    {
        platform::print(line);
        platform::end_line();
    }
}

} // namespace cli
