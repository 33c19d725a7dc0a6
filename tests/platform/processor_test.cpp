// The processor's features as the program asks for them, against the compiler's own test.
#include "platform/processor.h"

#include <gtest/gtest.h>

namespace
{

TEST(Processor, Avx2AsTheCompilersOwnTestFindsIt)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    EXPECT_EQ(platform::has_avx2(), __builtin_cpu_supports("avx2") != 0);
#else
    EXPECT_FALSE(platform::has_avx2());
#endif
}

} // namespace
