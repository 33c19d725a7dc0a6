// Path queries both systems answer alike: a name found in any case, and an error's text.
#include "platform/paths.h"

#include <cstring>

#include "platform/file_store.h"
#include "platform/letter_case.h"

namespace platform
{
namespace
{

// The first in byte order of the candidates that equal_but_for_case matches with name.
std::string first_match(const std::vector<std::string>& candidates, const std::string& name)
{
    std::string found;
    for (const auto& candidate : candidates)
    {
        if (equal_but_for_case(candidate, name) && (found.empty() || candidate < found))
        {
            found = candidate;
        }
    }
    return found;
}

} // namespace

std::string name_in_any_case(const std::string& path)
{
    const FileStore* store = installed_file_store();
    if (store != nullptr)
    {
        return first_match(store->names(), path);
    }
    const std::string directory = path.substr(0, directory_length(path));
    std::vector<std::string> entries;
    if (!directory_entries(directory.empty() ? "." : directory, entries))
    {
        return std::string();
    }
    const std::string found = first_match(entries, path.substr(directory.size()));
    return found.empty() ? found : directory + found;
}

std::string error_text(int error_number)
{
    return std::strerror(error_number);
}

} // namespace platform
