// Runs a program with its standard error on a pseudo-terminal, as a user at a terminal sees it.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace fixture
{

struct TerminalRun
{
    int status = -1;      // exit status, or -1 when the program did not exit normally
    std::string terminal; // every byte the program wrote to standard error, unchanged
    std::string out;      // standard output, read from a pipe
};

// Runs args[0] with args, its standard error a terminal of `columns` columns in raw mode (no
// line-end translation, so the bytes read are the bytes written), standard input /dev/null
// and standard output a pipe.
inline TerminalRun run_on_terminal(const std::vector<std::string>& args, int columns = 80,
                                   const std::string& working_dir = std::string())
{
    TerminalRun result;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return result;
    }
    // Opened here, before the fork, so that the terminal has a program side from the start
    // and reads of the master end only when the program has closed it.
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0)
    {
        ADD_FAILURE() << "cannot open the pseudo-terminal: " << std::strerror(errno);
        ::close(master);
        return result;
    }
    struct termios raw = {};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master, TIOCSWINSZ, &size);
    int out_pipe[2];
    if (::pipe(out_pipe) != 0)
    {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        ::close(master);
        ::close(slave);
        return result;
    }
    std::vector<char*> argv;
    for (const auto& arg : args)
    {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || (!working_dir.empty() && ::chdir(working_dir.c_str()) != 0))
        {
            ::_exit(126);
        }
        ::dup2(null, STDIN_FILENO);
        ::dup2(out_pipe[1], STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
        ::close(slave);
        ::close(null);
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        ::close(master);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(slave);
    if (pid < 0)
    {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        ::close(out_pipe[0]);
        ::close(master);
        return result;
    }
    // Both are read until they end: the pipe at end of file, the terminal with EIO once the
    // program (the only one holding its other side) has closed it.
    bool terminal_open = true;
    bool out_open = true;
    char buffer[4096];
    while (terminal_open || out_open)
    {
        struct pollfd fds[2] = {{master, POLLIN, 0}, {out_pipe[0], POLLIN, 0}};
        fds[0].fd = terminal_open ? master : -1;
        fds[1].fd = out_open ? out_pipe[0] : -1;
        if (::poll(fds, 2, 20000) <= 0)
        {
            ADD_FAILURE() << "no output from " << args[0] << " for 20 s";
            ::kill(pid, SIGKILL);
            break;
        }
        if (terminal_open && fds[0].revents != 0)
        {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
            {
                result.terminal.append(buffer, static_cast<std::size_t>(n));
            }
            else if (!(n < 0 && errno == EINTR))
            {
                terminal_open = false;
            }
        }
        if (out_open && fds[1].revents != 0)
        {
            const ssize_t n = ::read(out_pipe[0], buffer, sizeof buffer);
            if (n > 0)
            {
                result.out.append(buffer, static_cast<std::size_t>(n));
            }
            else if (!(n < 0 && errno == EINTR))
            {
                out_open = false;
            }
        }
    }
    ::close(out_pipe[0]);
    ::close(master);
    int wait_status = 0;
    if (::waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
    {
        result.status = WEXITSTATUS(wait_status);
    }
    return result;
}

} // namespace fixture
