// What the running processor offers beyond the x86-64 base, asked once where a kernel set is
// chosen: the vector kernels of the CEL0 reader and of the Type B writer pick their AVX2 forms
// by it.
#pragma once

namespace platform
{

#ifdef __SSE2__
// True when the running processor, and the system for its registers, offer AVX2.
inline bool has_avx2()
{
    return __builtin_cpu_supports("avx2");
}
#else
inline bool has_avx2()
{
    return false;
}
#endif

} // namespace platform
