// PNG writer: pictures read back with libpng pixel for pixel, and the failures it reports.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/png.h"
#include "tests/support/byte_compare.h"
#include "tests/support/temp_dir.h"

#if KELVANE_HAVE_LIBPNG
#include "tests/support/png_reader.h"
#endif

namespace
{

using Bytes = std::vector<std::uint8_t>;

#if KELVANE_HAVE_LIBPNG

// Writes the picture into a file of its own at path, opened as the command line opens its
// picture; false with error set when it cannot be opened or written.
bool write_png_at(const std::string& path, int width, int height, const Bytes& pixels,
                  std::string& error)
{
    // The path is opened before write_png looks at the picture, so a refused picture has already
    // been through a successful open. The tests of refusals count on the two error texts
    // differing: "cannot open" comes from here, everything else from write_png.
    platform::OutFile file;
    if (!file.open(path.c_str()))
    {
        error = "cannot open " + path;
        return false;
    }
    return platform::write_png(file, width, height, pixels, error);
}

// Grey and alpha patterns that keep rows and pixels apart, transparent pixels with a grey too.
Bytes pattern(int width, int height)
{
    Bytes bytes;
    for (int r = 0; r < height; ++r)
    {
        for (int c = 0; c < width; ++c)
        {
            // One pixel to the right adds 11 to the grey and one row down adds 37, modulo 256, so
            // a shifted pixel or row shows. At r = 1, c = 2 the grey is 37 + 22 = 59 and the alpha
            // 7 + 2 = 9.
            bytes.push_back(static_cast<std::uint8_t>((r * 37 + c * 11) % 256));
            // At r = 1, c = 4 the sum is 5, so the alpha is 0 while the grey stays 81; a writer
            // that cleared the grey under transparent pixels would fail the comparison.
            bytes.push_back(static_cast<std::uint8_t>((r + c) % 5 == 0 ? 0 : (r * 7 + c) % 256));
        }
    }
    return bytes;
}

struct SizeCase
{
    int width;
    int height;
};

// 3 x 2 and 2 x 3 hold the same 12 bytes, so only the size read back tells a swapped width and
// height.
const SizeCase kSizes[] = {{1, 1}, {3, 2}, {2, 3}, {472, 25}, {339, 472}};

TEST(PngWriter, PicturesReadBackPixelForPixel)
{
    ASSERT_TRUE(platform::png_supported());
    fixture::TempDir dir;
    for (const auto& c : kSizes)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Bytes pixels = pattern(c.width, c.height);
        const auto path = dir.file("picture.png");
        std::string error;
        ASSERT_TRUE(write_png_at(path.string(), c.width, c.height, pixels, error)) << error;
        const fixture::PngRead back = fixture::read_png(path);
        ASSERT_TRUE(back.read) << back.message;
        EXPECT_EQ(back.width, static_cast<png_uint_32>(c.width));
        EXPECT_EQ(back.height, static_cast<png_uint_32>(c.height));
        EXPECT_EQ(back.bit_depth, 8);
        EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_GRAY_ALPHA);
        EXPECT_EQ(back.interlace, PNG_INTERLACE_NONE);
        EXPECT_BYTES_EQ(back.pixels, pixels);
    }
}

TEST(PngWriter, ExistingFileIsReplaced)
{
    fixture::TempDir dir;
    const auto path = dir.file("picture.png");
    std::string error;
    ASSERT_TRUE(write_png_at(path.string(), 40, 40, pattern(40, 40), error)) << error;
    // The second picture differs in size from the first, so the size read back tells which of the
    // two the path holds.
    ASSERT_TRUE(write_png_at(path.string(), 2, 1, Bytes{9, 255, 0, 0}, error)) << error;
    const fixture::PngRead back = fixture::read_png(path);
    ASSERT_TRUE(back.read) << back.message;
    EXPECT_EQ(back.width, 2U);
    EXPECT_EQ(back.height, 1U);
    EXPECT_BYTES_EQ(back.pixels, (Bytes{9, 255, 0, 0}));
}

TEST(PngWriter, FullDiskIsReportedAndTheDeviceLeftAlone)
{
    if (!std::filesystem::exists("/dev/full"))
    {
        GTEST_SKIP() << "no /dev/full";
    }
    std::string error;
    // Opening the device succeeds and writing to it fails with ENOSPC, hence "cannot write" and
    // not "cannot open".
    EXPECT_FALSE(write_png_at("/dev/full", 64, 64, pattern(64, 64), error));
    EXPECT_EQ(error, "cannot write: No space left on device");
    // Still a character device: a writer that renamed a finished file over its target, or removed
    // the target after a failure, could destroy the device when run as root.
    struct stat status = {};
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(PngWriter, RefusesWhatItCannotWrite)
{
    fixture::TempDir dir;
    struct Case
    {
        const char* what;
        std::string path;
        int width;
        int height;
        Bytes pixels;
        const char* error;
    };
    // 2 x 2 pixels of grey and alpha take 8 bytes, so 7 and 9 miss by one on either side. For 0 x
    // 0 the empty buffer does match the size, and the lack of pixels alone is the reason to
    // refuse.
    const Case cases[] = {
        {"too few bytes", dir.file("short.png").string(), 2, 2, Bytes(7, 0), "no picture to write"},
        {"too many bytes", dir.file("long.png").string(), 2, 2, Bytes(9, 0), "no picture to write"},
        {"no pixels", dir.file("empty.png").string(), 0, 0, Bytes{}, "no picture to write"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(write_png_at(c.path, c.width, c.height, c.pixels, error));
        EXPECT_EQ(error, c.error);
    }
    // Opening alone must leave nothing at the path once the picture is refused.
    EXPECT_FALSE(std::filesystem::exists(dir.file("short.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
}

#endif

} // namespace
