// The console on Windows: standard input and output through the system's handles, in binary.
// On a console, lines are read and text written as UTF-16 (the program's UTF-8 converted) and
// the key wait takes one key without echo; from a pipe or a file, bytes as they come.
#include "platform/standard_console.h"

#include <conio.h>
#include <string>
#include <windows.h>

#include "platform/windows/utf16_windows.h"

namespace platform
{
namespace
{

constexpr char kEndOfInputKey = 0x1A; // Ctrl-Z, which ends console input on Windows
constexpr int kInterruptKey = 3;      // Ctrl-C, which a key wait receives as a key

class WindowsConsole : public ConsoleDevice
{
  public:
    // Text waits for the flush, which writes it in one call: a line end flushes.
    void write(const char* data, std::size_t size) override
    {
        pending_.append(data, size);
    }

    void flush() override
    {
        write_text(::GetStdHandle(STD_OUTPUT_HANDLE), pending_.data(), pending_.size());
        pending_.clear();
    }

    int read_byte() override
    {
        if (next_ == input_.size() && !fill())
        {
            return -1;
        }
        return static_cast<unsigned char>(input_[next_++]);
    }

    bool wait_key() override
    {
        HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
        if (next_ == input_.size() && !ended_ && is_console(in))
        {
            const int key = ::_getch();
            if (key == 0 || key == 0xE0)
            {
                // A function or arrow key comes as two codes: both are the one key.
                ::_getch();
            }
            else if (key == kInterruptKey)
            {
                // Ctrl-C ends the program here as it does anywhere else.
                ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
            }
            return true;
        }
        // Not a console: one byte of input is the key (a line end counts), and so is a CR LF
        // line end.
        const int c = read_byte();
        if (c == '\r' && next_ == input_.size())
        {
            fill();
        }
        if (c == '\r' && next_ < input_.size() && input_[next_] == '\n')
        {
            ++next_;
        }
        return c >= 0;
    }

  private:
    // Reads more input: a whole line from a console, what is there from a pipe or file.
    // False at the end of input.
    bool fill()
    {
        input_.clear();
        next_ = 0;
        if (ended_)
        {
            return false;
        }
        HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
        if (is_console(in))
        {
            std::wstring line;
            wchar_t buffer[512];
            for (;;)
            {
                DWORD n = 0;
                if (::ReadConsoleW(in, buffer, 512, &n, nullptr) == 0 || n == 0)
                {
                    break;
                }
                line.append(buffer, n);
                if (line.back() == L'\n')
                {
                    break;
                }
            }
            if (line.empty() || line[0] == static_cast<wchar_t>(kEndOfInputKey))
            {
                ended_ = true;
                return false;
            }
            input_ = utf8_text(line);
            return !input_.empty();
        }
        char buffer[4096];
        DWORD n = 0;
        if (::ReadFile(in, buffer, sizeof buffer, &n, nullptr) == 0 || n == 0)
        {
            ended_ = true;
            return false;
        }
        input_.assign(buffer, n);
        return true;
    }

    std::string pending_;
    std::string input_;
    std::size_t next_ = 0;
    bool ended_ = false;
};

} // namespace

ConsoleDevice& standard_console()
{
    static WindowsConsole console;
    return console;
}

} // namespace platform
