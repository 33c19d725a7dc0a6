// Which members of an archive a run keeps and refuses, which module file of several names it
// reads, and how names that hold controls reach the messages.
#include "tests/support/byte_compare.h"
#include "tests/support/child_process.h"
#include "tests/support/kelvane_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const char* const kBinary = KELVANE_BINARY;

using fixture::run_kelvane;

using fixture::other_transfer;

void write_modules(const fs::path& directory, const fixture::TransferPlan& plan,
                   fixture::FileNames names)
{
    fs::create_directories(directory);
    ASSERT_TRUE(
        fixture::write_transfer(directory, plan.prefix, fixture::build_transfer(plan), names));
}

// The DEM converted from the modules of plan alone.
fixture::Bytes dem_of(const fixture::TempDir& temp, const fixture::TransferPlan& plan,
                      const std::string& name)
{
    const fs::path directory = temp.file(name);
    write_modules(directory, plan, fixture::FileNames::kUpperCase);
    const fs::path dem = temp.file(name + ".dem");
    const fixture::ChildResult r =
        run_kelvane({"-q", (directory / plan.prefix).string(), dem.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return fixture::file_bytes(dem);
}

void tar(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {"tar"};
    command.insert(command.end(), args.begin(), args.end());
    ASSERT_EQ(fixture::run_child(command).status, 0);
}

// One module twice, in one case or two, or the modules of two transfers: the archive is
// refused with one line that names it, and no DEM is written.
TEST(ArchiveMembers, ModulesTwiceAndTwoTransfersAreRefused)
{
    fixture::TempDir temp;
    const fs::path both = temp.file("both");
    write_modules(both, fixture::sample_1107(), fixture::FileNames::kUpperCase);
    // Another transfer's CEL0 beside the sample's, under the lower-case name.
    const fs::path other = temp.file("other");
    write_modules(other, other_transfer("1107"), fixture::FileNames::kLowerCase);
    fs::copy_file(other / "1107cel0.ddf", both / "1107cel0.ddf");
    const std::string cases_archive = temp.file("cases.tar.gz").string();
    tar({"czf", cases_archive, "-C", both.string(), "."});

    // The sample, then its CEL0 appended once more under the same name.
    const fs::path sample = temp.file("sample");
    write_modules(sample, fixture::sample_1107(), fixture::FileNames::kUpperCase);
    const std::string twice_archive = temp.file("twice.tar").string();
    tar({"cf", twice_archive, "-C", sample.string(), "."});
    tar({"rf", twice_archive, "-C", sample.string(), "./1107CEL0.DDF"});

    const fs::path two = temp.file("two");
    write_modules(two, fixture::sample_1107(), fixture::FileNames::kUpperCase);
    write_modules(two, other_transfer("1183"), fixture::FileNames::kUpperCase);
    const std::string two_archive = temp.file("two.tar.gz").string();
    tar({"czf", two_archive, "-C", two.string(), "."});

    const struct
    {
        std::string archive;
        std::string why;
    } cases[] = {
        {cases_archive, "the archive holds ./1107CEL0.DDF and ./1107cel0.ddf, one module twice; "
                        "it must hold each once"},
        {twice_archive, "the archive holds ./1107CEL0.DDF and ./1107CEL0.DDF, one module twice; "
                        "it must hold each once"},
        {two_archive, "the archive holds 2 transfers (./1107, ./1183); it must hold one"},
    };
    const fs::path dem = temp.file("out.dem");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.archive);
        const fixture::ChildResult r = run_kelvane({c.archive, dem.string()});
        EXPECT_EQ(r.status, 1);
        // The order of the two names is the archive's, which tar chooses.
        if (c.archive == cases_archive)
        {
            EXPECT_TRUE(r.err == "kelvane2: " + c.archive + ": " + c.why + "\n" ||
                        r.err == "kelvane2: " + c.archive +
                                     ": the archive holds ./1107cel0.ddf and ./1107CEL0.DDF, "
                                     "one module twice; it must hold each once\n")
                << r.err;
        }
        else
        {
            EXPECT_EQ(r.err, "kelvane2: " + c.archive + ": " + c.why + "\n");
        }
        EXPECT_FALSE(fs::exists(dem));
    }
}

// A member the conversion does not read is passed over, not kept: one past the member limit
// does not stop the conversion. Sparse, it takes no disk space and compresses to little.
TEST(ArchiveMembers, OnlyTheModulesReadAreKept)
{
    fixture::TempDir temp;
    const fixture::Bytes expected = dem_of(temp, fixture::sample_1107(), "plain");
    const fs::path holder = temp.file("holder");
    write_modules(holder, fixture::sample_1107(), fixture::FileNames::kUpperCase);
    {
        std::FILE* big = std::fopen((holder / "1107CATD.DDF").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        std::fclose(big);
    }
    fs::resize_file(holder / "1107CATD.DDF", (std::uintmax_t{128} << 20) + 1);
    const std::string archive = temp.file("big.tar.gz").string();
    tar({"czf", archive, "-C", holder.string(), "."});
    const fs::path dem = temp.file("out.dem");
    const fixture::ChildResult r = run_kelvane({"-q", archive, dem.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_BYTES_EQ(fixture::file_bytes(dem), expected);
}

// A member that is a hard link holds no data: tar stores the file under the first of its
// names and links the later ones to it. A module so linked to a module kept earlier (one
// in a folder whose name no CEL0 shares) reads as that module's bytes; one linked to a file
// the run passes over is refused with a line that says it is a link.
TEST(ArchiveMembers, AHardLinkIsReadAsTheMemberItLinksTo)
{
    fixture::TempDir temp;
    const fixture::Bytes expected = dem_of(temp, fixture::sample_1107(), "plain");
    const fs::path holder = temp.file("holder");
    write_modules(holder, fixture::sample_1107(), fixture::FileNames::kUpperCase);
    fs::create_directories(holder / "old");
    fs::create_hard_link(holder / "1107XREF.DDF", holder / "old" / "1107XREF.DDF");
    fs::create_hard_link(holder / "1107CEL0.DDF", holder / "cel0.bin");
    const std::vector<std::string> others = {"1107DDSH.DDF", "1107IREF.DDF", "1107LDEF.DDF",
                                             "1107SPDM.DDF"};
    const std::string linked = temp.file("linked.tar").string();
    std::vector<std::string> args = {
        "cf", linked, "-C", holder.string(), "old/1107XREF.DDF", "1107CEL0.DDF", "1107XREF.DDF"};
    args.insert(args.end(), others.begin(), others.end());
    tar(args);
    const std::string unread = temp.file("unread.tar").string();
    args = {"cf", unread, "-C", holder.string(), "cel0.bin", "1107CEL0.DDF", "1107XREF.DDF"};
    args.insert(args.end(), others.begin(), others.end());
    tar(args);
    const fixture::ChildResult listing = fixture::run_child({"tar", "tvf", linked});
    ASSERT_NE(listing.out.find("1107XREF.DDF link to old/1107XREF.DDF"), std::string::npos)
        << listing.out;

    const fs::path dem = temp.file("out.dem");
    const fixture::ChildResult r = run_kelvane({"-q", linked, dem.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_BYTES_EQ(fixture::file_bytes(dem), expected);
    fs::remove(dem);
    const fixture::ChildResult refused = run_kelvane({"-q", unread, dem.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "kelvane2: " + unread +
                               ": archive member 1107CEL0.DDF is a hard link to cel0.bin, which "
                               "is no module; the archive must hold the module itself\n");
    EXPECT_FALSE(fs::exists(dem));
}

// A tar header for name of the given size, the checksum filled in.
fixture::Bytes tar_header(const std::string& name, std::uint64_t size)
{
    fixture::Bytes header(512, 0);
    std::memcpy(header.data(), name.data(), name.size());
    std::snprintf(reinterpret_cast<char*>(&header[100]), 8, "%07o", 0644);
    std::snprintf(reinterpret_cast<char*>(&header[108]), 8, "%07o", 0);
    std::snprintf(reinterpret_cast<char*>(&header[116]), 8, "%07o", 0);
    std::snprintf(reinterpret_cast<char*>(&header[124]), 12, "%011llo",
                  static_cast<unsigned long long>(size));
    std::snprintf(reinterpret_cast<char*>(&header[136]), 12, "%011o", 0);
    header[156] = '0';
    std::memcpy(&header[257], "ustar", 6);
    header[263] = '0';
    header[264] = '0';
    std::memset(&header[148], ' ', 8);
    unsigned sum = 0;
    for (const std::uint8_t byte : header)
    {
        sum += byte;
    }
    std::snprintf(reinterpret_cast<char*>(&header[148]), 7, "%06o", sum);
    return header;
}

// The bound on the archive as a whole holds for members passed over too: a member whose size
// takes the reading past it fails the archive at its header, before its data is read.
TEST(ArchiveMembers, ReadingTheWholeArchiveIsBounded)
{
    fixture::TempDir temp;
    const std::string archive = temp.file("huge.tar").string();
    ASSERT_TRUE(
        fixture::write_bytes(archive, tar_header("1107CATD.DDF", (std::uint64_t{1} << 30) + 1)));
    const fixture::ChildResult r = run_kelvane({"-q", archive, temp.file("out.dem").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kelvane2: " + archive + ": archive is larger than 1 GiB uncompressed\n");
}

// A module named by its path is read by that name when the other case of it is there too,
// and the other name reads the other file; a prefix or a directory names neither, and the
// run is refused.
TEST(ModuleNames, AModuleNamedByItsPathIsReadByThatName)
{
    fixture::TempDir temp;
    const fixture::Bytes sample_dem = dem_of(temp, fixture::sample_1107(), "sample");
    fixture::TransferPlan mixed = fixture::sample_1107();
    const fs::path both = temp.file("both");
    write_modules(both, mixed, fixture::FileNames::kUpperCase);
    const fs::path other = temp.file("other");
    write_modules(other, other_transfer("1107"), fixture::FileNames::kLowerCase);
    fs::copy_file(other / "1107cel0.ddf", both / "1107cel0.ddf");
    const fs::path dem = temp.file("out.dem");
    const fixture::ChildResult upper =
        run_kelvane({"-q", (both / "1107CEL0.DDF").string(), dem.string()});
    EXPECT_EQ(upper.status, 0) << upper.err;
    EXPECT_BYTES_EQ(fixture::file_bytes(dem), sample_dem);
    const fixture::ChildResult lower =
        run_kelvane({"-q", (both / "1107cel0.ddf").string(), dem.string()});
    EXPECT_EQ(lower.status, 0) << lower.err;
    EXPECT_NE(fixture::file_bytes(dem), sample_dem);

    // Named by the prefix or the directory, neither is taken over the other.
    fs::remove(dem);
    for (const std::string& input : {(both / "1107").string(), both.string()})
    {
        SCOPED_TRACE(input);
        const fixture::ChildResult r = run_kelvane({"-q", input, dem.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kelvane2: " + input + ": " + (both / "1107CEL0.DDF").string() + " and " +
                             (both / "1107cel0.ddf").string() +
                             " are one module twice; name the one to read as INPUT\n");
        EXPECT_FALSE(fs::exists(dem));
    }
}

// C1 controls in a name, as bytes and in their UTF-8 form, are escaped in the failure line:
// no byte 0x80 to 0x9F reaches standard error.
TEST(Messages, C1ControlsInNamesAreEscaped)
{
    fixture::TempDir temp;
    const std::string raw = temp.file("a\x9b"
                                      "31mb\xc2\x9b"
                                      "0m\xc3\xa9")
                                .string();
    const fixture::ChildResult r = run_kelvane({"-q", raw + "/1107", temp.file("o.dem").string()});
    EXPECT_EQ(r.status, 1);
    const std::string shown = temp.file("a\\x9B31mb\\u009B0m\xc3\xa9").string();
    EXPECT_EQ(r.err.compare(0, 10 + shown.size(), "kelvane2: " + shown), 0) << r.err;
    for (const char c : r.err)
    {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE(byte >= 0x80 && byte <= 0x9F && byte != 0xA9) << r.err;
    }
}

// Failures say what the system says of them, and name the archive a member is in; a list of
// prefixes is cut short.
TEST(Messages, FailuresAreSaidAsTheyAre)
{
    fixture::TempDir temp;
    const fs::path t = temp.file("t");
    write_modules(t, fixture::sample_1107(), fixture::FileNames::kUpperCase);
    const std::string prefix = (t / "1107").string();
    // An archive whose CEL0 is no module, and one cut before the gzip trailer.
    const fs::path bad = temp.file("bad");
    write_modules(bad, fixture::sample_1107(), fixture::FileNames::kUpperCase);
    ASSERT_TRUE(fixture::write_bytes(bad / "1107CEL0.DDF", fixture::text_bytes("no module")));
    const std::string bad_archive = temp.file("bad.tar.gz").string();
    tar({"czf", bad_archive, "-C", bad.string(), "."});
    fixture::Bytes whole = fixture::file_bytes(bad_archive);
    whole.resize(whole.size() - 8);
    const std::string cut_archive = temp.file("cut.tar.gz").string();
    ASSERT_TRUE(fixture::write_bytes(cut_archive, whole));
    // Eight transfers' CEL0 modules in one directory.
    const fs::path many = temp.file("many");
    fs::create_directories(many);
    for (const char* p : {"1101", "1102", "1103", "1104", "1105", "1106", "1107", "1108"})
    {
        ASSERT_TRUE(
            fixture::write_bytes(many / (std::string(p) + "CEL0.DDF"), fixture::text_bytes("x")));
    }
    const fs::path outdir = temp.file("dems");
    fs::create_directories(outdir);
    const std::string dem = temp.file("o.dem").string();
    fixture::ChildSetup few_files;
    few_files.open_files = 4; // the standard streams and the DEM's temporary file
    const struct
    {
        const char* what;
        std::vector<std::string> args;
        fixture::ChildSetup setup;
        std::string err;
    } cases[] = {
        {"a member that is no module",
         {"-q", "-d", outdir.string(), bad_archive},
         {},
         "kelvane2: " + bad_archive + ": ./1107CEL0.DDF: "},
        {"a gzip cut before its trailer",
         {"-q", cut_archive, dem},
         {},
         "kelvane2: " + cut_archive +
             ": cannot read the archive: the data ends early or is damaged\n"},
        {"too many open files",
         {"-q", prefix, dem},
         few_files,
         "kelvane2: " + prefix + ": cannot open " + (t / "1107cel0.ddf").string() +
             ": Too many open files\n"},
        {"OUTPUT below a file",
         {"-q", prefix, (t / "1107CEL0.DDF").string() + "/"},
         {},
         "kelvane2: " + (t / "1107CEL0.DDF").string() + "/: cannot create: Not a directory\n"},
        {"many transfers",
         {"-q", many.string(), dem},
         {},
         "kelvane2: " + many.string() +
             ": the directory holds 8 transfers (1101, 1102, 1103, "
             "1104, 1105 and 3 more); name one by its path and "
             "prefix\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's own files take the descriptors the limit leaves.
        if (c.setup.open_files != 0)
        {
            continue;
        }
#endif
        const fixture::ChildResult r = run_kelvane(c.args, c.setup);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.compare(0, c.err.size(), c.err), 0) << r.err;
        EXPECT_FALSE(fs::exists(dem));
    }
}

// An answer holding a NUL byte is refused and asked for again, for the modules and for the
// output: the part before the NUL is never taken for a name.
TEST(Dialogue, AnAnswerHoldingANulIsAskedForAgain)
{
    fixture::TempDir temp;
    write_modules(temp.file("t"), fixture::sample_1107(), fixture::FileNames::kUpperCase);
    fixture::ChildSetup setup;
    setup.working_dir = temp.path();
    using namespace std::string_literals;
    setup.input = "\nt/1107\0x\nt/1107\nout\0evil.dem\nout.dem\n\n"s;
    const fixture::ChildResult r = fixture::run_child({kBinary}, setup);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string refusal =
        "The answer holds a NUL byte, which no file name can hold; please answer again.\n";
    std::size_t refusals = 0;
    for (std::size_t at = r.out.find(refusal); at != std::string::npos;
         at = r.out.find(refusal, at + 1))
    {
        ++refusals;
    }
    EXPECT_EQ(refusals, 2U) << r.out;
    EXPECT_EQ(fixture::names_in(temp.path()), (std::vector<std::string>{"out.dem", "t"}));
}

} // namespace
