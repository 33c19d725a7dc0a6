// Checks the BFP32 decoding of every 32-bit word against the decoding written out as a sum
// of library powers, bit for bit, on all hardware threads, and what the CEL0 reader's row
// kernels store for every word against that decoding. Exit status 1 on any difference.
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
#include "core/scaled_elevation.h"
#include "platform/processor.h"
#include "sdts/bfp32_elevation.h"
#include "sdts/bfp32_lanes.h"
#include "tests/support/bfp32_reference.h"

namespace
{

using namespace bfp32_reference;

// Splits a word into a 12-bit chunk number and a 20-bit position: 4096 chunks of 1048576 words
// cover each 32-bit value once.
constexpr unsigned kChunkBits = 20;
// The counts are 64-bit because their product, 2^32, does not fit in 32 bits.
constexpr std::uint64_t kChunks = std::uint64_t{1} << (32 - kChunkBits);
constexpr std::uint64_t kChunkWords = std::uint64_t{1} << kChunkBits;
constexpr std::uint64_t kShown = 20;
constexpr std::uint64_t kProgressEvery = 256; // chunks between progress lines

// Shared by all worker threads. The counters are atomic and need no lock; the mutex only keeps
// printed lines from mixing.
struct Sweep
{
    std::atomic<std::uint64_t> next_chunk{0};
    std::atomic<std::uint64_t> chunks_done{0};
    std::atomic<std::uint64_t> differ{0};
    std::mutex print_mutex;
};

void report(Sweep& sweep, std::uint32_t word, const Decoded& got, const Decoded& want,
            const char* note = "")
{
    // The atomic increment gives each caller its own number, so exactly the first 20 reports are
    // printed while the count goes on rising.
    const std::uint64_t n = ++sweep.differ;
    if (n > kShown)
    {
        return;
    }
    // Taken after the early return, so reports past the limit do not wait for one another.
    std::lock_guard<std::mutex> lock(sweep.print_mutex);
    std::printf("0x%08X: signbit %d/%d exponent %d/%d mantissa %La/%La result %La/%La"
                " elevation %d/%d (converter/power sum)%s\n",
                static_cast<unsigned>(word), got.signbit, want.signbit, got.exponent, want.exponent,
                got.mantissa, want.mantissa, got.result, want.result, got.elevation, want.elevation,
                note);
    std::fflush(stdout);
}

// The chunk's words as the CEL0 module holds them, each most significant byte first, through
// every row kernel this processor runs: each stores what the decoding gives, in whole units and
// in tenths and hundredths.
void check_kernels(Sweep& sweep, kelvane4& k, std::uint64_t first)
{
    std::vector<std::uint8_t> bytes(4 * kChunkWords);
    for (std::uint64_t i = 0; i < kChunkWords; ++i)
    {
        const auto word = static_cast<std::uint32_t>(first + i);
        for (unsigned b = 0; b < 4; ++b)
        {
            // Shifts of 24, 16, 8 and 0 put the high byte first: 0x12345678 is stored as 12 34 56
            // 78.
            bytes[4 * i + b] = static_cast<std::uint8_t>(word >> (24 - 8 * b));
        }
    }
    std::vector<std::int16_t> cells(kChunkWords);
    std::vector<std::int32_t> tenths(kChunkWords);
    std::vector<std::int32_t> hundredths(kChunkWords);
    namespace lanes = sdts::bfp32_lanes;
    for (const lanes::Kernels* kernels : {&lanes::kScalar, &lanes::kSse2, &lanes::kAvx2})
    {
        // Running AVX2 instructions on a processor without them would end the program, so that set
        // is skipped there; the scalar and SSE2 sets run without a test.
        if (kernels == &lanes::kAvx2 && !platform::has_avx2())
        {
            continue;
        }
        // Each kernel set gets the same input and overwrites the three output buffers in full, so
        // no result of the previous set is left for the comparison.
        kernels->elevations(bytes.data(), cells.data(), kChunkWords);
        kernels->scaled(bytes.data(), tenths.data(), kChunkWords, 10);
        kernels->scaled(bytes.data(), hundredths.data(), kChunkWords, 100);
        for (std::uint64_t i = 0; i < kChunkWords; ++i)
        {
            const auto word = static_cast<std::uint32_t>(first + i);
            const Decoded want = converter_decode(k, word);
            // Picks the source of the expected tenths and hundredths: the word itself where it
            // decodes as a single, otherwise the decoded result.
            const bool single = sdts::decodes_as_single(word);
            const std::int32_t want_tenths =
                single ? sdts::scaled_single(word, 10) : sdts::scaled_result(want.result, 10);
            const std::int32_t want_hundredths =
                single ? sdts::scaled_single(word, 100) : sdts::scaled_result(want.result, 100);
            if (cells[i] != want.elevation || tenths[i] != want_tenths ||
                hundredths[i] != want_hundredths)
            {
                // Starts as a copy of the expected decoding, so the report can show a difference
                // in the elevation only; the scaled values travel in the note.
                Decoded got = want;
                got.elevation = cells[i];
                char note[96];
                std::snprintf(note, sizeof note, "; %s kernels, tenths %d/%d, hundredths %d/%d",
                              kernels->name, tenths[i], want_tenths, hundredths[i],
                              want_hundredths);
                report(sweep, word, got, want, note);
            }
        }
    }
}

void work(Sweep& sweep)
{
    // Each thread has its own object, because the decoding takes it by non-const reference.
    kelvane4 k{kelvane4::NoRun{}};
    for (;;)
    {
        // The atomic increment hands each chunk to one thread only. Each thread also takes one
        // number past the end before it stops, so progress is counted in chunks_done instead.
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
        check_kernels(sweep, k, first);
        // Counted after both checks, so a finished chunk has been through the decoding and the
        // kernels. With 4096 chunks and a line for every 256, a sweep prints 16 progress lines.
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
    // Catches both sources of 0: hardware_concurrency() when the number is unknown, and strtoul
    // for an argument that does not start with a number.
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
        // std::thread copies its arguments, and a Sweep cannot be copied because of its atomics
        // and mutex, so it goes by reference.
        workers.emplace_back(work, std::ref(sweep));
    }
    // All threads must end before the totals are read and before sweep, which they refer to, goes
    // out of scope.
    for (auto& worker : workers)
    {
        worker.join();
    }

    const std::uint64_t differ = sweep.differ.load();
    // A complete sweep reports 4096 * 1048576 = 4294967296 patterns.
    std::printf("%llu patterns, %llu differ\n",
                static_cast<unsigned long long>(sweep.chunks_done.load() * kChunkWords),
                static_cast<unsigned long long>(differ));
    return differ == 0 ? 0 : 1;
}
