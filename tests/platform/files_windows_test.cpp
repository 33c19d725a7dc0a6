// Files as Windows has them: modules others hold open, devices and folders refused, read
// errors told from the end of the file, one file by many spellings, UTF-8 names through the
// wide-character calls, the DEM put in place whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/files.h"
#include "platform/letter_case.h"
#include "platform/paths.h"
#include "tests/support/byte_compare.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

namespace
{

using Bytes = std::vector<std::uint8_t>;

Bytes read_all(platform::InFile& file)
{
    Bytes bytes;
    for (int c = file.get(); c >= 0; c = file.get())
    {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

// A handle of another program's, holding the file with the given access and sharing.
class OtherHolder
{
  public:
    OtherHolder(const std::filesystem::path& path, DWORD access, DWORD share)
        : handle_(::CreateFileW(path.wstring().c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~OtherHolder()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
        {
            ::CloseHandle(handle_);
        }
    }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;
    bool holds() const
    {
        return handle_ != INVALID_HANDLE_VALUE;
    }
    HANDLE handle() const
    {
        return handle_;
    }

  private:
    HANDLE handle_;
};

// A module opens while another program reads or writes it, and others can read it while the
// converter has it open.
TEST(WindowsFiles, ModulesAreSharedWithOtherReaders)
{
    fixture::TempDir dir;
    const auto path = dir.file("1107cel0.ddf");
    const Bytes bytes = fixture::random_bytes(70000, 5U);
    ASSERT_TRUE(fixture::write_bytes(path, bytes));
    {
        OtherHolder writer(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(writer.holds());
        platform::InFile file;
        ASSERT_TRUE(file.open(path.u8string().c_str()));
        EXPECT_EQ(file.get(), bytes[0]);
        OtherHolder reader(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_TRUE(reader.holds()) << "another reader is shut out";
        Bytes rest = read_all(file);
        rest.insert(rest.begin(), bytes[0]);
        EXPECT_BYTES_EQ(rest, bytes);
    }
    // A reader that allows no one else to read keeps the converter out, with no error taken
    // for a missing file.
    OtherHolder exclusive(path, GENERIC_READ, 0);
    ASSERT_TRUE(exclusive.holds());
    platform::InFile file;
    EXPECT_FALSE(file.open(path.u8string().c_str()));
    EXPECT_FALSE(file.not_regular());
}

TEST(WindowsFiles, OnlyFilesOnADiskOpen)
{
    fixture::TempDir dir;
    ASSERT_TRUE(fixture::write_bytes(dir.file("there.ddf"), {7, 8}));
    std::filesystem::create_directories(dir.file("dir.ddf"));
    struct Case
    {
        std::string name;
        bool opens;
        bool not_regular;
    };
    const Case cases[] = {
        {dir.file("there.ddf").u8string(), true, false},
        {dir.file("dir.ddf").u8string(), false, true},
        {"NUL", false, true},
        {dir.file("missing.ddf").u8string(), false, false},
    };
    platform::InFile file;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file.open(c.name.c_str()), c.opens);
        EXPECT_EQ(file.not_regular(), c.not_regular);
        EXPECT_EQ(platform::is_there_but_not_regular(c.name), c.not_regular);
        if (c.opens)
        {
            EXPECT_EQ(read_all(file), (Bytes{7, 8}));
        }
    }
}

bool under_wine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A read that fails is a read error, kept with the file's name, not the end of the file. On
// Windows the range another program has locked cannot be read; Wine does not enforce such
// locks on reads, but serves Unix files, and /proc/self/mem fails its first read there.
TEST(WindowsFiles, AReadErrorIsToldFromTheEndOfTheFile)
{
    fixture::TempDir dir;
    const auto path = dir.file("locked.ddf");
    const Bytes bytes = fixture::random_bytes(200000, 6U);
    ASSERT_TRUE(fixture::write_bytes(path, bytes));
    OtherHolder locker(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(locker.holds());
    OVERLAPPED from = {};
    from.Offset = 100000;
    ASSERT_NE(::LockFileEx(locker.handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                           50000, 0, &from),
              0);
    const bool wine = under_wine();
    const std::string name = wine ? std::string("Z:\\proc\\self\\mem") : path.u8string();
    const std::size_t readable = wine ? 0 : 100000;
    const int error = wine ? EIO : EACCES;

    platform::InFile file;
    ASSERT_TRUE(file.open(name.c_str()));
    const Bytes got = read_all(file);
    EXPECT_TRUE(file.eof());
    EXPECT_LT(got.size(), readable + 65536U);
    EXPECT_EQ(file.read_error(), error);
    EXPECT_EQ(file.read_error_name(), name);
    // A readable file opened after it reads in full; the error stays.
    ASSERT_TRUE(fixture::write_bytes(dir.file("good.ddf"), {1, 2, 3}));
    ASSERT_TRUE(file.open(dir.file("good.ddf").u8string().c_str()));
    EXPECT_EQ(read_all(file), (Bytes{1, 2, 3}));
    EXPECT_EQ(file.read_error(), error);
    ::UnlockFileEx(locker.handle(), 0, 50000, 0, &from);
}

// The same file by volume serial number and file index, however the path is spelt.
TEST(WindowsFiles, SameFileBySpellings)
{
    fixture::TempDir dir;
    std::filesystem::create_directories(dir.file("Data"));
    ASSERT_TRUE(fixture::write_bytes(dir.file("Data") / "1107cel0.ddf", {1}));
    ASSERT_TRUE(fixture::write_bytes(dir.file("Data") / "1107ldef.ddf", {1}));
    const std::string base = dir.path().u8string();
    std::string forward = base;
    for (char& c : forward)
    {
        c = c == '\\' ? '/' : c;
    }
    const std::string upper = platform::upper_cased(base);
    const std::string file = base + "\\Data\\1107cel0.ddf";
    struct Case
    {
        std::string other;
        bool same;
    };
    const Case cases[] = {
        {file, true},
        {forward + "/Data/1107cel0.ddf", true},
        {upper + "\\DATA\\1107CEL0.DDF", true},
        {base + "\\Data\\.\\..\\Data\\1107cel0.ddf", true},
        {base + "\\Data\\1107ldef.ddf", false},
        {base + "\\Data\\1107xref.ddf", false},
    };
    platform::InFile opened;
    ASSERT_TRUE(opened.open(file.c_str()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.other);
        EXPECT_EQ(platform::same_file(file, c.other), c.same);
        EXPECT_EQ(platform::same_file(c.other, file), c.same);
        EXPECT_EQ(opened.status().is_same_file(platform::file_status(c.other)), c.same);
    }
    EXPECT_TRUE(platform::file_status(base + "\\Data").directory);
    EXPECT_FALSE(platform::file_status(file).directory);
    EXPECT_FALSE(platform::file_status(base + "\\Data\\1107xref.ddf").there);
}

// One place by every spelling Windows has for it, for a file not there yet as for one that is:
// its \\?\ and \\.\ forms, forward slashes, . and .. (through a folder that is there or
// not), another case, a path from the working folder. Another name or folder is another place.
TEST(WindowsFiles, SamePlaceBySpellings)
{
    fixture::TempDir dir;
    std::filesystem::create_directories(dir.file("Data"));
    ASSERT_TRUE(fixture::write_bytes(dir.file("Data") / "1107cel0.ddf", {1}));
    const std::string base = dir.path().u8string();
    std::string forward = base;
    for (char& c : forward)
    {
        c = c == '\\' ? '/' : c;
    }
    const std::string upper = platform::upper_cased(base);
    struct Case
    {
        std::string other;
        bool same;
    };
    for (const std::string name : {"new.dem", "1107cel0.ddf"})
    {
        const std::string file = base + "\\Data\\" + name;
        // Worked out once, compared with every case.
        platform::PlaceOfPath place(file);
        const Case cases[] = {
            {file, true},
            {"\\\\?\\" + file, true},
            {"\\\\.\\" + file, true},
            {forward + "/Data/" + name, true},
            {upper + "\\DATA\\" + platform::upper_cased(name), true},
            {base + "\\Data\\.\\..\\Data\\" + name, true},
            {base + "\\None\\..\\Data\\" + name, true},
            {base + "\\Data\\" + name + ".png", false},
            {base + "\\" + name, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.other);
            EXPECT_EQ(platform::same_place(file, c.other), c.same);
            EXPECT_EQ(platform::same_place(c.other, file), c.same);
            EXPECT_EQ(place.is_but_for_case(c.other), c.same);
        }
        // From the working folder, with and without ".\\".
        wchar_t previous[MAX_PATH];
        ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, previous), 0U);
        ASSERT_NE(::SetCurrentDirectoryW(dir.file("Data").wstring().c_str()), 0);
        EXPECT_TRUE(platform::same_place(file, name));
        EXPECT_TRUE(platform::same_place(".\\" + name, file));
        EXPECT_FALSE(platform::same_place("..\\" + name, file));
        ::SetCurrentDirectoryW(previous);
    }
}

// The file system ignores case, and so do the names a batch run compares.
TEST(WindowsFiles, NamesAreComparedWithoutCase)
{
    EXPECT_EQ(platform::name_as_compared("ab12.dem"), platform::name_as_compared("AB12.DEM"));
    EXPECT_EQ(platform::name_as_compared("\xc3\xa9.dem"),
              platform::name_as_compared("\xc3\x89.DEM"));
    EXPECT_NE(platform::name_as_compared("ab12.dem"), platform::name_as_compared("ab13.dem"));
}

// Names are UTF-8 inside: folders and files outside any code page are read, listed, written
// and replaced under their own names.
TEST(WindowsFiles, NonAsciiNamesAndBackslashPaths)
{
    fixture::TempDir dir;
    const std::string folder_name = u8"H\u00f6hen \u6a19\u9ad8";
    const auto folder = dir.path() / std::filesystem::u8path(folder_name);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(fixture::write_bytes(folder / std::filesystem::u8path(u8"1107cel0.ddf"), {3, 4}));
    const std::string prefix = dir.path().u8string() + "\\" + folder_name + "\\1107";

    EXPECT_TRUE(platform::is_directory(dir.path().u8string() + "\\" + folder_name));
    std::vector<std::string> names;
    ASSERT_TRUE(platform::directory_entries(dir.path().u8string() + "\\" + folder_name, names));
    EXPECT_EQ(names, std::vector<std::string>{"1107cel0.ddf"});
    EXPECT_EQ(platform::name_in_any_case(prefix + "CEL0.DDF"), prefix + "cel0.ddf");

    platform::InFile in;
    ASSERT_TRUE(in.open((prefix + "cel0.ddf").c_str()));
    EXPECT_EQ(read_all(in), (Bytes{3, 4}));

    const std::string output = dir.path().u8string() + "\\" + folder_name + "\\\u00e9t\u00e9.dem";
    platform::OutFile out;
    ASSERT_TRUE(out.open(output.c_str()));
    out.write("DEM\r\n", 5);
    out.close();
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(fixture::file_bytes(std::filesystem::u8path(output)),
              (Bytes{'D', 'E', 'M', '\r', '\n'}));
}

// Until close the old DEM stays whole and the new one is a file beside it; close replaces
// the old one even while another program reads it with delete sharing, and a failed run leaves
// the old one as it was.
TEST(WindowsFiles, TheDemReplacesTheOldOneOnlyWhenWhole)
{
    fixture::TempDir dir;
    const auto path = dir.file("1107.dem");
    const Bytes old = fixture::random_bytes(5000, 7U);
    ASSERT_TRUE(fixture::write_bytes(path, old));
    platform::OutFile out;
    ASSERT_TRUE(out.open(path.u8string().c_str()));
    const Bytes fresh = fixture::random_bytes(3 * platform::OutFile::kBlockSize + 9, 8U);
    out.write(reinterpret_cast<const char*>(fresh.data()), fresh.size());
    EXPECT_BYTES_EQ(fixture::file_bytes(path), old);
    const std::vector<std::string> during = fixture::names_in(dir.path());
    ASSERT_EQ(during.size(), 2U);
    EXPECT_EQ(during[0].rfind(".kelvane2-", 0), 0U) << during[0];
    out.close();
    EXPECT_FALSE(out.failed());
    EXPECT_BYTES_EQ(fixture::file_bytes(path), fresh);
    EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{"1107.dem"});

    ASSERT_TRUE(out.open(path.u8string().c_str()));
    out.write("half", 4);
    out.abandon();
    EXPECT_BYTES_EQ(fixture::file_bytes(path), fresh);
    EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{"1107.dem"});
}

TEST(WindowsFiles, DirectoryPartsOfWindowsPaths)
{
    struct Case
    {
        const char* path;
        std::size_t directory;
    };
    const Case cases[] = {
        {"C:\\dem\\1107", 7}, {"C:/dem/1107", 7}, {"C:1107", 2}, {"\\\\server\\share\\1107", 15},
        {"dem\\sub/1107", 8}, {"1107", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::directory_length(c.path), c.directory);
    }
}

} // namespace
