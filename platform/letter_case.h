// The letters of names compared and changed without regard to case: ASCII letters only, so
// that a name's other bytes (UTF-8 included) stay as they are.
#pragma once

#include <cstddef>
#include <string>

namespace platform
{

inline char lower_case(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char upper_case(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upper_cased(std::string text)
{
    for (char& c : text)
    {
        c = upper_case(c);
    }
    return text;
}

// True when a and b are one name but for the case of their letters.
inline bool equal_but_for_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (lower_case(a[i]) != lower_case(b[i]))
        {
            return false;
        }
    }
    return true;
}

// True when text ends with `end` but for the case of their letters.
inline bool ends_with_any_case(const std::string& text, const std::string& end)
{
    if (text.size() < end.size())
    {
        return false;
    }
    const std::size_t from = text.size() - end.size();
    for (std::size_t i = 0; i < end.size(); ++i)
    {
        if (lower_case(text[from + i]) != lower_case(end[i]))
        {
            return false;
        }
    }
    return true;
}

} // namespace platform
