// What the running processor offers, asked of it directly: a few cpuid leaves, once, where the
// compiler's own feature test runs a dozen of them at every start, and each one costs a trip to
// the hypervisor on a virtual machine.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform
{

#if defined(__x86_64__) || defined(__i386__)
namespace processor
{

// AVX2 instructions, and a system that saves the 256-bit registers (XCR0 holds the SSE and the
// AVX state): without the second, the first would fault at the first use.
inline bool ask_avx2()
{
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid_max(0, nullptr) < 7 || __get_cpuid(1, &a, &b, &c, &d) == 0)
    {
        return false;
    }
    constexpr unsigned kOsxsave = 1U << 27;
    constexpr unsigned kAvx = 1U << 28;
    if ((c & kOsxsave) == 0 || (c & kAvx) == 0)
    {
        return false;
    }
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned kSseAndAvxState = 6;
    if ((low & kSseAndAvxState) != kSseAndAvxState)
    {
        return false;
    }
    __cpuid_count(7, 0, a, b, c, d);
    constexpr unsigned kAvx2 = 1U << 5;
    return (b & kAvx2) != 0;
}

} // namespace processor

// True when the running processor, and the system for its registers, offer AVX2; asked once.
inline bool has_avx2()
{
    static const bool has = processor::ask_avx2();
    return has;
}
#else
inline bool has_avx2()
{
    return false;
}
#endif

} // namespace platform
