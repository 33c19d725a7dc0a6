// Memory from map_pages (its POSIX form): zeroed and writable to its last byte at every size,
// fresh after an unmap, on a huge page boundary where the system offers huge pages, and given
// back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/pages.h"

namespace
{

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The first byte of block that is not zero, or bytes.
std::size_t first_nonzero(const unsigned char* block, std::size_t bytes)
{
    return static_cast<std::size_t>(
        std::find_if(block, block + bytes, [](unsigned char b) { return b != 0; }) - block);
}

// Below a huge page, exactly one, and past one by less than a page, by a page and more.
const std::size_t kSizes[] = {1,
                              4096,
                              (std::size_t{1} << 20) + 64,
                              kHugePage - 1,
                              kHugePage,
                              kHugePage + 1,
                              kHugePage + 4097,
                              3 * kHugePage + 12345};

TEST(MapPages, ZeroedWritableAndFreshAfterUnmapAtEverySize)
{
    for (const std::size_t bytes : kSizes)
    {
        SCOPED_TRACE(bytes);
        for (int round = 0; round < 2; ++round)
        {
            auto* block = static_cast<unsigned char*>(platform::map_pages(bytes));
            ASSERT_NE(block, nullptr);
            // The second round gets new memory, not the bytes the first one wrote.
            EXPECT_EQ(first_nonzero(block, bytes), bytes) << "round " << round;
            std::memset(block, 0xA5, bytes);
            EXPECT_EQ(block[0], 0xA5);
            EXPECT_EQ(block[bytes - 1], 0xA5);
            platform::unmap_pages(block, bytes);
        }
    }
}

// What the system says of transparent huge pages: "always [madvise] never" marks the mode in
// use; empty where there is no such file.
std::string huge_page_mode()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(MapPages, BlocksOfAHugePageOrMoreStartOnAHugePageWhereTheSystemOffersThem)
{
    const std::string mode = huge_page_mode();
    if (mode.empty() || mode.find("[never]") != std::string::npos)
    {
        GTEST_SKIP() << "no transparent huge pages here";
    }
    for (const std::size_t bytes : {kHugePage, kHugePage + 4097, 3 * kHugePage + 12345})
    {
        SCOPED_TRACE(bytes);
        void* block = platform::map_pages(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
        platform::unmap_pages(block, bytes);
    }
    // Below a huge page the block is mapped as it always was: nothing to align.
    void* small = platform::map_pages(kHugePage - 1);
    ASSERT_NE(small, nullptr);
    platform::unmap_pages(small, kHugePage - 1);
}

// The process's address space in pages (the first field of /proc/self/statm), or 0.
std::size_t mapped_pages()
{
    std::ifstream in("/proc/self/statm");
    std::size_t pages = 0;
    in >> pages;
    return in ? pages : 0;
}

TEST(MapPages, UnmappingGivesBackTheWholeMapping)
{
    if (mapped_pages() == 0)
    {
        GTEST_SKIP() << "no /proc/self/statm here";
    }
    // Anything the mapping left behind (the part before a huge page boundary, the rest of the
    // span after the block) would stay mapped on each round: 64 rounds of up to 2 MiB.
    const std::size_t bytes = kHugePage + 4097;
    void* warm = platform::map_pages(bytes);
    ASSERT_NE(warm, nullptr);
    platform::unmap_pages(warm, bytes);
    const std::size_t before = mapped_pages();
    for (int round = 0; round < 64; ++round)
    {
        void* block = platform::map_pages(bytes);
        ASSERT_NE(block, nullptr);
        platform::unmap_pages(block, bytes);
    }
    const std::size_t after = mapped_pages();
    // A little slack for the test framework's own allocations.
    EXPECT_LE(after, before + 64) << "pages mapped before " << before << ", after " << after;
}

} // namespace
