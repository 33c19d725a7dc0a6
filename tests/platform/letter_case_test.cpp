// Names compared and changed without regard to case: ASCII letters only, every other byte
// (the characters beside the letters' ranges, UTF-8) as it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/letter_case.h"

namespace
{

TEST(LetterCase, ChangesOnlyTheAsciiLetters)
{
    // The bytes on each side of both letter ranges, a digit, a dot, and the two bytes of a
    // UTF-8 letter whose upper case is another byte pair.
    const std::string mixed = "@AZ[`az{0.\xc3\xa9";
    EXPECT_EQ(platform::upper_cased(mixed), "@AZ[`AZ{0.\xc3\xa9");
    for (const char c : mixed)
    {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        EXPECT_EQ(platform::lower_case(c), upper ? static_cast<char>(c + 32) : c) << int{c};
        EXPECT_EQ(platform::upper_case(c), lower ? static_cast<char>(c - 32) : c) << int{c};
    }
}

struct CompareCase
{
    const char* text;
    const char* other;
    bool equal;
    bool ends_with;
};

const CompareCase kCompares[] = {
    {"1107CEL0.DDF", "1107cel0.ddf", true, true},
    {"1107Cel0.Ddf", "1107CEL0.DDF", true, true},
    {"1107CEL0.DDF", ".ddf", false, true},
    {"1107cel0.ddf", "CEL0.DDF", false, true},
    {"1107CEL0.DDF", "CEL1.DDF", false, false},
    {"DDF", "1107.DDF", false, false},
    // '@' and '`', '[' and '{' are one apart from a letter pair, and no pair.
    {"@[", "`{", false, false},
    {"\xc3\xa9.ddf", "\xc3\x89.DDF", false, false},
    {"", "", true, true},
    {"abc", "", false, true},
};

TEST(LetterCase, ComparesWithoutCase)
{
    for (const auto& c : kCompares)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + c.other);
        EXPECT_EQ(platform::equal_but_for_case(c.text, c.other), c.equal);
        EXPECT_EQ(platform::equal_but_for_case(c.other, c.text), c.equal);
        EXPECT_EQ(platform::ends_with_any_case(c.text, c.other), c.ends_with);
    }
}

} // namespace
