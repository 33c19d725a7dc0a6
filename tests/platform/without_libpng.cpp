// The PNG writer of a build without libpng: it says so and writes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png.h"
#include "tests/support/temp_dir.h"

namespace
{

TEST(PngWriterWithoutLibpng, RefusesAndWritesNothing)
{
    EXPECT_FALSE(platform::png_supported());
    fixture::TempDir dir;
    const auto path = dir.file("picture.png");
    platform::OutFile file;
    ASSERT_TRUE(file.open(path.string().c_str()));
    std::string error;
    EXPECT_FALSE(platform::write_png(file, 1, 1, std::vector<std::uint8_t>{1, 255}, error));
    EXPECT_EQ(error, "this kelvane2 was built without libpng and cannot write PNG files");
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
