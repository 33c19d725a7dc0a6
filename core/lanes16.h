// Eight signed 16-bit lanes a step: the kernels the elevation range loops of the grid rows are
// made of. `scalar` spells each kernel out lane by lane; `sse2` is the
// same kernel in SSE2 instructions; `simd` is the faster of the two the host has. The tests hold
// the SSE2 kernels to the scalar ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform::lanes16
{

inline constexpr int kLanes = 8;

namespace scalar
{

using lanes16::kLanes;

struct Lanes
{
    std::int16_t lane[kLanes];
};

// Eight values from `at`, which needs no alignment.
inline Lanes load(const std::int16_t* at)
{
    Lanes r;
    std::memcpy(r.lane, at, sizeof r.lane);
    return r;
}

inline Lanes splat(std::int16_t value)
{
    Lanes r;
    std::fill(r.lane, r.lane + kLanes, value);
    return r;
}

// a + b in each lane, wrapping in 16 bits.
inline Lanes add(const Lanes& a, const Lanes& b)
{
    Lanes r;
    for (int i = 0; i < kLanes; ++i)
    {
        r.lane[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(a.lane[i]) +
                                              static_cast<std::uint16_t>(b.lane[i]));
    }
    return r;
}

inline Lanes min(const Lanes& a, const Lanes& b)
{
    Lanes r;
    for (int i = 0; i < kLanes; ++i)
    {
        r.lane[i] = std::min(a.lane[i], b.lane[i]);
    }
    return r;
}

inline Lanes max(const Lanes& a, const Lanes& b)
{
    Lanes r;
    for (int i = 0; i < kLanes; ++i)
    {
        r.lane[i] = std::max(a.lane[i], b.lane[i]);
    }
    return r;
}

// The least and the greatest of the eight lanes.
inline std::int16_t lowest(const Lanes& a)
{
    return *std::min_element(a.lane, a.lane + kLanes);
}

inline std::int16_t highest(const Lanes& a)
{
    return *std::max_element(a.lane, a.lane + kLanes);
}

// The lanes as eight values at `to`.
inline void store(const Lanes& a, std::int16_t* to)
{
    std::memcpy(to, a.lane, sizeof a.lane);
}

} // namespace scalar

#ifdef __SSE2__
namespace sse2
{

using lanes16::kLanes;
using Lanes = __m128i;

inline Lanes load(const std::int16_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline Lanes splat(std::int16_t value)
{
    return _mm_set1_epi16(value);
}

// The compiler's own vector of eight 16-bit lanes, whose ?: GCC and clang both compile to one
// pminsw or pmaxsw. Not _mm_min_epi16 and _mm_max_epi16: clang-tidy's
// portability-simd-intrinsics reports those two with no source position, so no NOLINT where
// they are used can take the report back.
using Int16x8 = std::int16_t __attribute__((vector_size(16)));
// Unsigned lanes for the adds, which wrap. Not _mm_add_epi16, for the same report.
using Uint16x8 = std::uint16_t __attribute__((vector_size(16)));

inline Lanes add(Lanes a, Lanes b)
{
    return reinterpret_cast<Lanes>(reinterpret_cast<Uint16x8>(a) + reinterpret_cast<Uint16x8>(b));
}

inline Lanes min(Lanes a, Lanes b)
{
    const auto x = reinterpret_cast<Int16x8>(a);
    const auto y = reinterpret_cast<Int16x8>(b);
    return reinterpret_cast<Lanes>(x < y ? x : y);
}

inline Lanes max(Lanes a, Lanes b)
{
    const auto x = reinterpret_cast<Int16x8>(a);
    const auto y = reinterpret_cast<Int16x8>(b);
    return reinterpret_cast<Lanes>(x > y ? x : y);
}

// Halves, quarters, then pairs: three steps leave the answer in every lane.
inline std::int16_t lowest(Lanes a)
{
    a = min(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)));
    a = min(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)));
    a = min(a, _mm_shufflelo_epi16(a, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::int16_t>(_mm_cvtsi128_si32(a));
}

inline std::int16_t highest(Lanes a)
{
    a = max(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)));
    a = max(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)));
    a = max(a, _mm_shufflelo_epi16(a, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::int16_t>(_mm_cvtsi128_si32(a));
}

inline void store(Lanes a, std::int16_t* to)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
}

} // namespace sse2
namespace simd = sse2;
#else
namespace simd = scalar;
#endif

} // namespace platform::lanes16
