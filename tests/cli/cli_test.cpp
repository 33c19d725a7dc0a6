// The kelvane2 program run as a user runs it: the dialogue, INPUT OUTPUT, -d OUTDIR INPUT...
#include "shade/hillshade.h"
#include "tests/golden/golden_cases.h"
#include "tests/support/byte_compare.h"
#include "tests/support/child_process.h"
#include "tests/support/dem_reader.h"
#include "tests/support/kelvane_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"
#if KELVANE_HAVE_LIBPNG
#include "tests/support/png_reader.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using fixture::FileNames;

const char* const kBinary = KELVANE_BINARY;
const char* const kSeeHelp = " (kelvane2 --help shows the usage)";

using RunSetup = fixture::ChildSetup;
using fixture::ChildResult;
using fixture::run_child;

using fixture::run_kelvane;

// The number of line ends in text.
long lines_in(const std::string& text)
{
    long count = 0;
    for (char c : text)
    {
        count += c == '\n' ? 1 : 0;
    }
    return count;
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Writes plan's six modules into directory, plus a stand-in for one of the twelve other
// modules of a real transfer, so a directory holds more than the converter reads.
void write_fixture(const fs::path& directory, const fixture::TransferPlan& plan, FileNames names)
{
    fs::create_directories(directory);
    ASSERT_TRUE(
        fixture::write_transfer(directory, plan.prefix, fixture::build_transfer(plan), names));
    ASSERT_TRUE(
        fixture::write_bytes(directory / fixture::module_file_name(plan.prefix, "CATD", names),
                             fixture::text_bytes("catalogue")));
}

// The DEM the dialogue writes for prefix (as answered, from working_dir) to output.
std::vector<std::uint8_t> dialogue_dem(const fs::path& working_dir, const std::string& prefix,
                                       const std::string& output)
{
    RunSetup setup;
    setup.working_dir = working_dir;
    // Key, prefix line, output line, key.
    setup.input = "\n" + prefix + "\n" + output + "\n\n";
    const ChildResult r = run_child({kBinary}, setup);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Welcome to KELVANE2 V1.1."), std::string::npos) << r.out;
    return fixture::file_bytes(working_dir / output);
}

// The dialogue's DEM in the command line's default form: no record end after its units, so
// the dialogue's bytes with the CR LF after each 1024-character unit taken out.
std::vector<std::uint8_t> dialogue_dem_without_ends(const fs::path& working_dir,
                                                    const std::string& prefix,
                                                    const std::string& output)
{
    const std::vector<std::uint8_t> without =
        fixture::with_record_ends(dialogue_dem(working_dir, prefix, output), "");
    EXPECT_FALSE(without.empty()) << "the dialogue's DEM is no CR LF units and Type C record";
    return without;
}

using fixture::other_transfer;

// --- One transfer, every way of naming it, against the dialogue ---

class SameDem : public ::testing::TestWithParam<FileNames>
{
};

TEST_P(SameDem, AsTheDialogueWritesForEveryFormOfInput)
{
    const FileNames names = GetParam();
    const bool upper = names == FileNames::kUpperCase;
    fixture::TempDir temp;
    // Deep enough that every path given to the command line is far past the dialogue's
    // 39-character answers.
    const fs::path holder = temp.file("folders_with_names_long_enough_to_pass_the_dialogue") /
                            "and_one_more_level_of_them";
    const fs::path transfer = holder / (upper ? "upper" : "lower");
    write_fixture(transfer, fixture::sample_1107(), names);
    const std::string dir = transfer.string();
    ASSERT_GT(dir.size(), 100u);

    const std::vector<std::uint8_t> dialogue = dialogue_dem(transfer, "1107", "../dialogue.dem");
    ASSERT_FALSE(dialogue.empty());
    // By default the command line writes no record ends: the dialogue's DEM without the two
    // bytes after each 1024-character unit.
    const std::vector<std::uint8_t> expected = fixture::with_record_ends(dialogue, "");
    ASSERT_EQ(expected.size(), dialogue.size() - 2 * (1 + 339));

    // Archives made with the tar command: under a folder, flat with "./", and plain tar.
    const std::string tar_gz = temp.file("1107.tar.gz").string();
    const std::string tgz = temp.file("1107.tgz").string();
    const std::string tar = temp.file("1107.tar").string();
    ASSERT_EQ(run_child({"tar", "czf", tar_gz, "-C", holder.string(), transfer.filename().string()})
                  .status,
              0);
    ASSERT_EQ(run_child({"tar", "czf", tgz, "-C", dir, "."}).status, 0);
    std::vector<std::string> plain = {"tar", "cf", tar, "-C", dir};
    for (const char* module : fixture::kModuleNames)
    {
        plain.push_back(fixture::module_file_name("1107", module, names));
    }
    ASSERT_EQ(run_child(plain).status, 0);

    const std::string inputs[] = {
        dir + "/1107",
        dir + (upper ? "/1107CEL0.DDF" : "/1107cel0.ddf"),
        dir + (upper ? "/1107cel0.ddf" : "/1107CEL0.DDF"), // the other case names it too
        dir + (upper ? "/1107CATD.DDF" : "/1107catd.ddf"), // any module, read or not
        dir + "/1107XREF.DDF",
        dir,
        dir + "/",
        tar_gz,
        tgz,
        tar,
    };
    const std::string output = temp.file("cli.dem").string();
    for (const auto& input : inputs)
    {
        SCOPED_TRACE(input);
        fs::remove(output);
        const ChildResult to_file = run_kelvane({input, output});
        EXPECT_EQ(to_file.status, 0) << to_file.err;
        EXPECT_EQ(to_file.out, "");
        // One line says what was converted, with the labels of the DEM's header.
        EXPECT_EQ(to_file.err, input + " -> " + output +
                                   ": 25 x 339 posts, 30 m, BI16, UTM zone 16, NAD27, NGVD29, "
                                   "182..273 m\n");
        EXPECT_BYTES_EQ(fixture::file_bytes(output), expected);

        // -v: the readers' messages come on standard error before that line.
        fs::remove(output);
        const ChildResult verbose = run_kelvane({"-v", input, output});
        EXPECT_EQ(verbose.status, 0) << verbose.err;
        for (const char* message : {"Detected 30m file type.", "computing.....", "nrows is:  25"})
        {
            EXPECT_NE(verbose.err.find(message), std::string::npos) << message << verbose.err;
        }
        EXPECT_TRUE(ends_with(verbose.err, "\n" + to_file.err)) << verbose.err;
        EXPECT_BYTES_EQ(fixture::file_bytes(output), expected);

        const ChildResult to_pipe = run_kelvane({"-q", input, "-"});
        EXPECT_EQ(to_pipe.status, 0) << to_pipe.err;
        EXPECT_EQ(to_pipe.err, "");
        EXPECT_BYTES_EQ(to_pipe.out, expected);

        // Each form of --record-ends, both spellings: crlf is the dialogue's DEM byte for byte.
        for (const fixture::RecordEndForm& form : fixture::kRecordEndForms)
        {
            SCOPED_TRACE(form.name);
            const std::vector<std::uint8_t> in_form = fixture::with_record_ends(dialogue, form.end);
            const ChildResult apart = run_kelvane({"-q", "--record-ends", form.name, input, "-"});
            EXPECT_EQ(apart.status, 0) << apart.err;
            EXPECT_BYTES_EQ(apart.out, in_form);
            fs::remove(output);
            const ChildResult joined =
                run_kelvane({"-q", std::string("--record-ends=") + form.name, input, output});
            EXPECT_EQ(joined.status, 0) << joined.err;
            EXPECT_BYTES_EQ(fixture::file_bytes(output), in_form);
        }
    }
    EXPECT_BYTES_EQ(fixture::with_record_ends(dialogue, fixture::kCrLf), dialogue);
}

INSTANTIATE_TEST_SUITE_P(NameCases, SameDem,
                         ::testing::Values(FileNames::kUpperCase, FileNames::kLowerCase),
                         [](const ::testing::TestParamInfo<FileNames>& name_case) {
                             return name_case.param == FileNames::kUpperCase ? "UpperCase"
                                                                             : "LowerCase";
                         });

TEST(CommandLine, BothCasesOfNamesGiveOneDem)
{
    fixture::TempDir temp;
    write_fixture(temp.file("upper"), fixture::sample_1107(), FileNames::kUpperCase);
    write_fixture(temp.file("lower"), fixture::sample_1107(), FileNames::kLowerCase);
    const ChildResult upper = run_kelvane({"-q", temp.file("upper/1107").string(), "-"});
    const ChildResult lower = run_kelvane({"-q", temp.file("lower/1107").string(), "-"});
    EXPECT_EQ(upper.status, 0) << upper.err;
    EXPECT_EQ(lower.status, 0) << lower.err;
    ASSERT_FALSE(upper.out.empty());
    EXPECT_BYTES_EQ(lower.out, upper.out);
}

// The modules stay open from their finding to their reading while descriptors allow; with
// few, from the fewest a run needs (the standard streams, the DEM's temporary file and one
// module) up, the command line and the dialogue write the DEM they write with many.
TEST(CommandLine, FewDescriptorsGiveTheSameDem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own files take the descriptors the limit leaves";
#endif
    fixture::TempDir temp;
    write_fixture(temp.file("t"), fixture::sample_1107(), FileNames::kUpperCase);
    const std::string prefix = temp.file("t/1107").string();
    const std::string dem = temp.file("few.dem").string();
    ASSERT_EQ(run_kelvane({"-q", prefix, temp.file("many.dem").string()}).status, 0);
    const std::vector<std::uint8_t> many = fixture::file_bytes(temp.file("many.dem"));
    const std::vector<std::uint8_t> dialogue = dialogue_dem(temp.file("t"), "1107", "many.dem");
    ASSERT_FALSE(many.empty());
    for (rlim_t limit = 5; limit <= 11; ++limit)
    {
        SCOPED_TRACE("at most " + std::to_string(limit) + " descriptors");
        RunSetup setup;
        setup.open_files = limit;
        const ChildResult r = run_kelvane({"-q", prefix, dem}, setup);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_BYTES_EQ(fixture::file_bytes(dem), many);
        fs::remove(dem);
        // The dialogue writes its DEM after the modules are read: one descriptor fewer.
        setup.open_files = limit - 1;
        setup.working_dir = temp.file("t");
        setup.input = "\n1107\nfew.dem\n\n";
        const ChildResult d = run_child({kBinary}, setup);
        EXPECT_EQ(d.status, 0) << d.out;
        EXPECT_BYTES_EQ(fixture::file_bytes(temp.file("t/few.dem")), dialogue);
        fs::remove(temp.file("t/few.dem"));
    }
    RunSetup too_few;
    too_few.open_files = 4;
    const ChildResult r = run_kelvane({"-q", prefix, dem}, too_few);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kelvane2: " + prefix + ": cannot open " + prefix +
                         "cel0.ddf: Too many open files\n");
}

// Module names whose letters mix both cases are found in a directory, an archive and the
// dialogue when neither the lower- nor the upper-case name is there.
TEST(CommandLine, MixedCaseModuleNamesAreFound)
{
    fixture::TempDir temp;
    write_fixture(temp.file("plain"), fixture::sample_1107(), FileNames::kLowerCase);
    const ChildResult plain = run_kelvane({"-q", temp.file("plain/1107").string(), "-"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_FALSE(plain.out.empty());

    const fs::path mixed = temp.file("mixed");
    write_fixture(mixed, fixture::sample_1107(), FileNames::kLowerCase);
    const char* const renames[][2] = {
        {"1107cel0.ddf", "1107Cel0.ddf"}, {"1107ldef.ddf", "1107lDeF.DDF"},
        {"1107spdm.ddf", "1107Spdm.Ddf"}, {"1107ddsh.ddf", "1107DDSH.ddf"},
        {"1107iref.ddf", "1107iref.DDF"}, {"1107xref.ddf", "1107XRef.ddf"},
    };
    for (const auto& rename : renames)
    {
        fs::rename(mixed / rename[0], mixed / rename[1]);
    }
    const std::string archive = temp.file("mixed.tar.gz").string();
    ASSERT_EQ(run_child({"tar", "czf", archive, "-C", mixed.string(), "."}).status, 0);
    for (const std::string& input :
         {(mixed / "1107").string(), mixed.string(), (mixed / "1107Cel0.ddf").string(), archive})
    {
        SCOPED_TRACE(input);
        const ChildResult r = run_kelvane({"-q", input, "-"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_BYTES_EQ(r.out, plain.out);
    }
    RunSetup setup;
    setup.working_dir = mixed;
    setup.input = "\n1107\nout.dem\n\n";
    const ChildResult dialogue = run_child({kBinary}, setup);
    EXPECT_EQ(dialogue.status, 0);
    EXPECT_BYTES_EQ(fixture::with_record_ends(fixture::file_bytes(mixed / "out.dem"), ""),
                    std::vector<std::uint8_t>(plain.out.begin(), plain.out.end()));
}

// Unpacked USGS archives often sit in a folder named like the prefix: "t/1107" is then both
// the path and prefix of the modules beside the folder and a directory without a transfer.
TEST(CommandLine, DirectoryNamedLikeThePrefixStillNamesTheModules)
{
    fixture::TempDir temp;
    write_fixture(temp.file("t"), fixture::sample_1107(), FileNames::kUpperCase);
    fs::create_directories(temp.file("t/1107"));
    const ChildResult by_module = run_kelvane({"-q", temp.file("t/1107CEL0.DDF").string(), "-"});
    const ChildResult by_prefix = run_kelvane({"-q", temp.file("t/1107").string(), "-"});
    EXPECT_EQ(by_module.status, 0) << by_module.err;
    EXPECT_EQ(by_prefix.status, 0) << by_prefix.err;
    ASSERT_FALSE(by_module.out.empty());
    EXPECT_BYTES_EQ(by_prefix.out, by_module.out);
}

// Records that do not hold a row of the grid: the warning shows with -q as well, named by
// the input, and the run still converts.
TEST(CommandLine, AValueCountWarningShowsEvenWhenQuiet)
{
    fixture::TempDir temp;
    fixture::TransferPlan plan = fixture::sample_1107();
    plan.ldef_cols = "340";
    write_fixture(temp.file("t"), plan, FileNames::kUpperCase);
    const std::string input = temp.file("t/1107").string();
    const std::string line = "kelvane2: " + input +
                             ": warning: 25 CEL0 records held 339 values, but the grid has " +
                             "340 columns\n";
    const std::string summary = input + " -> standard output: 25 x 340 posts, 30 m, BI16, UTM " +
                                "zone 16, NAD27, NGVD29, 182..273 m\n";
    for (const char* level : {"-q", "", "-v"})
    {
        SCOPED_TRACE(level);
        const ChildResult r =
            *level == '\0' ? run_kelvane({input, "-"}) : run_kelvane({level, input, "-"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(r.out.empty());
        if (std::string(level) == "-v")
        {
            EXPECT_NE(r.err.find("computing.....\n" + line), std::string::npos) << r.err;
            EXPECT_TRUE(ends_with(r.err, "\n" + summary)) << r.err;
        }
        else
        {
            EXPECT_EQ(r.err, std::string(level) == "-q" ? line : line + summary);
        }
    }
}

TEST(CommandLine, DoubleDashEndsTheOptions)
{
    fixture::TempDir temp;
    write_fixture(temp.file("-t"), fixture::sample_1107(), FileNames::kUpperCase);
    const std::vector<std::uint8_t> expected =
        dialogue_dem_without_ends(temp.path(), "-t/1107", "dlg.dem");
    RunSetup setup;
    setup.working_dir = temp.path();

    const ChildResult ended = run_kelvane({"-q", "--", "-t/1107", "-out.dem"}, setup);
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_BYTES_EQ(fixture::file_bytes(temp.file("-out.dem")), expected);

    const ChildResult not_ended = run_kelvane({"-q", "-t/1107", "x.dem"}, setup);
    EXPECT_EQ(not_ended.status, 2);
    EXPECT_EQ(not_ended.err, std::string("kelvane2: -t: unknown option") + kSeeHelp + "\n");
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput)
{
    const char* const usage =
        "Usage: kelvane2 [-q | -v] [-z R] [--record-ends E] [--preview FILE.png]\n"
        "                INPUT OUTPUT\n";
    struct Case
    {
        std::vector<std::string> args;
        const char* starts;
    };
    // Help and version stop the parse where they stand: what follows is never looked at.
    const Case cases[] = {
        {{"--help"}, usage},
        {{"-h"}, usage},
        {{"--version"}, "kelvane2 1.1.0\n"},
        {{"-qhx"}, usage},
        {{"a", "b", "c", "--help", "-x"}, usage},
        {{"--version", "--help"}, "kelvane2 1.1.0\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.front());
        const ChildResult r = run_kelvane(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.compare(0, std::string(c.starts).size(), c.starts), 0) << r.out;
    }
    EXPECT_EQ(run_kelvane({"--version"}).out, "kelvane2 1.1.0\n");
    const std::string help = run_kelvane({"--help"}).out;
    for (const char* mentioned :
         {"-d OUTDIR", "-q", "-v", "-z R", "--z-resolution R", "0.01", "999.99 at 0.01",
          "9999.9 at 0.1", "--record-ends E", "none", "lf", "crlf", "1025-byte", "1026-byte",
          "--preview FILE.png", "--version", "Exit status"})
    {
        EXPECT_NE(help.find(mentioned), std::string::npos) << mentioned;
    }
}

// --- Failures: one line, the documented exit status ---

TEST(CommandLine, UsageErrorsExitTwoWithOneLine)
{
    fixture::TempDir temp;
    const std::string dir = temp.path().string();
    struct Case
    {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"-q"}, "kelvane2: missing INPUT and OUTPUT"},
        {{"1107"}, "kelvane2: missing OUTPUT after INPUT"},
        {{"a", "b", "c"},
         "kelvane2: too many arguments for INPUT OUTPUT (-d OUTDIR takes many "
         "INPUTs)"},
        {{"-x", "a", "b"}, "kelvane2: -x: unknown option"},
        {{"-qy", "a", "b"}, "kelvane2: -y: unknown option"},
        {{"-z"}, "kelvane2: -z: needs the z resolution (1, 0.1 or 0.01)"},
        {{"-qz"}, "kelvane2: -z: needs the z resolution (1, 0.1 or 0.01)"},
        {{"--z-resolution"}, "kelvane2: --z-resolution: needs the z resolution (1, 0.1 or 0.01)"},
        {{"-z", "0.5", "a", "b"}, "kelvane2: -z: the z resolution is 1, 0.1 or 0.01, not '0.5'"},
        {{"-z0.001", "a", "b"}, "kelvane2: -z: the z resolution is 1, 0.1 or 0.01, not '0.001'"},
        {{"--z-resolution=.1", "a", "b"},
         "kelvane2: --z-resolution: the z resolution is 1, 0.1 or 0.01, not '.1'"},
        {{"--z-resolution", "a", "b"},
         "kelvane2: --z-resolution: the z resolution is 1, 0.1 or 0.01, not 'a'"},
        {{"-z", "0.1", "--z-resolution", "0.1", "a", "b"},
         "kelvane2: --z-resolution: the z resolution is given more than once"},
        {{"--z-resolutions", "0.1", "a", "b"}, "kelvane2: --z-resolutions: unknown option"},
        {{"--frob", "a", "b"}, "kelvane2: --frob: unknown option"},
        {{"--record-ends"}, "kelvane2: --record-ends: needs the record ends (none, lf or crlf)"},
        {{"--record-ends", "CRLF", "a", "b"},
         "kelvane2: --record-ends: the record ends are none, lf or crlf, not 'CRLF'"},
        {{"--record-ends=cr", "a", "b"},
         "kelvane2: --record-ends: the record ends are none, lf or crlf, not 'cr'"},
        {{"--record-ends=", "a", "b"},
         "kelvane2: --record-ends: the record ends are none, lf or crlf, not ''"},
        {{"--record-ends", "a", "b"},
         "kelvane2: --record-ends: the record ends are none, lf or crlf, not 'a'"},
        {{"--record-ends", "lf", "-d", dir, "--record-ends=lf", "a"},
         "kelvane2: --record-ends: given more than once"},
        {{"--record-end", "lf", "a", "b"}, "kelvane2: --record-end: unknown option"},
        {{"-d"}, "kelvane2: -d: needs the output directory"},
        {{"-d", dir}, "kelvane2: -d: no INPUT to convert"},
        {{"-d", dir, "-d", dir, "a"}, "kelvane2: -d: given more than once"},
        {{"--preview"}, "kelvane2: --preview: needs the PNG file to write"},
        {{"--preview=", "a", "b"}, "kelvane2: --preview: needs the PNG file to write"},
        {{"--preview", "a.png", "--preview=b.png", "a", "b"},
         "kelvane2: --preview: given more than once"},
        {{"--preview", "p.png", "-d", dir, "a"},
         "kelvane2: --preview: takes one INPUT and OUTPUT, not -d OUTDIR"},
        {{"--preview", "-", "a", "b"},
         "kelvane2: --preview: needs a file name; the picture cannot go to standard output"},
        {{"--preview", "", "a", "b"}, "kelvane2: --preview: needs the PNG file to write"},
        // A repeated -d or --preview is refused before its value is looked at; a repeated
        // -z or --record-ends is told it needs a value first.
        {{"--preview", "a.png", "--preview"}, "kelvane2: --preview: given more than once"},
        {{"-d", dir, "-qd"}, "kelvane2: -d: given more than once"},
        {{"-z", "1", "-z"}, "kelvane2: -z: needs the z resolution (1, 0.1 or 0.01)"},
        {{"--record-ends", "lf", "--record-ends"},
         "kelvane2: --record-ends: needs the record ends (none, lf or crlf)"},
        // Long options are never abbreviated, and take no value they do not need.
        {{"--he"}, "kelvane2: --he: unknown option"},
        {{"--vers"}, "kelvane2: --vers: unknown option"},
        {{"--z-res", "0.1", "a", "b"}, "kelvane2: --z-res: unknown option"},
        {{"--prev=p.png", "a", "b"}, "kelvane2: --prev=p.png: unknown option"},
        {{"--help=yes"}, "kelvane2: --help=yes: unknown option"},
        {{"--version="}, "kelvane2: --version=: unknown option"},
        {{"-xh"}, "kelvane2: -x: unknown option"},
    };
    // Whether or not POSIXLY_CORRECT is set, which would make a getopt parser stop at the
    // first operand.
    for (const bool posixly_correct : {false, true})
    {
        SCOPED_TRACE(posixly_correct ? "POSIXLY_CORRECT=1" : "");
        if (posixly_correct)
        {
            ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
        }
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.line);
            const ChildResult r = run_kelvane(c.args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.line + kSeeHelp + "\n");
        }
        // Options after the operands still count.
        const ChildResult r = run_kelvane({"a", "-q", "b", "-z"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("kelvane2: -z: needs the z resolution (1, 0.1 or 0.01)") +
                             kSeeHelp + "\n");
    }
    unsetenv("POSIXLY_CORRECT");
}

TEST(CommandLine, FailuresExitOneWithOneLineAndLeaveNoDem)
{
    fixture::TempDir temp;
    const std::string good = temp.file("good").string();
    write_fixture(good, fixture::sample_1107(), FileNames::kUpperCase);
    const std::string broken = temp.file("broken").string();
    write_fixture(broken, fixture::sample_1107(), FileNames::kUpperCase);
    fs::remove(temp.file("broken/1107XREF.DDF"));
    const std::string lower_broken = temp.file("lower_broken").string();
    write_fixture(lower_broken, fixture::sample_1107(), FileNames::kLowerCase);
    fs::remove(temp.file("lower_broken/1107spdm.ddf"));
    // Modules that open but cannot be read: a link to /proc/self/mem, a regular file whose
    // first read fails with EIO, not an empty file. One metadata module, and CEL0.
    const std::string unreadable_ldef = temp.file("unreadable_ldef").string();
    write_fixture(unreadable_ldef, fixture::sample_1107(), FileNames::kUpperCase);
    fs::remove(temp.file("unreadable_ldef/1107LDEF.DDF"));
    fs::create_symlink("/proc/self/mem", temp.file("unreadable_ldef/1107LDEF.DDF"));
    const std::string unreadable_cel0 = temp.file("unreadable_cel0").string();
    write_fixture(unreadable_cel0, fixture::sample_1107(), FileNames::kLowerCase);
    fs::remove(temp.file("unreadable_cel0/1107cel0.ddf"));
    fs::create_symlink("/proc/self/mem", temp.file("unreadable_cel0/1107cel0.ddf"));
    const std::string empty = temp.file("empty").string();
    fs::create_directories(empty);
    const std::string two = temp.file("two").string();
    write_fixture(two, fixture::sample_1107(), FileNames::kUpperCase);
    write_fixture(two, other_transfer("1183"), FileNames::kLowerCase);
    const std::string not_archive = temp.file("not.tar.gz").string();
    ASSERT_TRUE(fixture::write_bytes(not_archive, fixture::text_bytes("plain text, no tar")));
    // A gzip stream cut in the middle of an incompressible module, so that the cut comes
    // well after the first member.
    const fs::path padded = temp.file("padded");
    write_fixture(padded, fixture::sample_1107(), FileNames::kUpperCase);
    fixture::Bytes noise(1 << 20);
    std::uint32_t state = 1107;
    for (auto& byte : noise)
    {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    ASSERT_TRUE(fixture::write_bytes(padded / "1107DQHL.DDF", noise));
    const std::string cut = temp.file("cut.tar.gz").string();
    ASSERT_EQ(run_child({"tar", "czf", cut, "-C", padded.string(), "1107CEL0.DDF", "1107DQHL.DDF"})
                  .status,
              0);
    const std::vector<std::uint8_t> whole = fixture::file_bytes(cut);
    ASSERT_GT(whole.size(), noise.size());
    ASSERT_TRUE(fixture::write_bytes(
        cut, std::vector<std::uint8_t>(whole.begin(),
                                       whole.begin() + static_cast<long>(whole.size() / 2))));
    const std::string no_transfer = temp.file("none.tar").string();
    ASSERT_EQ(run_child({"tar", "cf", no_transfer, "-C", good, "1107CATD.DDF"}).status, 0);

    const std::string out = temp.file("out.dem").string();
    const std::string missing_dir = temp.file("no_such_dir/out.dem").string();
    struct Case
    {
        std::string input;
        std::string output;
        std::string line; // the whole of standard error with -q
    };
    const Case cases[] = {
        {temp.file("9999").string(), out,
         "kelvane2: " + temp.file("9999").string() + ": cannot open " +
             temp.file("9999cel0.ddf").string() + " (nor " + temp.file("9999CEL0.DDF").string() +
             ")"},
        {broken + "/1107", out,
         "kelvane2: " + broken + "/1107: cannot open " + broken + "/1107xref.ddf (nor " + broken +
             "/1107XREF.DDF)"},
        {unreadable_ldef + "/1107", out,
         "kelvane2: " + unreadable_ldef + "/1107LDEF.DDF: cannot read: Input/output error"},
        {unreadable_cel0 + "/1107", out,
         "kelvane2: " + unreadable_cel0 + "/1107cel0.ddf: cannot read: Input/output error"},
        {lower_broken + "/1107cel0.ddf", out,
         "kelvane2: " + lower_broken + "/1107cel0.ddf: cannot open " + lower_broken +
             "/1107spdm.ddf (nor " + lower_broken + "/1107SPDM.DDF)"},
        {empty, out,
         "kelvane2: " + empty +
             ": no transfer in the directory (no file named like "
             "1107CEL0.DDF)"},
        {two, out,
         "kelvane2: " + two +
             ": the directory holds 2 transfers (1107, 1183); name one by its "
             "path and prefix"},
        {no_transfer, out,
         "kelvane2: " + no_transfer +
             ": no transfer in the archive (no member named like "
             "1107CEL0.DDF)"},
        {good + "/1107", missing_dir,
         "kelvane2: " + missing_dir + ": cannot create: No such file or directory"},
        {good + "/1107", empty, "kelvane2: " + empty + ": cannot create: Is a directory"},
        {good + "/1107", "/dev/full",
         "kelvane2: /dev/full: cannot write the DEM: No space left on device"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        fs::remove(out);
        const ChildResult quiet = run_kelvane({"-q", c.input, c.output});
        EXPECT_EQ(quiet.status, 1);
        EXPECT_EQ(quiet.out, "");
        EXPECT_EQ(quiet.err, c.line + "\n");
        // Without -q the readers' messages may come first; the failure is still the last line.
        const ChildResult loud = run_kelvane({c.input, c.output});
        EXPECT_EQ(loud.status, 1);
        EXPECT_TRUE(ends_with(loud.err, "\n" + c.line + "\n") || loud.err == c.line + "\n")
            << loud.err;
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    // Archive failures name libarchive's reason, which is the library's own text.
    struct ArchiveCase
    {
        std::string input;
        std::string starts;
    };
    const ArchiveCase archive_cases[] = {
        {not_archive, "kelvane2: " + not_archive + ": cannot read the archive: "},
        {cut, "kelvane2: " + cut + ": cannot read the archive"},
    };
    for (const auto& c : archive_cases)
    {
        SCOPED_TRACE(c.input);
        const ChildResult r = run_kelvane({"-q", c.input, out});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.compare(0, c.starts.size(), c.starts), 0) << r.err;
        EXPECT_EQ(lines_in(r.err), 1) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

// A write cut short (here by a file-size limit) leaves no file of its own: neither a cut
// DEM nor the temporary file, and a DEM that was there before keeps every byte.
TEST(CommandLine, AWriteCutShortLeavesTheOldDemAndNoOtherFile)
{
    fixture::TempDir temp;
    write_fixture(temp.file("t"), fixture::sample_1107(), FileNames::kUpperCase);
    const std::string input = temp.file("t/1107").string();
    const fixture::Bytes old_dem = fixture::text_bytes("an earlier DEM, to be kept whole");
    RunSetup setup;
    setup.file_size = 4096; // the DEM is some hundred kilobytes
    for (const bool batch : {false, true})
    {
        for (const bool existing : {false, true})
        {
            SCOPED_TRACE(std::string(batch ? "batch" : "single") +
                         (existing ? ", over an old DEM" : ", new"));
            const fs::path folder = temp.file(batch ? "out" : "single");
            fs::remove_all(folder);
            fs::create_directories(folder);
            const fs::path dem = folder / "1107.dem";
            if (existing)
            {
                ASSERT_TRUE(fixture::write_bytes(dem, old_dem));
            }
            const ChildResult r = batch ? run_kelvane({"-q", "-d", folder.string(), input}, setup)
                                        : run_kelvane({"-q", input, dem.string()}, setup);
            EXPECT_EQ(r.status, 1);
            const std::string line =
                "kelvane2: " + dem.string() + ": cannot write the DEM: File too large\n";
            EXPECT_EQ(r.err, batch ? line + "kelvane2: 0 of 1 transfers converted\n" : line);
            if (existing)
            {
                EXPECT_EQ(fixture::names_in(folder), std::vector<std::string>{"1107.dem"});
                EXPECT_BYTES_EQ(fixture::file_bytes(dem), old_dem);
            }
            else
            {
                EXPECT_EQ(fixture::names_in(folder), std::vector<std::string>{});
            }
        }
    }
}

// An output that is one of the input files (a module, the archive, the same file by a link)
// is refused with one line, and every input keeps its bytes.
TEST(CommandLine, AnOutputThatIsAnInputIsRefused)
{
    fixture::TempDir temp;
    const fs::path t = temp.file("t");
    write_fixture(t, fixture::sample_1107(), FileNames::kUpperCase);
    const std::string archive = temp.file("1107.tar.gz").string();
    ASSERT_EQ(run_child({"tar", "czf", archive, "-C", t.string(), "."}).status, 0);
    fs::create_hard_link(archive, temp.file("archive_link.tar.gz"));
    fs::create_symlink(t / "1107XREF.DDF", temp.file("xref_link.dem"));
    fs::create_directories(temp.file("dems"));
    fs::create_hard_link(t / "1107CEL0.DDF", temp.file("dems/1107.dem"));
    const auto snapshot = [&]()
    {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const auto& name : fixture::names_in(t))
        {
            bytes.push_back(fixture::file_bytes(t / name));
        }
        bytes.push_back(fixture::file_bytes(archive));
        return bytes;
    };
    const auto before = snapshot();
    const std::string prefix = (t / "1107").string();
    const std::string cel0 = (t / "1107CEL0.DDF").string();
    const std::string ldef = (t / "1107LDEF.DDF").string();
    const std::string xref = (t / "1107XREF.DDF").string();
    const std::string xref_link = temp.file("xref_link.dem").string();
    const std::string archive_link = temp.file("archive_link.tar.gz").string();
    const std::string batch_dem = temp.file("dems/1107.dem").string();
    struct Case
    {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{prefix, cel0},
         "kelvane2: " + cel0 + ": is the module " + cel0 + " of the transfer; not written over\n"},
        {{t.string(), ldef},
         "kelvane2: " + ldef + ": is the module " + ldef + " of the transfer; not written over\n"},
        {{prefix, xref_link},
         "kelvane2: " + xref_link + ": is the module " + xref +
             " of the transfer; not written over\n"},
        {{cel0, cel0}, "kelvane2: " + cel0 + ": is the input " + cel0 + "; not written over\n"},
        {{archive, archive},
         "kelvane2: " + archive + ": is the input " + archive + "; not written over\n"},
        {{archive, archive_link},
         "kelvane2: " + archive_link + ": is the input " + archive + "; not written over\n"},
        {{"-d", temp.file("dems").string(), prefix},
         "kelvane2: " + batch_dem + ": is the module " + cel0 +
             " of the transfer; not written over\nkelvane2: 0 of 1 transfers converted\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-q");
        const ChildResult r = run_kelvane(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(snapshot() == before) << "an input was changed";
        EXPECT_EQ(fixture::names_in(t).size(), 7U) << "a file was left beside the modules";
    }
}

// An answer file written on Windows: every line, the key presses' too, ends in CR LF.
TEST(CommandLine, TheDialogueTakesAnswersEndingInCrLf)
{
    fixture::TempDir temp;
    write_fixture(temp.file("t"), fixture::sample_1107(), FileNames::kLowerCase);
    const std::vector<std::uint8_t> expected = dialogue_dem(temp.file("t"), "1107", "lf.dem");
    for (const auto kind : {fixture::ChildInput::kPipe, fixture::ChildInput::kFile})
    {
        RunSetup setup;
        setup.working_dir = temp.file("t");
        setup.input = "\r\n1107\r\ncrlf.dem\r\n\r\n";
        setup.input_kind = kind;
        const ChildResult r = run_child({kBinary}, setup);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("**Cannot open"), std::string::npos) << r.out;
        EXPECT_BYTES_EQ(fixture::file_bytes(temp.file("t/crlf.dem")), expected);
        EXPECT_EQ(fixture::names_in(temp.file("t")).size(), 9U) << "a file named with a CR";
        fs::remove(temp.file("t/crlf.dem"));
    }
}

// The dialogue says so on one line and asks for the output again.
TEST(CommandLine, TheDialogueAsksAgainForAnOutputThatIsAModule)
{
    fixture::TempDir temp;
    write_fixture(temp.file("t"), fixture::sample_1107(), FileNames::kLowerCase);
    const std::vector<std::uint8_t> cel0 = fixture::file_bytes(temp.file("t/1107cel0.ddf"));
    const std::vector<std::uint8_t> expected = dialogue_dem(temp.file("t"), "1107", "first.dem");
    RunSetup setup;
    setup.working_dir = temp.file("t");
    setup.input = "\n1107\n1107cel0.ddf\nout.dem\n\n";
    const ChildResult r = run_child({kBinary}, setup);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n**1107cel0.ddf is the module 1107cel0.ddf; it is not written "
                         "over**\n\n\nInput the name of the output DEM file\n"),
              std::string::npos)
        << r.out;
    EXPECT_BYTES_EQ(fixture::file_bytes(temp.file("t/1107cel0.ddf")), cel0);
    EXPECT_BYTES_EQ(fixture::file_bytes(temp.file("t/out.dem")), expected);
}

// What is not a transfer fails on the command line with one line naming the module and the
// first problem, and leaves no DEM; the dialogue writes its DEM but exits 1. A short CEL0
// module is a warning, shown even with -q, and converts.
TEST(CommandLine, WhatIsNotATransferFailsWithOneLine)
{
    fixture::TempDir temp;
    const fixture::TransferPlan sample = fixture::sample_1107();
    const auto transfer_with =
        [&](const std::string& name, const std::function<void(fixture::Modules&)>& change)
    {
        const fs::path folder = temp.file(name);
        fs::create_directories(folder);
        fixture::Modules modules = fixture::build_transfer(sample);
        change(modules);
        EXPECT_TRUE(fixture::write_transfer(folder, "1107", modules, FileNames::kLowerCase));
        return (folder / "1107").string();
    };
    const auto plan_with =
        [&](const std::string& name, const std::function<void(fixture::TransferPlan&)>& change)
    {
        fixture::TransferPlan plan = sample;
        change(plan);
        const fs::path folder = temp.file(name);
        fs::create_directories(folder);
        EXPECT_TRUE(fixture::write_transfer(folder.string(), "1107", fixture::build_transfer(plan),
                                            FileNames::kLowerCase));
        return (folder / "1107").string();
    };
    const auto all_modules = [](const fixture::Bytes& bytes)
    {
        return [bytes](fixture::Modules& modules)
        {
            for (auto& module : modules)
            {
                module.second = bytes;
            }
        };
    };
    const std::string empty = transfer_with("empty", all_modules({}));
    const std::string text =
        transfer_with("text", all_modules(fixture::text_bytes("just some text\nin six files\n")));
    const std::string directory = transfer_with("directory", [](fixture::Modules&) {});
    fs::remove(temp.file("directory/1107iref.ddf"));
    fs::create_directories(temp.file("directory/1107iref.ddf"));
    // A FIFO would wait for a writer for ever, a link to /dev/zero never end.
    const std::string fifo = transfer_with("fifo", [](fixture::Modules&) {});
    fs::remove(temp.file("fifo/1107cel0.ddf"));
    ASSERT_EQ(mkfifo(temp.file("fifo/1107cel0.ddf").c_str(), 0600), 0);
    const std::string zero = transfer_with("zero", [](fixture::Modules&) {});
    fs::remove(temp.file("zero/1107ldef.ddf"));
    fs::create_symlink("/dev/zero", temp.file("zero/1107ldef.ddf"));
    const std::string no_rows =
        plan_with("no_rows", [](fixture::TransferPlan& p) { p.ldef_rows = "0"; });
    const std::string no_columns =
        plan_with("no_columns", [](fixture::TransferPlan& p) { p.ldef_cols = "-3"; });
    const std::string spacing =
        plan_with("spacing", [](fixture::TransferPlan& p) { p.spacing = 5; });
    const std::string zone = plan_with("zone", [](fixture::TransferPlan& p) { p.hdat = "XYZ"; });
    const std::string type =
        transfer_with("type",
                      [](fixture::Modules& modules)
                      {
                          fixture::Bytes& ddsh = modules.at("DDSH");
                          const std::string code = "BI16";
                          const auto at =
                              std::search(ddsh.begin(), ddsh.end(), code.begin(), code.end());
                          ASSERT_NE(at, ddsh.end());
                          *(at + 1) = 'X';
                      });
    const std::string no_row = transfer_with("no_row",
                                             [&](fixture::Modules& modules)
                                             {
                                                 const fixture::Iso8211Builder cel0 =
                                                     fixture::cel0_module(sample);
                                                 modules.at("CEL0").resize(cel0.record_offset(1));
                                             });
    const std::string short_cel0 =
        transfer_with("short",
                      [&](fixture::Modules& modules)
                      {
                          const fixture::Iso8211Builder cel0 = fixture::cel0_module(sample);
                          modules.at("CEL0").resize(cel0.record_offset(11));
                      });

    struct Case
    {
        std::string input;
        std::string line;
    };
    // DDSH is read first.
    const std::string ddsh_broken = "not a transfer: the DDSH module is broken: ";
    const Case cases[] = {
        {empty, "kelvane2: " + empty + "ddsh.ddf: " + ddsh_broken +
                    "the file ends inside the data descriptive record"},
        {text, "kelvane2: " + text + "ddsh.ddf: " + ddsh_broken +
                   "the data descriptive record's leader gives no record length"},
        {directory, "kelvane2: " + directory + ": " + directory + "iref.ddf is not a regular file"},
        {fifo, "kelvane2: " + fifo + ": " + fifo + "cel0.ddf is not a regular file"},
        {zero, "kelvane2: " + zero + ": " + zero + "ldef.ddf is not a regular file"},
        {no_rows,
         "kelvane2: " + no_rows + "ldef.ddf: not a transfer: LDEF declares 0 rows and 339 columns"},
        {no_columns, "kelvane2: " + no_columns +
                         "ldef.ddf: not a transfer: LDEF declares 25 rows and -3 columns"},
        {spacing, "kelvane2: " + spacing + "iref.ddf: not a transfer: error reading grid spacing"},
        {zone, "kelvane2: " + zone +
                   "xref.ddf: not a transfer: the XREF horizontal datum \"XYZ\" is none of NAS "
                   "(NAD27), NAX (NAD83), WGC (WGS72) and WGE (WGS84)"},
        {type, "kelvane2: " + type +
                   "ddsh.ddf: not a transfer: the DDSH elevation type \"BX16\" is neither BI16 "
                   "nor BFP32"},
        {no_row, "kelvane2: " + no_row + "cel0.ddf: not a transfer: no CEL0 row could be read"},
    };
    const std::string out = temp.file("out.dem").string();
    RunSetup limited;
    limited.time_limit = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const ChildResult r = run_kelvane({"-q", c.input, out}, limited);
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.line + "\n");
        EXPECT_FALSE(fs::exists(out));
        const ChildResult loud = run_kelvane({c.input, out}, limited);
        EXPECT_EQ(loud.status, 1);
        EXPECT_TRUE(ends_with(loud.err, c.line + "\n")) << loud.err;
        EXPECT_FALSE(fs::exists(out));
    }

    // -d counts none of them as converted.
    std::vector<std::string> batch = {"-q", "-d", temp.file("dems").string()};
    fs::create_directories(temp.file("dems"));
    for (const auto& c : cases)
    {
        batch.push_back(c.input);
    }
    const ChildResult r = run_kelvane(batch, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.err, "\nkelvane2: 0 of 11 transfers converted\n")) << r.err;
    EXPECT_EQ(fixture::names_in(temp.file("dems")), std::vector<std::string>{});

    // The dialogue keeps its messages and writes the DEM, but the run fails.
    for (const char* input : {"empty/1107", "spacing/1107", "no_rows/1107"})
    {
        SCOPED_TRACE(input);
        RunSetup setup;
        setup.working_dir = temp.path();
        setup.input = std::string("\n") + input + "\nout.dem\n\n";
        const ChildResult dialogue = run_child({kBinary}, setup);
        EXPECT_EQ(dialogue.status, 1);
        EXPECT_TRUE(fs::exists(out));
        fs::remove(out);
    }

    const ChildResult warned = run_kelvane({"-q", short_cel0, out});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.err, "kelvane2: " + short_cel0 +
                              ": CEL0 module holds 10 complete rows of 25; the rest are void.\n");
    EXPECT_TRUE(fs::exists(out));
}

// A run stopped by SIGINT, SIGTERM or SIGHUP removes its temporary file, keeps the old DEM
// and ends as the signal ends a program. The run is held where it waits for its INPUT, a
// FIFO named like an archive, which the command line opens after creating the output.
TEST(CommandLine, ASignalLeavesTheOldDemAndNoOtherFile)
{
    fixture::TempDir temp;
    const fs::path folder = temp.file("out");
    fs::create_directories(folder);
    const fs::path dem = folder / "1107.dem";
    const fixture::Bytes old_dem = fixture::text_bytes("an earlier DEM, to be kept whole");
    const std::string fifo = temp.file("held.tar").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(strsignal(signal_number));
        ASSERT_TRUE(fixture::write_bytes(dem, old_dem));
        const pid_t pid = fixture::spawn_child({kBinary, "-q", fifo, dem.string()});
        ASSERT_GT(pid, 0);
        // Until the temporary file is there beside the old DEM.
        bool started = false;
        for (int i = 0; i < 500 && !started; ++i)
        {
            started = fixture::names_in(folder).size() == 2;
            if (!started)
            {
                usleep(10000);
            }
        }
        EXPECT_TRUE(started) << "no temporary file beside the DEM";
        kill(pid, signal_number);
        const int status = fixture::wait_child(pid);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal_number);
        EXPECT_EQ(fixture::names_in(folder), std::vector<std::string>{"1107.dem"});
        EXPECT_BYTES_EQ(fixture::file_bytes(dem), old_dem);
    }
}

TEST(CommandLine, NotEnoughMemoryIsOneLine)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    fixture::TempDir temp;
    fixture::TransferPlan plan = fixture::sample_1107();
    // The largest grid accepted: its raw grid alone takes 32 MB, more than the limit leaves
    // beside the program (which converts the sample in less than 8 MB).
    plan.ldef_rows = "4096";
    plan.ldef_cols = "4096";
    write_fixture(temp.file("t"), plan, FileNames::kUpperCase);
    RunSetup setup;
    setup.address_space = rlim_t{32} << 20;
    const std::string input = temp.file("t/1107").string();
    const std::string out = temp.file("out.dem").string();
    const std::string line = "kelvane2: " + input +
                             ": conversion failed: Not enough memory for a grid of 4096 rows and "
                             "4096 columns; no DEM written.\n";
    const ChildResult quiet = run_kelvane({"-q", input, out}, setup);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, line);
    EXPECT_FALSE(fs::exists(out));
    const ChildResult loud = run_kelvane({input, out}, setup);
    EXPECT_EQ(loud.status, 1);
    EXPECT_TRUE(ends_with(loud.err, line)) << loud.err;
#endif
}

// A grid too large fails with one line; verbose, the readers' messages stop at the text of
// that failure, which the failure line then repeats.
TEST(CommandLine, GridTooLargeIsOneLineAfterTheReadersMessages)
{
    fixture::TempDir temp;
    fixture::TransferPlan plan = fixture::sample_1107();
    plan.ldef_rows = "5000";
    write_fixture(temp.file("t"), plan, FileNames::kUpperCase);
    const std::string input = temp.file("t/1107").string();
    const std::string out = temp.file("out.dem").string();
    const std::string text =
        "LDEF declares a grid of 5000 rows and 339 columns, more than 4096 of either; no DEM "
        "written.";
    const std::string line = "kelvane2: " + input + ": conversion failed: " + text + "\n";
    for (const char* level : {"-q", "--"})
    {
        SCOPED_TRACE(level);
        const ChildResult r = run_kelvane({level, input, out});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, line);
        EXPECT_FALSE(fs::exists(out));
    }
    const ChildResult verbose = run_kelvane({"-v", input, out});
    EXPECT_EQ(verbose.status, 1);
    EXPECT_TRUE(ends_with(verbose.err, "Detected 30m file type.  \n" + text + "\n" + line))
        << verbose.err;
    // Once there, once in the failure line: no earlier line of the run says it.
    EXPECT_EQ(verbose.err.find(text), verbose.err.size() - text.size() - 1 - line.size())
        << verbose.err;
    EXPECT_FALSE(fs::exists(out));
}

// A closed standard stream is never the DEM: console text would go into it.
TEST(CommandLine, ClosedStandardStreamsLeaveTheDemAsItIs)
{
    fixture::TempDir temp;
    write_fixture(temp.file("t"), fixture::sample_1107(), FileNames::kUpperCase);
    const std::vector<std::uint8_t> dialogue = dialogue_dem(temp.file("t"), "1107", "open.dem");
    const std::vector<std::uint8_t> expected = fixture::with_record_ends(dialogue, "");
    ASSERT_FALSE(expected.empty());
    const std::string out = temp.file("out.dem").string();
    for (const int fd : {0, 1, 2})
    {
        SCOPED_TRACE(fd);
        fs::remove(out);
        RunSetup setup;
        setup.closed = {fd};
        const ChildResult r = run_kelvane({temp.file("t/1107").string(), out}, setup);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_BYTES_EQ(fixture::file_bytes(out), expected);
    }
    for (const int fd : {1, 2})
    {
        SCOPED_TRACE(fd);
        RunSetup setup;
        setup.working_dir = temp.file("t");
        setup.input = "\n1107\nclosed.dem\n\n";
        setup.closed = {fd};
        const ChildResult r = run_child({kBinary}, setup);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_BYTES_EQ(fixture::file_bytes(temp.file("t/closed.dem")), dialogue);
    }
}

// Runs that share standard error (xargs -P) must not cut into each other's lines: every
// line goes out in one write call.
TEST(CommandLine, EachMessageLineIsOneWrite)
{
    fixture::TempDir temp;
    write_fixture(temp.file("a"), fixture::sample_1107(), FileNames::kUpperCase);
    write_fixture(temp.file("b"), other_transfer("1183"), FileNames::kLowerCase);
    fs::remove(temp.file("b/1183xref.ddf"));
    fs::create_directories(temp.file("dems"));
    RunSetup setup;
    setup.err_as_packets = true;
    const std::vector<std::vector<std::string>> runs = {
        {"-d", temp.file("dems").string(), temp.file("a").string(), temp.file("b").string(),
         temp.file("none").string()},
        {"-q", temp.file("b/1183").string(), temp.file("x.dem").string()},
        {"-q", "-x"},
    };
    for (const auto& args : runs)
    {
        SCOPED_TRACE(args[1]);
        const ChildResult r = run_kelvane(args, setup);
        EXPECT_NE(r.status, 0);
        ASSERT_FALSE(r.err_writes.empty());
        for (const auto& written : r.err_writes)
        {
            EXPECT_EQ(lines_in(written), 1) << written;
            EXPECT_TRUE(ends_with(written, "\n")) << written;
        }
    }
}

// Names from the command line and from archive members are printed with their control
// characters escaped, so no name can forge a line of its own or reach the terminal raw.
TEST(CommandLine, NamesInFailureLinesAreEscaped)
{
    fixture::TempDir temp;
    const std::string forged = "x\nkelvane2: 16 of 16 transfers converted\x1b[2J";
    const std::string shown = "x\\nkelvane2: 16 of 16 transfers converted\\x1B[2J";
    const std::string missing = temp.file(forged).string();
    const std::string prefix = temp.path().string() + "/";

    // Two transfers in one archive, one of them in a folder whose name holds a line end.
    const fs::path packed = temp.file("packed");
    write_fixture(packed / "a\tb\nc", fixture::sample_1107(), FileNames::kUpperCase);
    write_fixture(packed, other_transfer("1183"), FileNames::kUpperCase);
    const std::string archive = temp.file("two.tar").string();
    ASSERT_EQ(run_child({"tar", "cf", archive, "-C", packed.string(), "."}).status, 0);

    struct Case
    {
        std::string input;
        std::string line;
    };
    const Case cases[] = {
        {missing, "kelvane2: " + prefix + shown + ": cannot open " + prefix + shown +
                      "cel0.ddf (nor " + prefix + shown + "CEL0.DDF)"},
        {archive, "kelvane2: " + archive +
                      ": the archive holds 2 transfers (./1183, ./a\\tb\\nc/1107); it must hold "
                      "one"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const ChildResult r = run_kelvane({"-q", c.input, temp.file("out.dem").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.line + "\n");
    }

    // A warning names the INPUT the same way.
    fixture::TransferPlan short_plan = fixture::sample_1107();
    short_plan.ldef_rows = "30";
    write_fixture(temp.file(forged), short_plan, FileNames::kUpperCase);
    const ChildResult warned = run_kelvane({"-q", missing + "/1107", "-"});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.err, "kelvane2: " + prefix + shown +
                              "/1107: CEL0 module holds 25 complete rows of 30; the rest are "
                              "void.\n");
}

// A 13 KB transfer whose LDEF declares 32767 x 32767 would take gigabytes: it is refused at
// once, on the command line and in the dialogue.
// --- Transfers damaged in one value: refused, voided or warned, never plausible numbers ---

// 8 rows of 12 columns: fill at two corners, one void, elevations 182 to 282.
fixture::TransferPlan small_plan(fixture::Encoding encoding, fixture::Cel0Layout layout)
{
    fixture::TransferPlan plan =
        fixture::grid_plan(8, 12,
                           [](std::int32_t r, std::int32_t c)
                           {
                               if ((r == 0 && c == 0) || (r == 7 && c == 11))
                               {
                                   return fixture::kFillValue;
                               }
                               return r == 3 && c == 5
                                          ? fixture::kVoidValue
                                          : static_cast<std::int16_t>(182 + 10 * r + c);
                           });
    plan.encoding = encoding;
    plan.layout = layout;
    return plan;
}

// Takes `width` bytes off the end of the values of data record `record` (counted from 1),
// just before its field terminator: that record holds one value fewer.
void shorten_record(fixture::Modules& modules, const fixture::TransferPlan& plan,
                    std::size_t record, std::size_t width)
{
    const fixture::Iso8211Builder cel0 = fixture::cel0_module(plan);
    fixture::Bytes& bytes = modules.at("CEL0");
    const std::size_t terminator = cel0.record_offset(record) + cel0.record_size(record) - 1;
    ASSERT_EQ(bytes.at(terminator), 0x1E);
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(terminator - width),
                bytes.begin() + static_cast<std::ptrdiff_t>(terminator));
}

enum class Damage
{
    kConverts,   // status 0, no line, a DEM
    kWarns,      // status 0, the warning line, a DEM
    kNoTransfer, // status 1, the line, no DEM; the dialogue writes its DEM and exits 1
    kTooLarge    // status 1, the line, no DEM; the dialogue writes none either
};

struct DamageCase
{
    const char* name;
    fixture::Encoding encoding;
    fixture::Cel0Layout layout;
    std::function<void(fixture::TransferPlan&)> change;
    Damage outcome;
    // The module the line names ("ldef.ddf"), or "" for the INPUT, and what it says; the
    // dialogue shows `what` on a line of its own, less "not a transfer: ".
    const char* module;
    std::string what;
    // Bytes taken off the transfer after it is built; null for none.
    std::function<void(fixture::Modules&, const fixture::TransferPlan&)> cut = nullptr;
    // Options before INPUT; a case with options has no dialogue form.
    std::vector<std::string> options = {};
};

// Cells 13 on hold values: as they are in BFP32, and in BI16 those that 16 bits hold.
std::function<void(fixture::TransferPlan&)> set_cells(std::vector<float> values)
{
    return [values](fixture::TransferPlan& p)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            p.bfp32[13 + i] = values[i];
            if (values[i] >= -32768.0F && values[i] <= 32767.0F)
            {
                p.bi16[13 + i] = static_cast<std::int16_t>(values[i]);
            }
        }
    };
}

std::string too_large(const std::string& rows, const std::string& columns)
{
    return "conversion failed: LDEF declares a grid of " + rows + " rows and " + columns +
           " columns, more than 4096 of either; no DEM written.";
}

TEST(CommandLine, DamagedValuesAreRefusedVoidedOrWarnedInBothForms)
{
    using fixture::Cel0Layout;
    using fixture::Encoding;
    using fixture::TransferPlan;
    using Change = std::function<void(TransferPlan&)>;
    const std::string no_finite = "not a transfer: a corner coordinate is not a finite number";
    const std::string no_spacing = "not a transfer: error reading grid spacing";
    const auto no_type = [](const char* code)
    {
        return "not a transfer: the DDSH elevation type \"" + std::string(code) +
               "\" is neither BI16 nor BFP32";
    };
    const auto not_decimal = [](const char* text)
    {
        return "not a transfer: the IREF spacing \"" + std::string(text) +
               "\" is not a decimal number";
    };
    const auto unit = [](const char* text)
    { return Change([text](TransferPlan& p) { p.unit = text; }); };
    const auto unknown_unit = [](const char* text)
    {
        return "not a transfer: the DDSH elevation unit \"" + std::string(text) +
               "\" is neither METERS nor FEET";
    };
    const auto hdat = [](const char* text)
    { return Change([text](TransferPlan& p) { p.hdat = text; }); };
    const auto unknown_hdat = [](const char* text)
    {
        return "not a transfer: the XREF horizontal datum \"" + std::string(text) +
               "\" is none of NAS (NAD27), NAX (NAD83), WGC (WGS72) and WGE (WGS84)";
    };
    const auto vdat = [](const char* text)
    { return Change([text](TransferPlan& p) { p.vdat = text; }); };
    const auto unknown_vdat = [](const char* text)
    {
        return "not a transfer: the XREF vertical datum \"" + std::string(text) +
               "\" is neither NGVD nor NAVD";
    };
    // Sets byte `at` of record `record` of module to byte, after the transfer is built.
    const auto module_byte =
        [](const char* module, std::size_t record, std::size_t at, std::uint8_t byte)
    {
        return [=](fixture::Modules& m, const TransferPlan& p)
        {
            const fixture::Iso8211Builder b = fixture::module_builder(p, module);
            m.at(module).at(b.record_offset(record) + at) = byte;
        };
    };
    // The LDEF's own DDR field name one character shorter: NROW is no longer at byte 267.
    const auto shorter_ldef_name = [](fixture::Modules& m, const TransferPlan& p)
    {
        fixture::Iso8211Builder b = fixture::ldef_module(p);
        b.reshape(0,
                  [](std::vector<fixture::Field>& f, fixture::Widths&)
                  {
                      f.at(2) = fixture::Field(
                          "LDEF", fixture::ddr_field("1600;&", "Layer Definitio",
                                                     "MODN!RCID!CMNM!LLBL!CODE!NROW!NCOL!SORI!"
                                                     "SOCI!RWOO!CLOO!INTR",
                                                     "(A,I,3A,6I,A)"));
                  });
        m.at("LDEF") = b.bytes();
    };
    const auto zone = [](const char* text)
    { return Change([text](TransferPlan& p) { p.zone = text; }); };
    const auto zone_outside = [](const char* number)
    { return "not a transfer: the UTM zone " + std::string(number) + " is not one of 1 to 60"; };
    const auto spacing = [](const char* text)
    { return Change([text](TransferPlan& p) { p.spacing_text = text; }); };
    const auto corner = [](const char* text)
    { return Change([text](TransferPlan& p) { p.corners[5] = text; }); };
    const auto format = [](const char* text)
    { return Change([text](TransferPlan& p) { p.format = text; }); };
    const auto nothing = Change([](TransferPlan&) {});
    const Encoding bi16 = Encoding::kBi16;
    const Encoding bfp32 = Encoding::kBfp32;
    const Cel0Layout d = Cel0Layout::kD;
    const Cel0Layout r = Cel0Layout::kR;

    const DamageCase cases[] = {
        // BFP32 beyond 16 bits: voids (their DEM is checked in the sdts tests).
        {"BFP32 -40000 70000 -65000 -100000", bfp32, r,
         set_cells({-40000.0F, 70000.0F, -65000.0F, -100000.0F}), Damage::kConverts, "", ""},
        {"BFP32 -40000 at z 0.1",
         bfp32,
         r,
         set_cells({-40000.0F}),
         Damage::kConverts,
         "",
         "",
         nullptr,
         {"-z", "0.1"}},
        {"BFP32 -40000 at z 0.01",
         bfp32,
         d,
         set_cells({-40000.0F, 999.5F}),
         Damage::kConverts,
         "",
         "",
         nullptr,
         {"-z", "0.01"}},
        // LDEF counts read whole.
        {"NROW 65596 NCOL 65586", bi16, d,
         Change([](TransferPlan& p) { p.ldef_rows = "65596", p.ldef_cols = "65586"; }),
         Damage::kTooLarge, "", too_large("65596", "65586")},
        {"NCOL 65537", bi16, d, Change([](TransferPlan& p) { p.ldef_cols = "65537"; }),
         Damage::kTooLarge, "", too_large("8", "65537")},
        {"NROW 70000", bi16, d, Change([](TransferPlan& p) { p.ldef_rows = "70000"; }),
         Damage::kTooLarge, "", too_large("70000", "12")},
        {"NROW 4097", bi16, d, Change([](TransferPlan& p) { p.ldef_rows = "4097"; }),
         Damage::kTooLarge, "", too_large("4097", "12")},
        {"NROW of letters", bi16, d, Change([](TransferPlan& p) { p.ldef_rows = "ab"; }),
         Damage::kNoTransfer, "ldef.ddf", "not a transfer: the LDEF row count is not a number"},
        {"NCOL 12x", bi16, d, Change([](TransferPlan& p) { p.ldef_cols = "12x"; }),
         Damage::kNoTransfer, "ldef.ddf", "not a transfer: the LDEF column count is not a number"},
        // SPDM corners.
        {"corner nan", bi16, d, corner("nan"), Damage::kNoTransfer, "spdm.ddf", no_finite},
        {"corner inf", bi16, d, corner("inf"), Damage::kNoTransfer, "spdm.ddf", no_finite},
        {"corner 1e308", bi16, d, corner("1e308"), Damage::kNoTransfer, "spdm.ddf", no_finite},
        {"corner of letters", bi16, d, corner("north"), Damage::kNoTransfer, "spdm.ddf", no_finite},
        // XREF zones.
        {"zone ab", bi16, d, zone("ab"), Damage::kNoTransfer, "xref.ddf",
         "not a transfer: the UTM zone is not a number"},
        {"zone empty", bi16, d, zone(""), Damage::kNoTransfer, "xref.ddf",
         "not a transfer: the UTM zone is not a number"},
        {"zone 0", bi16, d, zone("0"), Damage::kNoTransfer, "xref.ddf", zone_outside("0")},
        {"zone 61", bi16, d, zone("61"), Damage::kNoTransfer, "xref.ddf", zone_outside("61")},
        {"zone 99", bi16, d, zone("99"), Damage::kNoTransfer, "xref.ddf", zone_outside("99")},
        {"zone -3", bi16, d, zone("-3"), Damage::kNoTransfer, "xref.ddf", zone_outside("-3")},
        {"zone 1000000", bi16, d, zone("1000000"), Damage::kNoTransfer, "xref.ddf",
         zone_outside("1000000")},
        // IREF spacings.
        {"spacing 100000", bi16, d, spacing("100000"), Damage::kNoTransfer, "iref.ddf", no_spacing},
        {"spacing 1", bi16, d, spacing("1.00000000"), Damage::kNoTransfer, "iref.ddf", no_spacing},
        {"spacing 1e308", bi16, d, spacing("1e308"), Damage::kNoTransfer, "iref.ddf",
         not_decimal("1e308")},
        {"spacing 0x1Ep0", bi16, d, spacing("0x1Ep0"), Damage::kNoTransfer, "iref.ddf",
         not_decimal("0x1Ep0")},
        {"spacing 30.0m", bi16, d, spacing("30.0m"), Damage::kNoTransfer, "iref.ddf",
         not_decimal("30.0m")},
        {"spacing 30.5", bi16, d, spacing("30.5"), Damage::kNoTransfer, "iref.ddf", no_spacing},
        // DDSH types.
        {"type BI32", bi16, d, format("BI32"), Damage::kNoTransfer, "ddsh.ddf", no_type("BI32")},
        {"type BI8", bi16, d, format("BI8"), Damage::kNoTransfer, "ddsh.ddf", no_type("BI8")},
        // DDSH units, XREF datums: codes that must be known.
        {"unit FEEX", bi16, d, unit("FEEX"), Damage::kNoTransfer, "ddsh.ddf", unknown_unit("FEEX")},
        {"unit XXXX", bfp32, r, unit("XXXX"), Damage::kNoTransfer, "ddsh.ddf",
         unknown_unit("XXXX")},
        {"horizontal datum NAQ", bi16, d, hdat("NAQ"), Damage::kNoTransfer, "xref.ddf",
         unknown_hdat("NAQ")},
        {"horizontal datum NA8", bfp32, r, hdat("NA8"), Damage::kNoTransfer, "xref.ddf",
         unknown_hdat("NA8")},
        {"vertical datum NAVX", bi16, d, vdat("NAVX"), Damage::kNoTransfer, "xref.ddf",
         unknown_vdat("NAVX")},
        // Module structures: broken, one line naming the module; well formed elsewhere, read
        // there.
        {"LDEF data directory terminator replaced", bi16, d, nothing, Damage::kNoTransfer,
         "ldef.ddf",
         "not a transfer: the LDEF module is broken: the first data record's directory does not "
         "end with a field terminator at the base address",
         module_byte("LDEF", 1, 38, 'x')},
        {"XREF DDR record length a letter", bi16, d, nothing, Damage::kNoTransfer, "xref.ddf",
         "not a transfer: the XREF module is broken: the data descriptive record's leader gives "
         "no record length",
         module_byte("XREF", 0, 2, 'x')},
        {"SPDM field terminator replaced", bfp32, r, nothing, Damage::kNoTransfer, "spdm.ddf",
         "not a transfer: the SPDM module is broken: the first data record's field SPDM does not "
         "end with a field terminator",
         module_byte("SPDM", 1, 52 + 8 + 20, 'x')},
        {"IREF base address a letter", bi16, d, nothing, Damage::kNoTransfer, "iref.ddf",
         "not a transfer: the IREF module is broken: the first data record's leader gives no base "
         "address",
         module_byte("IREF", 1, 14, 'x')},
        {"DDSH entry length one more", bi16, d, nothing, Damage::kNoTransfer, "ddsh.ddf",
         "not a transfer: the DDSH module is broken: the first data record's field 0001 does not "
         "end with a field terminator",
         module_byte("DDSH", 1, 29, '9')},
        {"LDEF name one character shorter", bi16, d, nothing, Damage::kConverts, "", "",
         shorter_ldef_name},
        // No elevation at all.
        {"every cell void or fill", bi16, r,
         Change(
             [](TransferPlan& p)
             {
                 for (std::size_t i = 0; i < p.bi16.size(); ++i)
                 {
                     p.bi16[i] = i % 2 == 0 ? fixture::kVoidValue : fixture::kFillValue;
                 }
             }),
         Damage::kNoTransfer, "cel0.ddf", "not a transfer: the grid holds no elevation"},
        {"every BFP32 cell beyond 16 bits", bfp32, d,
         Change([](TransferPlan& p) { std::fill(p.bfp32.begin(), p.bfp32.end(), 1e6F); }),
         Damage::kNoTransfer, "cel0.ddf", "not a transfer: the grid holds no elevation"},
        // Silent cuts, now said.
        {"CEL0 holds 3 rows more", bi16, d, Change([](TransferPlan& p) { p.ldef_rows = "5"; }),
         Damage::kWarns, "",
         "warning: CEL0 holds 3 rows more than the 5 LDEF declares; they are "
         "left out"},
        {"CEL0 holds 1 row more, leaderless BFP32", bfp32, r,
         Change([](TransferPlan& p) { p.ldef_rows = "7"; }), Damage::kWarns, "",
         "warning: CEL0 holds 1 row more than the 7 LDEF declares; it is left out"},
        {"leaderless BFP32 record one value short", bfp32, r, nothing, Damage::kWarns, "",
         "warning: 1 CEL0 record lacked 1 value of its row; that cell is void",
         [](fixture::Modules& m, const TransferPlan& p) { shorten_record(m, p, 4, 4); }},
        {"leaderless BI16 records one value short", bi16, r, nothing, Damage::kWarns, "",
         "warning: 2 CEL0 records lacked 2 values of their rows; those cells are void",
         [](fixture::Modules& m, const TransferPlan& p)
         {
             shorten_record(m, p, 6, 2);
             shorten_record(m, p, 3, 2);
         }},
        // Next to each limit: still a transfer.
        {"zone 1", bi16, d, zone("1"), Damage::kConverts, "", ""},
        {"unit feet in lower case", bi16, d, unit(" feet "), Damage::kConverts, "", ""},
        {"horizontal datum WGE", bfp32, r, hdat("WGE"), Damage::kConverts, "", ""},
        {"horizontal datum WGC", bi16, d, hdat("WGC"), Damage::kConverts, "", ""},
        {"zone 60", bi16, d, zone("60"), Damage::kConverts, "", ""},
        {"spacing 10.000000", bi16, d, spacing("10.000000"), Damage::kConverts, "", ""},
        {"spacing 30.000000", bi16, d, spacing("30.000000"), Damage::kConverts, "", ""},
        {"BFP32 -32768 and 32767", bfp32, r, set_cells({-32768.0F, 32767.0F}), Damage::kConverts,
         "", ""},
        {"BI16 -32768 and 32767", bi16, d, set_cells({-32768.0F, 32767.0F}), Damage::kConverts, "",
         ""},
        {"4096 rows of 2 columns", bi16, d,
         Change(
             [](TransferPlan& p)
             {
                 p.rows = 4096;
                 p.cols = 2;
                 p.bi16.assign(4096 * 2, 300);
             }),
         Damage::kConverts, "", ""},
    };

    fixture::TempDir temp;
    int n = 0;
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TransferPlan p = small_plan(c.encoding, c.layout);
        c.change(p);
        fixture::Modules modules = fixture::build_transfer(p);
        if (c.cut)
        {
            c.cut(modules, p);
        }
        const fs::path folder = temp.file("case" + std::to_string(n++));
        fs::create_directories(folder);
        ASSERT_TRUE(fixture::write_transfer(folder, "1107", modules, FileNames::kLowerCase));
        const std::string input = (folder / "1107").string();
        const std::string out = (folder / "out.dem").string();
        const bool converts = c.outcome == Damage::kConverts || c.outcome == Damage::kWarns;
        const std::string line =
            c.what.empty() ? "" : "kelvane2: " + input + c.module + ": " + c.what + "\n";

        std::vector<std::string> args = c.options;
        args.insert(args.begin(), "-q");
        args.push_back(input);
        args.push_back(out);
        const ChildResult cli = run_kelvane(args);
        EXPECT_EQ(cli.status, converts ? 0 : 1);
        EXPECT_EQ(cli.err, line);
        EXPECT_EQ(fs::exists(out), converts);
        fs::remove(out);
        if (!c.options.empty())
        {
            continue;
        }

        // The dialogue: its own line for what is wrong, its DEM unless the grid is too large.
        RunSetup setup;
        setup.working_dir = folder;
        setup.input = "\n1107\nout.dem\n\n";
        const ChildResult dialogue = run_child({kBinary}, setup);
        EXPECT_EQ(dialogue.status, converts ? 0 : 1) << dialogue.out;
        EXPECT_EQ(fs::exists(out), c.outcome != Damage::kTooLarge);
        std::string said = c.what;
        for (const std::string start : {"not a transfer: ", "conversion failed: "})
        {
            if (said.compare(0, start.size(), start) == 0)
            {
                said.erase(0, start.size());
            }
        }
        if (!said.empty())
        {
            EXPECT_NE(dialogue.out.find("\n" + said + "\n"), std::string::npos) << dialogue.out;
            // Once: a broken module is one line, and no reader after it adds one of its own.
            std::size_t times = 0;
            for (std::size_t at = dialogue.out.find(said); at != std::string::npos;
                 at = dialogue.out.find(said, at + 1))
            {
                ++times;
            }
            EXPECT_EQ(times, 1U) << dialogue.out;
        }
        // A broken LDEF may bring a value count warning of its own.
        if (c.outcome != Damage::kNoTransfer)
        {
            EXPECT_EQ(dialogue.out.find("warning:") != std::string::npos,
                      c.outcome == Damage::kWarns)
                << dialogue.out;
        }
    }
}

TEST(CommandLine, OversizedGridIsRefusedWithOneLine)
{
    fixture::TempDir temp;
    fixture::TransferPlan plan = fixture::sample_1107();
    plan.ldef_rows = "32767";
    plan.ldef_cols = "32767";
    write_fixture(temp.file("t"), plan, FileNames::kUpperCase);
    const std::string input = temp.file("t/1107").string();
    const std::string out = temp.file("out.dem").string();
    const std::string refusal = "LDEF declares a grid of 32767 rows and 32767 columns, more "
                                "than 4096 of either; no DEM written.";
    const ChildResult r = run_kelvane({"-q", input, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kelvane2: " + input + ": conversion failed: " + refusal + "\n");
    EXPECT_FALSE(fs::exists(out));

    RunSetup setup;
    setup.working_dir = temp.file("t");
    setup.input = "\n1107\nout.dem\n\n";
    const ChildResult dialogue = run_child({kBinary}, setup);
    EXPECT_EQ(dialogue.status, 1);
    EXPECT_NE(dialogue.out.find("\n" + refusal + "\nPress any key to continue\n"),
              std::string::npos)
        << dialogue.out;
    EXPECT_FALSE(fs::exists(temp.file("t/out.dem")));
}

// Archives whose members inflate past any transfer: the reading stops at the limit, with one
// line, before the memory or time such a member would take.
TEST(CommandLine, ArchiveMembersPastTheLimitsAreRefused)
{
    fixture::TempDir temp;
    const fs::path big = temp.file("big");
    write_fixture(big, fixture::sample_1107(), FileNames::kUpperCase);
    // Sparse files of zeros: they take no disk space and compress to almost nothing.
    const auto grow = [&](const char* module, std::uintmax_t size)
    { fs::resize_file(big / (std::string("1107") + module + ".DDF"), size); };
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, std::uintmax_t>> sizes;
        std::string what;
    };
    const std::uintmax_t mib = std::uintmax_t{1} << 20;
    const Case cases[] = {
        {"member", {{"CEL0", 128 * mib + 1}}, "archive member 1107CEL0.DDF is larger than 128 MiB"},
        {"archive",
         {{"CEL0", 100 * mib}, {"LDEF", 100 * mib}, {"SPDM", 57 * mib}},
         "archive holds more than 256 MiB of modules"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        write_fixture(big, fixture::sample_1107(), FileNames::kUpperCase);
        std::vector<std::string> tar = {"tar", "czf", temp.file("bomb.tar.gz").string(), "-C",
                                        big.string()};
        for (const auto& size : c.sizes)
        {
            grow(size.first, size.second);
        }
        for (const char* module : fixture::kModuleNames)
        {
            tar.push_back(fixture::module_file_name("1107", module, FileNames::kUpperCase));
        }
        ASSERT_EQ(run_child(tar).status, 0);
        ASSERT_LT(fs::file_size(temp.file("bomb.tar.gz")), 2 * mib);
        const std::string archive = temp.file("bomb.tar.gz").string();
        const ChildResult r = run_kelvane({archive, temp.file("out.dem").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kelvane2: " + archive + ": " + c.what + "\n");
        EXPECT_FALSE(fs::exists(temp.file("out.dem")));
    }
}

// A batch of two inputs for the memory limits: a 10 m BFP32 transfer in a tar.gz, then the
// small sample's folder, converted with -d under an address-space limit.
struct MemoryBatch
{
    fixture::TempDir temp;
    std::string archive;
    fs::path outdir;

    MemoryBatch()
    {
        fixture::GridOptions options;
        options.spacing = 10;
        fixture::TransferPlan plan;
        fixture::set_grid(plan, fixture::synthetic_grid(options));
        plan.encoding = fixture::Encoding::kBfp32;
        plan.spacing = 10;
        write_fixture(temp.file("ten"), plan, FileNames::kUpperCase);
        archive = temp.file("ten.tar.gz").string();
        EXPECT_EQ(run_child({"tar", "czf", archive, "-C", temp.file("ten").string(), "."}).status,
                  0);
        write_fixture(temp.file("small"), fixture::sample_1107(), FileNames::kUpperCase);
        outdir = temp.file("dems");
        fs::create_directories(outdir);
    }

    ChildResult run(rlim_t address_space)
    {
        RunSetup setup;
        setup.address_space = address_space;
        fs::remove(outdir / "1107.dem");
        return run_kelvane({"-q", "-d", outdir.string(), archive, temp.file("small/1107").string()},
                           setup);
    }
};

// Memory that runs out while an archive is read fails that transfer with one line; it does not
// end the process, so -d goes on with the next input.
TEST(CommandLine, MemoryRunningOutInAnArchiveIsOneLine)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    MemoryBatch batch;
    const std::string& archive = batch.archive;
    const fs::path& outdir = batch.outdir;
    const std::string short_of_memory =
        "kelvane2: " + archive + ": not enough memory to read the archive\n";
    const std::string other_line = "\nkelvane2: " + batch.temp.file("small/1107").string() + ": ";
    bool archive_ran_short = false;
    bool libraries_loaded = false;
    // From too little for the archive to enough for the whole conversion.
    for (rlim_t mib = 8; mib <= 64; mib += 2)
    {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        const ChildResult r = batch.run(mib << 20);
        ASSERT_GE(r.status, 0) << "ended by a signal: " << r.err;
        if (r.status == 0)
        {
            EXPECT_EQ(r.err, "kelvane2: 2 of 2 transfers converted\n");
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.err;
        // The archive's libraries, once loaded, stay in the address space. Just above the least
        // limit that holds them (less than half a MiB above it), what they leave is too little
        // for the other input as well: its output buffer or its grid cannot be had. At the
        // first limit of the sweep that holds them, the other input may so fail too, with a
        // line of its own for the memory; at each limit above, the archive's failure has given
        // back what it took and the other input converts.
        const bool loaded = r.err.find(") cannot be loaded: ") == std::string::npos;
        const bool first_loaded = loaded && !libraries_loaded;
        libraries_loaded = libraries_loaded || loaded;
        if (first_loaded && ends_with(r.err, "\nkelvane2: 0 of 2 transfers converted\n"))
        {
            EXPECT_EQ(lines_in(r.err), 3) << r.err;
            const std::size_t other = r.err.find(other_line);
            ASSERT_NE(other, std::string::npos) << r.err;
            EXPECT_NE(r.err.find("memory", other), std::string::npos) << r.err;
            continue;
        }
        // One line for the archive, then the other input still converts.
        EXPECT_EQ(lines_in(r.err), 2) << r.err;
        EXPECT_TRUE(ends_with(r.err, "\nkelvane2: 1 of 2 transfers converted\n")) << r.err;
        EXPECT_TRUE(fs::exists(outdir / "1107.dem"));
        archive_ran_short = archive_ran_short || r.err.find(short_of_memory) == 0;
    }
    EXPECT_TRUE(archive_ran_short) << "no limit made the archive reading run short";
#endif
}

// Memory that runs out anywhere in a batch fails transfers, each with one line, and never ends
// the process: a finer sweep of limits than the one above, through the range where the
// archive's libraries take the address space and the next transfer's converter is made.
TEST(CommandLine, MemoryRunningOutInABatchNeverEndsTheProcess)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    MemoryBatch batch;
    for (rlim_t kib = 36 * 1024; kib <= 50 * 1024; kib += 256)
    {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        const ChildResult r = batch.run(kib << 10);
        ASSERT_GE(r.status, 0) << "ended by a signal: " << r.err;
        ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;
        int converted = -1;
        for (int n = 0; n <= 2; ++n)
        {
            if (ends_with(r.err, "kelvane2: " + std::to_string(n) + " of 2 transfers converted\n"))
            {
                converted = n;
            }
        }
        ASSERT_NE(converted, -1) << r.err;
        // A line for each transfer not converted, then the count.
        EXPECT_EQ(lines_in(r.err), 1 + (2 - converted)) << r.err;
        EXPECT_EQ(r.status, converted == 2 ? 0 : 1) << r.err;
    }
#endif
}

// Memory that runs out anywhere in one conversion, on the command line or in the dialogue,
// fails it with one line and never ends the process by a signal; an existing OUTPUT keeps what
// it held and no temporary file is left. The limits swept start at the least that `kelvane2
// --version` runs in: below it the program cannot be loaded at all. Just above it the C++
// runtime may have had too little to set aside the memory it raises an exception in, and then
// ends the program at the first allocation that fails, before the program's own code runs.
TEST(CommandLine, MemoryRunningOutInOneConversionIsOneLine)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    fixture::TempDir temp;
    write_fixture(temp.file("small"), fixture::sample_1107(), FileNames::kUpperCase);
    const fs::path outdir = temp.file("out");
    fs::create_directories(outdir);
    const fs::path output = outdir / "1107.dem";
    const fixture::Bytes old = {'o', 'l', 'd', '\n'};
    rlim_t least = 0;
    for (rlim_t kib = 1024; kib <= 64 * 1024 && least == 0; kib += 64)
    {
        RunSetup setup;
        setup.address_space = kib << 10;
        least = run_kelvane({"--version"}, setup).status == 0 ? kib : 0;
    }
    ASSERT_NE(least, 0U) << "the program never ran";
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string answers;
        // The line of memory run short, on standard error or, in the dialogue, among its lines.
        std::string short_of_memory;
        bool on_error;
    };
    // Names in the temporary directory, short enough for the dialogue's answers.
    const Case cases[] = {
        {"command line",
         {"-q", "small/1107", "out/1107.dem"},
         "",
         "kelvane2: small/1107: not enough memory to convert the transfer\n",
         true},
        {"dialogue",
         {},
         "\nsmall/1107\nout/1107.dem\n\n",
         "Not enough memory to convert the transfer; no DEM written.\n",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool ran_short = false;
        bool converted = false;
        for (rlim_t kib = least; kib <= least + 8 * 1024; kib += 32)
        {
            SCOPED_TRACE(std::to_string(kib) + " KiB");
            ASSERT_TRUE(fixture::write_bytes(output, old));
            RunSetup setup;
            setup.address_space = kib << 10;
            setup.input = c.answers;
            setup.working_dir = temp.path();
            const ChildResult r = run_kelvane(c.args, setup);
            if (r.err == "terminate called without an active exception\n")
            {
                continue;
            }
            ASSERT_GE(r.status, 0) << "ended by a signal: " << r.err;
            fixture::Bytes now;
            ASSERT_TRUE(fixture::read_bytes(output, now));
            EXPECT_EQ(std::distance(fs::directory_iterator(outdir), fs::directory_iterator()), 1);
            if (r.status == 0)
            {
                EXPECT_EQ(r.err, "");
                EXPECT_NE(now, old);
                converted = true;
                continue;
            }
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(now, old);
            if (c.on_error)
            {
                EXPECT_EQ(lines_in(r.err), 1) << r.err;
                ran_short = ran_short || r.err == c.short_of_memory;
            }
            else
            {
                ran_short = ran_short || ends_with(r.out, c.short_of_memory);
            }
        }
        EXPECT_TRUE(ran_short) << "no limit made the conversion run short of memory";
        EXPECT_TRUE(converted) << "no limit was enough for the conversion";
    }
#endif
}

// --- Many transfers: -d OUTDIR ---

TEST(Batch, ABrokenTransferDoesNotStopTheOthers)
{
    fixture::TempDir temp;
    write_fixture(temp.file("a"), fixture::sample_1107(), FileNames::kUpperCase);
    write_fixture(temp.file("b"), other_transfer("1183"), FileNames::kLowerCase);
    write_fixture(temp.file("c"), other_transfer("2001"), FileNames::kUpperCase);
    fs::remove(temp.file("c/2001XREF.DDF"));
    const std::string archive = temp.file("b.tar.gz").string();
    ASSERT_EQ(run_child({"tar", "czf", archive, "-C", temp.path().string(), "b"}).status, 0);
    const std::vector<std::uint8_t> dem_a =
        dialogue_dem_without_ends(temp.file("a"), "1107", "a.dem");
    const std::vector<std::uint8_t> dem_b =
        dialogue_dem_without_ends(temp.file("b"), "1183", "b.dem");
    ASSERT_FALSE(dem_a.empty());
    ASSERT_FALSE(dem_b.empty());
    ASSERT_NE(dem_a, dem_b);

    const fs::path outdir = temp.file("dems");
    fs::create_directories(outdir);
    // A DEM left by an earlier run is not one of this run's, so it is replaced.
    ASSERT_TRUE(fixture::write_bytes(outdir / "1183.dem", fixture::text_bytes("stale")));
    const std::string c = temp.file("c/2001CEL0.DDF").string();
    for (const bool quiet : {true, false})
    {
        SCOPED_TRACE(quiet ? "-q" : "not quiet");
        std::vector<std::string> args = {"-d", outdir.string(), temp.file("a").string(), c,
                                         archive};
        if (quiet)
        {
            args.insert(args.begin(), "-q");
        }
        const ChildResult r = run_kelvane(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        const std::string failure = "kelvane2: " + c + ": cannot open " +
                                    temp.file("c/2001xref.ddf").string() + " (nor " +
                                    temp.file("c/2001XREF.DDF").string() + ")\n";
        const std::string summary = "kelvane2: 2 of 3 transfers converted\n";
        if (quiet)
        {
            EXPECT_EQ(r.err, failure + summary);
        }
        else
        {
            EXPECT_NE(r.err.find(failure), std::string::npos) << r.err;
            EXPECT_TRUE(ends_with(r.err, "\n" + summary)) << r.err;
        }
        EXPECT_BYTES_EQ(fixture::file_bytes(outdir / "1107.dem"), dem_a);
        EXPECT_BYTES_EQ(fixture::file_bytes(outdir / "1183.dem"), dem_b);
        EXPECT_FALSE(fs::exists(outdir / "2001.dem"));
    }

    // -d takes --record-ends for every INPUT.
    const ChildResult all =
        run_kelvane({"-q", "--record-ends", "lf", "-d", outdir.string(),
                     temp.file("a/1107").string(), temp.file("b/1183ldef.ddf").string()});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "kelvane2: 2 of 2 transfers converted\n");
    EXPECT_BYTES_EQ(fixture::file_bytes(outdir / "1107.dem"),
                    fixture::with_record_ends(dialogue_dem(temp.file("a"), "1107", "a.dem"), "\n"));
    EXPECT_BYTES_EQ(fixture::file_bytes(outdir / "1183.dem"),
                    fixture::with_record_ends(dialogue_dem(temp.file("b"), "1183", "b.dem"), "\n"));
}

TEST(Batch, ADemOfTheSameRunIsNeverWrittenOver)
{
    fixture::TempDir temp;
    write_fixture(temp.file("a"), fixture::sample_1107(), FileNames::kUpperCase);
    // Same prefix, other elevations: a DEM written over would show.
    write_fixture(temp.file("b"), other_transfer("1107"), FileNames::kUpperCase);
    const std::vector<std::uint8_t> dem_a =
        dialogue_dem_without_ends(temp.file("a"), "1107", "a.dem");
    const std::vector<std::uint8_t> dem_b =
        dialogue_dem_without_ends(temp.file("b"), "1107", "b.dem");
    ASSERT_NE(dem_a, dem_b);

    const fs::path outdir = temp.file("dems");
    fs::create_directories(outdir);
    const std::string a = temp.file("a/1107").string();
    const std::string b = temp.file("b").string();
    const ChildResult r = run_kelvane({"-q", "-d", outdir.string(), a, b, a});
    EXPECT_EQ(r.status, 1);
    const std::string dem = (outdir / "1107.dem").string();
    EXPECT_EQ(r.err, "kelvane2: " + b + ": " + dem + " was written from " + a +
                         " earlier in this run; not written over\n"
                         "kelvane2: " +
                         a + ": " + dem + " was written from " + a +
                         " earlier in this run; not written over\n"
                         "kelvane2: 1 of 3 transfers converted\n");
    EXPECT_BYTES_EQ(fixture::file_bytes(outdir / "1107.dem"), dem_a);
}

// Runs at the same time that write DEMs of one name (archives of one prefix, converted with
// -d into one folder) each put a whole DEM in place: the one left is one of them, never a
// mix, and no temporary file stays.
TEST(Batch, ParallelRunsWithOnePrefixNeverMixADem)
{
    fixture::TempDir temp;
    constexpr int kRuns = 8;
    std::vector<std::string> archives;
    std::vector<std::vector<std::uint8_t>> dems;
    for (int i = 0; i < kRuns; ++i)
    {
        const fs::path folder = temp.file("t" + std::to_string(i));
        write_fixture(folder, other_transfer("1107", 2000 + static_cast<std::uint64_t>(i)),
                      FileNames::kUpperCase);
        archives.push_back(temp.file("t" + std::to_string(i) + ".tar.gz").string());
        ASSERT_EQ(run_child({"tar", "czf", archives.back(), "-C", folder.string(), "."}).status, 0);
        const ChildResult alone = run_kelvane({"-q", archives.back(), "-"});
        ASSERT_EQ(alone.status, 0) << alone.err;
        dems.emplace_back(alone.out.begin(), alone.out.end());
        for (int j = 0; j < i; ++j)
        {
            ASSERT_NE(dems[static_cast<std::size_t>(j)], dems.back());
        }
    }
    const fs::path outdir = temp.file("dems");
    fs::create_directories(outdir);
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<pid_t> pids;
        for (const auto& archive : archives)
        {
            pids.push_back(fixture::spawn_child({kBinary, "-q", "-d", outdir.string(), archive}));
        }
        for (const pid_t pid : pids)
        {
            const int status = fixture::wait_child(pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(fixture::names_in(outdir), std::vector<std::string>{"1107.dem"});
        const std::vector<std::uint8_t> left = fixture::file_bytes(outdir / "1107.dem");
        EXPECT_NE(std::find(dems.begin(), dems.end(), left), dems.end())
            << "the DEM left is none of the " << kRuns << " DEMs";
    }
}

TEST(Batch, OutputDirectoryMustExist)
{
    fixture::TempDir temp;
    write_fixture(temp.file("a"), fixture::sample_1107(), FileNames::kUpperCase);
    const std::string file = temp.file("a/1107CEL0.DDF").string();
    const struct
    {
        std::string outdir;
        std::string why;
    } cases[] = {
        {temp.file("missing").string(), "No such file or directory"},
        {file, "not a directory"},
        {file + "/below", "Not a directory"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.outdir);
        const ChildResult r = run_kelvane({"-d", c.outdir, temp.file("a/1107").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kelvane2: " + c.outdir + ": " + c.why + "\n");
    }
    EXPECT_FALSE(fs::exists(temp.file("missing")));
}

// --- The z resolution: -z R / --z-resolution R ---

std::vector<std::uint8_t> golden_file(const std::string& name)
{
    return fixture::file_bytes(fs::path(KELVANE_SOURCE_DIR) / "tests" / "golden" / name);
}

// Every way of asking for 0.1 writes the golden at 0.1; 1, asked for or not, writes the
// whole-unit golden, which the dialogue writes too.
TEST(ZResolution, EverySpellingGivesTheGolden)
{
    fixture::TempDir temp;
    const golden::GoldenCase c = golden::case_named("bfp32_r_10m_fine");
    const fs::path dir = temp.file("t");
    write_fixture(dir, c.plan, FileNames::kLowerCase);
    const std::string input = (dir / c.prefix).string();
    const std::vector<std::uint8_t> tenths = golden_file("bfp32_r_10m_fine_z01.dem");
    const std::vector<std::uint8_t> whole = golden_file("bfp32_r_10m_fine.dem");
    ASSERT_FALSE(tenths.empty());
    ASSERT_FALSE(whole.empty());
    struct Case
    {
        std::vector<std::string> options;
        const std::vector<std::uint8_t>& dem;
    };
    const Case cases[] = {
        {{"-z", "0.1"}, tenths},
        {{"-z0.1"}, tenths},
        {{"-qz", "0.1"}, tenths},
        {{"--z-resolution", "0.1"}, tenths},
        {{"--z-resolution=0.1"}, tenths},
        {{}, whole},
        {{"-z", "1"}, whole},
        {{"--z-resolution=1"}, whole},
    };
    const std::string out = temp.file("out.dem").string();
    for (const Case& k : cases)
    {
        std::vector<std::string> args = k.options;
        SCOPED_TRACE(args.empty() ? std::string("no option") : args.front());
        args.push_back("-q");
        args.push_back(input);
        args.push_back(out);
        // By default without record ends; with --record-ends crlf the golden itself.
        const ChildResult r = run_kelvane(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_BYTES_EQ(fixture::file_bytes(out), fixture::with_record_ends(k.dem, ""));
        fs::remove(out);
        args.insert(args.begin(), {"--record-ends", "crlf"});
        const ChildResult crlf = run_kelvane(args);
        EXPECT_EQ(crlf.status, 0) << crlf.err;
        EXPECT_BYTES_EQ(fixture::file_bytes(out), k.dem);
        fs::remove(out);
    }
    EXPECT_BYTES_EQ(dialogue_dem(temp.path(), "t/" + c.prefix, "dialogue.dem"), whole);
}

// A finer resolution is refused with one line for BI16 elevations, and fails with one line
// when an elevation does not fit its field; neither leaves a DEM. In a batch the others
// still convert.
TEST(ZResolution, RefusalsAreOneLineAndLeaveNoDem)
{
    fixture::TempDir temp;
    const fs::path bi16 = temp.file("bi16");
    write_fixture(bi16, fixture::sample_1107(), FileNames::kUpperCase);
    // BFP32 transfers whose highest post is 10000.5 m (100005 tenths, 1000050 hundredths) and
    // 1000.5 m (10005 tenths, 100050 hundredths): six digits without a sign fit no field.
    const golden::GoldenCase c = golden::case_named("bfp32_r_10m_fine");
    const auto with_highest = [&c, &temp](float highest, const char* folder)
    {
        fixture::TransferPlan high = c.plan;
        high.prefix = "3814";
        const std::size_t middle =
            static_cast<std::size_t>(high.rows / 2) * static_cast<std::size_t>(high.cols) +
            static_cast<std::size_t>(high.cols / 2);
        EXPECT_GT(high.bfp32[middle], -1000.0F);
        // The other elevations below 1000 m.
        for (float& v : high.bfp32)
        {
            v = v >= 1000.0F ? v - 1500.0F : v;
        }
        high.bfp32[middle] = highest;
        const fs::path dir = temp.file(folder);
        write_fixture(dir, high, FileNames::kLowerCase);
        return dir;
    };
    const fs::path tall = with_highest(10000.5F, "tall");
    const fs::path mid = with_highest(1000.5F, "mid");
    const fs::path fine = temp.file("fine");
    write_fixture(fine, c.plan, FileNames::kLowerCase);

    const std::string out = temp.file("out.dem").string();
    struct Case
    {
        std::string resolution;
        std::string input;
        std::string line; // standard error with -q
    };
    const Case cases[] = {
        {"0.1", (bi16 / "1107").string(),
         "kelvane2: " + (bi16 / "1107DDSH.DDF").string() +
             ": z resolution 0.1 needs BFP32 elevations; BI16 elevations are whole units\n"},
        {"0.01", (bi16 / "1107").string(),
         "kelvane2: " + (bi16 / "1107DDSH.DDF").string() +
             ": z resolution 0.01 needs BFP32 elevations; BI16 elevations are whole units\n"},
        {"0.01", (tall / "3814").string(),
         "kelvane2: " + (tall / "3814cel0.ddf").string() +
             ": the largest elevation, 10000.50, does not fit a DEM elevation field at z "
             "resolution 0.01; z resolution 1 fits\n"},
        {"0.1", (tall / "3814").string(),
         "kelvane2: " + (tall / "3814cel0.ddf").string() +
             ": the largest elevation, 10000.5, does not fit a DEM elevation field at z "
             "resolution 0.1; z resolution 1 fits\n"},
        {"0.01", (mid / "3814").string(),
         "kelvane2: " + (mid / "3814cel0.ddf").string() +
             ": the largest elevation, 1000.50, does not fit a DEM elevation field at z "
             "resolution 0.01; z resolution 0.1 fits\n"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.line);
        const ChildResult r = run_kelvane({"-q", "-z", k.resolution, k.input, out});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, k.line);
        EXPECT_FALSE(fs::exists(out));
    }
    // Whatever the record ends, and in a batch too.
    for (const char* ends : {"none", "lf", "crlf"})
    {
        SCOPED_TRACE(ends);
        const ChildResult r =
            run_kelvane({"-q", "--record-ends", ends, "-z", "0.01", (mid / "3814").string(), out});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, cases[4].line);
        EXPECT_FALSE(fs::exists(out));
    }
    const fs::path refused = temp.file("refused");
    fs::create_directories(refused);
    const ChildResult tall_batch =
        run_kelvane({"-q", "-z", "0.1", "-d", refused.string(), (tall / "3814").string()});
    EXPECT_EQ(tall_batch.status, 1);
    EXPECT_EQ(tall_batch.err, cases[3].line + "kelvane2: 0 of 1 transfers converted\n");
    EXPECT_FALSE(fs::exists(refused / "3814.dem"));
    // The one at 0.1, the other in whole units, converts.
    EXPECT_EQ(run_kelvane({"-q", "-z", "0.1", (mid / "3814").string(), out}).status, 0);
    EXPECT_EQ(run_kelvane({"-q", (tall / "3814").string(), out}).status, 0);
    EXPECT_EQ(run_kelvane({"-q", (bi16 / "1107").string(), out}).status, 0);

    const fs::path dems = temp.file("dems");
    fs::create_directories(dems);
    const ChildResult batch = run_kelvane({"-q", "-z", "0.1", "-d", dems.string(),
                                           (bi16 / "1107").string(), (fine / c.prefix).string()});
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err, "kelvane2: " + (bi16 / "1107DDSH.DDF").string() +
                             ": z resolution 0.1 needs BFP32 elevations; BI16 elevations are "
                             "whole units\nkelvane2: 1 of 2 transfers converted\n");
    EXPECT_FALSE(fs::exists(dems / "1107.dem"));
    EXPECT_BYTES_EQ(fixture::file_bytes(dems / (c.prefix + ".dem")),
                    fixture::with_record_ends(golden_file("bfp32_r_10m_fine_z01.dem"), ""));
}

// --- Progress of a batch on a terminal ---

// The status line as drawn on the terminal, and the bytes that clear it.
std::string status_drawn(const std::string& text)
{
    return "\r" + text + "\x1b[K";
}
const std::string kStatusCleared = "\r\x1b[K";

// text cut after each line end.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size())
    {
        const std::size_t end = text.find('\n', from);
        const std::size_t to = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(from, to - from));
        from = to;
    }
    return lines;
}

// A run from working_dir with standard error a terminal of columns columns.
ChildResult run_on_terminal(const std::vector<std::string>& args, const fs::path& working_dir,
                            int columns = 80)
{
    RunSetup setup;
    setup.working_dir = working_dir;
    setup.err_terminal_columns = columns;
    return run_kelvane(args, setup);
}

TEST(Batch, StatusLineOnATerminalOnlyClearedBeforeEveryOtherLine)
{
    fixture::TempDir temp;
    write_fixture(temp.file("a"), fixture::sample_1107(), FileNames::kUpperCase);
    write_fixture(temp.file("b"), other_transfer("1183"), FileNames::kLowerCase);
    fs::create_directories(temp.file("dems"));
    const std::vector<std::string> args = {"-d", "dems", "a/1107", "b", "c/2001"};
    RunSetup setup;
    setup.working_dir = temp.path();

    // Standard error a pipe, as in a log: whole lines only, one for each INPUT.
    const ChildResult logged = run_kelvane(args, setup);
    EXPECT_EQ(logged.status, 1);
    EXPECT_EQ(logged.err.find_first_of("\r\x1b"), std::string::npos) << logged.err;
    const std::vector<std::string> lines = lines_of(logged.err);
    ASSERT_EQ(lines.size(), 4U) << logged.err;
    EXPECT_EQ(lines[0], "a/1107 -> dems/1107.dem: 25 x 339 posts, 30 m, BI16, UTM zone 16, "
                        "NAD27, NGVD29, 182..273 m\n");
    EXPECT_EQ(lines[1].compare(0, 31, "b -> dems/1183.dem: 25 x 339 po"), 0) << lines[1];
    EXPECT_EQ(lines[2], "kelvane2: c/2001: cannot open c/2001cel0.ddf (nor c/2001CEL0.DDF)\n");
    EXPECT_EQ(lines[3], "kelvane2: 2 of 3 transfers converted\n");

    // On a terminal: the status line while each INPUT is converted, cleared before the line
    // that INPUT gives; none left at the end.
    const ChildResult drawn = run_on_terminal(args, temp.path());
    EXPECT_EQ(drawn.status, 1);
    EXPECT_EQ(drawn.out, "");
    EXPECT_EQ(drawn.err, status_drawn("[1/3] a/1107") + kStatusCleared + lines[0] +
                             status_drawn("[2/3] b") + kStatusCleared + lines[1] +
                             status_drawn("[3/3] c/2001") + kStatusCleared + lines[2] + lines[3]);

    // -v: the readers' messages clear it too; take the status lines out and the log remains.
    std::vector<std::string> verbose_args = args;
    verbose_args.insert(verbose_args.begin(), "-v");
    const ChildResult verbose_log = run_kelvane(verbose_args, setup);
    const ChildResult verbose = run_on_terminal(verbose_args, temp.path());
    std::string without_status = verbose.err;
    for (const char* text : {"[1/3] a/1107", "[2/3] b", "[3/3] c/2001"})
    {
        const std::string both = status_drawn(text) + kStatusCleared;
        const std::size_t at = without_status.find(both);
        ASSERT_NE(at, std::string::npos) << text << " not drawn and cleared:\n" << verbose.err;
        without_status.erase(at, both.size());
    }
    EXPECT_EQ(without_status, verbose_log.err);

    // -q: errors only, on a terminal too.
    const ChildResult quiet =
        run_on_terminal({"-q", "-d", "dems", "a/1107", "c/2001"}, temp.path());
    EXPECT_EQ(quiet.err, lines[2] + "kelvane2: 1 of 2 transfers converted\n");
}

TEST(Batch, StatusLineFitsTheTerminalWidth)
{
    fixture::TempDir temp;
    write_fixture(temp.file("a_folder_with_a_long_name"), fixture::sample_1107(),
                  FileNames::kUpperCase);
    fs::create_directories(temp.file("dems"));
    // -q: no status line, the summary of the run only.
    const ChildResult quiet =
        run_on_terminal({"-q", "-d", "dems", "a_folder_with_a_long_name/1107"}, temp.path(), 20);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "kelvane2: 1 of 1 transfers converted\n");
    // 20 columns: 19 characters at most, the end of the name kept.
    const ChildResult drawn =
        run_on_terminal({"-d", "dems", "a_folder_with_a_long_name/1107"}, temp.path(), 20);
    EXPECT_EQ(drawn.status, 0);
    const std::string start = status_drawn("[1/1] ..._name/1107") + kStatusCleared;
    EXPECT_EQ(drawn.err.compare(0, start.size(), start), 0) << drawn.err;
}

// --- The shaded-relief preview ---

#if KELVANE_HAVE_LIBPNG

// A transfer of rows x columns BI16 posts with the given elevations.
fixture::TransferPlan small_transfer(std::int32_t rows, std::int32_t cols,
                                     std::vector<std::int16_t> elevations)
{
    fixture::TransferPlan plan;
    plan.rows = rows;
    plan.cols = cols;
    plan.bi16 = std::move(elevations);
    return plan;
}

// The picture at path as grey and alpha bytes, after checking what kind of PNG it is.
std::vector<std::uint8_t> picture_at(const fs::path& path, int width, int height)
{
    const fixture::PngRead back = fixture::read_png(path);
    EXPECT_TRUE(back.read) << back.message;
    EXPECT_EQ(back.width, static_cast<png_uint_32>(width));
    EXPECT_EQ(back.height, static_cast<png_uint_32>(height));
    EXPECT_EQ(back.bit_depth, 8);
    EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_GRAY_ALPHA);
    return back.pixels;
}

TEST(Preview, PlaneFacingNorthIsOneGreyAndItsVoidTransparent)
{
    fixture::TempDir temp;
    // 6 rows of 5, rising 30 m a row southward on 30 m posts: a 45 degree slope facing
    // north, 218 everywhere; one void inside.
    std::vector<std::int16_t> plane;
    for (int r = 0; r < 6; ++r)
    {
        for (int c = 0; c < 5; ++c)
        {
            plane.push_back(static_cast<std::int16_t>(1000 + 30 * r));
        }
    }
    plane[2 * 5 + 3] = fixture::kVoidValue;
    write_fixture(temp.file("t"), small_transfer(6, 5, plane), FileNames::kUpperCase);
    const fs::path png = temp.file("plane.png");
    const ChildResult r = run_kelvane(
        {"--preview", png.string(), temp.file("t/1107").string(), temp.file("t.dem").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_in(r.err), 1) << r.err;
    std::vector<std::uint8_t> expected;
    for (int post = 0; post < 6 * 5; ++post)
    {
        expected.push_back(post == 2 * 5 + 3 ? 0 : 218);
        expected.push_back(post == 2 * 5 + 3 ? 0 : 255);
    }
    EXPECT_BYTES_EQ(picture_at(png, 5, 6), expected);
}

TEST(Preview, EveryPostWhereTheGridHasItInTheDemsUnit)
{
    fixture::TempDir temp;
    // Rows and columns of different counts and a terrain without symmetry, so a grid read
    // across, upside down or mirrored gives another picture; the elevations in feet.
    const std::int32_t rows = 7;
    const std::int32_t cols = 9;
    std::vector<std::int16_t> terrain;
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < cols; ++c)
        {
            terrain.push_back(static_cast<std::int16_t>(500 + 40 * r + 13 * c * c - 7 * r * c));
        }
    }
    terrain[0] = fixture::kFillValue;
    terrain[3 * cols + 4] = fixture::kVoidValue;
    fixture::TransferPlan plan = small_transfer(rows, cols, terrain);
    plan.unit = "FEET";
    write_fixture(temp.file("t"), plan, FileNames::kUpperCase);
    const fs::path png = temp.file("terrain.png");
    const ChildResult r = run_kelvane({"-q", "--preview=" + png.string(),
                                       temp.file("t/1107").string(), temp.file("t.dem").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    shade::Grid grid;
    grid.rows = rows;
    grid.columns = cols;
    grid.elevations = terrain;
    grid.spacing = 30.0;
    grid.metres_per_unit = 0.3048;
    const shade::Picture expected = shade::hillshade(grid);
    EXPECT_BYTES_EQ(picture_at(png, cols, rows), expected.grey_alpha);
}

TEST(Preview, SamplePictureIsWhatTheProgramDrawsToday)
{
    fixture::TempDir temp;
    const fs::path sample = fs::path(KELVANE_SOURCE_DIR) / "sample";
    const fs::path png = temp.file("sample.png");
    const ChildResult r = run_kelvane({"-q", "--preview", png.string(), (sample / "1107").string(),
                                       temp.file("sample.dem").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const fixture::PngRead committed = fixture::read_png(sample / "1107-preview.png");
    ASSERT_TRUE(committed.read) << committed.message;
    EXPECT_BYTES_EQ(picture_at(png, 339, 25), committed.pixels)
        << "sample/1107-preview.png is out of date: bash scripts/preview-sample.sh writes it";
}

TEST(Preview, APictureThatCannotBeCreatedLeavesTheOldDem)
{
    fixture::TempDir temp;
    write_fixture(temp.file("t"), fixture::sample_1107(), FileNames::kUpperCase);
    const std::string png = temp.file("missing/p.png").string();
    const std::string dem = temp.file("t.dem").string();
    ASSERT_TRUE(fixture::write_bytes(dem, fixture::text_bytes("old dem")));
    const std::string input = temp.file("t/1107").string();
    const ChildResult r = run_kelvane({"--preview", png, input, dem});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kelvane2: " + png + ": cannot create: No such file or directory\n");
    EXPECT_BYTES_EQ(fixture::file_bytes(dem), fixture::text_bytes("old dem"));
    EXPECT_FALSE(fs::exists(png));
    EXPECT_EQ(fixture::names_in(temp.path()), (std::vector<std::string>{"t", "t.dem"}));

    // A conversion that fails draws nothing.
    const std::string good_png = temp.file("p.png").string();
    const ChildResult failed =
        run_kelvane({"-q", "--preview", good_png, temp.file("none/1107").string(), dem});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(lines_in(failed.err), 1) << failed.err;
    EXPECT_FALSE(fs::exists(good_png));
}

#endif

} // namespace
