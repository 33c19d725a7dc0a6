// PNG files read back with libpng for tests: header values and the pixels as stored.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fixture
{

struct PngRead
{
    bool read = false;
    std::string message; // why it could not be read
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int interlace = 0;
    std::vector<std::uint8_t> pixels; // rows top first, as stored, without conversion
};

// The libpng part, apart from the strings of read_png, because a libpng error leaves it by
// longjmp. False when libpng gave up.
inline bool read_png_file(std::FILE* file, PngRead* back)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    back->width = png_get_image_width(png, info);
    back->height = png_get_image_height(png, info);
    back->bit_depth = png_get_bit_depth(png, info);
    back->colour_type = png_get_color_type(png, info);
    back->interlace = png_get_interlace_type(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    png_bytepp rows = png_get_rows(png, info);
    back->pixels.resize(row_bytes * back->height);
    for (png_uint_32 r = 0; r < back->height; ++r)
    {
        std::memcpy(back->pixels.data() + row_bytes * r, rows[r], row_bytes);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

inline PngRead read_png(const std::filesystem::path& path)
{
    PngRead back;
#if defined(_WIN32)
    std::FILE* file = ::_wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (file == nullptr)
    {
        back.message = "cannot open " + path.string();
        return back;
    }
    back.read = read_png_file(file, &back);
    std::fclose(file);
    if (!back.read)
    {
        back.message = "libpng could not read " + path.string();
    }
    return back;
}

} // namespace fixture
