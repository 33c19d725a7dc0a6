// Byte-exact comparison for tests: names the first difference by 1024-byte unit and column.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture
{

// Any container of char-sized elements as bytes.
template <typename Container> std::vector<std::uint8_t> as_bytes(const Container& container)
{
    std::vector<std::uint8_t> out;
    out.reserve(container.size());
    for (const auto element : container)
    {
        out.push_back(static_cast<std::uint8_t>(element));
    }
    return out;
}

// Up to size bytes of bytes from offset, as text; empty past the end.
inline std::string slice(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                         std::size_t size)
{
    if (offset >= bytes.size())
    {
        return {};
    }
    const std::size_t end = std::min(bytes.size(), offset + size);
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

// Bytes [from, to) of bytes as hex, then as text with '.' for anything not printable ASCII.
inline std::string hex_window(const std::vector<std::uint8_t>& bytes, std::size_t from,
                              std::size_t to)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    std::string text;
    for (std::size_t i = from; i < to; ++i)
    {
        if (i < bytes.size())
        {
            hex += kDigits[bytes[i] >> 4];
            hex += kDigits[bytes[i] & 0x0Fu];
            hex += ' ';
            text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
        }
        else
        {
            hex += "   ";
        }
    }
    return hex + "|" + text + "|";
}

// Where offset lies in a file of 1024-byte units (DEM logical records), both counted from 1.
inline std::string unit_and_column(std::size_t offset)
{
    return "1024-byte unit " + std::to_string(offset / 1024 + 1) + ", column " +
           std::to_string(offset % 1024 + 1) + ", both from 1";
}

// Predicate formatter for EXPECT_BYTES_EQ: equal sizes and equal bytes.
template <typename Actual, typename Expected>
::testing::AssertionResult bytes_equal(const char* actual_expr, const char* expected_expr,
                                       const Actual& actual_container,
                                       const Expected& expected_container)
{
    const std::vector<std::uint8_t> actual = as_bytes(actual_container);
    const std::vector<std::uint8_t> expected = as_bytes(expected_container);
    const std::size_t common = std::min(actual.size(), expected.size());
    std::size_t at = 0;
    while (at < common && actual[at] == expected[at])
    {
        ++at;
    }
    if (at == common && actual.size() == expected.size())
    {
        return ::testing::AssertionSuccess();
    }
    const std::size_t from = at < 8 ? 0 : at - 8;
    const std::size_t to = at + 16;
    std::string why = at == common ? (actual.size() < expected.size() ? "actual ends there"
                                                                      : "expected ends there")
                                   : "bytes differ";
    return ::testing::AssertionFailure()
           << actual_expr << " and " << expected_expr << " differ first at byte offset " << at
           << " (" << unit_and_column(at) << "): " << why << "\n"
           << "  sizes: actual " << actual.size() << ", expected " << expected.size() << "\n"
           << "  expected from " << from << ": " << hex_window(expected, from, to) << "\n"
           << "  actual   from " << from << ": " << hex_window(actual, from, to);
}

} // namespace fixture

// Compares two byte containers (std::vector<std::uint8_t>, std::string, ...) exactly.
#define EXPECT_BYTES_EQ(actual, expected)                                                          \
    EXPECT_PRED_FORMAT2(::fixture::bytes_equal, actual, expected)
#define ASSERT_BYTES_EQ(actual, expected)                                                          \
    ASSERT_PRED_FORMAT2(::fixture::bytes_equal, actual, expected)
