// Console: line reads of at most 39 bytes that take the whole line, CR LF answers, escaped
// names, key waits, the text renderings and the flush at a line end, on scripted devices.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tests/support/scripted_console.h"

namespace
{

// Drives the console functions against devices that stand in for a terminal and compares what they
// return and print. ConsoleGuard installs a device for the length of a scope; the table tests make
// a new device for each case, so no input or output carries over to the next. ScriptedConsole
// feeds fixed input and collects output, while LoggingConsole records the order of writes,
// flushes, reads and key waits. Line reads go through answer_prompt, which also checks the bounds
// of the buffer; its 40 bytes hold 39 of the answer and a zero byte.
constexpr std::size_t kLineBuffer = 40; // the converter's answer buffers

// What one line read gave, copied out of the buffer. An empty line has got true and no text; only
// the end of input with nothing before it has got false. cut tells that bytes of the line were
// dropped.
struct Answer
{
    bool got;
    std::string text;
    bool cut;
};

// One prompt's line read into a 40-byte buffer. Checks that nothing is written past the
// buffer and that the kept bytes end in a zero byte.
Answer answer_prompt()
{
    // Eight bytes more than read_line is told of, all set to '#', so that a write past the end
    // shows. The fill also means that a zero byte found later was put there by the read.
    char buffer[kLineBuffer + 8];
    std::memset(buffer, '#', sizeof buffer);
    const platform::LineRead read = platform::read_line(buffer, kLineBuffer);
    for (std::size_t i = kLineBuffer; i < sizeof buffer; ++i)
    {
        EXPECT_EQ(buffer[i], '#') << "written past the buffer at " << i;
    }
    // The search stops at the buffer's end. Only when it finds a zero byte may the buffer be read
    // as a C string; otherwise the text is left empty and the check below reports it.
    const void* end = std::memchr(buffer, '\0', kLineBuffer);
    EXPECT_NE(end, nullptr) << "no zero byte within the buffer";
    return Answer{read.got, end == nullptr ? std::string() : std::string(buffer), read.cut};
}

struct LineCase
{
    const char* name;
    std::string input;
    std::vector<Answer> answers; // every answer of the script, the last one at end of input
};

// These three constants must stay above kLines, which copies them while it is initialised: objects
// of one source file are initialised in the order they are defined.
const std::string k39(39, 'a');
const std::string k38(38, 'a');
const Answer kEnded{false, "", false};

// The CR of a CR LF does not count toward the 39 bytes. With k39 and CR LF, 40 bytes come before
// the LF, yet nothing is lost and cut stays false; with a Z before the CR, the Z is dropped and
// cut is true. A CR counts as part of the line end only directly before the LF.
const LineCase kLines[] = {
    {"short lines", "abc\nnext\n", {{true, "abc", false}, {true, "next", false}, kEnded}},
    {"39 bytes are kept whole", k39 + "\nb\n", {{true, k39, false}, {true, "b", false}, kEnded}},
    {"a 40th byte is dropped and the answer is cut",
     k39 + "Z\nb\n",
     {{true, k39, true}, {true, "b", false}, kEnded}},
    {"the whole rest of a long line is dropped, however long",
     k39 + std::string(5000, 'd') + "rest\nb\n",
     {{true, k39, true}, {true, "b", false}, kEnded}},
    {"the read stops after the first line end",
     "ab\ncd\n\nef\n",
     {{true, "ab", false}, {true, "cd", false}, {true, "", false}, {true, "ef", false}, kEnded}},
    {"an empty line is an empty answer", "\nx\n", {{true, "", false}, {true, "x", false}, kEnded}},
    {"no input at all", "", {kEnded, kEnded}},
    {"a partial last line is an answer", "abc", {{true, "abc", false}, kEnded}},
    {"an over-long partial last line", k39 + "bcd", {{true, k39, true}, kEnded}},
    {"CR LF ends a line like LF",
     "abc\r\nout.dem\r\n",
     {{true, "abc", false}, {true, "out.dem", false}, kEnded}},
    {"a CR LF empty line is an empty answer",
     "\r\nx\n",
     {{true, "", false}, {true, "x", false}, kEnded}},
    {"only one CR goes", "ab\r\r\n", {{true, "ab\r", false}, kEnded}},
    {"39 bytes and CR LF are kept whole",
     k39 + "\r\nb\n",
     {{true, k39, false}, {true, "b", false}, kEnded}},
    {"38 bytes and CR LF are not cut", k38 + "\r\n", {{true, k38, false}, kEnded}},
    {"a CR inside the line stays", "a\rb\r\n", {{true, "a\rb", false}, kEnded}},
    {"a CR at the end of input stays", "ab\r", {{true, "ab\r", false}, kEnded}},
    {"40 bytes and CR LF are cut", k39 + "Z\r\n", {{true, k39, true}, kEnded}},
    {"bytes other than the line end are kept as they are",
     "a\tb \x01\xff\n",
     {{true, "a\tb \x01\xff", false}, kEnded}},
};

TEST(Console, LineRead)
{
    for (const auto& c : kLines)
    {
        SCOPED_TRACE(c.name);
        fixture::ScriptedConsole device(c.input);
        // The device is declared before its guard, so the guard goes first and the device is never
        // destroyed while installed.
        platform::ConsoleGuard guard(device);
        for (std::size_t i = 0; i < c.answers.size(); ++i)
        {
            SCOPED_TRACE("answer " + std::to_string(i));
            const Answer answer = answer_prompt();
            EXPECT_EQ(answer.got, c.answers[i].got);
            EXPECT_EQ(answer.text, c.answers[i].text);
            EXPECT_EQ(answer.cut, c.answers[i].cut);
        }
        // Nothing may be left over, or the rest of an over-long line would turn up as the answer
        // to a later prompt.
        EXPECT_EQ(device.input_left(), 0U);
    }
}

struct EscapeCase
{
    // A std::string, since one name holds a zero byte, which a C string would end at. The escaped
    // form has none.
    std::string name;
    const char* printed;
};

const EscapeCase kEscapes[] = {
    {"data/1107", "data/1107"},
    {"c:\\7018 \xc3\xa9", "c:\\7018 \xc3\xa9"}, // backslashes and UTF-8 stay
    {"a\nkelvane2: 16 of 16", "a\\nkelvane2: 16 of 16"},
    {"tab\there", "tab\\there"},
    {"\x1b[2J\r\x7f", "\\x1B[2J\\x0D\\x7F"},
    {std::string("nul\0x", 5), "nul\\x00x"},
    {"\x01\x1f ~", "\\x01\\x1F ~"},
    // C1 controls, as bytes and in their UTF-8 forms; the characters past them stay.
    {"\x80\x9b"
     "2J\x9f\xa0",
     "\\x80\\x9B2J\\x9F\xa0"},
    {"\xc2\x80\xc2\x9b"
     "2J\xc2\x9f\xc2\xa0",
     "\\u0080\\u009B2J\\u009F\xc2\xa0"},
    {"end\xc2", "end\xc2"},
};

TEST(Console, NamesArePrintedWithControlCharactersEscaped)
{
    for (const auto& c : kEscapes)
    {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(platform::escaped_name(c.name), c.printed);
        fixture::ScriptedConsole device;
        platform::ConsoleGuard guard(device);
        platform::print_name(c.name);
        EXPECT_EQ(device.output(), c.printed);
    }
}

struct KeyCase
{
    const char* input;
    const char* results; // 'T' or 'F' for each key wait in turn
    std::size_t left;    // input bytes left afterwards
};

// A line end is a key like any other: three waits on "xy\nz" take x, y and the line end, and leave
// the z. At the end of input each further wait gives false.
const KeyCase kKeys[] = {
    {"k", "TF", 0},      {"\n", "TF", 0},     {"", "FF", 0},          {"ab", "T", 1},
    {"\n\n\n", "TT", 1}, {"xy\nz", "TTT", 1}, {"abc\ndef\n", "T", 7},
};

TEST(Console, KeyWaitTakesOneByteAndReturnsAtEndOfInput)
{
    for (const auto& c : kKeys)
    {
        SCOPED_TRACE(std::string("input \"") + c.input + "\", waits " + c.results);
        fixture::ScriptedConsole device(c.input);
        platform::ConsoleGuard guard(device);
        for (const char* r = c.results; *r != '\0'; ++r)
        {
            EXPECT_EQ(platform::wait_key(), *r == 'T');
        }
        EXPECT_EQ(device.input_left(), c.left);
    }
}

TEST(Console, KeyWaitAfterALineRead)
{
    {
        // The line read takes its line end: the closing key wait meets the end of input.
        fixture::ScriptedConsole device("out.dem\n");
        platform::ConsoleGuard guard(device);
        EXPECT_EQ(answer_prompt().text, "out.dem");
        EXPECT_FALSE(platform::wait_key());
    }
    {
        // A following key stays for the key wait.
        fixture::ScriptedConsole device("out.dem\r\nk");
        platform::ConsoleGuard guard(device);
        answer_prompt();
        // Had the line read left the LF of the CR LF behind, this wait would return for it and the
        // k would remain.
        EXPECT_TRUE(platform::wait_key());
        EXPECT_EQ(device.input_left(), 0U);
    }
}

struct ExpCase
{
    long double value;
    int precision;
    int width;
    const char* text;
};

// The width pads with blanks on the left and never cuts: -1.0 at precision 6 takes 13 characters
// in a width of 12. Precision 0 leaves out the point, and the exponent has at least two digits,
// three for 1e100. The value written as a float has an exact float form, so it gains no stray
// digits.
const ExpCase kExp[] = {
    {365000.0L, 15, 24, "   3.650000000000000e+05"},
    {0.0L, 15, 24, "   0.000000000000000e+00"},
    {-42.0L, 15, 24, "  -4.200000000000000e+01"},
    {4512345.5F, 15, 24, "   4.512345500000000e+06"},
    {30.0L, 6, 12, "3.000000e+01"},
    {1.0L, 6, 0, "1.000000e+00"},
    {-1.0L, 6, 12, "-1.000000e+00"},
    {1234.5L, 2, 12, "    1.23e+03"},
    {0.5L, 0, 5, "5e-01"},
    {-0.75L, 1, 10, "  -7.5e-01"},
    {1e100L, 3, 0, "1.000e+100"},
};

TEST(Console, PrintExp)
{
    for (const auto& c : kExp)
    {
        SCOPED_TRACE(c.text);
        fixture::ScriptedConsole device;
        platform::ConsoleGuard guard(device);
        platform::print_exp(c.value, c.precision, c.width);
        EXPECT_EQ(device.output(), c.text);
    }
}

TEST(Console, PrintTextAndInteger)
{
    fixture::ScriptedConsole device;
    platform::ConsoleGuard guard(device);
    platform::print("Zone: ");
    platform::print_int(7);
    platform::print(" ");
    platform::print_int(0);
    platform::print(" ");
    platform::print_int(-32768);
    platform::print(" ");
    platform::print_int(2147483647L);
    // An empty text adds nothing, and the blanks around the next one are kept.
    platform::print("");
    platform::print("  two blanks  ");
    platform::end_line();
    EXPECT_EQ(device.output(), "Zone: 7 0 -32768 2147483647  two blanks  \n");
}

// Logs writes as they come and each flush as '|', each read as '<', each key wait as 'K'.
class LoggingConsole : public platform::ConsoleDevice
{
  public:
    void write(const char* data, std::size_t size) override
    {
        log_.append(data, size);
    }
    void flush() override
    {
        log_ += '|';
    }
    int read_byte() override
    {
        log_ += '<';
        // Reports the end of input at once, so a line read logs a single '<' and gives no answer.
        return -1;
    }
    bool wait_key() override
    {
        log_ += 'K';
        return false;
    }
    const std::string& log() const
    {
        return log_;
    }

  private:
    std::string log_;
};

TEST(Console, LineEndFlushesAndInputWaitsFlushFirst)
{
    LoggingConsole device;
    platform::ConsoleGuard guard(device);
    platform::print("computing");
    platform::print(".");
    // Text alone causes no flush; the first '|' comes with the line end.
    EXPECT_EQ(device.log(), "computing.");
    platform::end_line();
    EXPECT_EQ(device.log(), "computing.\n|");
    platform::print("prompt: ");
    char buffer[kLineBuffer];
    EXPECT_FALSE(platform::read_line(buffer, sizeof buffer).got);
    // The flush stands before the read, so a prompt without a line end is visible while the
    // program waits.
    EXPECT_EQ(device.log(), "computing.\n|prompt: |<");
    platform::print("Press any key");
    EXPECT_FALSE(platform::wait_key());
    EXPECT_EQ(device.log(), "computing.\n|prompt: |<Press any key|K");
}

// Each line end in the text ends a line as end_line does, with its flush; a text that does not
// end in one leaves its last line open.
TEST(Console, PrintLinesEndsALineAtEachLineEnd)
{
    LoggingConsole device;
    platform::ConsoleGuard guard(device);
    platform::print_lines("\nDecoding.\n\nof elevations\n\n");
    // Five line ends in the text give five flushes, the empty lines included.
    EXPECT_EQ(device.log(), "\n|Decoding.\n|\n|of elevations\n|\n|");
    platform::print_lines("open");
    platform::print_lines("");
    // "open" has no line end and so no flush, and the empty text adds neither.
    EXPECT_EQ(device.log(), "\n|Decoding.\n|\n|of elevations\n|\n|open");
}

TEST(Console, GuardRestoresThePreviousDevice)
{
    fixture::ScriptedConsole outer;
    platform::ConsoleGuard outer_guard(outer);
    {
        // The inner scope ends before the outer guard does, so the devices are restored in the
        // reverse of the order they were installed.
        fixture::ScriptedConsole inner("x\n");
        platform::ConsoleGuard inner_guard(inner);
        EXPECT_EQ(&platform::console_device(), &inner);
        platform::print("inner");
    }
    EXPECT_EQ(&platform::console_device(), &outer);
    platform::print("outer");
    // The comparison is with the whole output, so it also shows that "inner" did not reach the
    // outer device.
    EXPECT_EQ(outer.output(), "outer");
}

} // namespace
