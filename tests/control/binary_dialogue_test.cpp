// Tests of the built kelvane2 in its dialogue: answers on standard input (a file, a pipe or
// /dev/null), the console bytes on standard output compared exactly, and the exit status.
#include "tests/control/transcript.h"
#include "tests/support/byte_compare.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace
{

using namespace transcript;

// Generous: a run takes milliseconds; the limit only turns a hang into a failure.
constexpr int kTimeLimitSeconds = 10;

using fixture::ChildInput;

// Runs KELVANE_BINARY without arguments in `work`, with `input` on standard input.
fixture::ChildResult run_binary(const std::filesystem::path& work, const std::string& input,
                                ChildInput kind)
{
    fixture::ChildSetup setup;
    setup.input = input;
    setup.input_kind = kind;
    setup.working_dir = work;
    setup.time_limit = kTimeLimitSeconds;
    return fixture::run_child({KELVANE_BINARY}, setup);
}

// dir/work holding the sample transfer under upper-case names, as USGS delivers them; empty
// when it cannot be written.
std::filesystem::path sample_work(const fixture::TempDir& dir)
{
    const std::filesystem::path work = dir.file("work");
    std::filesystem::create_directories(work);
    if (!fixture::write_transfer(work, "1107", fixture::build_transfer(fixture::sample_1107()),
                                 fixture::FileNames::kUpperCase))
    {
        return {};
    }
    return work;
}

const std::string kSampleWhole =
    kBanner + kModulePrompt + kSampleRunLines + kOutputPrompt + kSampleEcho + kClosing;

struct BinaryCase
{
    const char* name;
    ChildInput input_kind;
    std::string input;
    std::string console;
    int exit_status;
    bool dem_written; // out.dem in the working directory
    // gtest shows a failing case by its name.
    friend void PrintTo(const BinaryCase& c, std::ostream* os)
    {
        *os << c.name;
    }
};

class BinaryDialogue : public ::testing::TestWithParam<BinaryCase>
{
};

// The sample transfer with upper-case file names, as USGS delivers them, in the working
// directory; the answers name the prefix 1107 and the output out.dem.
TEST_P(BinaryDialogue, PrintsTheTranscriptAndExitsWithItsStatus)
{
    const BinaryCase& c = GetParam();
    fixture::TempDir dir;
    const std::filesystem::path work = sample_work(dir);
    ASSERT_FALSE(work.empty());

    const fixture::ChildResult run = run_binary(work, c.input, c.input_kind);

    ASSERT_FALSE(run.hung) << "no end within " << kTimeLimitSeconds << " s; output so far:\n"
                           << fixture::tail_of(run.out);
    EXPECT_BYTES_EQ(run.out, c.console);
    EXPECT_EQ(run.status, c.exit_status) << "standard error:\n" << run.err;
    EXPECT_EQ(std::filesystem::exists(work / "out.dem"), c.dem_written);
    if (c.dem_written)
    {
        EXPECT_EQ(std::filesystem::file_size(work / "out.dem"), kSampleDemSize);
    }
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(work))
    {
        const std::string name = entry.path().filename().string();
        if (name != "out.dem" && name.rfind("1107", 0) != 0)
        {
            others.push_back(name);
        }
    }
    EXPECT_TRUE(others.empty()) << "unexpected file " << others.front();
}

const BinaryCase kBinaryCases[] = {
    {"SampleFromAFile", ChildInput::kFile, "k1107\nout.dem\nk", kSampleWhole, 0, true},
    {"SampleFromAPipe", ChildInput::kPipe, "k1107\nout.dem\nk", kSampleWhole, 0, true},
    {"LineEndsAsKeys", ChildInput::kPipe, "\n1107\nout.dem\n\n", kSampleWhole, 0, true},
    {"EndOfInputAsTheClosingKey", ChildInput::kFile, "k1107\nout.dem\n", kSampleWhole, 0, true},
    {"StdinFromDevNull", ChildInput::kDevNull, "", kBanner + kModulePrompt + kInputEnded + kClosing,
     1, false},
    {"EmptyPipe", ChildInput::kPipe, "", kBanner + kModulePrompt + kInputEnded + kClosing, 1,
     false},
    {"InputEndsAfterAFailedModuleAnswer", ChildInput::kFile, "k1108\n",
     kBanner + kModulePrompt + cannot_open("1108cel0.ddf") + kModulePrompt + kInputEnded + kClosing,
     1, false},
    {"InputEndsAtTheOutputPrompt", ChildInput::kFile, "k1107\n",
     kBanner + kModulePrompt + kSampleRunLines + kOutputPrompt + kInputEnded + kClosing, 1, false},
    {"BothPromptsRepeat", ChildInput::kPipe, "k1108\n1107\nmissing/out.dem\nout.dem\nk",
     kBanner + kModulePrompt + cannot_open("1108cel0.ddf") + kModulePrompt + kSampleRunLines +
         kOutputPrompt + cannot_open("missing/out.dem") + kOutputPrompt + kSampleEcho + kClosing,
     0, true},
    {"DemOnAFullDevice", ChildInput::kFile, "k1107\n/dev/full\nk",
     kBanner + kModulePrompt + kSampleRunLines + kOutputPrompt + kSampleEcho +
         "Cannot write the DEM file /dev/full\n" + kClosing,
     1, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, BinaryDialogue, ::testing::ValuesIn(kBinaryCases),
                         fixture::CaseName());

// A module that opens but cannot be read (the CEL0 file a link to /proc/self/mem, a regular
// file whose first read fails with EIO) fails the run with a line naming it, where a read
// error once passed for the end of the file and gave a DEM of void rows.
TEST(BinaryDialogueReadError, AModuleThatCannotBeReadFailsTheRun)
{
    fixture::TempDir dir;
    const std::filesystem::path work = sample_work(dir);
    ASSERT_FALSE(work.empty());
    std::filesystem::remove(work / "1107CEL0.DDF");
    std::filesystem::create_symlink("/proc/self/mem", work / "1107CEL0.DDF");

    const fixture::ChildResult run = run_binary(work, "k1107\nout.dem\nk", ChildInput::kFile);

    ASSERT_FALSE(run.hung) << "no end within " << kTimeLimitSeconds << " s";
    EXPECT_EQ(run.status, 1);
    const std::string end =
        "Cannot read 1107CEL0.DDF: Input/output error; no DEM written.\n" + kClosing;
    ASSERT_GE(run.out.size(), end.size()) << run.out;
    EXPECT_BYTES_EQ(run.out.substr(run.out.size() - end.size()), end);
    EXPECT_FALSE(std::filesystem::exists(work / "out.dem"));
}

// The sample shipped in sample/, answered as the README says: from the repository root, the
// prefix sample/1107. The DEM goes to a short absolute path so the answer fits 39 characters
// wherever the repository lies, and nothing is written into the tree.
TEST(BinaryDialogueShippedSample, ConvertsWithTheReadmeAnswers)
{
    char out_dir[] = "/tmp/kelvane-XXXXXX";
    ASSERT_NE(::mkdtemp(out_dir), nullptr);
    const std::filesystem::path dem = std::filesystem::path(out_dir) / "1107.dem";

    const std::string answers = "ksample/1107\n" + dem.string() + "\nk";
    const fixture::ChildResult run = run_binary(KELVANE_SOURCE_DIR, answers, ChildInput::kPipe);
    std::error_code error;
    const auto dem_size = std::filesystem::file_size(dem, error);
    std::filesystem::remove_all(out_dir, error);

    ASSERT_FALSE(run.hung) << "no end within " << kTimeLimitSeconds << " s";
    EXPECT_BYTES_EQ(run.out, kSampleWhole);
    EXPECT_EQ(run.status, 0) << "standard error:\n" << run.err;
    EXPECT_EQ(dem_size, kSampleDemSize);
}

} // namespace
