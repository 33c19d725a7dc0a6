// Labels of a written Type A record, read back from its characters for a summary line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fixture
{

// What the Type A record says, each as a summary line shows it.
struct TypeALabels
{
    std::string resolution;       // "30 m": the x resolution and the ground unit
    std::string zone;             // "16"
    std::string horizontal_datum; // "NAD27", "NAD83", "WGS72", "WGS84"
    std::string vertical_datum;   // "NGVD29", "NAVD88", "local mean sea level"
    std::string elevation_range;  // "182..345 m": minimum, maximum, elevation unit
    std::string profiles;         // "339": the number of profiles (columns)
};

// Reads the labels from the size bytes at record, the first characters of a DEM; false when
// they are fewer than a Type A record. A code the format does not define is shown as "code N".
bool read_type_a_labels(const std::uint8_t* record, std::size_t size, TypeALabels& labels);

} // namespace fixture
