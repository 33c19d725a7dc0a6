// I6 fields of whole-unit elevations, many posts a step: each post's "%6d" text, a void's being
// that of the void value. `scalar` renders post by post from the I6 table and is the reference;
// `avx2` gives the same bytes, sixteen posts a vector step; chosen() is the AVX2 form where the
// running processor has AVX2 (asked once at run time) and the table elsewhere. An SSE2 form of
// the vector step, eight posts a step, measured slower than the table on every run of fields,
// alone or beside it (bench/README.md), so the x86-64 base keeps the table.
//
// Every kernel writes `count` fields of six characters from `out` on and may write two scratch
// bytes after the last, which the writer's next field or block end overwrites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/elevation.h"
#include "core/z_resolution.h"
#include "dem/fields.h"
#include "platform/processor.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace dem::i6_lanes
{

namespace scalar
{

// The posts outside the table: voids, and elevations of 10000 and above, out of the loop.
[[gnu::noinline]] inline void rare_field(std::int16_t elevation, char* out)
{
    // A 16-bit elevation always fits its six characters.
    i6_short(is_void_elevation(elevation) ? platform::kVoidElevation : elevation, out);
}

// The field of one post at out[0..5], with two scratch bytes after it, from the table, or by
// `rare` for the posts outside it. The elevations of the table but its first, which is void,
// take one test. Inlined where it is called, so that the AVX2 loop has it in AVX2 code.
template <typename Rare>
[[gnu::always_inline]] inline void table_field(std::int16_t elevation, char* out, Rare rare)
{
    static_assert(kI6TableFirst == platform::kLowVoidBound, "the table's first is void");
    constexpr std::int32_t kFirstElevation = kI6TableFirst + 1;
    const auto index = static_cast<std::uint32_t>(elevation - kFirstElevation);
    if (index < static_cast<std::uint32_t>(kI6TableEnd - kFirstElevation))
    {
        std::memcpy(out, &kI6Table.text[std::size_t{8} * (index + 1)], 8);
        return;
    }
    rare(elevation, out);
}

inline void field(std::int16_t elevation, char* out)
{
    table_field(elevation, out, rare_field);
}

// Four fields a turn of the loop: fewer counter tests and jumps a field.
inline void fields(const std::int16_t* elevations, std::size_t count, char* out)
{
    const std::int16_t* const end = elevations + count;
    for (; end - elevations >= 4; elevations += 4, out += 4 * kFieldWidth)
    {
        field(elevations[0], out);
        field(elevations[1], out + kFieldWidth);
        field(elevations[2], out + 2 * kFieldWidth);
        field(elevations[3], out + 3 * kFieldWidth);
    }
    for (; elevations != end; ++elevations, out += kFieldWidth)
    {
        field(*elevations, out);
    }
}

} // namespace scalar

// One instruction set's kernel.
struct Kernels
{
    const char* name;
    void (*fields)(const std::int16_t* elevations, std::size_t count, char* out);
};

inline constexpr Kernels kScalar{"scalar", scalar::fields};

#ifdef __SSE2__

// The AVX2 form, compiled for AVX2 in these functions only: the rest of the program runs on any
// x86-64 processor, and chosen() calls them only where the processor has AVX2.
//
// A vector step takes sixteen posts in 16-bit lanes. A post's value is its elevation, or the
// void value for a void; its magnitude m, at most 32767, is split into m / 10000 (place 4),
// (m / 100) % 100 (places 3 and 2) and m % 100 (places 1 and 0) by multiplies-high by
// reciprocals, exact for every such m, and each of the three becomes a 16-bit word of two
// characters: the more significant place in the low byte, which comes first in the field. A
// field is then its three words, places 5 and 4, 3 and 2, 1 and 0. Place k holds a blank where
// m < 10^k (place 5 always, place 0 never), and the minus sign of a negative value takes the
// first such place from the right. Byte shuffles then put the words of eight posts, those of
// each 128-bit half, in the order of their fields.
namespace avx2
{

#define KELVANE_AVX2 __attribute__((target("avx2")))

// m / 100 is the high half of m * 5243, shifted right by 3; (m / 100) / 100 the high half of
// that times 656; a number below 100 has x / 10 as the high half of x * 6554.
inline constexpr std::int16_t kHundredth = 5243;
inline constexpr std::int16_t kHundredthOfHundreds = 656;
inline constexpr std::int16_t kTenth = 6554;
// The two digits of x below 100, the tens digit t in the low byte and the units in the high:
// t + 256 (x - 10 t) = 256 x - 2559 t.
inline constexpr std::int16_t kTensInWord = 2559;
// Each byte of a word, and the first byte (the low) alone.
inline constexpr std::int16_t kBothBytes = 0x0101;
inline constexpr std::int16_t kFirstByte = 0x00FF;

// The posts of a turn of fields(): sixteen through a vector step, the rest through the table.
inline constexpr std::size_t kTurn = 24;

// The byte shuffles that put eight posts' fields, 48 bytes, into three 16-byte runs: run r
// takes byte b from source s where mask[r][s] holds its index, nothing where it holds -128.
// The sources are the first four characters of posts 0 to 3, those of posts 4 to 7, and the
// last two characters of all eight. Both 128-bit halves of a register shuffle alike, each for
// its own eight posts.
struct Shuffles
{
    alignas(32) std::int8_t mask[3][3][32];
};

constexpr Shuffles make_shuffles()
{
    Shuffles s{};
    for (int run = 0; run < 3; ++run)
    {
        for (int b = 0; b < 32; ++b)
        {
            const int at = 16 * run + b % 16;
            const int post = at / 6;
            const int character = at % 6;
            const int source = character < 4 ? post / 4 : 2;
            const int index = character < 4 ? 4 * (post % 4) + character : 2 * post + character - 4;
            for (int from = 0; from < 3; ++from)
            {
                s.mask[run][from][b] =
                    from == source ? static_cast<std::int8_t>(index) : std::int8_t{-128};
            }
        }
    }
    return s;
}

inline constexpr Shuffles kShuffles = make_shuffles();

// The compiler's own vector of 16-bit lanes for the adds and subtracts, which wrap (not the
// intrinsics, which clang-tidy's portability check reports with no position to silence it at).
using Uint16x16 = std::uint16_t __attribute__((vector_size(32)));

KELVANE_AVX2 inline __m256i add(__m256i a, __m256i b)
{
    return reinterpret_cast<__m256i>(reinterpret_cast<Uint16x16>(a) +
                                     reinterpret_cast<Uint16x16>(b));
}

KELVANE_AVX2 inline __m256i subtract(__m256i a, __m256i b)
{
    return reinterpret_cast<__m256i>(reinterpret_cast<Uint16x16>(a) -
                                     reinterpret_cast<Uint16x16>(b));
}

KELVANE_AVX2 inline __m256i splat(std::int16_t value)
{
    return _mm256_set1_epi16(value);
}

// The same, as a value the compiler does not see through: a 16-bit multiply by it stays one
// instruction, where the compiler would put three to five shifts and adds for a constant, and a
// compare with it stays one compare, where the compiler would put a minimum and a compare.
KELVANE_AVX2 inline __m256i opaque(std::int16_t value)
{
    __m256i lanes = _mm256_set1_epi16(value);
    __asm__("" : "+x"(lanes));
    return lanes;
}

// The constants a step multiplies and compares by, made once a call.
struct Factors
{
    __m256i hundred;
    __m256i tens_in_word;
    __m256i ten;
    __m256i thousand;
};

KELVANE_AVX2 inline Factors factors()
{
    return {opaque(100), opaque(kTensInWord), opaque(10), opaque(1000)};
}

// The word of the two digits of each lane's x (below 100).
KELVANE_AVX2 inline __m256i digit_pair(__m256i x, const Factors& f)
{
    const __m256i tens = _mm256_mulhi_epu16(x, splat(kTenth));
    return subtract(_mm256_slli_epi16(x, 8), _mm256_mullo_epi16(tens, f.tens_in_word));
}

// A field's three words, each lane a post.
struct Words
{
    __m256i places54;
    __m256i places32;
    __m256i places10;
};

// A word's characters: '0' | digit, or in its blank bytes those of blank_text.
KELVANE_AVX2 inline __m256i text(__m256i digits, __m256i blank, __m256i blank_text)
{
    return _mm256_blendv_epi8(_mm256_or_si256(digits, splat('0' * kBothBytes)), blank_text, blank);
}

// The words of sixteen posts. A blank byte takes the minus sign where its right neighbour is
// not blank in a negative value, else the blank.
KELVANE_AVX2 inline Words words_of(__m256i elevations, const Factors& f)
{
    // The void test as one unsigned compare: -999 to 30000 are 0 to 30999 after adding 999.
    const __m256i shifted = add(elevations, splat(-platform::kLowVoidBound - 1));
    const __m256i kept = _mm256_cmpeq_epi16(
        _mm256_subs_epu16(shifted, splat(platform::kHighVoidBound - platform::kLowVoidBound - 1)),
        _mm256_setzero_si256());
    const __m256i value = _mm256_blendv_epi8(splat(platform::kVoidElevation), elevations, kept);
    const __m256i negative = _mm256_srai_epi16(value, 15);
    const __m256i m = _mm256_abs_epi16(value);

    const __m256i hundreds = _mm256_srli_epi16(_mm256_mulhi_epu16(m, splat(kHundredth)), 3);
    const __m256i ten_thousands = _mm256_mulhi_epu16(hundreds, splat(kHundredthOfHundreds));
    const __m256i low = subtract(m, _mm256_mullo_epi16(hundreds, f.hundred));
    const __m256i middle = subtract(hundreds, _mm256_mullo_epi16(ten_thousands, f.hundred));

    // below_k: m < 10^k, which implies m < 10^(k+1). The blank bytes of each word, and those
    // whose right neighbour is blank.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i below_1 = _mm256_cmpgt_epi16(f.ten, m);
    const __m256i below_2 = _mm256_cmpeq_epi16(hundreds, zero);
    const __m256i below_3 = _mm256_cmpgt_epi16(f.thousand, m);
    const __m256i below_4 = _mm256_cmpeq_epi16(ten_thousands, zero);
    const __m256i blank54 = _mm256_or_si256(below_4, splat(kFirstByte));
    const __m256i blank32 = _mm256_or_si256(_mm256_srli_epi16(below_3, 8), below_2);
    const __m256i blank10 = _mm256_srli_epi16(below_1, 8);
    const __m256i right54 = _mm256_or_si256(_mm256_srli_epi16(below_4, 8), below_3);
    const __m256i right32 = _mm256_or_si256(_mm256_srli_epi16(below_2, 8), below_1);
    const __m256i blanks = splat(' ' * kBothBytes);
    const __m256i signs = _mm256_blendv_epi8(blanks, splat('-' * kBothBytes), negative);
    return {text(_mm256_slli_epi16(ten_thousands, 8), blank54,
                 _mm256_blendv_epi8(signs, blanks, right54)),
            text(digit_pair(middle, f), blank32, _mm256_blendv_epi8(signs, blanks, right32)),
            text(digit_pair(low, f), blank10, signs)};
}

// A post beside the vector steps outside the I6 table: a void, or 10000 to 30000. Either value
// has five digits. Rendered here, in AVX2 code, rather than by scalar::rare_field: base x86-64
// code run while the vector registers' upper halves are in use costs a transition, or a false
// dependency, on some processors.
[[gnu::noinline]] KELVANE_AVX2 inline void rare_field(std::int16_t elevation, char* out)
{
    const std::int32_t value = is_void_elevation(elevation) ? platform::kVoidElevation : elevation;
    auto rest = static_cast<std::uint32_t>(value < 0 ? -value : value);
    for (std::size_t at = kFieldWidth - 1; at > 0; --at)
    {
        out[at] = static_cast<char>('0' + rest % 10U);
        rest /= 10U;
    }
    out[0] = value < 0 ? '-' : ' ';
}

// The field of a post beside the vector steps, as scalar::field gives it.
KELVANE_AVX2 inline void table_field(std::int16_t elevation, char* out)
{
    scalar::table_field(elevation, out, rare_field);
}

KELVANE_AVX2 inline __m256i shuffle(__m256i from, int run, int source)
{
    return _mm256_shuffle_epi8(
        from, _mm256_load_si256(reinterpret_cast<const __m256i*>(kShuffles.mask[run][source])));
}

// Sixteen posts' fields at out, 96 bytes: eight from each 128-bit half.
[[gnu::always_inline]] KELVANE_AVX2 inline void put_sixteen(const std::int16_t* elevations,
                                                            char* out, const Factors& f)
{
    const Words words =
        words_of(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(elevations)), f);
    const __m256i front_low = _mm256_unpacklo_epi16(words.places54, words.places32);
    const __m256i front_high = _mm256_unpackhi_epi16(words.places54, words.places32);
    const __m256i back = words.places10;
    const __m256i runs[3] = {
        _mm256_or_si256(shuffle(front_low, 0, 0), shuffle(back, 0, 2)),
        _mm256_or_si256(_mm256_or_si256(shuffle(front_low, 1, 0), shuffle(front_high, 1, 1)),
                        shuffle(back, 1, 2)),
        _mm256_or_si256(shuffle(front_high, 2, 1), shuffle(back, 2, 2))};
    // Posts 0 to 7 from the low halves, 8 to 15 from the high ones.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permute2x128_si256(runs[0], runs[1], 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                        _mm256_permute2x128_si256(runs[2], runs[0], 0x30));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64),
                        _mm256_permute2x128_si256(runs[1], runs[2], 0x31));
}

// Sixteen posts through a vector step and eight through the table a turn: the step keeps the
// vector unit busy and the table the integer unit and the loads, which the processor runs side
// by side, faster than either alone (bench/README.md). The last sixteen posts take one step,
// which renders again those it shares with the posts before it, the same bytes; fewer than
// sixteen go through the table.
KELVANE_AVX2 inline void fields(const std::int16_t* elevations, std::size_t count, char* out)
{
    if (count < 16)
    {
        scalar::fields(elevations, count, out);
        return;
    }
    const Factors f = factors();
    std::size_t i = 0;
    for (; count - i > kTurn; i += kTurn)
    {
        put_sixteen(elevations + i, out + kFieldWidth * i, f);
        // Unrolled whole: as a loop the eight fields took two instructions more each.
#pragma GCC unroll 8
        for (std::size_t j = i + 16; j < i + kTurn; ++j)
        {
            table_field(elevations[j], out + kFieldWidth * j);
        }
    }
    for (; count - i > 16; i += 16)
    {
        put_sixteen(elevations + i, out + kFieldWidth * i, f);
    }
    put_sixteen(elevations + count - 16, out + kFieldWidth * (count - 16), f);
}

#undef KELVANE_AVX2

} // namespace avx2

inline constexpr Kernels kAvx2{"avx2", avx2::fields};

// The kernel for this processor, decided at the first call.
inline const Kernels& chosen()
{
    static const Kernels& kernels = platform::has_avx2() ? kAvx2 : kScalar;
    return kernels;
}
#else
inline const Kernels& chosen()
{
    return kScalar;
}
#endif

} // namespace dem::i6_lanes
