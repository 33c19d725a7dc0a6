// One conversion without dialogue: the output first, the module names from a prefix, the run.
#include "control/conversion.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "control/module_names.h"
#include "core/KELVANE7.h"
#include "core/elevation.h"
#include "dem/typea_codes.h"
#include "geotiff/geotiff.h"
#include "grid/row_tables.h"
#include "platform/files.h"

namespace control
{

Conversion::Conversion(const std::string& output) : converter_(new kelvane4{kelvane4::NoRun{}})
{
    converter_->output_path = output;
}

Conversion::~Conversion() = default;

bool Conversion::open_output(control::RunResult& result)
{
    if (converter_->outfile1.is_open())
    {
        return true;
    }
    if (converter_->open_output_path())
    {
        if (hold_)
        {
            converter_->outfile1.hold_on_close();
        }
        return true;
    }
    result = converter_->run_result;
    return false;
}

void Conversion::hold_output()
{
    hold_ = true;
    if (converter_->outfile1.is_open())
    {
        converter_->outfile1.hold_on_close();
    }
}

bool Conversion::put_output_in_place(control::RunResult& result)
{
    kelvane4& k = *converter_;
    if (k.outfile1.put_in_place())
    {
        return true;
    }
    k.report_failure(control::RunResult::Failure::kWrite, k.output_path,
                     geotiff_ ? "cannot write the GeoTIFF" : "cannot write the DEM",
                     k.outfile1.error_number());
    result = k.run_result;
    return false;
}

void Conversion::add_other_output(const std::string& path)
{
    other_outputs_.push_back(path);
}

void Conversion::read_module_as(const std::string& path)
{
    named_module_ = path;
}

void Conversion::look_up_modules_in(const FolderNames& folder)
{
    folder_.reset(new FolderNames(folder));
}

namespace
{

// The failure of a module that opens under no name: one of its names is there but is no
// regular file, or a name there does not open (no permission, no descriptor left) and is
// named with the reason, or neither name is there.
void report_missing_module(kelvane4& k, const std::string& lower, const std::string& upper)
{
    platform::InFile probe;
    std::string what;
    int error = 0;
    if (platform::is_there_but_not_regular(lower) || platform::is_there_but_not_regular(upper))
    {
        what =
            (platform::is_there_but_not_regular(lower) ? lower : upper) + " is not a regular file";
    }
    else
    {
        for (const auto& tried : {lower, upper})
        {
            if (what.empty() && !probe.open(tried.c_str()) && probe.open_error() != ENOENT &&
                probe.open_error() != 0)
            {
                what = "cannot open " + tried;
                error = probe.open_error();
            }
        }
        probe.close();
        if (what.empty())
        {
            what = "cannot open ";
            what += lower;
            what += " (nor ";
            what += upper;
            what += ")";
        }
    }
    k.report_failure(control::RunResult::Failure::kModule, lower, what, error);
}

// The module under both its names, two files (on a file system that tells case): which one
// is meant is the INPUT's to say, by naming it. True, with the failure reported, then.
bool reported_twice(kelvane4& k, const std::string& name, const std::string& named_module,
                    const control::FolderNames& folder, const std::string& lower,
                    const std::string& upper)
{
    if (name == named_module || !folder.may_hold(lower) || !folder.may_hold(upper) ||
        platform::look_up_error(lower) != 0 || platform::look_up_error(upper) != 0 ||
        platform::same_file(lower, upper))
    {
        return false;
    }
    std::string twice = upper;
    twice += " and ";
    twice += lower;
    twice += " are one module twice; name the one to read as INPUT";
    k.report_failure(control::RunResult::Failure::kModule, lower, twice);
    return true;
}

// An output of the run, its file and place worked out once for the checks of every module.
struct Output
{
    const std::string& path;
    platform::PlaceOfPath place;

    explicit Output(const std::string& output) : path(output), place(output_place(output)) {}
};

// Reports the first of outputs that is the module file name, opened as module, or is named
// like it in another case, if any; no_link: the folder's listing tells that name is no link.
void report_output_that_is(kelvane4& k, const std::string& name, const platform::FileStatus& module,
                           bool no_link, std::vector<Output>& outputs)
{
    for (auto& output : outputs)
    {
        // Standard output may be a module too, appended to (">> 1107CEL0.DDF").
        if (output.place.is_file(module))
        {
            k.report_failure(control::RunResult::Failure::kSameFile, output.path,
                             "is the module " + name + " of the transfer; not written over");
            return;
        }
        // A file named like the module in another case would be the module twice for every
        // later conversion of the folder.
        if (output.path != "-" && output.place.is_but_for_case(name, no_link))
        {
            k.report_failure(control::RunResult::Failure::kSameFile, output.path,
                             "is named like the module " + name +
                                 " of the transfer; not written over");
            return;
        }
    }
}

} // namespace

std::string output_place(const std::string& output)
{
    return output == "-" ? std::string("/dev/stdout") : output;
}

void Conversion::name_modules(const std::string& prefix)
{
    kelvane4& k = *converter_;
    std::vector<Output> outputs;
    outputs.reserve(other_outputs_.size() + 1);
    outputs.emplace_back(k.output_path);
    for (const auto& other : other_outputs_)
    {
        outputs.emplace_back(other);
    }
    control::ModuleOpener opener(k, folder_ ? std::move(*folder_) : control::FolderNames(prefix));
    folder_.reset();
    platform::InFile file;
    for (const auto& module : control::kModules)
    {
        const std::string lower = prefix + module.lower_suffix;
        const std::string upper = prefix + module.upper_suffix;
        const std::string name = opener.open(file, module, prefix, named_module_);
        if (name.empty())
        {
            report_missing_module(k, lower, upper);
            return;
        }
        // Modules served from an archive are no files on disk; the archive is refused already
        // when it holds a module twice.
        if (platform::installed_file_store() == nullptr)
        {
            if (reported_twice(k, name, named_module_, opener.folder(), lower, upper))
            {
                return;
            }
            report_output_that_is(k, name, (k.*module.opened).status(),
                                  opener.folder().is_no_link(name), outputs);
            if (k.run_result.failed())
            {
                return;
            }
        }
        k.*module.buffer = name;
    }
}

control::RunResult Conversion::convert(const std::string& prefix, std::int32_t z_steps,
                                       dem::RecordEnds record_ends)
{
    kelvane4& k = *converter_;
    name_modules(prefix);
    control::RunResult ignored;
    if (!k.run_result.failed() && open_output(ignored))
    {
        k.z_steps = z_steps;
        k.record_ends = record_ends;
        k.grid_output = geotiff_;
        k.ContainerFunction();
        if (geotiff_ && !k.run_result.failed())
        {
            write_grid_output();
        }
    }
    k.infile1.close();
    control::close_opened_modules(k);
    // A run that stopped before the DEM was whole still has the output open; a failed one
    // keeps nothing, not even a DEM held for put_output_in_place().
    if (k.outfile1.is_open() || k.run_result.failed())
    {
        k.outfile1.abandon();
    }
    return k.run_result;
}

void Conversion::write_grid_output()
{
    kelvane4& k = *converter_;
    geotiff::Grid grid;
    grid.rows = k.nrows;
    grid.columns = k.ncols;
    if (k.value_grid != nullptr)
    {
        grid.values = k.value_grid;
        // The values tell their voids themselves: the 16-bit grid is given back first, unless
        // the preview is drawn from it, so that libtiff and the tiles take its place in memory.
        if (other_outputs_.empty())
        {
            grid::release(k, k.raw_array, k.nrows, &kelvane4::de_allocate);
        }
    }
    else
    {
        grid.elevations = k.raw_array;
    }
    grid.spacing = platform::spacing_metres(k.grid_spacing);
    // The posts of the DEM's profiles: the west one at basex_float, the south row at
    // basey_float.
    grid.west = k.basex_float;
    grid.north = static_cast<double>(k.basey_float) + (k.nrows - 1) * grid.spacing;
    const geotiff::Reference reference = geotiff::reference_of_codes(
        dem::horizontal_datum_code(k), k.utm_zone, dem::vertical_datum_code(k, k.datum),
        dem::elevation_unit_code(k));
    std::string error;
    if (!geotiff::write_geotiff(grid, reference, compression_, 0, k.outfile1, error))
    {
        k.outfile1.abandon();
        k.report_failure(control::RunResult::Failure::kWrite, k.output_path,
                         "cannot write the GeoTIFF: " + error);
        return;
    }
    k.outfile1.close();
    if (k.outfile1.failed())
    {
        k.report_failure(control::RunResult::Failure::kWrite, k.output_path,
                         "cannot write the GeoTIFF", k.outfile1.error_number());
    }
}

} // namespace control
