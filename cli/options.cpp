// Command-line options: the parser of argv and the usage text.
#include "cli/options.h"

#include <cstddef>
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

} // namespace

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
        // --format F or --format=F, --compress C or --compress=C.
        const LongOption format = long_option("--format", argc, argv, i, value);
        if (format != LongOption::kOther)
        {
            if (!take_format(format == LongOption::kValue, value, options))
            {
                return Parsed::kUsageError;
            }
            continue;
        }
        const LongOption compress = long_option("--compress", argc, argv, i, value);
        if (compress != LongOption::kOther)
        {
            if (!take_compression(compress == LongOption::kValue, value, options))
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
        print_error_line(nullptr,
                         std::string(kErrorStart) +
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
    if (!settle_format(options))
    {
        return Parsed::kUsageError;
    }
    return Parsed::kRun;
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
