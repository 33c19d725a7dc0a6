// One conversion without dialogue: the module names from a prefix, then the run.
#include "control/conversion.h"

#include "cli/module_names.h"
#include "control/KELVANE7.h"

namespace control
{

RunResult convert(const std::string& prefix, const std::string& output, std::int32_t z_steps)
{
    kelvane4 k{kelvane4::NoRun{}};
    platform::InFile probe;
    for (const auto& module : cli::kModules)
    {
        std::string name = cli::open_module(probe, prefix, module);
        if (name.empty())
        {
            const std::string lower = prefix + module.lower_suffix;
            std::string what = "cannot open ";
            what += lower;
            what += " (nor ";
            what += prefix;
            what += module.upper_suffix;
            what += ")";
            k.report_failure(RunResult::Failure::kModule, lower, what);
            return k.run_result;
        }
        k.*module.buffer = name;
    }
    probe.close();
    k.output_path = output;
    k.z_steps = z_steps;
    k.ContainerFunction();
    k.infile1.close();
    k.outfile1.close();
    return k.run_result;
}

} // namespace control
