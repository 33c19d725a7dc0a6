// BFP32 rows decoded many words a step: big-endian IEEE single words straight from the CEL0
// bytes to the stored whole-unit elevations, or to whole z steps. `scalar` spells each kernel
// out word by word and is the reference; `sse2` and `avx2` give the same cells; chosen() is the
// fastest set the running processor has (AVX2 is picked at run time, SSE2 is the x86-64 base).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/elevation.h"
#include "core/floating.h"
#include "core/scaled_elevation.h"
#include "platform/processor.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace sdts::bfp32_lanes
{

namespace scalar
{

// The word of four bytes, the first in bits 31 to 24.
inline std::uint32_t word_at(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// The stored elevation of a word: its value truncated toward zero, or the void where that
// lies outside -32768 to 32767. Exponent field 0 (zeros, subnormals) decodes to a magnitude
// below 2^-126, hence 0; field 255 (infinities, NaNs) to a magnitude of 2^128 or more, hence
// the void. Every other word decodes as its single value, and those that truncate into 16 bits
// are exactly the ones above -32769 and below 32768.
inline std::int16_t elevation(std::uint32_t word)
{
    const std::uint32_t field = (word >> 23) & 0xFFU;
    if (field == 0)
    {
        return 0;
    }
    const float value = sdts::float_from_bits(word);
    if (field == 0xFFU || !(value > -32769.0F && value < 32768.0F))
    {
        return platform::kVoidElevation;
    }
    return static_cast<std::int16_t>(static_cast<std::int32_t>(value));
}

// The word's value times steps_per_unit (a positive integer below 2^29), truncated toward zero
// and held in 32 bits as steps_from_product holds it. Exponent field 0 gives 0, field 255 the
// end of its sign's side.
inline std::int32_t steps(std::uint32_t word, std::int32_t steps_per_unit)
{
    const std::uint32_t field = (word >> 23) & 0xFFU;
    if (field == 0)
    {
        return 0;
    }
    if (field == 0xFFU)
    {
        return (word >> 31) == 0 ? std::numeric_limits<std::int32_t>::max() : kScaledVoid + 1;
    }
    return scaled_single(word, steps_per_unit);
}

// The elevations of the count words at `bytes` into out[0] to out[count - 1].
inline void elevations(const std::uint8_t* bytes, std::int16_t* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        out[i] = elevation(word_at(bytes + 4 * i));
    }
}

// The steps of the count words at `bytes` into out[0] to out[count - 1].
inline void scaled(const std::uint8_t* bytes, std::int32_t* out, std::size_t count,
                   std::int32_t steps_per_unit)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        out[i] = steps(word_at(bytes + 4 * i), steps_per_unit);
    }
}

} // namespace scalar

// One instruction set's kernels, with the words each takes a step.
struct Kernels
{
    const char* name;
    int words_a_step;
    void (*elevations)(const std::uint8_t* bytes, std::int16_t* out, std::size_t count);
    void (*scaled)(const std::uint8_t* bytes, std::int32_t* out, std::size_t count,
                   std::int32_t steps_per_unit);
};

inline constexpr Kernels kScalar{"scalar", 1, scalar::elevations, scalar::scaled};

#ifdef __SSE2__
namespace sse2
{

// Four words from 16 bytes that need no alignment, the first byte of each in its bits 31 to 24.
// SSE2 has no byte shuffle: the 16-bit halves of each word trade places, then the bytes of each
// half.
inline __m128i load_words(const std::uint8_t* bytes)
{
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1)),
                            _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

// All bits set in the lanes whose value truncates into 16 bits (above -32769, below 32768), none
// in the others, NaNs among them. Zeros and subnormals count as in range, and truncate to 0.
inline __m128i in_range(__m128 values)
{
    return _mm_castps_si128(_mm_and_ps(_mm_cmpgt_ps(values, _mm_set1_ps(-32769.0F)),
                                       _mm_cmplt_ps(values, _mm_set1_ps(32768.0F))));
}

// The elevations of eight words. Each lane is truncated in 32 bits (a value with no 32-bit
// integer gives 0x80000000, and every such value is out of range anyway), packed to 16 bits,
// and the lanes out of range take the void.
inline __m128i cells_of(const std::uint8_t* bytes)
{
    const __m128 a = _mm_castsi128_ps(load_words(bytes));
    const __m128 b = _mm_castsi128_ps(load_words(bytes + 16));
    const __m128i truncated = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
    const __m128i kept = _mm_packs_epi32(in_range(a), in_range(b));
    return _mm_or_si128(_mm_and_si128(kept, truncated),
                        _mm_andnot_si128(kept, _mm_set1_epi16(platform::kVoidElevation)));
}

// Eight words a step, and the rest (fewer than eight) word by word.
inline void elevations(const std::uint8_t* bytes, std::int16_t* out, std::size_t count)
{
    std::size_t i = 0;
    for (; count - i >= 8; i += 8)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), cells_of(bytes + 4 * i));
    }
    scalar::elevations(bytes + 4 * i, out + i, count - i);
}

// Words of exponent field 255 with their fraction cleared: a NaN becomes the infinity of its
// sign, which the clamp below takes to that sign's end, as the decoding does.
inline __m128i nan_to_infinity(__m128i words)
{
    const __m128i field = _mm_set1_epi32(0x7F800000);
    const __m128i top = _mm_cmpeq_epi32(_mm_and_si128(words, field), field);
    return _mm_andnot_si128(_mm_and_si128(top, _mm_set1_epi32(0x007FFFFF)), words);
}

// The compiler's vector of two doubles, whose *, < and > take the two lanes at once (not the
// intrinsics, which clang-tidy's portability check reports with no position to silence it at).
using Double2 = double __attribute__((vector_size(16)));

// Two lanes' products in steps, kept within kScaledVoid + 1 to INT32_MAX and truncated. The
// products are exact: 24 significant bits times a factor below 2^29.
inline __m128i steps_of(Double2 values, Double2 factor)
{
    const Double2 lowest = {static_cast<double>(kScaledVoid + 1),
                            static_cast<double>(kScaledVoid + 1)};
    const Double2 highest = {static_cast<double>(std::numeric_limits<std::int32_t>::max()),
                             static_cast<double>(std::numeric_limits<std::int32_t>::max())};
    Double2 product = values * factor;
    product = product > lowest ? product : lowest;
    product = product < highest ? product : highest;
    return _mm_cvttpd_epi32(reinterpret_cast<__m128d>(product));
}

// Four words a step, in double precision two lanes at a time.
inline void scaled(const std::uint8_t* bytes, std::int32_t* out, std::size_t count,
                   std::int32_t steps_per_unit)
{
    const Double2 factor = {static_cast<double>(steps_per_unit),
                            static_cast<double>(steps_per_unit)};
    std::size_t i = 0;
    for (; count - i >= 4; i += 4)
    {
        const __m128 values = _mm_castsi128_ps(nan_to_infinity(load_words(bytes + 4 * i)));
        const auto low = reinterpret_cast<Double2>(_mm_cvtps_pd(values));
        const auto high = reinterpret_cast<Double2>(_mm_cvtps_pd(_mm_movehl_ps(values, values)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_unpacklo_epi64(steps_of(low, factor), steps_of(high, factor)));
    }
    scalar::scaled(bytes + 4 * i, out + i, count - i, steps_per_unit);
}

} // namespace sse2

inline constexpr Kernels kSse2{"sse2", 8, sse2::elevations, sse2::scaled};

// The AVX2 forms, compiled for AVX2 in these functions only: the rest of the program runs on
// any x86-64 processor, and chosen() calls them only where the processor has AVX2.
namespace avx2
{

#define KELVANE_AVX2 __attribute__((target("avx2")))

// Eight words from 32 bytes that need no alignment, the bytes of each word reversed.
KELVANE_AVX2 inline __m256i load_words(const std::uint8_t* bytes)
{
    const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                             3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)),
                               reverse);
}

KELVANE_AVX2 inline __m256i in_range(__m256 values)
{
    return _mm256_castps_si256(
        _mm256_and_ps(_mm256_cmp_ps(values, _mm256_set1_ps(-32769.0F), _CMP_GT_OQ),
                      _mm256_cmp_ps(values, _mm256_set1_ps(32768.0F), _CMP_LT_OQ)));
}

// Sixteen words a step, as sse2::elevations takes eight. The 256-bit pack works within each
// 128-bit half, so the 64-bit quarters are put back in order after it; a last group of eight
// takes the SSE2 step, and fewer the scalar loop.
KELVANE_AVX2 inline void elevations(const std::uint8_t* bytes, std::int16_t* out, std::size_t count)
{
    std::size_t i = 0;
    const __m256i void_lanes = _mm256_set1_epi16(platform::kVoidElevation);
    for (; count - i >= 16; i += 16)
    {
        const __m256 a = _mm256_castsi256_ps(load_words(bytes + 4 * i));
        const __m256 b = _mm256_castsi256_ps(load_words(bytes + 4 * i + 32));
        const __m256i truncated =
            _mm256_packs_epi32(_mm256_cvttps_epi32(a), _mm256_cvttps_epi32(b));
        const __m256i kept = _mm256_packs_epi32(in_range(a), in_range(b));
        const __m256i cells = _mm256_permute4x64_epi64(
            _mm256_blendv_epi8(void_lanes, truncated, kept), _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), cells);
    }
    sse2::elevations(bytes + 4 * i, out + i, count - i);
}

using Double4 = double __attribute__((vector_size(32)));

KELVANE_AVX2 inline __m128i steps_of(Double4 values, Double4 factor)
{
    constexpr double kLowest = static_cast<double>(kScaledVoid + 1);
    constexpr double kHighest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    const Double4 lowest = {kLowest, kLowest, kLowest, kLowest};
    const Double4 highest = {kHighest, kHighest, kHighest, kHighest};
    Double4 product = values * factor;
    product = product > lowest ? product : lowest;
    product = product < highest ? product : highest;
    return _mm256_cvttpd_epi32(reinterpret_cast<__m256d>(product));
}

// Eight words a step, four lanes of doubles at a time; fewer take the SSE2 and scalar steps.
KELVANE_AVX2 inline void scaled(const std::uint8_t* bytes, std::int32_t* out, std::size_t count,
                                std::int32_t steps_per_unit)
{
    const double f = static_cast<double>(steps_per_unit);
    const Double4 factor = {f, f, f, f};
    const __m256i field = _mm256_set1_epi32(0x7F800000);
    const __m256i fraction = _mm256_set1_epi32(0x007FFFFF);
    std::size_t i = 0;
    for (; count - i >= 8; i += 8)
    {
        __m256i words = load_words(bytes + 4 * i);
        const __m256i top = _mm256_cmpeq_epi32(_mm256_and_si256(words, field), field);
        words = _mm256_andnot_si256(_mm256_and_si256(top, fraction), words);
        const __m256 values = _mm256_castsi256_ps(words);
        const auto low = reinterpret_cast<Double4>(_mm256_cvtps_pd(_mm256_castps256_ps128(values)));
        const auto high =
            reinterpret_cast<Double4>(_mm256_cvtps_pd(_mm256_extractf128_ps(values, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), steps_of(low, factor));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), steps_of(high, factor));
    }
    sse2::scaled(bytes + 4 * i, out + i, count - i, steps_per_unit);
}

#undef KELVANE_AVX2

} // namespace avx2

inline constexpr Kernels kAvx2{"avx2", 16, avx2::elevations, avx2::scaled};

// The kernels for this processor, decided at the first call.
inline const Kernels& chosen()
{
    static const Kernels& kernels = platform::has_avx2() ? kAvx2 : kSse2;
    return kernels;
}
#else
inline const Kernels& chosen()
{
    return kScalar;
}
#endif

} // namespace sdts::bfp32_lanes
