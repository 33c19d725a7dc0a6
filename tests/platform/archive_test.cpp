// Archive reading: the wanted regular members of a tar or tar.gz, in archive order and byte for
// byte; damaged and foreign files refused with one line; archives under a non-ASCII name.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "tests/support/byte_compare.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

#if KELVANE_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Writes small tar archives into a temporary folder with libarchive's own writer and reads them
// back through platform::read_archive, judging the members handed out and the error text.
// write_archive turns a list of entries into a file, transfer_entries gives the list the three
// tests share, and is_ddf is the filter passed to each read. The expected members are therefore
// the entries that are no folder and pass is_ddf, in list order. Everything here is compiled only
// where KELVANE_HAVE_LIBARCHIVE is non-zero.
struct Entry
{
    std::string name;
    Bytes bytes;
    bool directory;
};

// Writes entries as a ustar archive at path, gzip-compressed or plain; false on any failure.
bool write_archive(const std::filesystem::path& path, const std::vector<Entry>& entries, bool gzip)
{
    struct archive* a = archive_write_new();
    // Each later step runs only while written is still true, so a null handle or a refused format
    // ends the chain before the handle is used again.
    bool written = a != nullptr && archive_write_set_format_ustar(a) == ARCHIVE_OK &&
                   (!gzip || archive_write_add_filter_gzip(a) == ARCHIVE_OK);
#if defined(_WIN32)
    // The wide form keeps characters the system's code page lacks, which a narrow path would lose.
    written = written && archive_write_open_filename_w(a, path.wstring().c_str()) == ARCHIVE_OK;
#else
    written = written && archive_write_open_filename(a, path.string().c_str()) == ARCHIVE_OK;
#endif
    for (const Entry& e : entries)
    {
        // Tested before the entry is allocated, so a failed step leaves no entry to free.
        if (!written)
        {
            break;
        }
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.directory ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, e.directory ? 0755 : 0644);
        // The ustar header records the size ahead of the data, so it must be set before the header
        // is written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.bytes.size()));
        // An entry without bytes, such as a folder, is complete with its header. For the others a
        // short count from the data call is a failure too.
        written = archive_write_header(a, entry) == ARCHIVE_OK &&
                  (e.bytes.empty() || archive_write_data(a, e.bytes.data(), e.bytes.size()) ==
                                          static_cast<la_ssize_t>(e.bytes.size()));
        archive_entry_free(entry);
    }
    // Closing writes out what is still pending, the end of the archive included, so its result
    // counts as much as that of the writes. The handle is freed after it, also when an earlier
    // step failed.
    written = written && archive_write_close(a) == ARCHIVE_OK;
    archive_write_free(a);
    return written;
}

bool is_ddf(const std::string& name)
{
    // The length comes first: for a name shorter than four bytes, size() - 4 would wrap round to a
    // huge offset. The comparison is case-sensitive, so a name ending in .ddf is not wanted.
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".DDF") == 0;
}

// A transfer as USGS packed them: a folder, the modules, and a file that is no module.
std::vector<Entry> transfer_entries()
{
    // The sizes run from 0 and 1 byte to 196619, which is three times 64 KiB and 11 more. Each
    // filled file has its own seed, so bytes given to the wrong member show.
    return {
        {"1107/", {}, true},
        {"1107/1107CEL0.DDF", fixture::random_bytes(3 * 65536 + 11, 1U), false},
        {"1107/README.TXT", fixture::random_bytes(300, 2U), false},
        {"1107/1107LDEF.DDF", {}, false},
        {"1107/1107DDSH.DDF", fixture::random_bytes(1, 3U), false},
    };
}

TEST(Archive, ReadsTheWantedRegularMembersInArchiveOrder)
{
    fixture::TempDir dir;
    for (const bool gzip : {true, false})
    {
        SCOPED_TRACE(gzip ? "tar.gz" : "tar");
        const auto path = dir.file(gzip ? "1107.tar.gz" : "1107.tar");
        const std::vector<Entry> entries = transfer_entries();
        ASSERT_TRUE(write_archive(path, entries, gzip));
        std::vector<platform::ArchiveMember> members;
        std::string error;
        ASSERT_TRUE(platform::read_archive(path.u8string(), is_ddf, members, error)) << error;
        EXPECT_EQ(error, "");
        ASSERT_EQ(members.size(), 3U);
        // Places in entries: 0 is the folder and 2 the README, which is_ddf turns down. The empty
        // module at 3 must still be given as a member.
        const std::size_t expected[] = {1, 3, 4};
        for (std::size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(entries[expected[i]].name);
            EXPECT_EQ(members[i].name, entries[expected[i]].name);
            EXPECT_BYTES_EQ(members[i].bytes, entries[expected[i]].bytes);
        }
    }
}

// What is no readable archive fails with one line that says why, and gives no member.
TEST(Archive, DamagedOrForeignFilesAreRefusedWithOneLine)
{
    fixture::TempDir dir;
    const auto whole = dir.file("whole.tar.gz");
    ASSERT_TRUE(write_archive(whole, transfer_entries(), true));
    const Bytes bytes = fixture::file_bytes(whole);
    ASSERT_GT(bytes.size(), 1000U);
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // Random bytes hardly compress, so half of the archive ends inside the large first module: a
    // member read in part must not be handed out. The last case is a file of zero bytes.
    const Case cases[] = {
        {"cut.tar.gz",
         Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))},
        {"noise.tar.gz", fixture::random_bytes(5000, 9U)},
        {"empty.tar", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixture::write_bytes(dir.file(c.name), c.bytes));
        std::vector<platform::ArchiveMember> members;
        std::string error;
        EXPECT_FALSE(platform::read_archive(dir.file(c.name).u8string(), is_ddf, members, error));
        EXPECT_TRUE(members.empty());
        EXPECT_NE(error, "");
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // No file of this name was written, so here the open fails, not the content.
    std::vector<platform::ArchiveMember> members;
    std::string error;
    EXPECT_FALSE(
        platform::read_archive(dir.file("missing.tar.gz").u8string(), is_ddf, members, error));
    EXPECT_NE(error, "");
}

// The archive's name is UTF-8 inside the program, whatever the system's code page.
TEST(Archive, AnArchiveUnderANonAsciiNameIsRead)
{
    fixture::TempDir dir;
    // u8path takes the bytes as UTF-8 on every system, where a path made from a plain narrow
    // string would follow the code page on Windows.
    const auto folder = dir.path() / std::filesystem::u8path(u8"H\u00f6he \u6a19\u9ad8");
    std::filesystem::create_directories(folder);
    const auto path = folder / "1107.tgz";
    const std::vector<Entry> entries = transfer_entries();
    ASSERT_TRUE(write_archive(path, entries, true));
    std::vector<platform::ArchiveMember> members;
    std::string error;
    ASSERT_TRUE(platform::read_archive(path.u8string(), is_ddf, members, error)) << error;
    ASSERT_EQ(members.size(), 3U);
    // The folder is no member, so the first member is the second entry.
    EXPECT_BYTES_EQ(members[0].bytes, entries[1].bytes);
}

} // namespace

#endif
