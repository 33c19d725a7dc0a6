// Checks the BFP32 decoding of every 32-bit word against the decoding written out as a sum
// of library powers, bit for bit, on all hardware threads, and the elevation the CEL0 reader
// takes for many words at once wherever it takes it. Exit status 1 on any difference.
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

#include "core/KELVANE7.h"
#include "core/floating.h"
#include "sdts/bfp32_elevation.h"
#include "tests/support/bfp32_reference.h"

namespace
{

using namespace bfp32_reference;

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
                " elevation %d/%d (converter/power sum)\n",
                static_cast<unsigned>(word), got.signbit, want.signbit, got.exponent, want.exponent,
                got.mantissa, want.mantissa, got.result, want.result, got.elevation,
                want.elevation);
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
            // The CEL0 reader's way for many words at once, where it applies.
            if (sdts::truncates_in_32_bits(word) &&
                sdts::elevation_in_32_bits(sdts::float_from_bits(word)) != want.elevation)
            {
                Decoded at_once = got;
                at_once.elevation = sdts::elevation_in_32_bits(sdts::float_from_bits(word));
                report(sweep, word, at_once, want);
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
