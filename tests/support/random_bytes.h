// Bytes of every value in an order fixed by a seed, for tests of byte-exact reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace fixture
{

inline std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> any_byte(0, 255);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes)
    {
        b = static_cast<std::uint8_t>(any_byte(random));
    }
    return bytes;
}

} // namespace fixture
