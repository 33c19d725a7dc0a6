// Checks the BFP32 decoding of every 32-bit word against the decoding written out as a sum
// of library powers, bit for bit, on all hardware threads. Exit status 1 on any difference.
// Usage: bfp32_sweep [threads]
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "control/KELVANE7.h"

namespace
{

struct Decoded
{
    std::int16_t signbit;
    std::int16_t exponent;
    long double mantissa;
    long double result;
};

// The 23 fraction bits written out as '0'/'1' characters (most significant first), each
// character times 2^-(j+1) from pow, summed in extended precision, plus the leading 1 unless
// the exponent is -127; then (2^exponent x (-1)^signbit) x mantissa from double pows.
Decoded power_sum_decode(std::uint32_t word)
{
    Decoded d{};
    d.signbit = (word >> 31) == 1U ? 1 : 0;
    d.exponent = static_cast<std::int16_t>(static_cast<int>((word >> 23) & 0xFFU) - 127);
    char bits[23];
    std::uint32_t fraction = word & 0x7FFFFFU;
    for (int j = 22; j >= 0; --j)
    {
        bits[j] = (fraction & 1U) == 1U ? '1' : '0';
        fraction >>= 1;
    }
    long double sum = 0.0L;
    for (int j = 0; j < 23; ++j)
    {
        const long double weight = std::pow(2.0, static_cast<double>(-(j + 1)));
        sum += static_cast<long double>(bits[j] - '0') * weight;
    }
    if (d.exponent != -127)
    {
        sum += 1.0L;
    }
    d.mantissa = sum;
    const long double s = std::pow(-1.0, static_cast<double>(d.signbit));
    const long double p = std::pow(2.0, static_cast<double>(d.exponent));
    d.result = (p * s) * d.mantissa;
    return d;
}

// The converter's four calls in the CEL0 reader's order.
Decoded converter_decode(kelvane4& k, std::uint32_t word)
{
    k.FourBytes = word;
    k.signbit = k.GetSignBit(k.FourBytes);
    k.exponent = k.GetExponent(k.FourBytes);
    k.mantissa = k.GetMantissa(k.FourBytes);
    k.result = k.GetResult(k.mantissa, k.signbit, k.exponent);
    return Decoded{k.signbit, k.exponent, k.mantissa, k.result};
}

// The ten bytes of the 80-bit format, so +0 and -0 differ; two NaNs count as the same.
bool same_bits(long double a, long double b)
{
    if (std::isnan(a) || std::isnan(b))
    {
        return std::isnan(a) && std::isnan(b);
    }
    static_assert(sizeof(long double) >= 10, "80-bit extended format expected");
    unsigned char x[sizeof(long double)];
    unsigned char y[sizeof(long double)];
    std::memcpy(x, &a, sizeof a);
    std::memcpy(y, &b, sizeof b);
    return std::memcmp(x, y, 10) == 0;
}

bool same(const Decoded& a, const Decoded& b)
{
    return a.signbit == b.signbit && a.exponent == b.exponent &&
           same_bits(a.mantissa, b.mantissa) && same_bits(a.result, b.result);
}

constexpr unsigned kChunkBits = 20;
constexpr std::uint64_t kChunks = std::uint64_t{1} << (32 - kChunkBits);
constexpr std::uint64_t kChunkWords = std::uint64_t{1} << kChunkBits;
constexpr std::uint64_t kShown = 20;
constexpr std::uint64_t kProgressEvery = 256; // chunks between progress lines

struct Sweep
{
    std::atomic<std::uint64_t> next_chunk{0};
    std::atomic<std::uint64_t> chunks_done{0};
    std::atomic<std::uint64_t> differ{0};
    std::mutex print_mutex;
};

void report(Sweep& sweep, std::uint32_t word, const Decoded& got, const Decoded& want)
{
    const std::uint64_t n = ++sweep.differ;
    if (n > kShown)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(sweep.print_mutex);
    std::printf("0x%08X: signbit %d/%d exponent %d/%d mantissa %La/%La result %La/%La"
                " (converter/power sum)\n",
                static_cast<unsigned>(word), got.signbit, want.signbit, got.exponent, want.exponent,
                got.mantissa, want.mantissa, got.result, want.result);
    std::fflush(stdout);
}

void work(Sweep& sweep)
{
    kelvane4 k{kelvane4::NoRun{}};
    for (;;)
    {
        const std::uint64_t chunk = sweep.next_chunk++;
        if (chunk >= kChunks)
        {
            return;
        }
        const std::uint64_t first = chunk * kChunkWords;
        for (std::uint64_t i = 0; i < kChunkWords; ++i)
        {
            const auto word = static_cast<std::uint32_t>(first + i);
            const Decoded got = converter_decode(k, word);
            const Decoded want = power_sum_decode(word);
            if (!same(got, want))
            {
                report(sweep, word, got, want);
            }
        }
        const std::uint64_t done = ++sweep.chunks_done;
        if (done % kProgressEvery == 0)
        {
            std::lock_guard<std::mutex> lock(sweep.print_mutex);
            std::printf("%llu of %llu patterns, %llu differ so far\n",
                        static_cast<unsigned long long>(done * kChunkWords),
                        static_cast<unsigned long long>(kChunks * kChunkWords),
                        static_cast<unsigned long long>(sweep.differ.load()));
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    unsigned threads = std::thread::hardware_concurrency();
    if (argc > 1)
    {
        threads = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    }
    if (threads == 0)
    {
        threads = 1;
    }
    std::printf("sweeping %llu patterns on %u threads\n",
                static_cast<unsigned long long>(kChunks * kChunkWords), threads);
    std::fflush(stdout);

    Sweep sweep;
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
    {
        workers.emplace_back(work, std::ref(sweep));
    }
    for (auto& worker : workers)
    {
        worker.join();
    }

    const std::uint64_t differ = sweep.differ.load();
    std::printf("%llu patterns, %llu differ\n",
                static_cast<unsigned long long>(sweep.chunks_done.load() * kChunkWords),
                static_cast<unsigned long long>(differ));
    return differ == 0 ? 0 : 1;
}
