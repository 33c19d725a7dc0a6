// PNG writer over libpng, loaded when first used: grey and alpha, 8 bits each, no interlacing.
#include "platform/png.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/files.h"

#if KELVANE_HAVE_LIBPNG
#include <csetjmp>
#include <png.h>

#include "platform/library.h"
#include "platform/png_functions.h"
#endif

namespace platform
{

#if KELVANE_HAVE_LIBPNG

namespace
{

// The libpng functions used here, looked up in the library. It is loaded when the first
// picture is written, so conversions without one neither start slower nor map it (and zlib).
struct Library
{
// Declares one member; the names in a declaration take no parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define KELVANE_MEMBER(member, function) decltype(&function) member = nullptr;
    KELVANE_PNG_FUNCTIONS(KELVANE_MEMBER)
#undef KELVANE_MEMBER
};

#define KELVANE_TEXT(x) #x
#define KELVANE_NUMBER_TEXT(x) KELVANE_TEXT(x)
// The file name of the ABI the headers describe: "libpng16.so.16" for libpng 1.6.
constexpr const char* kLibraryName = "libpng" KELVANE_NUMBER_TEXT(
    PNG_LIBPNG_VER_DLLNUM) ".so." KELVANE_NUMBER_TEXT(PNG_LIBPNG_VER_SONUM);

// What loading the library found: its functions, or why there are none.
struct Loaded
{
    const Library* functions = nullptr;
    std::string failure;
};

const Loaded& library()
{
    static const Loaded loaded = []
    {
        Loaded result;
        void* handle = open_library(kLibraryName);
        if (handle == nullptr)
        {
            const std::string why = loader_error();
            result.failure =
                std::string("cannot load ") + kLibraryName + (why.empty() ? why : ": " + why);
            return result;
        }
        static Library functions;
        bool found = true;
#define KELVANE_LOOK_UP(member, function)                                                          \
    found = found && look_up(handle, #function, functions.member);
        KELVANE_PNG_FUNCTIONS(KELVANE_LOOK_UP)
#undef KELVANE_LOOK_UP
        if (found)
        {
            result.functions = &functions;
        }
        else
        {
            result.failure = std::string(kLibraryName) + " lacks a function kelvane2 uses";
        }
        return result;
    }();
    return loaded;
}

// The writer's state for libpng's error handler: where to jump back to, and what libpng
// reported before it gave up, for the caller's message.
struct PngFailure
{
    const Library* png;
    std::jmp_buf jump;
    char text[200];
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(library().functions->get_error_ptr(png));
    std::snprintf(failure->text, sizeof failure->text, "%s", message);
    std::longjmp(failure->jump, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// libpng's output goes into the OutFile, which keeps the first failure to itself.
void on_png_write(png_structp png, png_bytep data, std::size_t size)
{
    auto* file = static_cast<OutFile*>(library().functions->get_io_ptr(png));
    file->write(reinterpret_cast<const char*>(data), size);
}

void on_png_flush(png_structp) {}

// The libpng part, kept free of objects with destructors because an error leaves it by
// longjmp. Returns false with failure->text set.
bool write_rows(OutFile* file, int width, int height, const std::uint8_t* pixels,
                PngFailure* failure)
{
    const Library& lib = *failure->png;
    png_structp png =
        lib.create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error, on_png_warning);
    if (png == nullptr)
    {
        std::snprintf(failure->text, sizeof failure->text, "out of memory");
        return false;
    }
    png_infop info = lib.create_info_struct(png);
    if (info == nullptr)
    {
        lib.destroy_write_struct(&png, nullptr);
        std::snprintf(failure->text, sizeof failure->text, "out of memory");
        return false;
    }
    // A libpng error comes back here, from on_png_error.
    if (setjmp(failure->jump) != 0)
    {
        lib.destroy_write_struct(&png, &info);
        return false;
    }
    lib.set_write_fn(png, file, on_png_write, on_png_flush);
    lib.set_ihdr(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    lib.write_info(png, info);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 2;
    for (int row = 0; row < height; ++row)
    {
        lib.write_row(png, pixels + static_cast<std::size_t>(row) * row_bytes);
    }
    lib.write_end(png, nullptr);
    lib.destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool png_supported()
{
    return true;
}

bool write_png(OutFile& file, int width, int height, const std::vector<std::uint8_t>& grey_alpha,
               std::string& error)
{
    if (width <= 0 || height <= 0 ||
        grey_alpha.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2)
    {
        error = "no picture to write";
        file.abandon();
        return false;
    }
    const Loaded& loaded = library();
    if (loaded.functions == nullptr)
    {
        error = loaded.failure;
        file.abandon();
        return false;
    }
    PngFailure failure{loaded.functions, {}, {}};
    const bool encoded = write_rows(&file, width, height, grey_alpha.data(), &failure);
    file.close();
    if (encoded && !file.failed())
    {
        return true;
    }
    file.abandon();
    error = "cannot write: ";
    error += file.error_number() != 0 ? error_text(file.error_number())
             : failure.text[0] != 0   ? std::string(failure.text)
                                      : std::string("write failed");
    return false;
}

#else

bool png_supported()
{
    return false;
}

bool write_png(OutFile& file, int, int, const std::vector<std::uint8_t>&, std::string& error)
{
    file.abandon();
    error = "this kelvane2 was built without libpng and cannot write PNG files";
    return false;
}

#endif

} // namespace platform
