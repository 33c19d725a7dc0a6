// Command line: the single and batch drivers, one conversion per INPUT.
#include "cli/cli.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cli/messages.h"
#include "cli/options.h"
#include "cli/preview_grid.h"
#include "cli/status_line.h"
#include "cli/summary.h"
#include "cli/transfer.h"
#include "control/conversion.h"
#include "core/KELVANE7.h"
#include "core/z_resolution.h"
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

// Console for one conversion: the readers' messages and the header echo go to standard
// error when verbose; notices always go there, as "kelvane2: INPUT: warning: ...".
class ConversionConsole : public platform::ConsoleDevice
{
  public:
    // status: the batch run's status line, cleared before each line shown; or null.
    ConversionConsole(bool verbose, std::string input, StatusLine* status)
        : verbose_(verbose), messages_(!verbose), notices_(false), input_(std::move(input)),
          status_(status)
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
            if ((notice_ || verbose_) && status_ != nullptr)
            {
                status_->clear();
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
        if (status_ != nullptr)
        {
            status_->clear();
        }
        const std::string start = kErrorStart + platform::escaped_name(input_) + ": ";
        notices_.write(start.data(), start.size());
    }

  private:
    bool verbose_;
    platform::MessageConsole messages_;
    platform::MessageConsole notices_;
    std::string input_;
    StatusLine* status_;
    bool notice_ = false;
};

// Draws the shaded relief of the grid the finished converter k wrote its Type B records from
// into picture, which run_single opened, and closes it, holding it for put_in_place(); false,
// with one failure line given, when it cannot be drawn or written (and then nothing is left
// of it).
bool write_preview(const std::string& path, const kelvane4& k, platform::OutFile& picture_file)
{
    std::string error;
    bool written = false;
    try
    {
        const shade::Picture picture = shade::hillshade(preview_grid(k));
        written = platform::write_png(picture_file, picture.width, picture.height,
                                      picture.grey_alpha, error);
    }
    catch (const std::bad_alloc&)
    {
        error.clear();
    }
    if (error.empty() && !written)
    {
        // Only a shortage of memory fails without a reason of its own.
        picture_file.abandon();
        error = "not enough memory for the preview picture; nothing written";
    }
    if (!written)
    {
        print_failure(nullptr, path, error);
    }
    return written;
}

// Puts the DEM that conversion holds, and the picture when there is one, in place of their
// names; false, with one failure line given, when the DEM cannot be (the picture is then
// dropped) or the picture cannot.
// A signal that comes from just before the renames waits until they are done, and after the
// last transfer until the program ends: the run either keeps the old files or puts the new
// ones in place and ends with its own status.
bool put_outputs_in_place(const std::string& input, control::Conversion& conversion,
                          const Options& options, StatusLine* status, bool last,
                          platform::OutFile* picture_file)
{
    if (last)
    {
        platform::hold_signals_until_exit();
    }
    const platform::SignalsHeld held;
    control::RunResult result;
    if (!conversion.put_output_in_place(result))
    {
        if (picture_file != nullptr)
        {
            picture_file->abandon();
        }
        present_failure(status, result, input, false);
        return false;
    }
    if (picture_file != nullptr && !picture_file->put_in_place())
    {
        print_failure(status, options.preview,
                      "cannot write: " + platform::error_text(picture_file->error_number()));
        return false;
    }
    return true;
}

// Converts transfer into output, which conversion has opened and holds, and the grid to the
// preview picture when options ask for one (into picture_file, opened); false, with one
// failure line given, when either was not written. The DEM and the picture take their names
// only when both are whole: nothing is left of a failed run, and the files of those names
// stay as they were.
// status: the batch run's status line, or null; last: the run's last transfer.
bool convert(const std::string& input, const Transfer& transfer, const std::string& output,
             control::Conversion& conversion, const Options& options, StatusLine* status, bool last,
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
    if (transfer.folder)
    {
        conversion.look_up_modules_in(*transfer.folder);
    }
    if (options.format == OutputFormat::kGeoTiff)
    {
        conversion.write_geotiff(options.compression);
    }
    ConversionConsole console(options.level == Level::kVerbose, input, status);
    control::RunResult result;
    {
        platform::ConsoleGuard guard(console);
        result = conversion.convert(transfer.prefix,
                                    options.z_steps == 0 ? dem::kWholeUnits : options.z_steps,
                                    options.record_ends);
    }
    if (result.failed())
    {
        present_failure(status, result, input, transfer.memory != nullptr, &console);
        return false;
    }
    if (picture_file != nullptr &&
        !write_preview(options.preview, conversion.converter(), *picture_file))
    {
        return false;
    }
    if (!put_outputs_in_place(input, conversion, options, status, last, picture_file))
    {
        return false;
    }
    if (options.level != Level::kQuiet)
    {
        print_error_line(status, options.format == OutputFormat::kGeoTiff
                                     ? geotiff_summary(input, output, conversion.converter(),
                                                       options.compression)
                                     : conversion_summary(input, output, conversion.converter()));
    }
    return true;
}

// Opens output for conversion; false, with one failure line given, when it cannot be.
bool open_output(const std::string& input, control::Conversion& conversion, StatusLine* status)
{
    control::RunResult result;
    if (conversion.open_output(result))
    {
        return true;
    }
    present_failure(status, result, input, false);
    return false;
}

// An output that names the INPUT itself (a module file or the archive; its status is
// input_file) is never written; nor is standard output when it is the INPUT
// (">> 1107.tar.gz").
bool output_is_input(const std::string& input, const platform::FileStatus& input_file,
                     const std::string& output, StatusLine* status)
{
    if (!input_file.there ||
        !input_file.is_same_file(platform::file_status(control::output_place(output))))
    {
        return false;
    }
    print_failure(status, output == "-" ? std::string("standard output") : output,
                  "is the input " + input + "; not written over");
    return true;
}

// A file the single run writes, with the word its failure lines name it by.
struct NamedOutput
{
    std::string path; // "-" for standard output
    const char* role; // "OUTPUT", "preview"
};

// An output after the first that names an earlier one, the INPUT (a module file or the
// archive) or the same file as either, by any spelling and whether it is there yet or not, is
// never written; one failure line says so. The first output, OUTPUT, is checked against the
// INPUT by output_is_input; modules the INPUT does not name are checked as the conversion
// finds them.
bool outputs_clash(const std::string& input, const std::vector<NamedOutput>& outputs)
{
    for (std::size_t i = 1; i < outputs.size(); ++i)
    {
        const std::string& path = outputs[i].path;
        for (std::size_t earlier = 0; earlier < i; ++earlier)
        {
            if (platform::same_place(control::output_place(path),
                                     control::output_place(outputs[earlier].path)))
            {
                print_failure(nullptr, path,
                              std::string("is the ") + outputs[earlier].role +
                                  " as well; not written over");
                return true;
            }
        }
        if (platform::same_place(control::output_place(path), input))
        {
            print_failure(nullptr, path, "is the input " + input + "; not written over");
            return true;
        }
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
    print_failure(nullptr, preview,
                  "cannot create: " + platform::error_text(picture_file.error_number()));
    return false;
}

// The conversion of INPUT to OUTPUT, with the preview when asked for. The outputs are created
// before the transfer is looked for, so that an output that cannot be written fails before an
// archive has been read.
int convert_single(const Options& options)
{
    const std::string& input = options.operands[0];
    const std::string& output = options.operands[1];
    const bool with_preview = !options.preview.empty();
    std::vector<NamedOutput> outputs = {{output, "OUTPUT"}};
    if (with_preview)
    {
        outputs.push_back({options.preview, "preview"});
    }
    // INPUT is looked up once: for the outputs that may be it, and for the form it takes.
    const platform::FileStatus input_file = platform::file_status(input);
    if (output_is_input(input, input_file, output, nullptr) || outputs_clash(input, outputs))
    {
        return kExitFailed;
    }
    control::Conversion conversion(output);
    conversion.hold_output();
    for (std::size_t i = 1; i < outputs.size(); ++i)
    {
        conversion.add_other_output(outputs[i].path);
    }
    platform::OutFile picture_file;
    if (!open_output(input, conversion, nullptr) ||
        (with_preview && !open_preview(options.preview, picture_file)))
    {
        return kExitFailed;
    }
    Transfer transfer;
    std::string error;
    if (!locate_transfer(input, input_file, transfer, error))
    {
        print_failure(nullptr, input, error);
        return kExitFailed;
    }
    return convert(input, transfer, output, conversion, options, nullptr, true,
                   with_preview ? &picture_file : nullptr)
               ? kExitConverted
               : kExitFailed;
}

// Memory that runs out on the way fails the run with one line, as it fails a transfer of a
// batch; the outputs begun are dropped as the conversion unwinds, and existing files keep
// what they held.
int run_single(const Options& options)
{
    try
    {
        return convert_single(options);
    }
    catch (const std::bad_alloc&)
    {
        print_failure(nullptr, options.operands[0], "not enough memory to convert the transfer");
        return kExitFailed;
    }
}

// One transfer of a batch into output: false, with one line given, when it is not converted.
// Memory that runs out on the way (an archive read before may have taken it) fails this
// transfer alone, with what it made given back, and the batch goes on.
bool convert_in_batch(const std::string& input, const Transfer& transfer, const std::string& output,
                      const Options& options, StatusLine* status, bool last)
{
    try
    {
        control::Conversion conversion(output);
        conversion.hold_output();
        return open_output(input, conversion, status) &&
               convert(input, transfer, output, conversion, options, status, last);
    }
    catch (const std::bad_alloc&)
    {
        print_failure(status, input, "not enough memory to convert the transfer");
        return false;
    }
}

int run_batch(const Options& options)
{
    if (!platform::is_directory(options.out_dir))
    {
        const int error = platform::look_up_error(options.out_dir);
        print_failure(nullptr, options.out_dir,
                      error != 0 ? platform::error_text(error) : std::string("not a directory"));
        return kExitFailed;
    }
    // Never when quiet, and only on a terminal: a log keeps only whole lines.
    StatusLine status(options.level != Level::kQuiet && platform::error_is_terminal(),
                      platform::error_terminal_columns(), platform::write_error_bytes);
    // DEM name, as the file system compares names (without case on Windows) -> the INPUT
    // it was written from, for the DEMs of this run.
    std::map<std::string, std::string> written;
    std::size_t converted = 0;
    for (std::size_t i = 0; i < options.operands.size(); ++i)
    {
        const std::string& input = options.operands[i];
        status.show(i + 1, options.operands.size(), input);
        const platform::FileStatus input_file = platform::file_status(input);
        Transfer transfer;
        std::string error;
        if (!locate_transfer(input, input_file, transfer, error))
        {
            print_failure(&status, input, error);
            continue;
        }
        const std::string extension = std::string(".") + format_extension(options.format);
        const std::string dem_name = base_name(transfer.prefix) + extension;
        if (dem_name == extension)
        {
            print_failure(&status, input, "the modules have no prefix to name the DEM after");
            continue;
        }
        const std::string output = join_path(options.out_dir, dem_name);
        const std::string dem_key = platform::name_as_compared(dem_name);
        const auto earlier = written.find(dem_key);
        if (earlier != written.end())
        {
            print_failure(&status, input,
                          output + " was written from " + earlier->second +
                              " earlier in this run; not written over");
            continue;
        }
        if (output_is_input(input, input_file, output, &status))
        {
            continue;
        }
        if (convert_in_batch(input, transfer, output, options, &status,
                             i + 1 == options.operands.size()))
        {
            written.emplace(dem_key, input);
            ++converted;
        }
    }
    platform::hold_signals_until_exit();
    print_error_line(&status, kErrorStart + std::to_string(converted) + " of " +
                                  std::to_string(options.operands.size()) + " transfers converted");
    return converted == options.operands.size() ? kExitConverted : kExitFailed;
}

} // namespace

int run_command_line(int argc, char** argv)
{
    Options options;
    switch (parse_options(argc, argv, options))
    {
    case Parsed::kHelp:
        print_usage();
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
