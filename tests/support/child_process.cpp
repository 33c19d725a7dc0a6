// A program run as a child process with its standard streams captured.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fixture
{

namespace
{

// Runs a program with fork and exec and collects what it writes until both output streams end.
// run_child sets up the stream descriptors and forks. The child goes into start_child, which
// applies the setup and never returns: it becomes the program or exits with 126 or 127. The parent
// drops its copies of the write ends, since the reads would otherwise never see an end, feeds the
// input, polls both outputs in one loop and then reaps the child. spawn_child shares start_child
// but returns right after the fork, which leaves the reaping to a later wait_child call.
constexpr std::size_t kKeptOutput = std::size_t{16} << 20;

// Writes all of bytes to fd; false when a write fails.
bool write_all(int fd, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size())
    {
        // A write may take only part of the bytes: after 10 of 25, the next turn offers the 15
        // that start at offset 10.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The input in a new file under the test temporary directory; its path, or empty.
std::string input_file(const std::string& input)
{
    // mkstemp replaces the X's in place, so path holds the real file name afterwards.
    std::string path = ::testing::TempDir() + "kelvane_stdin_XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
    {
        return "";
    }
    const bool written = write_all(fd, input);
    ::close(fd);
    // A partly written file is removed here, because the caller gets an empty path and could not
    // delete it.
    if (!written)
    {
        ::unlink(path.c_str());
        return "";
    }
    return path;
}

// In the child: its limits, streams and working directory, then the program.
[[noreturn]] void start_child(char* const* argv, const ChildSetup& setup, int in_fd, int out_fd,
                              int err_fd, const std::string& working_dir)
{
    // A failed open in the parent's callers arrives here as a negative in_fd. The directory
    // changes before the exec, so a relative args[0] with a '/' is resolved from working_dir.
    if (in_fd < 0 || (!working_dir.empty() && ::chdir(working_dir.c_str()) != 0))
    {
        ::_exit(126);
    }
    if (setup.address_space != 0)
    {
        // Soft and hard limit are the same, so an unprivileged program cannot raise its limit
        // again.
        const struct rlimit limit = {setup.address_space, setup.address_space};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    if (setup.open_files != 0)
    {
        const struct rlimit limit = {setup.open_files, setup.open_files};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // Ignored signals stay ignored across exec, whereas handlers would be reset to the default.
    for (const int signal_number : setup.ignored_signals)
    {
        ::signal(signal_number, SIG_IGN);
    }
    // A write past this limit raises SIGXFSZ; if that signal is ignored, the write fails with
    // EFBIG instead.
    if (setup.file_size != 0)
    {
        const struct rlimit limit = {setup.file_size, setup.file_size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (::dup2(in_fd, STDIN_FILENO) < 0 || ::dup2(out_fd, STDOUT_FILENO) < 0 ||
        ::dup2(err_fd, STDERR_FILENO) < 0)
    {
        ::_exit(126);
    }
    // Everything above the standard descriptors is closed, the pipes' other ends included.
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
    {
        ::close(fd);
    }
    // This comes after the dup2 calls, which would open these descriptors again.
    for (const int fd : setup.closed)
    {
        ::close(fd);
    }
    ::execvp(argv[0], argv);
    ::_exit(127);
}

// A pseudo-terminal of columns columns in raw mode: fds[0] the master side, fds[1] the side a
// program writes to. The second side is opened here, so the master's reads end (with EIO) only
// once the program, holding the last copy, has closed it. Returns 0 on success, as pipe().
int open_terminal(int fds[2], int columns)
{
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. The other side
    // can be opened only after grantpt and unlockpt.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    {
        return -1;
    }
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal < 0)
    {
        ::close(master);
        return -1;
    }
    struct termios raw = {};
    ::tcgetattr(terminal, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(terminal, TCSANOW, &raw);
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master, TIOCSWINSZ, &size);
    fds[0] = master;
    fds[1] = terminal;
    return 0;
}

// The pointers refer into args, which must stay alive and unchanged while argv is in use; execvp
// needs the null at the end.
std::vector<char*> argv_of(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& arg : args)
    {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

} // namespace

ChildResult run_child(const std::vector<std::string>& args, const ChildSetup& setup)
{
    ChildResult result;
    std::vector<char*> argv = argv_of(args);

    std::string in_path;
    if (setup.input_kind == ChildInput::kFile)
    {
        in_path = input_file(setup.input);
        if (in_path.empty())
        {
            ADD_FAILURE() << "cannot write the standard input file: " << std::strerror(errno);
            return result;
        }
    }
    int in_pipe[2] = {-1, -1};
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    // A terminal width takes precedence over err_as_packets. Whichever call fills err_pipe, the
    // parent reads from [0] and the child writes to [1].
    if ((setup.input_kind == ChildInput::kPipe && ::pipe(in_pipe) != 0) || ::pipe(out_pipe) != 0 ||
        (setup.err_terminal_columns > 0 ? open_terminal(err_pipe, setup.err_terminal_columns)
         : setup.err_as_packets         ? ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, err_pipe)
                                        : ::pipe(err_pipe)) != 0)
    {
        ADD_FAILURE() << (setup.err_terminal_columns > 0 ? "pseudo-terminal: " : "pipe: ")
                      << std::strerror(errno);
        return result;
    }
    const std::string working_dir = setup.working_dir.string();
    const pid_t pid = ::fork();
    if (pid < 0)
    {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return result;
    }
    if (pid == 0)
    {
        const int in_fd = setup.input_kind == ChildInput::kPipe ? in_pipe[0]
                          : setup.input_kind == ChildInput::kFile
                              ? ::open(in_path.c_str(), O_RDONLY)
                              : ::open("/dev/null", O_RDONLY);
        start_child(argv.data(), setup, in_fd, out_pipe[1], err_pipe[1], working_dir);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (setup.input_kind == ChildInput::kPipe)
    {
        // The read end stays open here until all is written, so a program that stops reading
        // early cannot make the write fail; the answers are far less than a pipe holds.
        write_all(in_pipe[1], setup.input);
        ::close(in_pipe[1]);
        ::close(in_pipe[0]);
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(setup.time_limit);
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_pipes = 2;
    while (open_pipes > 0)
    {
        // -1 waits without end: there is no time limit, or the child has been killed and only the
        // rest of its output is awaited.
        int wait_ms = -1;
        if (setup.time_limit > 0 && !result.hung)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // With a limit of 5 seconds and 1.25 gone, this is about 3750 ms. A deadline already
            // past gives 0, so poll only checks for waiting data.
            wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        const int ready = ::poll(fds, 2, wait_ms);
        if (ready < 0)
        {
            if (errno == EINTR)
            {
                // The deadline is a fixed point in time, so trying again does not extend the
                // limit.
                continue;
            }
            break;
        }
        if (ready == 0)
        {
            // The time limit: the child is killed, and what it wrote is still read.
            result.hung = true;
            ::kill(pid, SIGKILL);
            continue;
        }
        for (int i = 0; i < 2; ++i)
        {
            // Any event leads to a read, not just POLLIN: a closed stream may report POLLHUP
            // alone, and the read then finds its end.
            if (fds[i].fd < 0 || fds[i].revents == 0)
            {
                continue;
            }
            char block[65536];
            const ssize_t n = ::read(fds[i].fd, block, sizeof block);
            if (n > 0)
            {
                const auto size = static_cast<std::size_t>(n);
                // Output past the cap is read and dropped, as a child facing a full pipe would
                // block. With 16,777,210 bytes kept and 100 read, 6 are appended.
                if (sinks[i]->size() < kKeptOutput)
                {
                    sinks[i]->append(block, std::min(size, kKeptOutput - sinks[i]->size()));
                }
                if (i == 1 && setup.err_as_packets)
                {
                    result.err_writes.emplace_back(block, size);
                }
            }
            else if (n == 0 || errno != EINTR)
            {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so a finished stream no longer wakes the loop.
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    int wait_status = 0;
    while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR)
    {
    }
    if (!in_path.empty())
    {
        ::unlink(in_path.c_str());
    }
    result.status = !result.hung && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return result;
}

pid_t spawn_child(const std::vector<std::string>& args, const ChildSetup& setup)
{
    std::vector<char*> argv = argv_of(args);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // One read-write descriptor serves all the streams; if the open fails, start_child exits
        // with 126.
        const int null = ::open("/dev/null", O_RDWR);
        start_child(argv.data(), setup, null, null,
                    setup.err_descriptor >= 0 ? setup.err_descriptor : null,
                    setup.working_dir.string());
    }
    return pid;
}

// The status is the raw one from waitpid, to be taken apart with WIFEXITED and its kin.
int wait_child(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return status;
}

std::string tail_of(const std::string& text)
{
    // A text of 1000 characters gives "..." and the characters from offset 600 on.
    constexpr std::size_t kShown = 400;
    return text.size() <= kShown ? text : "..." + text.substr(text.size() - kShown);
}

} // namespace fixture
