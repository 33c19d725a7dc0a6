// Tests of the console dialogue: the banner, the module prompt and its six names, the output
// prompt, the line limits, the end of console input, and whole dialogue runs byte for byte.
#include "core/KELVANE7.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/control/transcript.h"
#include "tests/support/byte_compare.h"
#include "tests/support/case_name.h"
#include "tests/support/in_process_run.h"
#include "tests/support/memory_files.h"
#include "tests/support/reader_session.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace
{

using namespace transcript;

struct Module
{
    std::string kelvane4::*buffer;
    const char* key; // as in fixture::Modules
    const char* lower;
    const char* upper;
};

// In the order the prompt builds and tries them.
const Module kModules[] = {
    {&kelvane4::cel0_fileBuffer, "CEL0", "cel0.ddf", "CEL0.DDF"},
    {&kelvane4::ldef_fileBuffer, "LDEF", "ldef.ddf", "LDEF.DDF"},
    {&kelvane4::spdm_fileBuffer, "SPDM", "spdm.ddf", "SPDM.DDF"},
    {&kelvane4::ddsh_fileBuffer, "DDSH", "ddsh.ddf", "DDSH.DDF"},
    {&kelvane4::iref_fileBuffer, "IREF", "iref.ddf", "IREF.DDF"},
    {&kelvane4::xref_fileBuffer, "XREF", "xref.ddf", "XREF.DDF"},
};

bool contains(const std::vector<std::string>& keys, const char* key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Six empty module files under prefix, lower-case suffixes, leaving out those in `missing`.
void put_modules(fixture::MemoryFiles& files, const std::string& prefix,
                 const std::vector<std::string>& missing = {})
{
    for (const Module& m : kModules)
    {
        if (!contains(missing, m.key))
        {
            files.put(prefix + m.lower, {});
        }
    }
}

void touch(const std::filesystem::path& path)
{
    ASSERT_TRUE(fixture::write_bytes(path, {})) << path;
}

// The module prompt answered by script, the converter's files served from memory.
struct ModulePrompt : fixture::ReaderSession
{
    explicit ModulePrompt(const std::string& script) : ReaderSession(script) {}

    // The prompt is the dialogue's, whose failures show as they happen.
    void ask()
    {
        k.dialogue = true;
        k.OpenForInput(k.infile1);
        k.dialogue = false;
    }
};

// The output prompt answered by script; the DEM file it opens is on disk.
struct OutputAnswers : fixture::ReaderSession
{
    explicit OutputAnswers(const std::string& script)
        : ReaderSession(script, fixture::MemoryFilesMode::kInputOnly)
    {
    }

    // The prompt is the dialogue's, whose failures show as they happen.
    void ask()
    {
        k.dialogue = true;
        k.OpenForOutput(k.outfile1, k.outfileBuffer, sizeof k.outfileBuffer);
        k.dialogue = false;
    }
};

// Makes a directory the working directory for its lifetime.
class WorkingDirectory
{
  public:
    explicit WorkingDirectory(const std::filesystem::path& path)
        : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::filesystem::path previous_;
};

// ---------------------------------------------------------------------------------------------
// Banner

// The whole banner, then one key: exactly one byte of input, a line end included; at the end of
// input the wait returns at once.
TEST(Banner, PrintsEveryLineThenTakesExactlyOneKey)
{
    struct KeyCase
    {
        const char* script;
        std::size_t left;
    };
    const KeyCase cases[] = {{"kX", 1}, {"\n1107\n", 5}, {"", 0}};
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.script);
        fixture::ScriptedConsole console(c.script);
        platform::ConsoleGuard guard(console);
        kelvane4 k{kelvane4::NoRun{}};
        k.Write_Banner();
        EXPECT_BYTES_EQ(console.output(), kBanner);
        EXPECT_EQ(console.input_left(), c.left);
    }
}

// ---------------------------------------------------------------------------------------------
// Module prompt

TEST(ModulePrompt, BuildsAndOpensTheSixNamesFromTheAnswer)
{
    ModulePrompt prompt("data/1107\nnext\n");
    put_modules(prompt.files, "data/1107");

    prompt.ask();

    EXPECT_BYTES_EQ(prompt.console.output(), kModulePrompt);
    EXPECT_STREQ(prompt.k.file_prefix, "data/1107");
    for (const Module& m : kModules)
    {
        EXPECT_EQ(prompt.k.*m.buffer, std::string("data/1107") + m.lower) << m.key;
    }
    EXPECT_FALSE(prompt.k.infile1.is_open());
    EXPECT_NE(prompt.k.run_result.failure, control::RunResult::Failure::kInputEnded);
    EXPECT_EQ(prompt.k.run_result.failed(), false);
    EXPECT_EQ(prompt.console.input_left(), 5U) << "only the answer's line may be read";
}

struct MissingCase
{
    const char* name;
    std::vector<std::string> missing; // modules absent under the first answer
    const char* named;                // the file the failure message names
    // gtest shows a failing case by its name.
    friend void PrintTo(const MissingCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

class ModulePromptMissing : public ::testing::TestWithParam<MissingCase>
{
};

// The first answer lacks some modules; the second has all six. The modules are tried in their
// order, so the message names the first one missing and nothing after it is tried.
TEST_P(ModulePromptMissing, NamesTheFirstMissingModuleAndAsksAgain)
{
    const MissingCase& c = GetParam();
    ModulePrompt prompt("bad/1107\ngood/1107\n");
    put_modules(prompt.files, "bad/1107", c.missing);
    put_modules(prompt.files, "good/1107");

    prompt.ask();

    EXPECT_BYTES_EQ(prompt.console.output(), kModulePrompt + cannot_open(c.named) + kModulePrompt);
    for (const Module& m : kModules)
    {
        EXPECT_EQ(prompt.k.*m.buffer, std::string("good/1107") + m.lower) << m.key;
    }
    EXPECT_EQ(prompt.console.input_left(), 0U);
    EXPECT_EQ(prompt.k.run_result.failed(), false);
}

const MissingCase kMissingCases[] = {
    {"Cel0", {"CEL0"}, "bad/1107cel0.ddf"},
    {"Ldef", {"LDEF"}, "bad/1107ldef.ddf"},
    {"Spdm", {"SPDM"}, "bad/1107spdm.ddf"},
    {"Ddsh", {"DDSH"}, "bad/1107ddsh.ddf"},
    {"Iref", {"IREF"}, "bad/1107iref.ddf"},
    {"XrefAfterTheOtherFive", {"XREF"}, "bad/1107xref.ddf"},
    {"AllMissingNamesCel0Only",
     {"CEL0", "LDEF", "SPDM", "DDSH", "IREF", "XREF"},
     "bad/1107cel0.ddf"},
    {"LdefBeforeXref", {"XREF", "LDEF"}, "bad/1107ldef.ddf"},
    {"SpdmBeforeDdsh", {"DDSH", "SPDM"}, "bad/1107spdm.ddf"},
    {"IrefBeforeXref", {"XREF", "IREF"}, "bad/1107iref.ddf"},
};

INSTANTIATE_TEST_SUITE_P(Modules, ModulePromptMissing, ::testing::ValuesIn(kMissingCases),
                         fixture::CaseName());

TEST(ModulePrompt, EveryFailedAnswerGetsItsMessageAndTheWholePrompt)
{
    ModulePrompt prompt("\nx/1107\nhalf/1107\ngood/1107\n");
    put_modules(prompt.files, "good/1107");
    put_modules(prompt.files, "half/1107", {"SPDM", "DDSH", "IREF", "XREF"});

    prompt.ask();

    EXPECT_BYTES_EQ(prompt.console.output(), kModulePrompt + cannot_open("cel0.ddf") +
                                                 kModulePrompt + cannot_open("x/1107cel0.ddf") +
                                                 kModulePrompt + cannot_open("half/1107spdm.ddf") +
                                                 kModulePrompt);
    EXPECT_EQ(prompt.k.xref_fileBuffer, "good/1107xref.ddf");
}

struct CaseFallbackCase
{
    const char* name;
    std::vector<std::string> upper; // modules present with upper-case suffixes only
    std::vector<std::string> absent;
    const char* named; // the failure message, or "" when all open
    // gtest shows a failing case by its name.
    friend void PrintTo(const CaseFallbackCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

class ModulePromptUpperCase : public ::testing::TestWithParam<CaseFallbackCase>
{
};

// Real transfers come as 1107CEL0.DDF ...: such a module opens under its upper-case name when
// the lower-case one is missing; a message still names the lower-case file.
TEST_P(ModulePromptUpperCase, OpensUpperCaseFilesAndNamesLowerCaseOnes)
{
    const CaseFallbackCase& c = GetParam();
    ModulePrompt prompt("t/1107\ngood/1107\n");
    for (const Module& m : kModules)
    {
        if (!contains(c.absent, m.key))
        {
            prompt.files.put(std::string("t/1107") + (contains(c.upper, m.key) ? m.upper : m.lower),
                             {});
        }
    }
    put_modules(prompt.files, "good/1107");

    prompt.ask();

    if (std::string(c.named).empty())
    {
        EXPECT_BYTES_EQ(prompt.console.output(), kModulePrompt);
        for (const Module& m : kModules)
        {
            EXPECT_EQ(prompt.k.*m.buffer,
                      std::string("t/1107") + (contains(c.upper, m.key) ? m.upper : m.lower))
                << m.key << ": the buffer holds the name that opened";
        }
        EXPECT_EQ(prompt.console.input_left(), 10U) << "the second answer must stay unread";
    }
    else
    {
        EXPECT_BYTES_EQ(prompt.console.output(),
                        kModulePrompt + cannot_open(c.named) + kModulePrompt);
    }
}

const CaseFallbackCase kCaseFallbackCases[] = {
    {"AllUpperCase", {"CEL0", "LDEF", "SPDM", "DDSH", "IREF", "XREF"}, {}, ""},
    {"MixedCase", {"CEL0", "SPDM", "XREF"}, {}, ""},
    {"UpperCaseWithXrefMissing",
     {"CEL0", "LDEF", "SPDM", "DDSH", "IREF"},
     {"XREF"},
     "t/1107xref.ddf"},
    {"UpperCaseWithCel0Missing",
     {"LDEF", "SPDM", "DDSH", "IREF", "XREF"},
     {"CEL0"},
     "t/1107cel0.ddf"},
    {"UpperCaseWithDdshMissing",
     {"CEL0", "LDEF", "SPDM", "IREF", "XREF"},
     {"DDSH"},
     "t/1107ddsh.ddf"},
};

INSTANTIATE_TEST_SUITE_P(Modules, ModulePromptUpperCase, ::testing::ValuesIn(kCaseFallbackCases),
                         fixture::CaseName());

TEST(ModulePrompt, EmptyAnswerOpensTheBareNamesInTheWorkingDirectory)
{
    fixture::TempDir dir;
    for (const Module& m : kModules)
    {
        touch(dir.file(m.lower));
    }
    WorkingDirectory cwd(dir.path());
    fixture::ScriptedConsole console("\n");
    platform::ConsoleGuard guard(console);
    kelvane4 k{kelvane4::NoRun{}};

    k.OpenForInput(k.infile1);

    EXPECT_BYTES_EQ(console.output(), kModulePrompt);
    EXPECT_STREQ(k.file_prefix, "");
    for (const Module& m : kModules)
    {
        EXPECT_EQ(k.*m.buffer, m.lower);
    }
}

struct PrefixLengthCase
{
    const char* name;
    std::string directory; // created under the working directory, holds the six modules
    std::string typed;     // the answer's line, without its line end
    std::string prefix;    // what the prompt keeps
    // gtest shows a failing case by its name.
    friend void PrintTo(const PrefixLengthCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

class ModulePromptPrefixLength : public ::testing::TestWithParam<PrefixLengthCase>
{
};

// Long prefixes on disk: the kept prefix and the names built from it, which must open.
TEST_P(ModulePromptPrefixLength, KeepsAtMost39CharactersAndOpensTheLongNames)
{
    const PrefixLengthCase& c = GetParam();
    fixture::TempDir dir;
    std::filesystem::create_directories(dir.file(c.directory));
    for (const Module& m : kModules)
    {
        touch(dir.file(c.prefix + m.lower));
    }
    WorkingDirectory cwd(dir.path());
    fixture::ScriptedConsole console(c.typed + "\nnext\n");
    platform::ConsoleGuard guard(console);
    kelvane4 k{kelvane4::NoRun{}};

    k.OpenForInput(k.infile1);

    EXPECT_BYTES_EQ(console.output(),
                    kModulePrompt + (c.typed.size() > 39 ? answer_cut(c.prefix) : ""));
    EXPECT_EQ(std::string(k.file_prefix), c.prefix);
    for (const Module& m : kModules)
    {
        EXPECT_EQ(k.*m.buffer, c.prefix + m.lower);
        EXPECT_EQ((k.*m.buffer).size(), c.prefix.size() + 8);
    }
    EXPECT_EQ(console.input_left(), 5U) << "the rest of the answer's line must be discarded";
}

// Directory names of 30 and 34 characters, so prefixes of 35 and 39.
const std::string kDir30 = "d23456789012345678901234567890";
const std::string kDir34 = "d234567890123456789012345678901234";

const PrefixLengthCase kPrefixLengthCases[] = {
    {"Prefix35Names43", kDir30, kDir30 + "/1107", kDir30 + "/1107"},
    {"Prefix39Names47", kDir34, kDir34 + "/1107", kDir34 + "/1107"},
    {"Answer40LosesItsLastCharacter", kDir34, kDir34 + "/1107X", kDir34 + "/1107"},
    {"Answer138LosesItsLast99Characters", kDir34, kDir34 + "/1107" + std::string(98, 'r') + "Z",
     kDir34 + "/1107"},
};

INSTANTIATE_TEST_SUITE_P(Prefixes, ModulePromptPrefixLength,
                         ::testing::ValuesIn(kPrefixLengthCases), fixture::CaseName());

struct RemainderCase
{
    const char* name;
    std::string beyond; // what the answer's line holds after its first 39 characters
    bool cut;           // whether the answer is said to be cut
    // gtest shows a failing case by its name.
    friend void PrintTo(const RemainderCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

class ModulePromptRemainder : public ::testing::TestWithParam<RemainderCase>
{
};

// The first answer is 39 characters that name no transfer, followed by more on the same line.
// The whole rest of the line goes, however long: the next answer is the next line.
TEST_P(ModulePromptRemainder, DropsTheWholeRestOfTheLine)
{
    const RemainderCase& c = GetParam();
    const std::string first39 = "abcdefghijklmnopqrstuvwxyz0123456789ABC";
    ASSERT_EQ(first39.size(), 39U);
    ModulePrompt prompt(first39 + c.beyond + "\ngood\n");
    put_modules(prompt.files, "good");

    prompt.ask();

    EXPECT_BYTES_EQ(prompt.console.output(), kModulePrompt + (c.cut ? answer_cut(first39) : "") +
                                                 cannot_open(first39 + "cel0.ddf") + kModulePrompt);
    EXPECT_STREQ(prompt.k.file_prefix, "good");
    EXPECT_EQ(prompt.console.input_left(), 0U);
}

const RemainderCase kRemainderCases[] = {
    {"NothingBeyond", "", false},
    {"OnlyTheCrOfCrLf", "\r", false},
    {"OneBeyond", "x", true},
    {"OneBeyondAndCrLf", "x\r", true},
    {"HundredBeyond", std::string(100, 'r'), true},
    {"HundredAndFortyBeyond", std::string(140, 'r') + "spill", true},
    {"TenThousandBeyond", std::string(10000, 'r'), true},
};

INSTANTIATE_TEST_SUITE_P(Answers, ModulePromptRemainder, ::testing::ValuesIn(kRemainderCases),
                         fixture::CaseName());

// Answer files written on Windows end each line in CR LF: the CR is no part of the name.
TEST(ModulePrompt, CrLfAnswersOpenTheModules)
{
    ModulePrompt prompt("data/1107\r\nnext\r\n");
    put_modules(prompt.files, "data/1107");

    prompt.ask();

    EXPECT_BYTES_EQ(prompt.console.output(), kModulePrompt);
    EXPECT_STREQ(prompt.k.file_prefix, "data/1107");
    EXPECT_EQ(prompt.k.xref_fileBuffer, "data/1107xref.ddf");
    EXPECT_EQ(prompt.console.input_left(), 6U);
}

// A module that is there but is no regular file is a module that cannot be opened: a FIFO
// would wait for a writer and a link to /dev/zero never end.
TEST(ModulePrompt, ModulesThatAreNoRegularFilesCannotBeOpened)
{
    fixture::TempDir dir;
    struct Setup
    {
        const char* prefix;
        const char* odd; // the module that is no regular file
        std::function<void(const std::filesystem::path&)> make;
    };
    const Setup setups[] = {
        {"fifo/1107", "cel0.ddf",
         [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"zero/1107", "ldef.ddf",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"dir/1107", "iref.ddf",
         [](const std::filesystem::path& p) { std::filesystem::create_directories(p); }},
    };
    std::string script;
    std::string expected = kModulePrompt;
    for (const Setup& s : setups)
    {
        const std::filesystem::path prefix = dir.file(s.prefix);
        std::filesystem::create_directories(prefix.parent_path());
        for (const Module& m : kModules)
        {
            const std::filesystem::path name = prefix.string() + m.lower;
            if (std::string(m.lower) == s.odd)
            {
                s.make(name);
            }
            else
            {
                touch(name);
            }
        }
        script += std::string(s.prefix) + "\n";
        expected += cannot_open(std::string(s.prefix) + s.odd) + kModulePrompt;
    }
    std::filesystem::create_directories(dir.file("good"));
    for (const Module& m : kModules)
    {
        touch(dir.file(std::string("good/1107") + m.lower));
    }
    WorkingDirectory cwd(dir.path());
    fixture::ScriptedConsole console(script + "good/1107\n");
    platform::ConsoleGuard guard(console);
    kelvane4 k{kelvane4::NoRun{}};

    k.OpenForInput(k.infile1);

    EXPECT_BYTES_EQ(console.output(), expected);
    EXPECT_STREQ(k.file_prefix, "good/1107");
}

// A typed name is shown with its control characters escaped: it cannot add lines to the
// dialogue or send escape sequences to the terminal.
TEST(ModulePrompt, FailureMessageEscapesTheName)
{
    ModulePrompt prompt("a\x1b[2J\tb\x01\ngood\n");
    put_modules(prompt.files, "good");

    prompt.ask();

    EXPECT_BYTES_EQ(prompt.console.output(),
                    kModulePrompt + cannot_open("a\\x1B[2J\\tb\\x01cel0.ddf") + kModulePrompt);
}

struct EndedCase
{
    const char* name;
    std::string script;
    std::string console; // after the first prompt
    // gtest shows a failing case by its name.
    friend void PrintTo(const EndedCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

class ModulePromptInputEnds : public ::testing::TestWithParam<EndedCase>
{
};

TEST_P(ModulePromptInputEnds, SaysSoOnceAndFailsTheRun)
{
    const EndedCase& c = GetParam();
    ModulePrompt prompt(c.script);

    prompt.ask();

    EXPECT_BYTES_EQ(prompt.console.output(), kModulePrompt + c.console);
    EXPECT_EQ(prompt.k.run_result.failure, control::RunResult::Failure::kInputEnded);
    EXPECT_EQ(prompt.k.run_result.failed(), true);
    EXPECT_FALSE(prompt.k.infile1.is_open());
}

const EndedCase kModuleEndedCases[] = {
    {"AtTheFirstPrompt", "", kInputEnded},
    {"AfterAFailedAnswer", "bad/1107\n",
     cannot_open("bad/1107cel0.ddf") + kModulePrompt + kInputEnded},
    {"AfterAnAnswerWithoutLineEnd", "bad/1107",
     cannot_open("bad/1107cel0.ddf") + kModulePrompt + kInputEnded},
    {"AfterAnEmptyLine", "\n", cannot_open("cel0.ddf") + kModulePrompt + kInputEnded},
};

INSTANTIATE_TEST_SUITE_P(Input, ModulePromptInputEnds, ::testing::ValuesIn(kModuleEndedCases),
                         fixture::CaseName());

TEST(ModulePrompt, LastAnswerWithoutLineEndIsStillAnAnswer)
{
    ModulePrompt prompt("1107");
    put_modules(prompt.files, "1107");

    prompt.ask();

    EXPECT_BYTES_EQ(prompt.console.output(), kModulePrompt);
    EXPECT_NE(prompt.k.run_result.failure, control::RunResult::Failure::kInputEnded);
    EXPECT_EQ(prompt.k.cel0_fileBuffer, "1107cel0.ddf");
}

// ---------------------------------------------------------------------------------------------
// Output prompt

// The DEM is written beside the named file and takes its name when closed.
TEST(OutputPrompt, OpensTheNamedFileWhichAppearsWhenClosed)
{
    fixture::TempDir dir;
    WorkingDirectory cwd(dir.path());
    OutputAnswers prompt("out.dem\nnext\n");

    prompt.ask();

    EXPECT_BYTES_EQ(prompt.console.output(), kOutputPrompt);
    EXPECT_STREQ(prompt.k.outfileBuffer, "out.dem");
    EXPECT_TRUE(prompt.k.outfile1.is_open());
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.dem")));
    EXPECT_EQ(prompt.console.input_left(), 5U);
    EXPECT_EQ(prompt.k.run_result.failed(), false);
    prompt.k.outfile1.close();
    EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{"out.dem"});
}

TEST(OutputPrompt, EmptiesAnExistingFile)
{
    fixture::TempDir dir;
    ASSERT_TRUE(fixture::write_bytes(dir.file("out.dem"), fixture::Bytes(5000, 'x')));
    WorkingDirectory cwd(dir.path());
    OutputAnswers prompt("out.dem\n");

    prompt.ask();
    prompt.k.outfile1.write("abc", 3);
    prompt.k.outfile1.close();

    EXPECT_BYTES_EQ(fixture::file_bytes(dir.file("out.dem")), std::string("abc"));
}

TEST(OutputPrompt, Answer40LosesItsLastCharacter)
{
    fixture::TempDir dir;
    WorkingDirectory cwd(dir.path());
    const std::string name39 = "o2345678901234567890123456789012345.dem";
    ASSERT_EQ(name39.size(), 39U);
    OutputAnswers prompt(name39 + "X\n");

    prompt.ask();

    EXPECT_BYTES_EQ(prompt.console.output(), kOutputPrompt + answer_cut(name39));
    EXPECT_EQ(std::string(prompt.k.outfileBuffer), name39);
    prompt.k.outfile1.close();
    EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{name39});
    EXPECT_EQ(prompt.console.input_left(), 0U);
}

// The rest of a long line never becomes the next answer, so no file is named by it.
TEST(OutputPrompt, LongAndCrLfAnswersNameNoOtherFile)
{
    struct Case
    {
        const char* name;
        std::string script;
        std::string console;
        std::string created;
    };
    const std::string name39 = "o2345678901234567890123456789012345.dem";
    const Case cases[] = {
        {"CrLf", "out.dem\r\n", kOutputPrompt, "out.dem"},
        {"CrLfAfter39", name39 + "\r\n", kOutputPrompt, name39},
        {"Spill", "missing/" + std::string(132, 'x') + "spill.dem\nout.dem\n",
         kOutputPrompt + answer_cut("missing/" + std::string(31, 'x')) +
             cannot_open("missing/" + std::string(31, 'x')) + kOutputPrompt,
         "out.dem"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        WorkingDirectory cwd(dir.path());
        OutputAnswers prompt(c.script);

        prompt.ask();
        prompt.k.outfile1.close();

        EXPECT_BYTES_EQ(prompt.console.output(), c.console);
        EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{c.created});
        EXPECT_EQ(prompt.console.input_left(), 0U);
    }
}

class OutputPromptUncreatable : public ::testing::TestWithParam<const char*>
{
};

// A name that cannot be created gets its message and the whole prompt again; the next answer
// is then tried.
TEST_P(OutputPromptUncreatable, RepeatsThePromptUntilTheFileOpens)
{
    const std::string bad = GetParam();
    fixture::TempDir dir;
    touch(dir.file("afile"));
    std::filesystem::create_directories(dir.file("adir"));
    WorkingDirectory cwd(dir.path());
    OutputAnswers prompt(bad + "\nout.dem\n");

    prompt.ask();

    EXPECT_BYTES_EQ(prompt.console.output(), kOutputPrompt + cannot_open(bad) + kOutputPrompt);
    EXPECT_STREQ(prompt.k.outfileBuffer, "out.dem");
    EXPECT_TRUE(prompt.k.outfile1.is_open());
    prompt.k.outfile1.close();
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("out.dem")));
}

INSTANTIATE_TEST_SUITE_P(Names, OutputPromptUncreatable,
                         ::testing::Values("", "missing/out.dem", "adir", "afile/out.dem"));

TEST(OutputPrompt, InputEndingAtThePromptFailsTheRun)
{
    const EndedCase cases[] = {
        {"AtTheFirstPrompt", "", kInputEnded},
        {"AfterAFailedAnswer", "missing/out.dem\n",
         cannot_open("missing/out.dem") + kOutputPrompt + kInputEnded},
    };
    for (const EndedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        WorkingDirectory cwd(dir.path());
        OutputAnswers prompt(c.script);

        prompt.ask();

        EXPECT_BYTES_EQ(prompt.console.output(), kOutputPrompt + c.console);
        EXPECT_EQ(prompt.k.run_result.failure, control::RunResult::Failure::kInputEnded);
        EXPECT_EQ(prompt.k.run_result.failed(), true);
        EXPECT_FALSE(prompt.k.outfile1.is_open());
        EXPECT_TRUE(fixture::names_in(dir.path()).empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Whole dialogue runs: the constructor runs everything, the destructor prints the closing lines.

// The sample transfer served under the prefix 1107 and answered by script; the DEM caught in
// memory, or written to disk (in the working directory) when dem_to_disk.
fixture::InProcessRun run_sample_dialogue(const std::string& script, bool dem_to_disk)
{
    fixture::InProcessOptions options;
    options.prefix = "1107";
    options.script = script;
    options.output_to_disk = dem_to_disk;
    return fixture::run_dialogue(fixture::build_transfer(fixture::sample_1107()), options);
}

// The sample's elevation range as the echo above states it, taken from the fixture's grid, so a
// change of the fixture shows here and not as a converter fault.
TEST(DialogueRun, SampleFixtureHasTheRangeTheTranscriptStates)
{
    const fixture::TransferPlan plan = fixture::sample_1107();
    ASSERT_EQ(plan.rows, 25);
    ASSERT_EQ(plan.cols, 339);
    int low = 9000;
    int high = 0;
    for (const std::int16_t v : plan.bi16)
    {
        if (v > -1000)
        {
            low = std::min<int>(low, v);
            high = std::max<int>(high, v);
        }
    }
    EXPECT_EQ(low, 182);
    EXPECT_EQ(high, 273);
}

TEST(DialogueRun, SampleRunPrintsBannerPromptsAndClosingLinesExactly)
{
    const fixture::InProcessRun run = run_sample_dialogue("k1107\nout.dem\nk", false);

    const std::string during =
        kBanner + kModulePrompt + kSampleRunLines + kOutputPrompt + kSampleEcho;
    EXPECT_BYTES_EQ(run.during, during);
    EXPECT_BYTES_EQ(run.console, during + kClosing);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.input_left, 0U);
    ASSERT_TRUE(run.dem_written);
    EXPECT_EQ(run.dem.size(), kSampleDemSize);
}

TEST(DialogueRun, FailedAnswersRepeatOnlyTheirOwnPrompt)
{
    fixture::TempDir dir;
    WorkingDirectory cwd(dir.path());

    const fixture::InProcessRun run =
        run_sample_dialogue("k1108\n1107\nmissing/out.dem\nout.dem\nk", true);

    // The output prompt repeats after all input has been read; the modules are not asked for
    // or read again.
    const std::string during = kBanner + kModulePrompt + cannot_open("1108cel0.ddf") +
                               kModulePrompt + kSampleRunLines + kOutputPrompt +
                               cannot_open("missing/out.dem") + kOutputPrompt + kSampleEcho;
    EXPECT_BYTES_EQ(run.console, during + kClosing);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(fixture::file_bytes(dir.file("out.dem")).size(), kSampleDemSize);
}

TEST(DialogueRun, ExistingOutputFileIsReplacedWhole)
{
    fixture::TempDir dir;
    ASSERT_TRUE(fixture::write_bytes(dir.file("out.dem"), fixture::Bytes(2 * kSampleDemSize, '#')));
    WorkingDirectory cwd(dir.path());

    const fixture::InProcessRun run = run_sample_dialogue("k1107\nout.dem\nk", true);

    EXPECT_EQ(run.status, 0);
    const fixture::Bytes dem = fixture::file_bytes(dir.file("out.dem"));
    EXPECT_EQ(dem.size(), kSampleDemSize);
    EXPECT_EQ(std::count(dem.begin(), dem.end(), '#'), 0);
}

struct RunEndedCase
{
    const char* name;
    std::string script;
    std::string whole; // the whole console transcript
    std::int32_t run_status;
    bool dem_written;
    // gtest shows a failing case by its name.
    friend void PrintTo(const RunEndedCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

class DialogueRunInputEnds : public ::testing::TestWithParam<RunEndedCase>
{
};

// Console input that ends at any prompt ends the run: a prompt that waits for a line says so and
// fails the run without a DEM; a key wait takes the end of input as its key.
TEST_P(DialogueRunInputEnds, EndsTheRunAtThatPrompt)
{
    const RunEndedCase& c = GetParam();
    fixture::TempDir dir;
    WorkingDirectory cwd(dir.path());

    const fixture::InProcessRun run = run_sample_dialogue(c.script, true);

    EXPECT_BYTES_EQ(run.console, c.whole);
    EXPECT_EQ(run.status, c.run_status);
    if (c.dem_written)
    {
        EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{"out.dem"});
        EXPECT_EQ(fixture::file_bytes(dir.file("out.dem")).size(), kSampleDemSize);
    }
    else
    {
        EXPECT_TRUE(fixture::names_in(dir.path()).empty()) << "no DEM may be written";
    }
}

const std::string kSampleWhole =
    kBanner + kModulePrompt + kSampleRunLines + kOutputPrompt + kSampleEcho + kClosing;

const RunEndedCase kRunEndedCases[] = {
    {"AtTheBannerKey", "", kBanner + kModulePrompt + kInputEnded + kClosing, 1, false},
    {"AtTheModulePrompt", "k", kBanner + kModulePrompt + kInputEnded + kClosing, 1, false},
    {"AfterAFailedModuleAnswer", "k1108\n",
     kBanner + kModulePrompt + cannot_open("1108cel0.ddf") + kModulePrompt + kInputEnded + kClosing,
     1, false},
    {"AtTheOutputPrompt", "k1107\n",
     kBanner + kModulePrompt + kSampleRunLines + kOutputPrompt + kInputEnded + kClosing, 1, false},
    {"AfterAFailedOutputAnswer", "k1107\nmissing/out.dem\n",
     kBanner + kModulePrompt + kSampleRunLines + kOutputPrompt + cannot_open("missing/out.dem") +
         kOutputPrompt + kInputEnded + kClosing,
     1, false},
    {"AtTheClosingKey", "k1107\nout.dem\n", kSampleWhole, 0, true},
    {"NoneEnded", "k1107\nout.dem\nk", kSampleWhole, 0, true},
    {"LineEndsAsKeys", "\n1107\nout.dem\n\n", kSampleWhole, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Prompts, DialogueRunInputEnds, ::testing::ValuesIn(kRunEndedCases),
                         fixture::CaseName());

} // namespace
