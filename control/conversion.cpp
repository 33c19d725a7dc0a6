// One conversion without dialogue: the output first, the module names from a prefix, the run.
#include "control/conversion.h"

#include <algorithm>

#include "cli/module_names.h"
#include "control/KELVANE7.h"
#include "control/preview_grid.h"
#include "platform/files.h"

namespace control
{

Conversion::Conversion(const std::string& output) : converter_(new kelvane4{kelvane4::NoRun{}})
{
    converter_->output_path = output;
}

Conversion::~Conversion() = default;

bool Conversion::open_output(RunResult& result)
{
    if (converter_->outfile1.is_open() || converter_->open_output_path())
    {
        return true;
    }
    result = converter_->run_result;
    return false;
}

RunResult Conversion::convert(const std::string& prefix, std::int32_t z_steps,
                              dem::RecordEnds record_ends, ConversionDetails* details)
{
    kelvane4& k = *converter_;
    platform::InFile probe;
    for (const auto& module : cli::kModules)
    {
        std::string name = cli::open_module(probe, prefix, module);
        if (name.empty())
        {
            const std::string lower = prefix + module.lower_suffix;
            const std::string upper = prefix + module.upper_suffix;
            std::string what;
            if (platform::is_there_but_not_regular(lower) ||
                platform::is_there_but_not_regular(upper))
            {
                what = (platform::is_there_but_not_regular(lower) ? lower : upper) +
                       " is not a regular file";
            }
            else
            {
                what = "cannot open ";
                what += lower;
                what += " (nor ";
                what += upper;
                what += ")";
            }
            k.report_failure(RunResult::Failure::kModule, lower, what);
            break;
        }
        // Modules served from an archive are no files on disk.
        if (platform::installed_file_store() == nullptr && k.output_path != "-" &&
            platform::same_file(name, k.output_path))
        {
            k.report_failure(RunResult::Failure::kSameFile, k.output_path,
                             "is the module " + name + " of the transfer; not written over");
            break;
        }
        k.*module.buffer = name;
    }
    probe.close();
    RunResult ignored;
    if (!k.run_result.failed() && open_output(ignored))
    {
        k.z_steps = z_steps;
        k.record_ends = record_ends;
        k.ContainerFunction();
    }
    k.infile1.close();
    // A run that stopped before the DEM was whole still has the output open.
    k.outfile1.abandon();
    if (details != nullptr && !k.run_result.failed())
    {
        details->rows = k.nrows;
        details->datatype = k.datatype;
        std::copy(k.outfile1.head(), k.outfile1.head() + k.outfile1.head_size(),
                  details->type_a.begin());
        details->type_a_size = k.outfile1.head_size();
        if (details->want_preview)
        {
            details->preview = preview_grid(k);
        }
    }
    return k.run_result;
}

RunResult convert(const std::string& prefix, const std::string& output, std::int32_t z_steps,
                  dem::RecordEnds record_ends, ConversionDetails* details)
{
    Conversion conversion(output);
    return conversion.convert(prefix, z_steps, record_ends, details);
}

} // namespace control
