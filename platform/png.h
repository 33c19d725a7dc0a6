// PNG files of 8-bit grey pixels with transparency, written with libpng where the build has it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform
{

// True when this build can write PNG files.
bool png_supported();

// Writes a picture of width x height pixels, top row first, two bytes a pixel (grey, then
// alpha), into file, which the caller has opened, as a PNG of 8-bit grey and alpha, and
// closes it. False with error set (and the file abandoned: nothing left of it) when it
// cannot; grey_alpha must hold width * height * 2 bytes.
bool write_png(OutFile& file, int width, int height, const std::vector<std::uint8_t>& grey_alpha,
               std::string& error);

} // namespace platform
