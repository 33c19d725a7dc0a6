// Type A labels: fields taken back out of the record by position, numbers from their text.
#include "tests/support/typea_labels.h"

#include <cmath>
#include <cstddef>

#include "platform/numtext.h"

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
    return platform::text_to_double(text.c_str());
}

// A number as few digits show it: whole numbers without decimals, others with up to two.
std::string shown(double value)
{
    const double hundredths = std::round(value * 100.0);
    const bool negative = hundredths < 0.0;
    const auto whole = static_cast<long long>(std::fabs(hundredths)) / 100;
    const auto fraction = static_cast<long long>(std::fabs(hundredths)) % 100;
    std::string text = (negative ? "-" : "") + std::to_string(whole);
    if (fraction != 0)
    {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
        {
            text += static_cast<char>('0' + fraction % 10);
        }
    }
    return text;
}

std::string code_label(char code, const char* const* names, int count)
{
    const int index = code - '1';
    if (index >= 0 && index < count)
    {
        return names[index];
    }
    return std::string("code ") + (code == ' ' ? std::string("blank") : std::string(1, code));
}

std::string unit_label(char code)
{
    static const char* const kUnits[] = {"ft", "m", "arc-seconds"};
    return code_label(code, kUnits, 3);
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
    labels.resolution = shown(real(field(record, 817, 828))) + " " + unit_label(ground_unit);
    labels.elevation_range = shown(real(field(record, 739, 762))) + ".." +
                             shown(real(field(record, 763, 786))) + " " +
                             unit_label(elevation_unit);
    labels.profiles = trimmed(field(record, 859, 864));
    static const char* const kVertical[] = {"local mean sea level", "NGVD29", "NAVD88"};
    static const char* const kHorizontal[] = {"NAD27", "WGS72", "WGS84", "NAD83"};
    labels.vertical_datum = code_label(static_cast<char>(record[889]), kVertical, 3);
    labels.horizontal_datum = code_label(static_cast<char>(record[891]), kHorizontal, 4);
    return true;
}

} // namespace fixture
