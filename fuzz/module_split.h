// One fuzz input holds the six module files of a transfer, joined by a separator; the seed
// writer joins them and the whole-conversion target splits them the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fuzzing
{

// Bytes that real modules do not hold in this order; a mutation that breaks one merely
// merges two modules, which is as good an input as any.
inline constexpr char kModuleSeparator[] = "\x7f"
                                           "KELVANE-MODULE\x7f";
inline constexpr std::size_t kModuleSeparatorSize = sizeof kModuleSeparator - 1;

// The module names in the order they appear in an input.
inline constexpr std::array<const char*, 6> kModuleOrder = {"CEL0", "LDEF", "SPDM",
                                                            "DDSH", "IREF", "XREF"};

using Bytes = std::vector<std::uint8_t>;

// Up to six pieces: the bytes between separators, in order. An input with fewer than five
// separators gives fewer pieces, and the modules after the last piece are missing; the
// sixth piece runs to the end of the input, separators and all.
inline std::vector<Bytes> split_modules(const std::uint8_t* data, std::size_t size)
{
    std::vector<Bytes> pieces;
    std::size_t start = 0;
    std::size_t at = 0;
    while (pieces.size() + 1 < kModuleOrder.size() && at + kModuleSeparatorSize <= size)
    {
        // The first byte alone rules out almost every position, and keeps the fuzzer's
        // comparison hooks out of the scan.
        if (data[at] == static_cast<std::uint8_t>(kModuleSeparator[0]) &&
            std::memcmp(data + at, kModuleSeparator, kModuleSeparatorSize) == 0)
        {
            pieces.emplace_back(data + start, data + at);
            at += kModuleSeparatorSize;
            start = at;
        }
        else
        {
            ++at;
        }
    }
    pieces.emplace_back(data + start, data + size);
    return pieces;
}

inline Bytes join_modules(const std::vector<Bytes>& pieces)
{
    Bytes joined;
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        if (i > 0)
        {
            joined.insert(joined.end(), kModuleSeparator, kModuleSeparator + kModuleSeparatorSize);
        }
        joined.insert(joined.end(), pieces[i].begin(), pieces[i].end());
    }
    return joined;
}

// The CEL0 reader target's input: three bytes that set the run's values, then the module.
// Byte 0 chooses the data type ('I', 'F', or the byte itself for any other), bytes 1 and 2
// are the rows and columns as signed 8-bit counts, so that zero and negative grids occur.
inline constexpr std::size_t kCel0HeaderSize = 3;

inline char cel0_datatype(std::uint8_t selector)
{
    switch (selector % 3)
    {
    case 0:
        return 'I';
    case 1:
        return 'F';
    default:
        return static_cast<char>(selector);
    }
}

inline Bytes cel0_input(char datatype, std::int8_t rows, std::int8_t cols, const Bytes& module)
{
    const std::uint8_t selector = datatype == 'I' ? 0 : (datatype == 'F' ? 1 : 2);
    Bytes input = {selector, static_cast<std::uint8_t>(rows), static_cast<std::uint8_t>(cols)};
    input.insert(input.end(), module.begin(), module.end());
    return input;
}

} // namespace fuzzing
