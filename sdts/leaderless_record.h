// The length of a leaderless CEL0 record, measured before its values are read.
#pragma once

#include <cstddef>
#include <cstdint>

class kelvane4;

namespace sdts
{

// The values the leaderless record whose value field starts at the stream's position holds,
// `width` bytes a value; data_elements, the count of the 'R' record, where the read-ahead shows
// no other.
std::int16_t held_values(kelvane4& k, std::size_t width);

} // namespace sdts
