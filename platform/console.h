// Console: text out (a line end flushes), one line in, rest-of-line discard, key wait.
#pragma once

#include <cstddef>
#include <string>

namespace platform
{

// Where console bytes go to and come from. The default device is the process's
// standard input and output; tests and the command line install their own.
class ConsoleDevice
{
  public:
    virtual ~ConsoleDevice() = default;
    virtual void write(const char* data, std::size_t size) = 0;
    virtual void flush() = 0;
    // Next input byte (0-255), or -1 once input has ended.
    virtual int read_byte() = 0;
    // Waits for one key press and discards it; false when input has ended.
    virtual bool wait_key() = 0;
    // The bytes written from now to the next line end are a notice (begin_notice).
    virtual void begin_notice() {}
};

// The device in use: the installed one, or standard input and output.
ConsoleDevice& console_device();

// Installs a device for the lifetime of the guard, restoring the previous one after.
class ConsoleGuard
{
  public:
    explicit ConsoleGuard(ConsoleDevice& device);
    ~ConsoleGuard();
    ConsoleGuard(const ConsoleGuard&) = delete;
    ConsoleGuard& operator=(const ConsoleGuard&) = delete;

  private:
    ConsoleDevice* previous_;
};

// A device that writes to standard error (or nowhere) and never reads: for runs
// without a dialogue. Each line goes out in one write call, so the lines of runs that
// share standard error (xargs -P) never interleave; a last line without a line end
// goes out when the device is destroyed.
class MessageConsole : public ConsoleDevice
{
  public:
    explicit MessageConsole(bool quiet);
    ~MessageConsole() override;
    MessageConsole(const MessageConsole&) = delete;
    MessageConsole& operator=(const MessageConsole&) = delete;
    void write(const char* data, std::size_t size) override;
    void flush() override;
    int read_byte() override;
    bool wait_key() override;

  private:
    bool quiet_;
    std::string line_;
};

void print(const char* text);
// Prints text, ending the line (and flushing) at each '\n' in it, as end_line does.
void print_lines(const char* text);
// A file or member name for a message: control characters become \n, \t or \xHH, C1
// controls too (bytes 0x80 to 0x9F as \xHH, their UTF-8 forms U+0080 to U+009F as \u00HH),
// so a name can neither end a message line early nor send commands to a terminal.
std::string escaped_name(const std::string& name);
// Prints name as escaped_name gives it.
void print_name(const std::string& name);
void print_int(long value);
// A real in exponent notation with `precision` digits after the point, right-aligned
// in `width` characters (0: no fill), as printf's %*.*Le gives it.
void print_exp(long double value, int precision, int width);
// Ends the line and flushes the console.
void end_line();
// Marks the line printed from here to its end_line as a notice: something about the data
// that a console showing no messages (the quiet command line) still shows.
void begin_notice();

// What a line read found.
struct LineRead
{
    bool got; // false only when input had already ended before any byte was read
    bool cut; // the line held more than the buffer keeps; the rest was dropped
    bool nul; // the line held a NUL byte, which would end the text kept early
};

// Reads one whole line, its line end included. Keeps the bytes before the line end, less
// one CR that stands right before it (answers typed on Windows end in CR LF), at most
// capacity - 1 of them, and terminates them with a zero byte; the rest is dropped.
LineRead read_line(char* buffer, std::size_t capacity);
// Waits for one key press; at end of input it returns at once (false).
bool wait_key();

} // namespace platform
