// Summary line of one conversion, from the Type A record the DEM begins with.
#include "cli/summary.h"

#include "dem/typea_labels.h"
#include "platform/console.h"

namespace cli
{

std::string conversion_summary(const std::string& input, const std::string& output,
                               std::int32_t rows, char datatype, const std::uint8_t* type_a,
                               std::size_t type_a_size)
{
    std::string line =
        platform::escaped_name(input) + " -> " +
        (output == "-" ? std::string("standard output") : platform::escaped_name(output));
    dem::TypeALabels labels;
    if (!dem::read_type_a_labels(type_a, type_a_size, labels))
    {
        return line;
    }
    const std::string type = datatype == 'I'   ? std::string("BI16")
                             : datatype == 'F' ? std::string("BFP32")
                                               : std::string("elevation type unknown");
    line += ": " + std::to_string(rows) + " x " + labels.profiles + " posts, " + labels.resolution +
            ", " + type + ", UTM zone " + labels.zone + ", " + labels.horizontal_datum + ", " +
            labels.vertical_datum + ", " + labels.elevation_range;
    return line;
}

} // namespace cli
