// Tests of the built kelvane2 in its dialogue: answers on standard input (a file, a pipe or
// /dev/null), the console bytes on standard output compared exactly, and the exit status.
#include "tests/control/transcript.h"
#include "tests/support/byte_compare.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{

using namespace transcript;

// Generous: a run takes milliseconds; the watchdog only turns a hang into a failure.
constexpr int kWatchdogSeconds = 10;

enum class Input
{
    kFile,
    kPipe,
    kDevNull
};

struct BinaryRun
{
    std::string out;
    std::string err;
    int exit_status = -1; // -1 when the program did not exit normally
    bool hung = false;
};

// The first `limit` bytes of a file at most: a program that loops may have written gigabytes.
std::string file_bytes(const std::filesystem::path& path, std::size_t limit = 1 << 20)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::string bytes(error ? 0 : std::min(static_cast<std::size_t>(size), limit), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The last lines of a console transcript, for a failure message.
std::string tail_of(const std::string& text)
{
    constexpr std::size_t kShown = 400;
    return text.size() <= kShown ? text : "..." + text.substr(text.size() - kShown);
}

bool write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Runs KELVANE_BINARY without arguments in `work`, with `input` on standard input and standard
// output and error captured in files under `captures`.
BinaryRun run_binary(const std::filesystem::path& work, const std::filesystem::path& captures,
                     const std::string& input, Input kind)
{
    BinaryRun run;
    const std::string out_path = (captures / "stdout").string();
    const std::string err_path = (captures / "stderr").string();
    const std::string in_path = (captures / "stdin").string();
    const std::string work_path = work.string();
    if (kind == Input::kFile && !write_file(in_path, input))
    {
        ADD_FAILURE() << "cannot write " << in_path;
        return run;
    }
    int pipe_ends[2] = {-1, -1};
    if (kind == Input::kPipe && ::pipe(pipe_ends) != 0)
    {
        ADD_FAILURE() << "pipe failed";
        return run;
    }
    const char* in_name = kind == Input::kDevNull ? "/dev/null" : in_path.c_str();

    const pid_t pid = ::fork();
    if (pid < 0)
    {
        ADD_FAILURE() << "fork failed";
        return run;
    }
    if (pid == 0)
    {
        int in_fd = -1;
        if (kind == Input::kPipe)
        {
            in_fd = pipe_ends[0];
            ::close(pipe_ends[1]);
        }
        else
        {
            in_fd = ::open(in_name, O_RDONLY);
        }
        const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::chdir(work_path.c_str()) != 0 ||
            ::dup2(in_fd, STDIN_FILENO) < 0 || ::dup2(out_fd, STDOUT_FILENO) < 0 ||
            ::dup2(err_fd, STDERR_FILENO) < 0)
        {
            ::_exit(126);
        }
        ::execl(KELVANE_BINARY, KELVANE_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }

    if (kind == Input::kPipe)
    {
        // The read end stays open here until all is written, so a program that stops reading
        // early cannot make the write fail; the answers fit the pipe's buffer.
        std::size_t written = 0;
        while (written < input.size())
        {
            const ssize_t n = ::write(pipe_ends[1], input.data() + written, input.size() - written);
            if (n < 0 && errno == EINTR)
            {
                continue;
            }
            if (n <= 0)
            {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        ::close(pipe_ends[1]);
        ::close(pipe_ends[0]);
    }

    int status = 0;
    const timespec pause = {0, 5 * 1000 * 1000};
    const int polls = kWatchdogSeconds * 200;
    pid_t done = 0;
    for (int i = 0; i < polls && done == 0; ++i)
    {
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0)
        {
            ::nanosleep(&pause, nullptr);
        }
    }
    if (done == 0)
    {
        run.hung = true;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    if (!run.hung && WIFEXITED(status))
    {
        run.exit_status = WEXITSTATUS(status);
    }
    run.out = file_bytes(out_path);
    run.err = file_bytes(err_path);
    return run;
}

const std::string kSampleWhole =
    kBanner + kModulePrompt + kSampleRunLines + kOutputPrompt + kSampleEcho + kClosing;

struct BinaryCase
{
    const char* name;
    Input input_kind;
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
    const std::filesystem::path work = dir.file("work");
    std::filesystem::create_directories(work);
    ASSERT_TRUE(fixture::write_transfer(work, "1107",
                                        fixture::build_transfer(fixture::sample_1107()),
                                        fixture::FileNames::kUpperCase));

    const BinaryRun run = run_binary(work, dir.path(), c.input, c.input_kind);

    ASSERT_FALSE(run.hung) << "no end within " << kWatchdogSeconds << " s; output so far:\n"
                           << tail_of(run.out);
    EXPECT_BYTES_EQ(run.out, c.console);
    EXPECT_EQ(run.exit_status, c.exit_status) << "standard error:\n" << run.err;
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
    {"SampleFromAFile", Input::kFile, "k1107\nout.dem\nk", kSampleWhole, 0, true},
    {"SampleFromAPipe", Input::kPipe, "k1107\nout.dem\nk", kSampleWhole, 0, true},
    {"LineEndsAsKeys", Input::kPipe, "\n1107\nout.dem\n\n", kSampleWhole, 0, true},
    {"EndOfInputAsTheClosingKey", Input::kFile, "k1107\nout.dem\n", kSampleWhole, 0, true},
    {"StdinFromDevNull", Input::kDevNull, "", kBanner + kModulePrompt + kInputEnded + kClosing, 1,
     false},
    {"EmptyPipe", Input::kPipe, "", kBanner + kModulePrompt + kInputEnded + kClosing, 1, false},
    {"InputEndsAfterAFailedModuleAnswer", Input::kFile, "k1108\n",
     kBanner + kModulePrompt + cannot_open("1108cel0.ddf") + kModulePrompt + kInputEnded + kClosing,
     1, false},
    {"InputEndsAtTheOutputPrompt", Input::kFile, "k1107\n",
     kBanner + kModulePrompt + kSampleRunLines + kOutputPrompt + kInputEnded + kClosing, 1, false},
    {"BothPromptsRepeat", Input::kPipe, "k1108\n1107\nmissing/out.dem\nout.dem\nk",
     kBanner + kModulePrompt + cannot_open("1108cel0.ddf") + kModulePrompt + kSampleRunLines +
         kOutputPrompt + cannot_open("missing/out.dem") + kOutputPrompt + kSampleEcho + kClosing,
     0, true},
    {"DemOnAFullDevice", Input::kFile, "k1107\n/dev/full\nk",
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
    const std::filesystem::path work = dir.file("work");
    std::filesystem::create_directories(work);
    ASSERT_TRUE(fixture::write_transfer(work, "1107",
                                        fixture::build_transfer(fixture::sample_1107()),
                                        fixture::FileNames::kUpperCase));
    std::filesystem::remove(work / "1107CEL0.DDF");
    std::filesystem::create_symlink("/proc/self/mem", work / "1107CEL0.DDF");

    const BinaryRun run = run_binary(work, dir.path(), "k1107\nout.dem\nk", Input::kFile);

    ASSERT_FALSE(run.hung) << "no end within " << kWatchdogSeconds << " s";
    EXPECT_EQ(run.exit_status, 1);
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
    fixture::TempDir dir;

    const std::string answers = "ksample/1107\n" + dem.string() + "\nk";
    const BinaryRun run = run_binary(KELVANE_SOURCE_DIR, dir.path(), answers, Input::kPipe);
    std::error_code error;
    const auto dem_size = std::filesystem::file_size(dem, error);
    std::filesystem::remove_all(out_dir, error);

    ASSERT_FALSE(run.hung) << "no end within " << kWatchdogSeconds << " s";
    EXPECT_BYTES_EQ(run.out, kSampleWhole);
    EXPECT_EQ(run.exit_status, 0) << "standard error:\n" << run.err;
    EXPECT_EQ(dem_size, kSampleDemSize);
}

} // namespace
