// Writing a DEM with and without a writer thread: renders a DEM-sized output of I6 fields with
// the program's own renderer and writes it to a fresh file in several forms: one thread in
// fixed blocks and in blocks that grow as the converter's do, forms that overlap the formatting
// with the writing, and formatting alone and writing alone as the bounds of any overlap. The
// forms take turns round by round; each run removes the file first, then opens, fills and
// closes it inside the timing (no fsync, as the converter does not sync a fresh output). It
// prints the median wall time and its quartiles, the processor time and the voluntary context
// switches of each form, and exits 1 when a form wrote other bytes than the one-thread form or
// a run failed.
//   kelvane_bench_writer [--bytes N] [--runs R] [--dir DIR] [--spin TURNS]
#include <getopt.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/transfers.h"
#include "dem/fields.h"

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The 10 m benchmark transfer's DEM as kelvane2 -q INPUT OUTPUT writes it.
constexpr std::uint64_t kDefaultBytes = 9360258;
constexpr std::size_t kKiB = 1024;
// The converter's output block, and the one it goes on in once 2 MiB are out.
constexpr std::size_t kSmallBlock = 64 * kKiB;
constexpr std::size_t kLargeBlock = 256 * kKiB;
constexpr std::uint64_t kGrowAfter = std::uint64_t{2} << 20;
constexpr std::uint64_t kNever = ~std::uint64_t{0};
// A 1024-byte unit holds 170 I6 fields and four blanks, as the units of a profile after its
// first do. Every block and the halves below are whole units, so a block's bytes follow from
// its offset alone, whichever thread renders it.
constexpr std::size_t kUnit = 1024;
constexpr std::size_t kFieldsPerUnit = 170;
constexpr std::size_t kFieldWidth = 6;
// Posts a profile: the cells are laid out as profiles of the 10 m grid.
constexpr std::size_t kProfilePosts = 1400;
constexpr std::size_t kRingSlots = 4;
// About 10 us where a pause takes 30 ns: less than writing a block takes. When both threads
// share a processor, every turn is time taken from the thread the spinner waits for.
constexpr int kDefaultSpinTurns = 300;

struct Options
{
    std::uint64_t bytes = kDefaultBytes;
    int runs = 41;
    std::string directory; // empty: a folder of its own under the temporary folder
    int spin_turns = kDefaultSpinTurns;
};

// One form's figures for one run.
struct Sample
{
    double wall_ms = 0.0;
    double cpu_ms = 0.0; // user and system time of every thread of the process
    double switches = 0.0;
};

// Spends a moment in a spin loop the way the processor wants one spent: without flooding the
// memory system with loads, and giving the other hardware thread of the core its turn.
inline void cpu_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// The time of one cpu_pause, in nanoseconds: the spinning ring's turns are counted in them.
double pause_ns()
{
    constexpr int kPauses = 100000;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kPauses; ++i)
    {
        cpu_pause();
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kPauses;
}

// Makes the compiler treat the bytes at `data` as read, so that rendering into a buffer that
// nothing else reads is not optimised away.
inline void keep(const void* data)
{
    __asm__ __volatile__("" : : "r"(data) : "memory");
}

// Elevations of a smooth terrain from 245 to 1955 m with a little noise, profile by profile.
std::vector<std::int16_t> terrain(std::size_t cells)
{
    constexpr double kTurn = 6.283185307179586;
    std::mt19937 random(1107);
    std::uniform_int_distribution<int> noise(-5, 5);
    std::vector<std::int16_t> heights(cells);
    for (std::size_t i = 0; i < cells; ++i)
    {
        const std::size_t whole_profiles = i / kProfilePosts;
        const auto profile = static_cast<double>(whole_profiles);
        const auto post = static_cast<double>(i % kProfilePosts);
        const double height =
            1100.0 + 600.0 * std::sin(kTurn * profile / 900.0) * std::cos(kTurn * post / 1300.0) +
            250.0 * std::sin(kTurn * (profile + 2.0 * post) / 370.0);
        heights[i] = static_cast<std::int16_t>(std::lround(height) + noise(random));
    }
    return heights;
}

// The output's bytes: unit u holds the I6 texts of cells 170 u to 170 u + 169.
class Dem
{
  public:
    explicit Dem(std::uint64_t bytes)
        : bytes_(bytes),
          heights_(terrain(static_cast<std::size_t>((bytes + kUnit - 1) / kUnit) * kFieldsPerUnit))
    {
    }

    std::uint64_t bytes() const
    {
        return bytes_;
    }

    // Renders the `size` bytes from `offset`, a multiple of the unit, into out.
    void render(std::uint64_t offset, std::size_t size, char* out) const
    {
        auto unit = static_cast<std::size_t>(offset / kUnit);
        for (; size >= kUnit; size -= kUnit, out += kUnit, ++unit)
        {
            render_unit(unit, out);
        }
        if (size > 0)
        {
            char last[kUnit];
            render_unit(unit, last);
            std::memcpy(out, last, size);
        }
    }

  private:
    void render_unit(std::size_t unit, char* out) const
    {
        const std::int16_t* height = &heights_[unit * kFieldsPerUnit];
        // Each field writes two scratch bytes past its end; the next field or the blanks that
        // end the unit overwrite them.
        for (std::size_t i = 0; i < kFieldsPerUnit; ++i)
        {
            dem::i6_short(height[i], out + kFieldWidth * i);
        }
        std::memset(out + kFieldWidth * kFieldsPerUnit, ' ', kUnit - kFieldWidth * kFieldsPerUnit);
    }

    std::uint64_t bytes_;
    std::vector<std::int16_t> heights_;
};

int open_fresh(const char* path)
{
    int fd;
    do
    {
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool pwrite_all(int fd, const char* data, std::size_t size, std::uint64_t offset)
{
    while (size > 0)
    {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::size_t block_at(std::uint64_t offset, std::uint64_t end, std::size_t block)
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(block, end - offset));
}

// Render a block, write it, and again: `first` bytes a block, and `later` bytes once
// `grow_after` bytes are out, in a block allocated then, as the converter's output grows its.
bool one_thread(const Dem& dem, const char* path, std::size_t first, std::size_t later,
                std::uint64_t grow_after)
{
    const int fd = open_fresh(path);
    if (fd < 0)
    {
        return false;
    }
    std::unique_ptr<char[]> buffer(new char[first]);
    std::size_t block = first;
    bool written = true;
    for (std::uint64_t offset = 0; offset < dem.bytes() && written;)
    {
        if (block != later && offset >= grow_after)
        {
            buffer.reset(new char[later]);
            block = later;
        }
        const std::size_t n = block_at(offset, dem.bytes(), block);
        dem.render(offset, n, buffer.get());
        written = write_all(fd, buffer.get(), n);
        offset += n;
    }
    return ::close(fd) == 0 && written;
}

// A filled block of a ring: where it is and how many bytes it holds (0: the end).
struct Block
{
    const char* data;
    std::size_t size;
};

// Four 64 KiB blocks handed from the formatting thread to the writer thread and back, under a
// mutex, each side sleeping on a condition variable until the other has moved.
class LockedRing
{
  public:
    // The formatting thread: waits for a free block.
    char* free_block()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        freed_changed_.wait(lock, [this] { return filled_ - freed_ < kRingSlots; });
        return blocks_[filled_ % kRingSlots].get();
    }
    // The formatting thread: hands over the block free_block gave with `size` bytes in it.
    void fill(std::size_t size)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            sizes_[filled_ % kRingSlots] = size;
            ++filled_;
        }
        filled_changed_.notify_one();
    }
    // The writer thread: waits for the oldest filled block.
    Block next()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        filled_changed_.wait(lock, [this] { return filled_ != freed_; });
        const std::size_t slot = freed_ % kRingSlots;
        return {blocks_[slot].get(), sizes_[slot]};
    }
    // The writer thread: gives back the block next gave.
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++freed_;
        }
        freed_changed_.notify_one();
    }

  private:
    std::mutex mutex_;
    std::condition_variable filled_changed_;
    std::condition_variable freed_changed_;
    std::uint64_t filled_ = 0;
    std::uint64_t freed_ = 0;
    std::array<std::size_t, kRingSlots> sizes_{};
    std::array<std::unique_ptr<char[]>, kRingSlots> blocks_{
        std::unique_ptr<char[]>(new char[kSmallBlock]),
        std::unique_ptr<char[]>(new char[kSmallBlock]),
        std::unique_ptr<char[]>(new char[kSmallBlock]),
        std::unique_ptr<char[]>(new char[kSmallBlock])};
};

// The same ring with the counts in atomics: a side that must wait first spins for a bounded
// number of turns, then sleeps on the condition variable; a side that moves takes the mutex
// only when the other sleeps.
class SpinningRing
{
  public:
    explicit SpinningRing(int spin_turns) : spin_turns_(spin_turns) {}

    char* free_block()
    {
        wait_until([this] { return filled_.load() - freed_.load() < kRingSlots; });
        return blocks_[filled_.load(std::memory_order_relaxed) % kRingSlots].get();
    }
    void fill(std::size_t size)
    {
        const std::uint64_t filled = filled_.load(std::memory_order_relaxed);
        sizes_[filled % kRingSlots] = size;
        moved(filled_, filled + 1);
    }
    Block next()
    {
        wait_until([this] { return filled_.load() != freed_.load(); });
        const std::size_t slot = freed_.load(std::memory_order_relaxed) % kRingSlots;
        return {blocks_[slot].get(), sizes_[slot]};
    }
    void release()
    {
        moved(freed_, freed_.load(std::memory_order_relaxed) + 1);
    }

  private:
    template <typename Ready> void wait_until(Ready ready)
    {
        for (int turn = 0; turn < spin_turns_; ++turn)
        {
            if (ready())
            {
                return;
            }
            cpu_pause();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // The sleeper is counted before it looks again, and the mover stores its count before
        // it looks at the sleepers (both in one total order): either the sleeper sees the new
        // count, or the mover sees the sleeper and wakes it under the mutex.
        sleepers_.fetch_add(1);
        changed_.wait(lock, ready);
        sleepers_.fetch_sub(1);
    }
    void moved(std::atomic<std::uint64_t>& count, std::uint64_t value)
    {
        count.store(value);
        if (sleepers_.load() != 0)
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            changed_.notify_all();
        }
    }

    const int spin_turns_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<int> sleepers_{0};
    std::atomic<std::uint64_t> filled_{0};
    std::atomic<std::uint64_t> freed_{0};
    std::array<std::size_t, kRingSlots> sizes_{};
    std::array<std::unique_ptr<char[]>, kRingSlots> blocks_{
        std::unique_ptr<char[]>(new char[kSmallBlock]),
        std::unique_ptr<char[]>(new char[kSmallBlock]),
        std::unique_ptr<char[]>(new char[kSmallBlock]),
        std::unique_ptr<char[]>(new char[kSmallBlock])};
};

// Starts `body` on a thread of its own with every signal blocked in it, so that the signals
// keep going to the thread that handles them, as a writer thread of the converter must.
std::thread start_quiet_thread(std::function<void()> body)
{
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

// The formatting thread fills the ring's blocks, a writer thread writes them in turn.
template <typename Ring> bool writer_thread(const Dem& dem, const char* path, Ring& ring)
{
    const int fd = open_fresh(path);
    if (fd < 0)
    {
        return false;
    }
    bool written = true;
    std::thread writer = start_quiet_thread(
        [&ring, &written, fd]
        {
            for (Block block = ring.next(); block.size > 0; block = ring.next())
            {
                // After a failure the blocks are still taken, so that the formatter never waits
                // for a writer that has stopped.
                written = written && write_all(fd, block.data, block.size);
                ring.release();
            }
        });
    for (std::uint64_t offset = 0; offset < dem.bytes();)
    {
        const std::size_t n = block_at(offset, dem.bytes(), kSmallBlock);
        dem.render(offset, n, ring.free_block());
        ring.fill(n);
        offset += n;
    }
    ring.free_block();
    ring.fill(0);
    writer.join();
    return ::close(fd) == 0 && written;
}

// Renders and writes the bytes from `begin` to `end` at their own offsets.
bool write_part(const Dem& dem, int fd, std::uint64_t begin, std::uint64_t end)
{
    const std::unique_ptr<char[]> buffer(new char[kSmallBlock]);
    for (std::uint64_t offset = begin; offset < end;)
    {
        const std::size_t n = block_at(offset, end, kSmallBlock);
        dem.render(offset, n, buffer.get());
        if (!pwrite_all(fd, buffer.get(), n, offset))
        {
            return false;
        }
        offset += n;
    }
    return true;
}

// Two threads, each rendering and writing half of the file: the first half ends on a block.
bool two_halves(const Dem& dem, const char* path)
{
    const int fd = open_fresh(path);
    if (fd < 0)
    {
        return false;
    }
    const std::uint64_t half = dem.bytes() / 2 / kSmallBlock * kSmallBlock;
    bool second = false;
    std::thread other =
        start_quiet_thread([&] { second = write_part(dem, fd, half, dem.bytes()); });
    const bool first = write_part(dem, fd, 0, half);
    other.join();
    return ::close(fd) == 0 && first && second;
}

// The formatting alone: every block rendered into one buffer, nothing written.
bool formatting_alone(const Dem& dem)
{
    const std::unique_ptr<char[]> buffer(new char[kSmallBlock]);
    for (std::uint64_t offset = 0; offset < dem.bytes();)
    {
        const std::size_t n = block_at(offset, dem.bytes(), kSmallBlock);
        dem.render(offset, n, buffer.get());
        keep(buffer.get());
        offset += n;
    }
    return true;
}

// The writing alone: one block rendered before the timing, written again and again until the
// file has its size. The block stays in the cache as the one-thread form's block does between
// its rendering and its write; the file's bytes are not the DEM's.
bool writing_alone(const std::vector<char>& block, std::uint64_t bytes, const char* path)
{
    const int fd = open_fresh(path);
    if (fd < 0)
    {
        return false;
    }
    bool written = true;
    for (std::uint64_t offset = 0; offset < bytes && written;)
    {
        const std::size_t n = block_at(offset, bytes, block.size());
        written = write_all(fd, block.data(), n);
        offset += n;
    }
    return ::close(fd) == 0 && written;
}

struct Form
{
    std::string name;
    bool writes_file;
    // Formatting alone or writing alone: the slower is the most an overlap reaches. A bound
    // that writes is held to the file's size only.
    bool bound;
    std::function<bool(const char*)> run;
};

// The forms; `block` is the DEM's first block, which the writing alone writes.
std::vector<Form> forms(const Dem& dem, const std::vector<char>& block, int spin_turns)
{
    return {
        {"one thread, 64 KiB blocks", true, false,
         [&dem](const char* path)
         { return one_thread(dem, path, kSmallBlock, kSmallBlock, kNever); }},
        {"one thread, 256 KiB blocks", true, false,
         [&dem](const char* path)
         { return one_thread(dem, path, kLargeBlock, kLargeBlock, kNever); }},
        {"one thread, 64 KiB, after 2 MiB 256 KiB blocks", true, false,
         [&dem](const char* path)
         { return one_thread(dem, path, kSmallBlock, kLargeBlock, kGrowAfter); }},
        {"writer thread, mutex and condition variables", true, false,
         [&dem](const char* path)
         {
             LockedRing ring;
             return writer_thread(dem, path, ring);
         }},
        {"writer thread, spinning " + std::to_string(spin_turns) + " turns, then sleeping", true,
         false,
         [&dem, spin_turns](const char* path)
         {
             SpinningRing ring(spin_turns);
             return writer_thread(dem, path, ring);
         }},
        {"two threads, each a half (pwrite)", true, false,
         [&dem](const char* path) { return two_halves(dem, path); }},
        {"formatting alone", false, true, [&dem](const char*) { return formatting_alone(dem); }},
        {"writing alone", true, true,
         [&dem, &block](const char* path) { return writing_alone(block, dem.bytes(), path); }},
    };
}

double milliseconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) * 1.0e3 + static_cast<double>(time.tv_usec) / 1.0e3;
}

// Runs the form once on a file removed first and times it from the open to the close.
bool timed_run(const Form& form, const std::string& path, Sample& sample)
{
    ::unlink(path.c_str());
    rusage before{};
    rusage after{};
    ::getrusage(RUSAGE_SELF, &before);
    const Clock::time_point start = Clock::now();
    const bool ok = form.run(path.c_str());
    const Clock::time_point end = Clock::now();
    ::getrusage(RUSAGE_SELF, &after);
    sample.wall_ms = std::chrono::duration<double, std::milli>(end - start).count();
    sample.cpu_ms = milliseconds(after.ru_utime) - milliseconds(before.ru_utime) +
                    milliseconds(after.ru_stime) - milliseconds(before.ru_stime);
    sample.switches = static_cast<double>(after.ru_nvcsw - before.ru_nvcsw);
    return ok;
}

std::vector<char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empty when the file at path holds `expected` (with `bytes`; else only as many bytes), else
// what differs.
std::string difference(const std::string& path, const std::vector<char>& expected, bool bytes)
{
    const std::vector<char> actual = file_bytes(path);
    char text[160];
    if (actual.size() != expected.size())
    {
        std::snprintf(text, sizeof text, "%llu bytes where the one-thread form wrote %llu",
                      static_cast<unsigned long long>(actual.size()),
                      static_cast<unsigned long long>(expected.size()));
        return text;
    }
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (!bytes || a == actual.end())
    {
        return "";
    }
    std::snprintf(text, sizeof text, "first difference at byte %llu: 0x%02x, expected 0x%02x",
                  static_cast<unsigned long long>(a - actual.begin()),
                  static_cast<unsigned>(static_cast<unsigned char>(*a)),
                  static_cast<unsigned>(static_cast<unsigned char>(*e)));
    return text;
}

// The q quantile of sorted values, between the two nearest ranks.
double quantile(const std::vector<double>& sorted, double q)
{
    const double rank = q * static_cast<double>(sorted.size() - 1);
    const auto low = static_cast<std::size_t>(rank);
    const std::size_t high = std::min(low + 1, sorted.size() - 1);
    return sorted[low] + (sorted[high] - sorted[low]) * (rank - static_cast<double>(low));
}

std::vector<double> sorted_by(const std::vector<Sample>& samples, double Sample::*figure)
{
    std::vector<double> values;
    values.reserve(samples.size());
    for (const Sample& sample : samples)
    {
        values.push_back(sample.*figure);
    }
    std::sort(values.begin(), values.end());
    return values;
}

// A whole decimal number from low to high.
bool parse_count(const char* text, long long low, long long high, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && value >= low && value <= high;
}

bool parse_options(int argc, char** argv, Options& options)
{
    static const option kLong[] = {{"bytes", required_argument, nullptr, 'b'},
                                   {"runs", required_argument, nullptr, 'r'},
                                   {"dir", required_argument, nullptr, 'd'},
                                   {"spin", required_argument, nullptr, 's'},
                                   {nullptr, 0, nullptr, 0}};
    int c;
    long long value = 0;
    while ((c = getopt_long(argc, argv, "", kLong, nullptr)) != -1)
    {
        if (c == 'b' && parse_count(optarg, 1, 1LL << 40, value))
        {
            options.bytes = static_cast<std::uint64_t>(value);
        }
        else if (c == 'r' && parse_count(optarg, 1, 100000, value))
        {
            options.runs = static_cast<int>(value);
        }
        else if (c == 's' && parse_count(optarg, 0, 100000000, value))
        {
            options.spin_turns = static_cast<int>(value);
        }
        else if (c == 'd')
        {
            options.directory = optarg;
        }
        else
        {
            return false;
        }
    }
    return optind == argc;
}

struct FormResult
{
    std::vector<Sample> samples;
    bool failed = false;
    std::string difference; // the first run's whose file differs from the one-thread form's
};

// Runs every form once, starting from `first` and in turn, and checks the file of each.
void run_round(const std::vector<Form>& all, std::size_t first, const std::string& path,
               const std::vector<char>& reference, std::vector<FormResult>& results)
{
    for (std::size_t k = 0; k < all.size(); ++k)
    {
        const std::size_t i = (first + k) % all.size();
        Sample sample;
        if (!timed_run(all[i], path, sample))
        {
            results[i].failed = true;
        }
        results[i].samples.push_back(sample);
        if (all[i].writes_file && results[i].difference.empty())
        {
            results[i].difference = difference(path, reference, !all[i].bound);
        }
    }
}

double median_wall(const FormResult& result)
{
    return quantile(sorted_by(result.samples, &Sample::wall_ms), 0.5);
}

void print_table(const std::vector<Form>& all, const std::vector<FormResult>& results)
{
    std::printf("%-50s %9s %8s %8s %8s %8s\n", "form", "median ms", "q1 ms", "q3 ms", "CPU ms",
                "vol. cs");
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        const std::vector<double> wall = sorted_by(results[i].samples, &Sample::wall_ms);
        std::printf("%-50s %9.3f %8.3f %8.3f %8.3f %8.0f\n", all[i].name.c_str(),
                    quantile(wall, 0.5), quantile(wall, 0.25), quantile(wall, 0.75),
                    quantile(sorted_by(results[i].samples, &Sample::cpu_ms), 0.5),
                    quantile(sorted_by(results[i].samples, &Sample::switches), 0.5));
    }
}

// The bound of an overlap, the spinning's length, and a line for each form that failed;
// returns the exit status.
int print_verdicts(const std::vector<Form>& all, const std::vector<FormResult>& results,
                   int spin_turns)
{
    const double pause = pause_ns();
    std::printf("a pause takes %.1f ns here: %d turns of spinning are %.0f us\n", pause, spin_turns,
                pause * spin_turns / 1.0e3);
    double bound = 0.0;
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        bound = all[i].bound ? std::max(bound, median_wall(results[i])) : bound;
    }
    std::printf("the most an overlap could reach: %.3f ms (the slower of formatting alone and "
                "writing alone), against %.3f ms for %s\n",
                bound, median_wall(results[0]), all[0].name.c_str());

    int status = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        if (results[i].failed)
        {
            std::printf("FAIL  %s: a run could not write the file\n", all[i].name.c_str());
            status = 1;
        }
        if (!results[i].difference.empty())
        {
            std::printf("FAIL  %s: %s\n", all[i].name.c_str(), results[i].difference.c_str());
            status = 1;
        }
    }
    if (status == 0)
    {
        std::printf("every form wrote the one-thread form's bytes (the writing alone as many)\n");
    }
    return status;
}

void print_usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--bytes N] [--runs R] [--dir DIR] [--spin TURNS]\n"
                 "  --bytes  size of the output (default %llu, the 10 m benchmark DEM)\n"
                 "  --runs   timed runs of each form (default 41)\n"
                 "  --dir    folder of the output (default: a new one under %s)\n"
                 "  --spin   turns a waiting side of the spinning ring spins before it "
                 "sleeps (default %d)\n",
                 program, static_cast<unsigned long long>(kDefaultBytes),
                 fs::temp_directory_path().c_str(), kDefaultSpinTurns);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options))
    {
        print_usage(argv[0]);
        return 2;
    }
    const bool own_folder = options.directory.empty();
    const fs::path folder =
        own_folder ? fs::temp_directory_path() /
                         ("kelvane-bench-writer-" + std::to_string(static_cast<long>(::getpid())))
                   : fs::path(options.directory);
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string path = (folder / "overlap.dem").string();

    const Dem dem(options.bytes);
    std::vector<char> block(block_at(0, dem.bytes(), kSmallBlock));
    dem.render(0, block.size(), block.data());
    const std::vector<Form> all = forms(dem, block, options.spin_turns);
    std::vector<FormResult> results(all.size());
    // An untimed round first: it warms the caches and the page cache's free lists, and the
    // one-thread form's file becomes the bytes every other form must write.
    Sample warm_up;
    bool ok = timed_run(all[0], path, warm_up);
    const std::vector<char> reference = file_bytes(path);
    for (const Form& form : all)
    {
        ok = timed_run(form, path, warm_up) && ok;
    }
    if (!ok || reference.size() != options.bytes)
    {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
        return 1;
    }

    std::printf("writing %llu bytes of I6 fields to %s, %d runs of each form, the forms in turn; "
                "%ld processors online\nload average before: %s\n",
                static_cast<unsigned long long>(options.bytes), path.c_str(), options.runs,
                ::sysconf(_SC_NPROCESSORS_ONLN), bench::load_text().c_str());
    for (int round = 0; round < options.runs; ++round)
    {
        run_round(all, static_cast<std::size_t>(round) % all.size(), path, reference, results);
    }
    print_table(all, results);
    std::printf("load average after: %s\n", bench::load_text().c_str());
    const int status = print_verdicts(all, results, options.spin_turns);
    ::unlink(path.c_str());
    if (own_folder)
    {
        fs::remove_all(folder, error);
    }
    return status;
}
