// PNG writer over libpng: grey and alpha, 8 bits each, no interlacing.
#include "platform/png.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

#if KELVANE_HAVE_LIBPNG
#include <csetjmp>
#include <png.h>
#endif

namespace platform
{

#if KELVANE_HAVE_LIBPNG

namespace
{

// What libpng reported before it gave up, kept for the caller's message.
struct PngFailure
{
    char text[200];
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->text, sizeof failure->text, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// The libpng part, kept free of objects with destructors because an error leaves it by
// longjmp. Returns false with failure->text set.
bool write_rows(std::FILE* file, int width, int height, const std::uint8_t* pixels,
                PngFailure* failure)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error, on_png_warning);
    if (png == nullptr)
    {
        std::snprintf(failure->text, sizeof failure->text, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure->text, sizeof failure->text, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 2;
    for (int row = 0; row < height; ++row)
    {
        png_write_row(png, pixels + static_cast<std::size_t>(row) * row_bytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool png_supported()
{
    return true;
}

bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& grey_alpha, std::string& error)
{
    if (width <= 0 || height <= 0 ||
        grey_alpha.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2)
    {
        error = "no picture to write";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot create: " + error_text(errno);
        return false;
    }
    PngFailure failure{};
    errno = 0;
    bool written = write_rows(file, width, height, grey_alpha.data(), &failure);
    int reason = written ? 0 : errno;
    if (written && (std::fflush(file) != 0 || std::ferror(file) != 0))
    {
        written = false;
        reason = errno;
    }
    if (std::fclose(file) != 0 && written)
    {
        written = false;
        reason = errno;
    }
    if (written)
    {
        return true;
    }
    error = "cannot write: ";
    error += reason != 0            ? error_text(reason)
             : failure.text[0] != 0 ? std::string(failure.text)
                                    : std::string("write failed");
    remove_regular_file(path);
    return false;
}

#else

bool png_supported()
{
    return false;
}

bool write_png(const std::string&, int, int, const std::vector<std::uint8_t>&, std::string& error)
{
    error = "this kelvane2 was built without libpng and cannot write PNG files";
    return false;
}

#endif

} // namespace platform
