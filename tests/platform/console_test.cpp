// Console: line reads of at most 39 bytes, the rest-of-line discard, key waits, the text
// renderings and the flush at a line end, all on scripted devices.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"

namespace
{

constexpr std::size_t kLineBuffer = 40; // the converter's answer buffers
constexpr std::size_t kDiscardLimit = 100;

struct Answer
{
    bool got;
    std::string text;
};

// One prompt's input step as the dialogue does it: a line read into a 40-byte buffer, then
// the discard of the rest of the line. Checks that nothing is written past the buffer and
// that the kept bytes end in a zero byte.
Answer answer_prompt()
{
    char buffer[kLineBuffer + 8];
    std::memset(buffer, '#', sizeof buffer);
    const bool got = platform::read_line(buffer, kLineBuffer);
    for (std::size_t i = kLineBuffer; i < sizeof buffer; ++i)
    {
        EXPECT_EQ(buffer[i], '#') << "written past the buffer at " << i;
    }
    const void* end = std::memchr(buffer, '\0', kLineBuffer);
    EXPECT_NE(end, nullptr) << "no zero byte within the buffer";
    Answer answer{got, end == nullptr ? std::string() : std::string(buffer)};
    platform::discard_line(kDiscardLimit);
    return answer;
}

struct LineCase
{
    const char* name;
    std::string input;
    std::vector<Answer> answers; // every answer of the script, the last one at end of input
};

const std::string k39(39, 'a');

const LineCase kLines[] = {
    {"short lines", "abc\nnext\n", {{true, "abc"}, {true, "next"}, {false, ""}}},
    {"39 bytes are kept whole", k39 + "\nb\n", {{true, k39}, {true, "b"}, {false, ""}}},
    {"a 40th byte is dropped", k39 + "Z\nb\n", {{true, k39}, {true, "b"}, {false, ""}}},
    {"the discard stops after a line end within 100 bytes",
     k39 + std::string(99, 'd') + "\nb\n",
     {{true, k39}, {true, "b"}, {false, ""}}},
    {"a line end as the 101st byte is left for the next answer",
     k39 + std::string(100, 'd') + "\nb\n",
     {{true, k39}, {true, ""}, {true, "b"}, {false, ""}}},
    {"the rest of an over-long line becomes the next answer",
     k39 + std::string(100, 'd') + "rest\nb\n",
     {{true, k39}, {true, "rest"}, {true, "b"}, {false, ""}}},
    {"a very long remainder gives answers of 39 bytes",
     k39 + std::string(100, 'd') + std::string(45, 'e') + "\n",
     {{true, k39}, {true, std::string(39, 'e')}, {false, ""}}},
    {"the discard stops after the first line end",
     "ab\ncd\n\nef\n",
     {{true, "ab"}, {true, "cd"}, {true, ""}, {true, "ef"}, {false, ""}}},
    {"an empty line is an empty answer", "\nx\n", {{true, ""}, {true, "x"}, {false, ""}}},
    {"no input at all", "", {{false, ""}, {false, ""}}},
    {"a partial last line is an answer", "abc", {{true, "abc"}, {false, ""}}},
    {"an over-long partial last line", k39 + "bcd", {{true, k39}, {false, ""}}},
    {"bytes other than the line end are kept as they are",
     "a\tb \r\x01\xff\n",
     {{true, "a\tb \r\x01\xff"}, {false, ""}}},
};

TEST(Console, LineReadAndDiscard)
{
    for (const auto& c : kLines)
    {
        SCOPED_TRACE(c.name);
        platform::ScriptedConsole device(c.input);
        platform::ConsoleGuard guard(device);
        for (std::size_t i = 0; i < c.answers.size(); ++i)
        {
            SCOPED_TRACE("answer " + std::to_string(i));
            const Answer answer = answer_prompt();
            EXPECT_EQ(answer.got, c.answers[i].got);
            EXPECT_EQ(answer.text, c.answers[i].text);
        }
        EXPECT_EQ(device.input_left(), 0U);
    }
}

TEST(Console, DiscardDropsAtMostItsLimit)
{
    const std::string input = std::string(10, 'x') + "\nrest";
    struct Case
    {
        std::size_t limit;
        std::size_t left;
    };
    const Case cases[] = {{0, 15}, {1, 14}, {10, 5}, {11, 4}, {12, 4}, {100, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limit);
        platform::ScriptedConsole device(input);
        platform::ConsoleGuard guard(device);
        platform::discard_line(c.limit);
        EXPECT_EQ(device.input_left(), c.left);
    }
}

struct KeyCase
{
    const char* input;
    const char* results; // 'T' or 'F' for each key wait in turn
    std::size_t left;    // input bytes left afterwards
};

const KeyCase kKeys[] = {
    {"k", "TF", 0},      {"\n", "TF", 0},     {"", "FF", 0},          {"ab", "T", 1},
    {"\n\n\n", "TT", 1}, {"xy\nz", "TTT", 1}, {"abc\ndef\n", "T", 7},
};

TEST(Console, KeyWaitTakesOneByteAndReturnsAtEndOfInput)
{
    for (const auto& c : kKeys)
    {
        SCOPED_TRACE(std::string("input \"") + c.input + "\", waits " + c.results);
        platform::ScriptedConsole device(c.input);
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
        // Without a discard the line end still unread is the key.
        platform::ScriptedConsole device("abc\nZ\n");
        platform::ConsoleGuard guard(device);
        char buffer[kLineBuffer];
        ASSERT_TRUE(platform::read_line(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "abc");
        EXPECT_TRUE(platform::wait_key());
        ASSERT_TRUE(platform::read_line(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "Z");
    }
    {
        // After the last answer and its discard the closing key wait meets the end of input.
        platform::ScriptedConsole device("out.dem\n");
        platform::ConsoleGuard guard(device);
        const Answer answer = answer_prompt();
        EXPECT_EQ(answer.text, "out.dem");
        EXPECT_FALSE(platform::wait_key());
    }
    {
        // A following key stays for the key wait.
        platform::ScriptedConsole device("out.dem\nk");
        platform::ConsoleGuard guard(device);
        answer_prompt();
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
        platform::ScriptedConsole device;
        platform::ConsoleGuard guard(device);
        platform::print_exp(c.value, c.precision, c.width);
        EXPECT_EQ(device.output(), c.text);
    }
}

TEST(Console, PrintTextCharacterAndInteger)
{
    platform::ScriptedConsole device;
    platform::ConsoleGuard guard(device);
    platform::print("Zone: ");
    platform::print('7');
    platform::print(' ');
    platform::print_int(0);
    platform::print(' ');
    platform::print_int(-32768);
    platform::print(' ');
    platform::print_int(2147483647L);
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
    platform::print('.');
    EXPECT_EQ(device.log(), "computing.");
    platform::end_line();
    EXPECT_EQ(device.log(), "computing.\n|");
    platform::print("prompt: ");
    char buffer[kLineBuffer];
    EXPECT_FALSE(platform::read_line(buffer, sizeof buffer));
    EXPECT_EQ(device.log(), "computing.\n|prompt: |<");
    platform::print("Press any key");
    EXPECT_FALSE(platform::wait_key());
    EXPECT_EQ(device.log(), "computing.\n|prompt: |<Press any key|K");
}

TEST(Console, GuardRestoresThePreviousDevice)
{
    platform::ScriptedConsole outer;
    platform::ConsoleGuard outer_guard(outer);
    {
        platform::ScriptedConsole inner("x\n");
        platform::ConsoleGuard inner_guard(inner);
        EXPECT_EQ(&platform::console_device(), &inner);
        platform::print("inner");
    }
    EXPECT_EQ(&platform::console_device(), &outer);
    platform::print("outer");
    EXPECT_EQ(outer.output(), "outer");
}

TEST(Console, NewDeviceDoesNotInheritALineEndLeftUnread)
{
    platform::ScriptedConsole first("a\n");
    {
        platform::ConsoleGuard guard(first);
        char buffer[kLineBuffer];
        ASSERT_TRUE(platform::read_line(buffer, sizeof buffer));
    }
    platform::ScriptedConsole second("b\n");
    platform::ConsoleGuard guard(second);
    EXPECT_TRUE(platform::wait_key());
    EXPECT_EQ(second.input_left(), 1U);
}

} // namespace
