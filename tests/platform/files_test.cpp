// Binary files: byte reads with end of file across 64 KiB blocks, failed opens and reopens,
// regular files only, buffered writes with the sticky failure flag, the in-memory file set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "platform/descriptor_names.h"
#include "platform/files.h"
#include "tests/support/byte_compare.h"
#include "tests/support/memory_files.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

namespace
{

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kBlock = platform::InFile::kBlockSize;

using fixture::random_bytes;

void write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    ASSERT_TRUE(fixture::write_bytes(path, bytes)) << path;
}

// Reads the stream to its end, optionally asking at_end() before every byte; returns the
// bytes read. Checks that eof() stays false until a read goes past the end.
Bytes read_all(platform::InFile& file, bool ask_at_end)
{
    Bytes bytes;
    for (;;)
    {
        if (ask_at_end && file.at_end())
        {
            break;
        }
        const int c = file.get();
        if (c < 0)
        {
            EXPECT_FALSE(ask_at_end) << "at_end() was false but get() gave -1";
            EXPECT_TRUE(file.eof());
            return bytes;
        }
        EXPECT_LE(c, 255);
        EXPECT_FALSE(file.eof()) << "eof() set before the end, after byte " << bytes.size();
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    EXPECT_FALSE(file.eof()) << "at_end() must not set eof()";
    EXPECT_EQ(file.get(), -1);
    EXPECT_TRUE(file.eof());
    return bytes;
}

const std::size_t kSizes[] = {0,      1,          255,        kBlock - 1,
                              kBlock, kBlock + 1, 2 * kBlock, 2 * kBlock + 17};

TEST(InFile, ReadsEveryByteThenMinusOneWithEndOfFile)
{
    fixture::TempDir dir;
    for (const std::size_t size : kSizes)
    {
        for (const bool ask_at_end : {false, true})
        {
            SCOPED_TRACE("size " + std::to_string(size) + (ask_at_end ? ", at_end()" : ""));
            const Bytes bytes = random_bytes(size, static_cast<std::uint32_t>(size));
            const auto path = dir.file("in.ddf");
            write_file(path, bytes);
            platform::InFile file;
            ASSERT_TRUE(file.open(path.string().c_str()));
            EXPECT_TRUE(file.is_open());
            EXPECT_FALSE(file.eof());
            EXPECT_EQ(file.at_end(), size == 0);
            EXPECT_EQ(read_all(file, ask_at_end), bytes);
            // The end stays the end.
            EXPECT_EQ(file.get(), -1);
            EXPECT_TRUE(file.eof());
            EXPECT_TRUE(file.at_end());
        }
    }
}

TEST(InFile, BytesAreReadAsUnsignedValues)
{
    fixture::TempDir dir;
    const Bytes bytes = {0xFF, 0x00, 0x80, 0x7F, 0x1E, 0x1F, 0x0D, 0x0A, 0x1A};
    write_file(dir.file("b.ddf"), bytes);
    platform::InFile file;
    ASSERT_TRUE(file.open(dir.file("b.ddf").string().c_str()));
    for (const std::uint8_t b : bytes)
    {
        EXPECT_EQ(file.get(), b);
    }
    EXPECT_EQ(file.get(), -1);
}

TEST(InFile, AtEndLooksAheadWithoutConsuming)
{
    fixture::TempDir dir;
    const Bytes bytes = random_bytes(kBlock + 2, 7U);
    write_file(dir.file("a.ddf"), bytes);
    platform::InFile file;
    ASSERT_TRUE(file.open(dir.file("a.ddf").string().c_str()));
    for (std::size_t i = 0; i < kBlock; ++i)
    {
        ASSERT_EQ(file.get(), bytes[i]);
    }
    // At the block boundary the look-ahead reads the next block but keeps its bytes.
    EXPECT_FALSE(file.at_end());
    EXPECT_FALSE(file.at_end());
    EXPECT_EQ(file.get(), bytes[kBlock]);
    EXPECT_FALSE(file.at_end());
    EXPECT_EQ(file.get(), bytes[kBlock + 1]);
    EXPECT_TRUE(file.at_end());
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(file.get(), -1);
    EXPECT_TRUE(file.eof());
}

// A look-ahead across the end of a block keeps every byte in order, the next ones included;
// one past the end of the file, or wider than a block, is refused and takes nothing.
TEST(InFile, LookAheadAcrossABlockKeepsTheBytesInOrder)
{
    fixture::TempDir dir;
    const Bytes bytes = random_bytes(2 * kBlock + 100, 11U);
    write_file(dir.file("a.ddf"), bytes);
    platform::InFile file;
    ASSERT_TRUE(file.open(dir.file("a.ddf").string().c_str()));
    for (std::size_t i = 0; i < kBlock - 10; ++i)
    {
        ASSERT_EQ(file.get(), bytes[i]);
    }
    ASSERT_TRUE(file.look_ahead(500));
    ASSERT_GE(file.buffered(), 500U);
    EXPECT_TRUE(std::equal(file.buffered_data(), file.buffered_data() + 500,
                           bytes.begin() + static_cast<std::ptrdiff_t>(kBlock - 10)));
    EXPECT_FALSE(file.look_ahead(kBlock + 1));
    std::size_t at = kBlock - 10;
    for (; at < 2 * kBlock; ++at)
    {
        ASSERT_EQ(file.get(), bytes[at]) << at;
    }
    EXPECT_FALSE(file.look_ahead(101));
    EXPECT_TRUE(file.look_ahead(100));
    for (; at < bytes.size(); ++at)
    {
        ASSERT_EQ(file.get(), bytes[at]) << at;
    }
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(file.get(), -1);
    EXPECT_TRUE(file.eof());
}

TEST(InFile, FailedOpenThenReopenOnTheSameStream)
{
    fixture::TempDir dir;
    write_file(dir.file("there.ddf"), {1, 2, 3});
    platform::InFile file;
    EXPECT_FALSE(file.open(dir.file("missing.ddf").string().c_str()));
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.get(), -1);
    EXPECT_TRUE(file.eof());
    EXPECT_FALSE(file.open((dir.path() / "no_dir" / "x.ddf").string().c_str()));
    EXPECT_FALSE(file.is_open());

    ASSERT_TRUE(file.open(dir.file("there.ddf").string().c_str()));
    EXPECT_TRUE(file.is_open());
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(read_all(file, false), (Bytes{1, 2, 3}));

    // A failed open after a good one leaves the stream closed.
    EXPECT_FALSE(file.open(dir.file("missing.ddf").string().c_str()));
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.get(), -1);
}

// FIFOs, devices, links and read errors as POSIX systems have them; the Windows forms of
// these tests are in files_windows_test.cpp.
#if !defined(_WIN32)
// A module must be a regular file: a FIFO would wait for a writer, a device never end, a
// directory read as nothing. A link to a regular file is one.
TEST(InFile, OnlyRegularFilesOpen)
{
    fixture::TempDir dir;
    write_file(dir.file("there.ddf"), {7, 8});
    ASSERT_EQ(mkfifo(dir.file("fifo.ddf").string().c_str(), 0600), 0);
    std::filesystem::create_directories(dir.file("dir.ddf"));
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.ddf"));
    std::filesystem::create_symlink(dir.file("there.ddf"), dir.file("link.ddf"));
    struct Case
    {
        const char* name;
        bool opens;
        bool not_regular;
    };
    const Case cases[] = {
        {"there.ddf", true, false}, {"link.ddf", true, false}, {"fifo.ddf", false, true},
        {"dir.ddf", false, true},   {"zero.ddf", false, true}, {"missing.ddf", false, false},
    };
    platform::InFile file;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file.open(dir.file(c.name).string().c_str()), c.opens);
        EXPECT_EQ(file.is_open(), c.opens);
        EXPECT_EQ(file.not_regular(), c.not_regular);
        if (c.opens)
        {
            EXPECT_EQ(read_all(file, false), (Bytes{7, 8}));
        }
        else
        {
            EXPECT_EQ(file.get(), -1);
        }
    }
}

TEST(InFile, OpenClosesTheEarlierFileAndStartsFromTheBeginning)
{
    fixture::TempDir dir;
    const Bytes a = random_bytes(kBlock + 100, 1U);
    const Bytes b = random_bytes(300, 2U);
    write_file(dir.file("a.ddf"), a);
    write_file(dir.file("b.ddf"), b);
    platform::InFile file;
    ASSERT_TRUE(file.open(dir.file("a.ddf").string().c_str()));
    EXPECT_EQ(file.get(), a[0]);
    EXPECT_EQ(file.get(), a[1]);
    ASSERT_TRUE(file.open(dir.file("b.ddf").string().c_str()));
    EXPECT_EQ(read_all(file, false), b);
    // Reopening a file read to its end starts again, with the end-of-file flag cleared.
    ASSERT_TRUE(file.open(dir.file("a.ddf").string().c_str()));
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(read_all(file, true), a);
}

// The end of a file is no error; a read that fails is. /proc/self/mem is a regular file whose
// first read fails with EIO (address 0 is never mapped). The error ends the data like the end
// of the file, for get() and at_end() alike, and is kept with the file's name through later
// opens of the same stream.
TEST(InFile, AReadErrorIsToldFromTheEndOfTheFile)
{
    fixture::TempDir dir;
    write_file(dir.file("good.ddf"), {1, 2, 3});
    const std::string good = dir.file("good.ddf").string();
    const std::string failing_file = "/proc/self/mem";

    platform::InFile file;
    ASSERT_TRUE(file.open(good.c_str()));
    EXPECT_EQ(read_all(file, false), Bytes({1, 2, 3}));
    EXPECT_EQ(file.read_error(), 0);

    for (const bool ask_at_end : {false, true})
    {
        SCOPED_TRACE(ask_at_end ? "at_end()" : "get()");
        platform::InFile failing;
        ASSERT_TRUE(failing.open(failing_file.c_str()));
        if (ask_at_end)
        {
            EXPECT_TRUE(failing.at_end());
        }
        EXPECT_EQ(failing.get(), -1);
        EXPECT_TRUE(failing.eof());
        EXPECT_EQ(failing.read_error(), EIO);
        EXPECT_EQ(failing.read_error_name(), failing_file);
        // A readable file opened after it reads in full; the error stays.
        ASSERT_TRUE(failing.open(good.c_str()));
        EXPECT_EQ(read_all(failing, ask_at_end), Bytes({1, 2, 3}));
        EXPECT_EQ(failing.read_error(), EIO);
        EXPECT_EQ(failing.read_error_name(), failing_file);
    }
}

// A read error goes with a file taken over to a stream that has had none; a stream that has
// had one keeps its own.
TEST(InFile, AReadErrorGoesWithTheFileTakenOver)
{
    fixture::TempDir dir;
    write_file(dir.file("good.ddf"), {1, 2, 3});
    const std::string good = dir.file("good.ddf").string();
    const std::string failing_file = "/proc/self/mem";

    platform::InFile failing;
    ASSERT_TRUE(failing.open(failing_file.c_str()));
    EXPECT_TRUE(failing.at_end());
    ASSERT_TRUE(failing.open(good.c_str()));
    platform::InFile to;
    ASSERT_TRUE(to.take_over(failing));
    EXPECT_EQ(to.read_error(), EIO);
    EXPECT_EQ(to.read_error_name(), failing_file);
    EXPECT_EQ(read_all(to, false), Bytes({1, 2, 3}));

    platform::InFile other;
    ASSERT_TRUE(other.open(failing_file.c_str()));
    EXPECT_EQ(other.get(), -1);
    ASSERT_TRUE(other.open(good.c_str()));
    platform::InFile unread;
    ASSERT_TRUE(unread.open(good.c_str()));
    ASSERT_TRUE(other.take_over(unread));
    EXPECT_EQ(other.read_error(), EIO);
    EXPECT_EQ(unread.read_error(), 0);
    EXPECT_EQ(read_all(other, true), Bytes({1, 2, 3}));
}

// One look-up tells whether a file is there, whether it is a directory, and which file it is:
// a hard link and a link to it are the file; a copy is another. The stream that opens a name
// finds the file the look-up finds.
TEST(Paths, FileStatusTellsTheFileWhateverPathLeadsToIt)
{
    fixture::TempDir dir;
    write_file(dir.file("file.ddf"), {1});
    write_file(dir.file("copy.ddf"), {1});
    std::filesystem::create_hard_link(dir.file("file.ddf"), dir.file("hard.ddf"));
    std::filesystem::create_symlink(dir.file("file.ddf"), dir.file("link.ddf"));
    std::filesystem::create_directories(dir.file("folder"));
    std::filesystem::create_symlink(dir.file("folder"), dir.file("folder-link"));
    std::filesystem::create_symlink("none.ddf", dir.file("dangling.ddf"));
    struct Case
    {
        const char* name;
        bool there;
        bool directory;
        bool is_file; // the file file.ddf
    };
    const Case cases[] = {
        {"file.ddf", true, false, true},       {"hard.ddf", true, false, true},
        {"link.ddf", true, false, true},       {"copy.ddf", true, false, false},
        {"folder", true, true, false},         {"folder-link", true, true, false},
        {"dangling.ddf", false, false, false}, {"none.ddf", false, false, false},
        {"file.ddf/x", false, false, false},
    };
    const platform::FileStatus file = platform::file_status(dir.file("file.ddf").string());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name).string();
        const platform::FileStatus status = platform::file_status(path);
        EXPECT_EQ(status.there, c.there);
        EXPECT_EQ(status.directory, c.directory);
        EXPECT_EQ(status.is_same_file(file), c.is_file);
        EXPECT_EQ(file.is_same_file(status), c.is_file);
        EXPECT_EQ(platform::same_file(path, dir.file("file.ddf").string()), c.is_file);
        platform::InFile opened;
        if (opened.open(path.c_str()))
        {
            EXPECT_TRUE(opened.status().is_same_file(status));
        }
        EXPECT_EQ(opened.status().there, c.there && !c.directory);
    }
}

// A path's place, worked out once, tells of each other path whether it is that place but for
// the case of the last parts, one object for every path: through links and linked folders, for
// a module that is a link to a file of another name, for an output not there yet, with . and
// .. in it. A path the folder's listing has told is no link is told alike without a look-up.
TEST(Paths, APlaceWorkedOutOnceTellsPathsNamedLikeIt)
{
    fixture::TempDir dir;
    std::filesystem::create_directories(dir.file("t"));
    std::filesystem::create_directories(dir.file("other"));
    write_file(dir.file("t/1107CEL0.DDF"), {1});
    write_file(dir.file("t/DATA.BIN"), {2});
    std::filesystem::create_symlink("DATA.BIN", dir.file("t/1107LDEF.DDF"));
    std::filesystem::create_symlink(dir.file("t"), dir.file("t-link"));
    std::filesystem::create_symlink("t/1107cel0.ddf", dir.file("new-link"));
    const auto in_dir = [&dir](const char* name) { return dir.file(name).string(); };
    struct Module
    {
        std::string path;
        bool no_link; // what the folder's listing has told
        bool alike;
    };
    struct Case
    {
        std::string output;
        std::vector<Module> modules;
    };
    const Module cel0 = {in_dir("t/1107CEL0.DDF"), true, true};
    const Module cel0_via_link = {in_dir("t-link/1107CEL0.DDF"), true, true};
    const Module ldef_link = {in_dir("t/1107LDEF.DDF"), false, false};
    const Case cases[] = {
        {in_dir("t/1107cel0.ddf"), {cel0, cel0_via_link, ldef_link}},
        {in_dir("t/1107CEL0.DDF"), {cel0, cel0_via_link, ldef_link}},
        {in_dir("t-link/1107Cel0.ddf"), {cel0, cel0_via_link, ldef_link}},
        {in_dir("t/./none/../1107cel0.ddf"), {cel0, cel0_via_link, ldef_link}},
        {in_dir("new-link"), {cel0, cel0_via_link, ldef_link}},
        {in_dir("t/data.bin"),
         {{cel0.path, true, false},
          {ldef_link.path, false, true},
          {in_dir("t/DATA.BIN"), true, true}}},
        {in_dir("other/1107cel0.ddf"),
         {{cel0.path, true, false}, {cel0_via_link.path, true, false}}},
        {in_dir("t/1107cel0.ddf.dem"), {{cel0.path, true, false}}},
        {in_dir("t/"), {{cel0.path, true, false}, {ldef_link.path, false, false}}},
        {in_dir("t/1107cel0.ddf/."), {{cel0.path, true, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.output);
        platform::PlaceOfPath place(c.output);
        for (const Module& module : c.modules)
        {
            SCOPED_TRACE(module.path);
            EXPECT_EQ(place.is_but_for_case(module.path, module.no_link), module.alike);
            EXPECT_EQ(place.is_but_for_case(module.path), module.alike);
        }
    }
    // The file at the path is the one there when the place was made.
    platform::PlaceOfPath file(in_dir("t-link/1107CEL0.DDF"));
    EXPECT_TRUE(file.is_file(platform::file_status(cel0.path)));
    EXPECT_FALSE(file.is_file(platform::file_status(in_dir("t/DATA.BIN"))));
    EXPECT_FALSE(platform::PlaceOfPath(in_dir("t/1107cel0.ddf"))
                     .is_file(platform::file_status(in_dir("t/1107cel0.ddf"))));
}
#endif

TEST(InFile, ClosedStreamReadsMinusOne)
{
    fixture::TempDir dir;
    write_file(dir.file("c.ddf"), {9, 8, 7});
    {
        platform::InFile never_opened;
        EXPECT_FALSE(never_opened.is_open());
        EXPECT_TRUE(never_opened.at_end());
        EXPECT_EQ(never_opened.get(), -1);
        EXPECT_TRUE(never_opened.eof());
        never_opened.close();
        never_opened.close();
        EXPECT_EQ(never_opened.get(), -1);
    }
    platform::InFile file;
    ASSERT_TRUE(file.open(dir.file("c.ddf").string().c_str()));
    EXPECT_EQ(file.get(), 9);
    file.close();
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.get(), -1);
    EXPECT_TRUE(file.eof());
    file.close();
    EXPECT_FALSE(file.is_open());
    ASSERT_TRUE(file.open(dir.file("c.ddf").string().c_str()));
    EXPECT_EQ(read_all(file, false), (Bytes{9, 8, 7}));
}

// A stream that takes over another's file reads on where the other stood, the bytes the other
// had read ahead included, whether it had read none, part of a block or a block and more; its
// own earlier file is closed, and the other is left closed. Nothing open is nothing to take.
TEST(InFile, TakeOverReadsOnWhereTheOtherStood)
{
    fixture::TempDir dir;
    const Bytes bytes = random_bytes(2 * kBlock + 5, 3U);
    write_file(dir.file("a.ddf"), bytes);
    write_file(dir.file("b.ddf"), {1, 2, 3});
    const std::string a = dir.file("a.ddf").string();
    for (const std::size_t read_first :
         {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kBlock + 3, bytes.size()})
    {
        SCOPED_TRACE("read first " + std::to_string(read_first));
        platform::InFile from;
        ASSERT_TRUE(from.open(a.c_str()));
        for (std::size_t i = 0; i < read_first; ++i)
        {
            ASSERT_EQ(from.get(), bytes[i]);
        }
        platform::InFile to;
        ASSERT_TRUE(to.open(dir.file("b.ddf").string().c_str()));
        EXPECT_EQ(to.get(), 1);
        ASSERT_TRUE(to.take_over(from));
        EXPECT_TRUE(to.is_open());
        EXPECT_FALSE(from.is_open());
        EXPECT_EQ(from.get(), -1);
        EXPECT_TRUE(to.status().is_same_file(platform::file_status(a)));
        EXPECT_EQ(read_all(to, read_first % 2 == 0),
                  Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(read_first), bytes.end()));
        EXPECT_EQ(to.read_error(), 0);
    }
    platform::InFile never_opened;
    platform::InFile to;
    ASSERT_TRUE(to.open(a.c_str()));
    EXPECT_FALSE(to.take_over(never_opened));
    EXPECT_FALSE(to.is_open());
    EXPECT_EQ(to.get(), -1);
    EXPECT_FALSE(to.status().there);
    // A stream takes over its own file as it stands.
    ASSERT_TRUE(to.open(a.c_str()));
    EXPECT_EQ(to.get(), bytes[0]);
    EXPECT_TRUE(to.take_over(to));
    EXPECT_EQ(to.get(), bytes[1]);
}

// Bytes taken since the read-ahead was last filled can be given back and are read again, the
// end of a file included; bytes of an earlier block, or more than were taken, cannot.
TEST(InFile, StepBackGivesBackBytesStillReadAhead)
{
    fixture::TempDir dir;
    const Bytes bytes = random_bytes(kBlock + 10, 9U);
    write_file(dir.file("a.ddf"), bytes);
    write_file(dir.file("short.ddf"), {1, 2, 3});
    struct Case
    {
        const char* file;
        std::size_t taken;
        std::size_t back;
        bool given;
    };
    const Case cases[] = {
        {"a.ddf", 0, 0, true},          {"a.ddf", 0, 1, false},
        {"a.ddf", 5, 5, true},          {"a.ddf", 5, 2, true},
        {"a.ddf", 5, 6, false},         {"a.ddf", kBlock, kBlock, true},
        {"a.ddf", kBlock + 4, 4, true}, {"a.ddf", kBlock + 4, 5, false},
        {"short.ddf", 4, 3, true},      {"short.ddf", 4, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + ": " + std::to_string(c.taken) + " taken, " +
                     std::to_string(c.back) + " back");
        platform::InFile file;
        ASSERT_TRUE(file.open(dir.file(c.file).string().c_str()));
        Bytes all = fixture::file_bytes(dir.file(c.file));
        for (std::size_t i = 0; i < c.taken; ++i)
        {
            file.get();
        }
        const bool at_eof = file.eof();
        EXPECT_EQ(file.step_back(c.back), c.given);
        EXPECT_EQ(file.eof(), at_eof && !c.given);
        const std::size_t next = std::min(c.taken, all.size()) - (c.given ? c.back : 0);
        EXPECT_EQ(read_all(file, false),
                  Bytes(all.begin() + static_cast<std::ptrdiff_t>(next), all.end()));
    }
}

// Writes `bytes` alternating single puts and writes of varied lengths, so both paths cross
// the block boundaries.
void write_mixed(platform::OutFile& out, const Bytes& bytes)
{
    std::size_t i = 0;
    std::size_t step = 0;
    while (i < bytes.size())
    {
        if (step % 2 == 0)
        {
            out.put(static_cast<char>(bytes[i]));
            ++i;
        }
        else
        {
            const std::size_t n = std::min(bytes.size() - i, 1 + (step * 977) % 9000);
            std::string chunk(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                              bytes.begin() + static_cast<std::ptrdiff_t>(i + n));
            out.write(chunk.data(), chunk.size());
            i += n;
        }
        ++step;
    }
}

constexpr std::size_t kGrowAfter = platform::OutFile::kGrowAfter;
constexpr std::size_t kLargeBlock = platform::OutFile::kLargeBlockSize;
const std::size_t kOutSizes[] = {0,
                                 1,
                                 kBlock - 1,
                                 kBlock,
                                 kBlock + 1,
                                 2 * kBlock,
                                 3 * kBlock + 5,
                                 kGrowAfter + kBlock,
                                 kGrowAfter + kBlock + 1,
                                 kGrowAfter + 3 * kLargeBlock + 7};

TEST(OutFile, WritesEveryByteAcrossBlocks)
{
    fixture::TempDir dir;
    for (const std::size_t size : kOutSizes)
    {
        SCOPED_TRACE("size " + std::to_string(size));
        const Bytes bytes = random_bytes(size, static_cast<std::uint32_t>(size) + 11U);
        const auto path = dir.file("out.dem");
        platform::OutFile out;
        ASSERT_TRUE(out.open(path.string().c_str()));
        EXPECT_TRUE(out.is_open());
        write_mixed(out, bytes);
        out.close();
        EXPECT_FALSE(out.is_open());
        EXPECT_FALSE(out.failed());
        EXPECT_EQ(fixture::file_bytes(path), bytes);
    }
}

// The block grows once kGrowAfter bytes have gone out, not before: the room the buffer offers
// shows its size. An output opened after starts counting again, with the grown block.
TEST(OutFile, BlockGrowsOnceTheFirstBytesHaveGoneOut)
{
    fixture::TempDir dir;
    const auto path = dir.file("out.dem");
    const Bytes bytes = random_bytes(kGrowAfter + 2 * kLargeBlock + 3, 31U);
    platform::OutFile out;
    ASSERT_TRUE(out.open(path.string().c_str()));
    EXPECT_NE(out.room(kBlock), nullptr);
    EXPECT_EQ(out.room(kBlock + 1), nullptr);
    // Up to kGrowAfter bytes, the last block of them still in the buffer.
    out.write(reinterpret_cast<const char*>(bytes.data()), kGrowAfter);
    EXPECT_EQ(out.room(1), nullptr);
    // The next byte sends that block out: kGrowAfter bytes have gone, and the block is larger.
    out.put(static_cast<char>(bytes[kGrowAfter]));
    EXPECT_NE(out.room(kLargeBlock - 1), nullptr);
    EXPECT_EQ(out.room(kLargeBlock), nullptr);
    out.write(reinterpret_cast<const char*>(bytes.data()) + kGrowAfter + 1,
              bytes.size() - kGrowAfter - 1);
    out.close();
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(fixture::file_bytes(path), bytes);

    const auto again = dir.file("again.dem");
    ASSERT_TRUE(out.open(again.string().c_str()));
    EXPECT_NE(out.room(kLargeBlock), nullptr);
    out.write("x", 1);
    out.close();
    EXPECT_EQ(fixture::file_bytes(again), (Bytes{'x'}));
}

// Bytes filled in place in the buffer's room take their turn with written ones; the room is
// there only while the buffer has that many bytes left, and only the committed bytes count.
TEST(OutFile, RoomFilledInPlaceKeepsTheOrderOfTheBytes)
{
    fixture::TempDir dir;
    const auto path = dir.file("out.dem");
    const Bytes bytes = random_bytes(3 * kBlock + 777, 23U);
    platform::OutFile out;
    ASSERT_TRUE(out.open(path.string().c_str()));
    std::size_t i = 0;
    constexpr std::size_t kOutBlock = platform::OutFile::kBlockSize;
    std::size_t buffered = 0; // bytes in the buffer since the last block went out
    std::size_t step = 0;
    while (i < bytes.size())
    {
        const std::size_t n = std::min(bytes.size() - i, 1 + (step * 1031) % 3000);
        // Asks for a few bytes more than it fills, as a writer with scratch bytes does.
        char* room = out.room(n + 2);
        if (kOutBlock - buffered >= n + 2)
        {
            ASSERT_NE(room, nullptr) << "step " << step;
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                      bytes.begin() + static_cast<std::ptrdiff_t>(i + n), room);
            room[n] = '#';
            room[n + 1] = '#';
            out.commit(n);
            buffered += n;
        }
        else
        {
            ASSERT_EQ(room, nullptr) << "step " << step;
            const std::string chunk(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(i + n));
            out.write(chunk.data(), chunk.size());
            buffered = (buffered + n) % kOutBlock;
            if (buffered == 0)
            {
                // The full buffer goes out at the next byte only.
                buffered = kOutBlock;
            }
        }
        i += n;
        ++step;
    }
    out.close();
    EXPECT_FALSE(out.failed());
    EXPECT_BYTES_EQ(fixture::file_bytes(path), bytes);
}

// An existing file keeps its bytes until close puts the whole new file in its place.
TEST(OutFile, CloseReplacesAnExistingFileWhole)
{
    fixture::TempDir dir;
    const auto path = dir.file("old.dem");
    const Bytes old = random_bytes(5000, 3U);
    write_file(path, old);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    platform::OutFile out;
    ASSERT_TRUE(out.open(path.string().c_str()));
    out.write("ab", 2);
    out.put('\r');
    out.put('\n');
    out.write(reinterpret_cast<const char*>(old.data()), old.size());
    EXPECT_EQ(fixture::file_bytes(path), old);
    EXPECT_EQ(fixture::names_in(dir.path()).size(), 2U) << "the temporary file beside it";
    out.close();
    EXPECT_FALSE(out.failed());
    Bytes expected = {'a', 'b', 0x0D, 0x0A};
    expected.insert(expected.end(), old.begin(), old.end());
    EXPECT_EQ(fixture::file_bytes(path), expected);
    EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{"old.dem"});
#if !defined(_WIN32)
    // The file that took the name has the permissions of the one it replaced.
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
#endif
}

// Abandoning (as the destructor does) leaves an existing file as it was, and nothing else.
TEST(OutFile, AbandonLeavesNoFileAndTheOldOneAsItWas)
{
    fixture::TempDir dir;
    const auto path = dir.file("old.dem");
    const Bytes old = random_bytes(3000, 4U);
    write_file(path, old);
    {
        platform::OutFile out;
        ASSERT_TRUE(out.open(path.string().c_str()));
        out.write("new", 3);
        out.abandon();
        EXPECT_FALSE(out.is_open());
    }
    {
        platform::OutFile out;
        ASSERT_TRUE(out.open(dir.file("new.dem").string().c_str()));
        out.write(std::string(100000, 'x').data(), 100000);
    }
    EXPECT_EQ(fixture::file_bytes(path), old);
    EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{"old.dem"});
}

#if !defined(_WIN32)
// A link keeps being a link: the file it names takes the new bytes, through a chain of
// links, relative or not, and through a linked folder.
TEST(OutFile, ALinkIsFollowed)
{
    struct LinkCase
    {
        const char* label;
        std::vector<std::pair<std::string, std::string>> links; // link -> what it holds
        std::string target;                                     // the file replaced, in dir
    };
    fixture::TempDir dir;
    std::filesystem::create_directories(dir.file("real"));
    const std::vector<LinkCase> cases = {
        {"absolute", {{"abs.dem", dir.file("real/t1.dem").string()}}, "real/t1.dem"},
        {"relative", {{"rel.dem", "real/t2.dem"}}, "real/t2.dem"},
        {"chain", {{"first.dem", "second.dem"}, {"second.dem", "real/t3.dem"}}, "real/t3.dem"},
        {"from a folder", {{"real/up.dem", "../t4.dem"}}, "t4.dem"},
        {"through a linked folder",
         {{"via.dem", "folder/t5.dem"}, {"folder", "real"}},
         "real/t5.dem"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        write_file(dir.file(c.target), {1, 2, 3});
        for (const auto& link : c.links)
        {
            std::filesystem::create_symlink(link.second, dir.file(link.first));
        }
        platform::OutFile out;
        ASSERT_TRUE(out.open(dir.file(c.links.front().first).string().c_str()));
        out.write("xy", 2);
        out.close();
        EXPECT_FALSE(out.failed());
        for (const auto& link : c.links)
        {
            EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link.first))) << link.first;
        }
        EXPECT_EQ(fixture::file_bytes(dir.file(c.target)), (Bytes{'x', 'y'}));
    }
    // Nothing is left beside the files replaced.
    EXPECT_EQ(fixture::names_in(dir.file("real")),
              (std::vector<std::string>{"t1.dem", "t2.dem", "t3.dem", "t5.dem", "up.dem"}));
}

// A link to a file not yet there stays a link too, as an open of it would leave it: the
// file it names is made, through a chain of links, relative or not.
TEST(OutFile, ALinkToAFileNotYetThereIsFollowed)
{
    struct LinkCase
    {
        const char* label;
        std::vector<std::pair<std::string, std::string>> links; // link -> what it holds
        std::string made;                                       // the file made, in dir
    };
    fixture::TempDir dir;
    std::filesystem::create_directories(dir.file("real"));
    const std::vector<LinkCase> cases = {
        {"relative", {{"rel.dem", "real/new1.dem"}}, "real/new1.dem"},
        {"absolute", {{"abs.dem", dir.file("real/new2.dem").string()}}, "real/new2.dem"},
        {"chain", {{"first.dem", "second.dem"}, {"second.dem", "real/new3.dem"}}, "real/new3.dem"},
        {"from a folder", {{"real/up.dem", "../new4.dem"}}, "new4.dem"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        for (const auto& link : c.links)
        {
            std::filesystem::create_symlink(link.second, dir.file(link.first));
        }
        const std::string named = dir.file(c.links.front().first).string();
        platform::OutFile out;
        ASSERT_TRUE(out.open(named.c_str()));
        out.write("xy", 2);
        out.close();
        EXPECT_FALSE(out.failed());
        for (const auto& link : c.links)
        {
            EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link.first))) << link.first;
        }
        EXPECT_EQ(fixture::file_bytes(dir.file(c.made)), (Bytes{'x', 'y'}));
    }
    EXPECT_EQ(fixture::names_in(dir.file("real")),
              (std::vector<std::string>{"new1.dem", "new2.dem", "new3.dem", "up.dem"}));
}

// Links made in dir: link -> what it holds, in order.
void make_links(const fixture::TempDir& dir,
                const std::vector<std::pair<std::string, std::string>>& links)
{
    for (const auto& link : links)
    {
        std::filesystem::create_symlink(link.second, dir.file(link.first));
    }
}

// The end of a chain of links is the file the system would reach: a relative link is read
// from its own folder; a loop, or a chain of 40 links, has no end.
TEST(Paths, EndOfLinksIsWhereTheSystemGoes)
{
    struct Case
    {
        const char* start;
        const char* end; // in dir; nullptr: no end
    };
    fixture::TempDir dir;
    std::filesystem::create_directories(dir.file("real"));
    write_file(dir.file("real/file.dem"), {1});
    make_links(dir, {{"abs", dir.file("real/file.dem").string()},
                     {"rel", "real/file.dem"},
                     {"chain", "rel"},
                     {"real/up", "../new.dem"},
                     {"folder", "real"},
                     {"via", "folder/up"},
                     {"loop1", "loop2"},
                     {"loop2", "loop1"}});
    for (int i = 1; i < 40; ++i)
    {
        make_links(dir, {{"long" + std::to_string(i), "long" + std::to_string(i + 1)}});
    }
    make_links(dir, {{"long40", "real/file.dem"}});
    const Case cases[] = {
        {"real/file.dem", "real/file.dem"},
        {"real/none.dem", "real/none.dem"},
        {"abs", "real/file.dem"},
        {"rel", "real/file.dem"},
        {"chain", "real/file.dem"},
        {"real/up", "new.dem"},
        {"via", "new.dem"},
        {"loop1", nullptr},
        {"long2", "real/file.dem"}, // 39 links
        {"long1", nullptr},         // 40 links
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        std::string end;
        const bool ended = platform::end_of_links(dir.file(c.start).string(), end);
        ASSERT_EQ(ended, c.end != nullptr) << end;
        if (ended)
        {
            EXPECT_EQ(std::filesystem::weakly_canonical(end),
                      std::filesystem::weakly_canonical(dir.file(c.end)));
        }
    }
}

// A name of a descriptor, in any spelling or behind links, names that descriptor; whatever
// leads elsewhere or nowhere names none.
TEST(Paths, DescriptorNamesBehindLinks)
{
    struct Case
    {
        std::string path;
        int descriptor;
    };
    fixture::TempDir dir;
    std::filesystem::create_directories(dir.file("sub"));
    write_file(dir.file("plain.dem"), {1});
    write_file(dir.file("stdout"), {1});
    write_file(dir.file("sub/2"), {1});
    make_links(dir, {{"out", "/dev/stdout"},
                     {"first", "second"},
                     {"second", "/dev/fd/2"},
                     {"fds", "/dev/fd"},
                     {"sub/in", "../fds/0"},
                     {"to_plain", "plain.dem"},
                     {"dangling", "none.dem"},
                     {"loop1", "loop2"},
                     {"loop2", "loop1"}});
    const auto in_dir = [&dir](const char* name) { return dir.file(name).string(); };
    const Case cases[] = {
        {"/dev/stdin", 0},         {"/dev/stdout", 1},       {"/dev/fd/2", 2},
        {"/proc/self/fd/1", 1},    {"/dev/./fd/1", 1},       {in_dir("out"), 1},
        {in_dir("first"), 2},      {in_dir("sub/in"), 0},    {in_dir("plain.dem"), -1},
        {in_dir("to_plain"), -1},  {in_dir("dangling"), -1}, {in_dir("loop1"), -1},
        {in_dir("sub") + "/", -1}, {"/dev/null", -1},        {in_dir("stdout"), -1},
        {in_dir("sub/2"), -1},     {in_dir("fds/1"), 1},     {"/dev/fd/../fd/2", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::descriptor_named(c.path), c.descriptor);
    }
}
#endif

TEST(OutFile, CloseTwiceDoesNothing)
{
    fixture::TempDir dir;
    const auto path = dir.file("twice.dem");
    platform::OutFile out;
    out.close();
    EXPECT_FALSE(out.is_open());
    EXPECT_FALSE(out.failed());
    ASSERT_TRUE(out.open(path.string().c_str()));
    out.write("abc", 3);
    out.close();
    out.close();
    EXPECT_FALSE(out.is_open());
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(fixture::file_bytes(path), (Bytes{'a', 'b', 'c'}));
}

TEST(OutFile, WritesToAStreamThatIsNotOpenAreDropped)
{
    fixture::TempDir dir;
    const auto path = dir.file("later.dem");
    // Run apart, so that a crash fails this test alone.
    EXPECT_EXIT(
        {
            platform::OutFile never_opened;
            never_opened.put('x');
            never_opened.write("abc", 3);
            never_opened.close();
            const bool opened = never_opened.open(path.string().c_str());
            never_opened.write("ok", 2);
            never_opened.close();
            std::exit(opened && fixture::file_bytes(path) == Bytes{'o', 'k'} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    platform::OutFile out;
    ASSERT_TRUE(out.open(dir.file("first.dem").string().c_str()));
    out.write("first", 5);
    out.close();
    out.write("dropped", 7);
    out.put('!');
    out.close();
    EXPECT_EQ(fixture::file_bytes(dir.file("first.dem")), (Bytes{'f', 'i', 'r', 's', 't'}));
    ASSERT_TRUE(out.open(path.string().c_str()));
    out.put('b');
    out.close();
    EXPECT_EQ(fixture::file_bytes(path), (Bytes{'b'}));
}

TEST(OutFile, OpenFailsOnAnUnwritablePathAndTheStreamCanBeOpenedAgain)
{
    fixture::TempDir dir;
    const std::filesystem::path bad[] = {dir.path() / "no_dir" / "x.dem", dir.path()};
    platform::OutFile out;
    for (const auto& path : bad)
    {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(out.open(path.string().c_str()));
        EXPECT_FALSE(out.is_open());
    }
    const auto good = dir.file("good.dem");
    ASSERT_TRUE(out.open(good.string().c_str()));
    out.write("ok", 2);
    out.close();
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(fixture::file_bytes(good), (Bytes{'o', 'k'}));
}

TEST(OutFile, FailedWriteToAFullDeviceIsStickyAndReadAfterClose)
{
    if (!std::filesystem::exists("/dev/full"))
    {
        GTEST_SKIP() << "no /dev/full";
    }
    fixture::TempDir dir;
    platform::OutFile out;
    ASSERT_TRUE(out.open("/dev/full"));
    out.write("header", 6);
    out.put('\n');
    out.close();
    EXPECT_TRUE(out.failed());
    out.close();
    EXPECT_TRUE(out.failed());

    // The next open clears the flag.
    const auto good = dir.file("after.dem");
    ASSERT_TRUE(out.open(good.string().c_str()));
    EXPECT_FALSE(out.failed());
    out.write("x", 1);
    out.close();
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(fixture::file_bytes(good), (Bytes{'x'}));
}

TEST(OutFile, WritesGoOutInWholeBlocks)
{
    if (!std::filesystem::exists("/dev/full"))
    {
        GTEST_SKIP() << "no /dev/full";
    }
    // On a full device the failure shows when a block goes out: not for any byte of the
    // first 64 KiB, but as soon as one byte more needs the block's room.
    const Bytes block = random_bytes(kBlock, 5U);
    platform::OutFile out;
    ASSERT_TRUE(out.open("/dev/full"));
    write_mixed(out, block);
    EXPECT_FALSE(out.failed());
    out.put('x');
    EXPECT_TRUE(out.failed());
    // Every later write is skipped and the flag stays.
    write_mixed(out, block);
    out.close();
    EXPECT_TRUE(out.failed());
}

TEST(MemoryFiles, InFileReadsOnlyFilesOfTheInstalledSet)
{
    fixture::TempDir dir;
    const auto disk = dir.file("disk.ddf");
    write_file(disk, {4, 5, 6});
    const Bytes big = random_bytes(kBlock + 9, 17U);
    fixture::MemoryFiles files;
    files.put("mem.ddf", {0xFF, 0x00, 0x41});
    files.put("big.ddf", big);
    files.put("empty.ddf", {});
    {
        fixture::MemoryFilesGuard guard(files);
        EXPECT_EQ(platform::installed_file_store(), &files);
        platform::InFile file;
        ASSERT_TRUE(file.open("mem.ddf"));
        EXPECT_FALSE(file.at_end());
        EXPECT_EQ(read_all(file, false), (Bytes{0xFF, 0x00, 0x41}));
        EXPECT_EQ(file.get(), -1);
        ASSERT_TRUE(file.open("big.ddf"));
        EXPECT_FALSE(file.eof());
        EXPECT_EQ(read_all(file, true), big);
        ASSERT_TRUE(file.open("empty.ddf"));
        EXPECT_TRUE(file.at_end());
        EXPECT_EQ(file.get(), -1);
        EXPECT_TRUE(file.eof());
        // A file on disk is not part of the set.
        EXPECT_FALSE(file.open(disk.string().c_str()));
        EXPECT_FALSE(file.is_open());
        EXPECT_EQ(file.get(), -1);
        ASSERT_TRUE(file.open("mem.ddf"));
        EXPECT_EQ(file.get(), 0xFF);
        file.close();
        EXPECT_EQ(file.get(), -1);
        files.remove("mem.ddf");
        EXPECT_FALSE(file.open("mem.ddf"));
    }
    EXPECT_EQ(platform::installed_file_store(), nullptr);
    platform::InFile file;
    ASSERT_TRUE(file.open(disk.string().c_str()));
    EXPECT_EQ(read_all(file, false), (Bytes{4, 5, 6}));
}

TEST(MemoryFiles, OutFileWritesIntoTheSet)
{
    const Bytes bytes = random_bytes(3 * kBlock + 123, 23U);
    fixture::MemoryFiles files;
    fixture::MemoryFilesGuard guard(files);
    platform::OutFile out;
    ASSERT_TRUE(out.open("out.dem"));
    write_mixed(out, bytes);
    out.close();
    EXPECT_FALSE(out.failed());
    const Bytes* written = files.find("out.dem");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(*written, bytes);

    // Opening the name again empties it.
    ASSERT_TRUE(out.open("out.dem"));
    out.write("AB", 2);
    out.close();
    written = files.find("out.dem");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(*written, (Bytes{'A', 'B'}));

    // What was written reads back through InFile.
    platform::InFile in;
    ASSERT_TRUE(in.open("out.dem"));
    EXPECT_EQ(read_all(in, false), (Bytes{'A', 'B'}));
}

TEST(MemoryFiles, UnwritableNameFailsLikeAFullDisk)
{
    fixture::MemoryFiles files;
    files.set_unwritable("full.dem");
    EXPECT_TRUE(files.unwritable("full.dem"));
    EXPECT_FALSE(files.unwritable("fine.dem"));
    fixture::MemoryFilesGuard guard(files);
    platform::OutFile out;
    ASSERT_TRUE(out.open("full.dem"));
    out.write("record", 6);
    out.close();
    EXPECT_TRUE(out.failed());
    const Bytes* written = files.find("full.dem");
    EXPECT_TRUE(written == nullptr || written->empty());

    ASSERT_TRUE(out.open("fine.dem"));
    EXPECT_FALSE(out.failed());
    out.write("record", 6);
    out.close();
    EXPECT_FALSE(out.failed());
    ASSERT_NE(files.find("fine.dem"), nullptr);
    EXPECT_EQ(*files.find("fine.dem"), (Bytes{'r', 'e', 'c', 'o', 'r', 'd'}));
}

} // namespace
