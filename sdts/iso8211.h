// ISO 8211 framing bytes as the module readers use them.
#pragma once

#include <cstdint>

namespace sdts
{

constexpr std::uint8_t kFieldTerminator = 0x1E;
constexpr std::uint8_t kUnitTerminator = 0x1F;
// What a read at or after the end of a file gives.
constexpr std::uint8_t kEndOfFileByte = 0xFF;

} // namespace sdts
