// Console on standard input and output, the device hook, and the message device.
#include "platform/console.h"

#include "platform/format.h"
#include "platform/standard_console.h"
#include "platform/terminal.h"

#include <cstring>

namespace platform
{
namespace
{

// The console in use: a guard's, or null for the standard console (asked for at first use,
// so that no order of static initialisation matters).
ConsoleDevice* g_device = nullptr;

} // namespace

ConsoleDevice& console_device()
{
    return g_device != nullptr ? *g_device : standard_console();
}

ConsoleGuard::ConsoleGuard(ConsoleDevice& device) : previous_(g_device)
{
    g_device = &device;
}

ConsoleGuard::~ConsoleGuard()
{
    g_device = previous_;
}

MessageConsole::MessageConsole(bool quiet) : quiet_(quiet) {}

MessageConsole::~MessageConsole()
{
    write_error_data(line_.data(), line_.size());
}

void MessageConsole::write(const char* data, std::size_t size)
{
    if (quiet_)
    {
        return;
    }
    line_.append(data, size);
    std::size_t line_end = line_.find('\n');
    if (line_end == std::string::npos)
    {
        return;
    }
    // Every complete line, each in a call of its own; the unfinished rest waits.
    std::size_t from = 0;
    while (line_end != std::string::npos)
    {
        write_error_data(line_.data() + from, line_end + 1 - from);
        from = line_end + 1;
        line_end = line_.find('\n', from);
    }
    line_.erase(0, from);
}

// Lines are written as they end.
void MessageConsole::flush() {}

int MessageConsole::read_byte()
{
    return -1;
}

bool MessageConsole::wait_key()
{
    return true;
}

void print(const char* text)
{
    std::size_t n = 0;
    while (text[n] != '\0')
    {
        ++n;
    }
    console_device().write(text, n);
}

void print_lines(const char* text)
{
    for (;;)
    {
        const char* line_end = std::strchr(text, '\n');
        const std::size_t n =
            line_end == nullptr ? std::strlen(text) : static_cast<std::size_t>(line_end - text);
        if (n > 0)
        {
            console_device().write(text, n);
        }
        if (line_end == nullptr)
        {
            return;
        }
        end_line();
        text = line_end + 1;
    }
}

std::string escaped_name(const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        const char c = name[i];
        const auto byte = static_cast<unsigned char>(c);
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0U;
        if (c == '\n')
        {
            text += "\\n";
        }
        else if (c == '\t')
        {
            text += "\\t";
        }
        else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F)
        {
            // The UTF-8 form of a C1 control, U+0080 to U+009F.
            text += "\\u00";
            text += kHex[next >> 4];
            text += kHex[next & 0x0F];
            ++i;
        }
        else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F))
        {
            // C0 and C1 controls: a terminal may take either for the start of a command.
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
        }
        else
        {
            text += c;
        }
    }
    return text;
}

void print_name(const std::string& name)
{
    const std::string text = escaped_name(name);
    console_device().write(text.data(), text.size());
}

void print_int(long value)
{
    char text[32];
    const std::size_t n = format_integer(text, sizeof text, value, 0);
    console_device().write(text, n < sizeof text ? n : sizeof text - 1);
}

void print_exp(long double value, int precision, int width)
{
    char text[128];
    const std::size_t n = format_exponent(text, sizeof text, value, precision, width);
    console_device().write(text, n < sizeof text ? n : sizeof text - 1);
}

void end_line()
{
    console_device().write("\n", 1);
    console_device().flush();
}

void begin_notice()
{
    console_device().begin_notice();
}

LineRead read_line(char* buffer, std::size_t capacity)
{
    console_device().flush();
    LineRead read{false, false, false};
    std::size_t kept = 0;
    const auto keep = [&](char c)
    {
        if (kept + 1 < capacity)
        {
            buffer[kept++] = c;
        }
        else
        {
            read.cut = true;
        }
    };
    // A CR is held back until the next byte shows whether the line end follows it.
    bool held_cr = false;
    for (;;)
    {
        const int c = console_device().read_byte();
        if (c < 0)
        {
            break;
        }
        read.got = true;
        read.nul = read.nul || c == 0;
        if (c == '\n')
        {
            held_cr = false;
            break;
        }
        if (held_cr)
        {
            keep('\r');
        }
        held_cr = c == '\r';
        if (!held_cr)
        {
            keep(static_cast<char>(c));
        }
    }
    // Input that ends after a CR has no line end to drop it before.
    if (held_cr)
    {
        keep('\r');
    }
    buffer[kept] = '\0';
    return read;
}

bool wait_key()
{
    console_device().flush();
    return console_device().wait_key();
}

} // namespace platform
