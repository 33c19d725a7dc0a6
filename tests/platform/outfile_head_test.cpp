// OutFile keeps the first bytes written since the last open, wherever the file goes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/byte_compare.h"
#include "tests/support/memory_files.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temp_dir.h"

namespace
{

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHead = platform::OutFile::kHeadSize;
constexpr std::size_t kBlock = platform::OutFile::kBlockSize;

using fixture::random_bytes;

// Writes bytes in pieces of 1, 7 and 1000 bytes, single ones through put().
void write_in_pieces(platform::OutFile& out, const Bytes& bytes)
{
    // Taken in turn, so one round is 1008 bytes and the boundaries of the head and of a block are
    // met by pieces of differing lengths.
    const std::size_t pieces[] = {1, 7, 1000};
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i)
    {
        // The last piece is cut to what is left: 10 bytes go out as 1, 7 and 2. Empty input makes
        // no call on the stream at all.
        const std::size_t n = std::min(pieces[i % 3], bytes.size() - at);
        if (n == 1)
        {
            out.put(static_cast<char>(bytes[at]));
        }
        else
        {
            out.write(reinterpret_cast<const char*>(bytes.data() + at), n);
        }
        at += n;
    }
}

Bytes first(const Bytes& bytes, std::size_t n)
{
    // Capping n keeps the end iterator inside the vector, so a file shorter than the head is
    // expected back whole.
    return Bytes(bytes.begin(),
                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

Bytes head(const platform::OutFile& out)
{
    // Each test calls this after close(), so the head has to outlast the closing of its stream.
    return Bytes(out.head(), out.head() + out.head_size());
}

// Nothing, one byte, both sides of the head's limit, then lengths past one block and of several,
// where later writes must leave the head alone.
const std::size_t kSizes[] = {0, 1, kHead - 1, kHead, kHead + 1, kBlock + 3, 3 * kBlock};

TEST(OutFileHead, FirstBytesOfAFileOnDisk)
{
    fixture::TempDir dir;
    for (const std::size_t size : kSizes)
    {
        SCOPED_TRACE("size " + std::to_string(size));
        // The seed follows the size, so a failing size can be run again with the same bytes.
        const Bytes bytes = random_bytes(size, static_cast<std::uint32_t>(size) + 5U);
        platform::OutFile out;
        ASSERT_TRUE(out.open(dir.file("out.dem").string().c_str()));
        write_in_pieces(out, bytes);
        out.close();
        EXPECT_BYTES_EQ(head(out), first(bytes, kHead));
    }
}

TEST(OutFileHead, FirstBytesOfAFileInMemoryAndOfAFailedWrite)
{
    const Bytes bytes = random_bytes(2 * kBlock, 9U);
    fixture::MemoryFiles files;
    files.set_unwritable("full.dem");
    // Declared after files, so it is destroyed before them.
    fixture::MemoryFilesGuard guard(files);
    platform::OutFile out;
    ASSERT_TRUE(out.open("out.dem"));
    write_in_pieces(out, bytes);
    out.close();
    EXPECT_BYTES_EQ(head(out), first(bytes, kHead));

    // What was handed to a stream whose writes fail is kept all the same.
    ASSERT_TRUE(out.open("full.dem"));
    // The open above succeeds even for an unwritable name; the failure is only checked for once
    // the stream is closed.
    write_in_pieces(out, bytes);
    out.close();
    EXPECT_TRUE(out.failed());
    EXPECT_BYTES_EQ(head(out), first(bytes, kHead));
}

TEST(OutFileHead, OpenStartsANewHeadAndAStreamNeverOpenedHasNone)
{
    platform::OutFile never;
    never.write("ABC", 3);
    never.close();
    EXPECT_EQ(never.head_size(), 0U);

    fixture::TempDir dir;
    platform::OutFile out;
    ASSERT_TRUE(out.open(dir.file("a.dem").string().c_str()));
    out.write("first file", 10);
    out.close();
    ASSERT_TRUE(out.open(dir.file("b.dem").string().c_str()));
    // Shorter than the first file's 10 bytes, so anything left of the old head would show as extra
    // length.
    out.write("XY", 2);
    out.close();
    EXPECT_BYTES_EQ(head(out), std::string("XY"));
}

} // namespace
