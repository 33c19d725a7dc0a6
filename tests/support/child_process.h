// A program run as a child process, as a user or a shell runs it: arguments without a shell,
// standard input from a pipe, a file or /dev/null, standard output and error captured.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fixture
{

enum class ChildInput
{
    kPipe,   // the input written to a pipe, which then ends
    kFile,   // the input in a regular file
    kDevNull // /dev/null; the input is not used
};

// How a child process is started besides its arguments.
struct ChildSetup
{
    std::string input; // its standard input, which then ends
    ChildInput input_kind = ChildInput::kPipe;
    std::filesystem::path working_dir; // empty: the test's own
    rlim_t address_space = 0;          // RLIMIT_AS in bytes; 0: no limit set
    rlim_t file_size = 0;              // RLIMIT_FSIZE in bytes; 0: no limit set
    rlim_t open_files = 0;             // RLIMIT_NOFILE; 0: no limit set
    // Signals set to be ignored before the program starts, as nohup leaves SIGHUP.
    std::vector<int> ignored_signals;
    std::vector<int> closed; // standard descriptors closed before the program starts
    // Standard error is a packet socket, which keeps each write call apart (err_writes).
    bool err_as_packets = false;
    // Above 0: standard error is a pseudo-terminal of this many columns, in raw mode (no
    // line-end translation), so err holds the bytes written to the terminal as they are.
    int err_terminal_columns = 0;
    // Seconds after which a child that has not ended is killed and counted as hung; 0: none.
    int time_limit = 0;
    // spawn_child only: a descriptor of the caller's that standard error goes to instead of
    // /dev/null (a pipe the test holds); -1: /dev/null.
    int err_descriptor = -1;
};

struct ChildResult
{
    int status = -1;   // exit status, or -1 when the program did not exit normally
    bool hung = false; // killed at the time limit
    std::string out;   // standard output (its first 16 MiB: a looping program may write more)
    std::string err;   // standard error, likewise
    std::vector<std::string> err_writes; // with err_as_packets: standard error by write call
};

// Runs args[0] (looked up on PATH when it has no '/') with args. A failure to start the child
// is a test failure; the child's own failure to start exits 126 (setup) or 127 (exec).
ChildResult run_child(const std::vector<std::string>& args, const ChildSetup& setup = {});

// Starts args with its standard streams on /dev/null and does not wait for it: for runs that a
// test signals, or runs side by side. Of setup, the limits, the ignored signals, the working
// directory and the descriptor for standard error count. -1 when it cannot be started.
pid_t spawn_child(const std::vector<std::string>& args, const ChildSetup& setup = {});

// Waits for a child that spawn_child started; its wait status.
int wait_child(pid_t pid);

// The last characters of a transcript, for a failure message.
std::string tail_of(const std::string& text);

} // namespace fixture
