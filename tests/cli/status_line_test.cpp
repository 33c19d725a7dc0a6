// The batch status line: its text cut to the terminal, and the bytes that show and clear it.
#include "cli/status_line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace
{

struct TextCase
{
    const char* what;
    std::size_t index;
    std::size_t count;
    std::string name;
    // Terminal width; the text gets at most columns - 1 of it, so 17 holds the 16 characters of
    // "[1/9] abcdefghij" and 16 forces a cut.
    int columns;
    std::string text;
};

// A cut name keeps its end behind "...": at 30 columns, 29 less 6 for the counter and 3 for the
// dots leaves 20. Length counts in bytes: in the last case 8 remain, which would start inside the
// first two-byte character, so the cut moves on to "t" and 7 are kept.
const TextCase kTexts[] = {
    {"fits", 37, 120, "1107.tar.gz", 80, "[37/120] 1107.tar.gz"},
    {"fits exactly in columns - 1", 1, 9, "abcdefghij", 17, "[1/9] abcdefghij"},
    {"one too long keeps the end", 1, 9, "abcdefghij", 16, "[1/9] ...efghij"},
    {"long path", 3, 3, "archives/2026/december/quadrangles/1107.tar.gz", 30,
     "[3/3] ...drangles/1107.tar.gz"},
    {"no room for the name", 120, 120, "1107.tar.gz", 12, "[120/120] "},
    {"narrower than the counter", 120, 120, "1107.tar.gz", 5, "[120"},
    {"no columns", 1, 1, "a", 0, ""},
    {"control characters escaped", 2, 2, "a\nb\x1b", 80, "[2/2] a\\nb\\x1B"},
    {"cut at a character, not inside one", 1, 1, "abc\xC3\xA9t\xC3\xA9.tgz", 18,
     "[1/1] ...t\xC3\xA9.tgz"},
};

TEST(StatusLineText, CounterAndNameCutToTheTerminal)
{
    for (const auto& c : kTexts)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cli::status_text(c.index, c.count, c.name, c.columns), c.text);
    }
}

TEST(StatusLine, ShowRewritesInPlaceAndClearErasesOnce)
{
    std::string written;
    cli::StatusLine line(true, 80, [&](const std::string& bytes) { written += bytes; });
    line.clear();
    EXPECT_EQ(written, "") << "nothing shown, nothing to clear";
    line.show(1, 2, "a.tgz");
    line.show(2, 2, "b.tgz");
    line.clear();
    // The first clear has already erased the line, so this one must add no bytes.
    line.clear();
    // The carriage return goes back to the first column, and ESC [K after the text erases what a
    // longer earlier line left.
    EXPECT_EQ(written, "\r[1/2] a.tgz\x1b[K"
                       "\r[2/2] b.tgz\x1b[K"
                       "\r\x1b[K");
}

TEST(StatusLine, DisabledLineWritesNothing)
{
    std::string written;
    cli::StatusLine line(false, 80, [&](const std::string& bytes) { written += bytes; });
    line.show(1, 1, "a.tgz");
    line.clear();
    EXPECT_EQ(written, "");
}

} // namespace
