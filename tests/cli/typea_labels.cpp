// Type A labels: fields taken back out of the record by position, numbers from their text,
// worded as the summary line words them.
#include "tests/cli/typea_labels.h"

#include <cstddef>
#include <cstdlib>

#include "cli/summary.h"

namespace fixture
{
namespace
{

constexpr std::size_t kTypeASize = 1024;

// Characters from..to of record, counted from 1 as the record layout counts them.
std::string field(const std::uint8_t* record, std::size_t from, std::size_t to)
{
    return std::string(record + from - 1, record + to);
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
    {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A real field (D24.15, E12.6) as a number: 'D' exponents read as 'E'.
double real(std::string text)
{
    for (char& c : text)
    {
        if (c == 'D')
        {
            c = 'E';
        }
    }
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

bool read_type_a_labels(const std::uint8_t* record, std::size_t size, TypeALabels& labels)
{
    if (size < kTypeASize)
    {
        return false;
    }
    // Ground unit at 534, elevation unit at 540: 1 feet, 2 metres (0 radians, 3 arc-seconds).
    const char ground_unit = static_cast<char>(record[533]);
    const char elevation_unit = static_cast<char>(record[539]);
    labels.zone = trimmed(field(record, 167, 168));
    labels.resolution =
        cli::number_label(real(field(record, 817, 828))) + " " + cli::unit_label(ground_unit);
    labels.elevation_range = cli::number_label(real(field(record, 739, 762))) + ".." +
                             cli::number_label(real(field(record, 763, 786))) + " " +
                             cli::unit_label(elevation_unit);
    labels.profiles = trimmed(field(record, 859, 864));
    labels.vertical_datum = cli::vertical_datum_label(static_cast<char>(record[889]));
    labels.horizontal_datum = cli::horizontal_datum_label(static_cast<char>(record[891]));
    return true;
}

} // namespace fixture
