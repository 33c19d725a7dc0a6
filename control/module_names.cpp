// Module file names: a transfer's modules are named in either case, or in a mix of both.
#include "control/module_names.h"

namespace control
{

std::string open_module(platform::InFile& file, const std::string& prefix, const ModuleName& module)
{
    std::string name = prefix + module.lower_suffix;
    if (file.open(name.c_str()))
    {
        return name;
    }
    name = prefix + module.upper_suffix;
    if (file.open(name.c_str()))
    {
        return name;
    }
    // Neither: a name of mixed case ("1107Cel0.ddf") is the module too.
    name = platform::name_in_any_case(prefix + module.lower_suffix);
    if (!name.empty() && file.open(name.c_str()))
    {
        return name;
    }
    return std::string();
}

} // namespace control
