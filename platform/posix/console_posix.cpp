// The console on a POSIX system: standard input and output through the C streams, and the
// key wait on a terminal in raw mode, its settings put back however the wait ends.
#include "platform/standard_console.h"

#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

#include "platform/signals.h"

namespace platform
{
namespace
{

// Terminal settings saved while a key wait holds the terminal in raw mode, so a
// signal that ends the program can put them back first.
struct termios g_saved_termios;
volatile std::sig_atomic_t g_raw_mode = 0;

// Called by the signal handler, so only async-signal-safe calls.
void restore_terminal()
{
    if (g_raw_mode != 0)
    {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
        g_raw_mode = 0;
    }
}

class StandardConsole : public ConsoleDevice
{
  public:
    void write(const char* data, std::size_t size) override
    {
        std::fwrite(data, 1, size, stdout);
    }
    void flush() override
    {
        std::fflush(stdout);
    }
    int read_byte() override
    {
        const int c = std::getc(stdin);
        return c == EOF ? -1 : c;
    }
    bool wait_key() override
    {
        std::fflush(stdout);
        if (isatty(STDIN_FILENO) == 0)
        {
            // Not a terminal: one byte of input is the key (a line end counts), and so is a
            // CR LF line end, as answer files written on Windows give it.
            const int c = std::getc(stdin);
            if (c == '\r')
            {
                const int next = std::getc(stdin);
                if (next != '\n' && next != EOF)
                {
                    std::ungetc(next, stdin);
                }
            }
            return c != EOF;
        }
        struct termios raw;
        if (tcgetattr(STDIN_FILENO, &g_saved_termios) != 0)
        {
            return std::getc(stdin) != EOF;
        }
        raw = g_saved_termios;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // A signal that ends the program during the wait puts the settings back first.
        const RestoreOnSignal restore(restore_terminal);
        g_raw_mode = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        const int c = std::getc(stdin);
        restore_terminal();
        return c != EOF;
    }
};

StandardConsole g_standard_console;

} // namespace

ConsoleDevice& standard_console()
{
    return g_standard_console;
}

} // namespace platform
