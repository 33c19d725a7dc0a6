// End-to-end benchmark: converts quadrangle-sized transfers with the kelvane2 binary (through
// its dialogue, as a user runs it) and in process, times the plain block I/O floor of each in
// the same run, and checks the targets: the kelvane2 run at most 4 x the floor, its peak
// resident memory (/usr/bin/time -v) at most 8 bytes per cell + 4 MiB, and file I/O in blocks
// of at least 64 KiB.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/transfers.h"
#include "control/KELVANE7.h"
#include "platform/console.h"

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kTimeRatioTarget = 4.0;
constexpr std::uint64_t kBytesPerCell = 8;
constexpr std::uint64_t kMemoryAllowance = 4 * 1024 * 1024;
constexpr std::size_t kBlock = 64 * 1024;
// Reads past the data: the end-of-file read of each open, a dozen opens in a run.
constexpr std::uint64_t kExtraReadCalls = 64;
constexpr std::uint64_t kExtraWriteCalls = 8;
const char* const kPrefix = "1107";

struct Options
{
    std::string kelvane2 = KELVANE_BINARY;
    int runs = 11;
    std::string directory;
    bool keep = false; // keeps the default work folder (a --dir folder is always kept)
};

// Read and write counts of a process, from /proc/<pid>/io.
struct IoCounts
{
    std::uint64_t read_calls = 0;
    std::uint64_t write_calls = 0;
    std::uint64_t read_bytes = 0;
    std::uint64_t write_bytes = 0;
};

struct ChildRun
{
    bool ran = false; // exited normally
    int exit_status = -1;
    double seconds = 0.0;
    IoCounts io;

    bool ok() const
    {
        return ran && exit_status == 0;
    }
};

struct CaseResult
{
    std::string name;
    std::uint64_t cells = 0;
    std::uint64_t input_bytes = 0;
    std::uint64_t dem_bytes = 0;
    double floor_ms = 0.0;
    double binary_ms = 0.0;
    double start_ms = 0.0; // kelvane2 started and ended at once: loading, banner, exit
    double in_process_ms = 0.0;
    long rss_kib = 0;       // /usr/bin/time -v; 0 when it could not be measured
    IoCounts in_process_io; // the conversion alone, console silent
    IoCounts binary_io;     // the whole process: loader, console and files
    bool outputs_agree = false;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool read_io_counts(const std::string& path, IoCounts& counts)
{
    std::ifstream in(path);
    std::string key;
    std::uint64_t value = 0;
    bool any = false;
    while (in >> key >> value)
    {
        any = true;
        if (key == "syscr:")
        {
            counts.read_calls = value;
        }
        else if (key == "syscw:")
        {
            counts.write_calls = value;
        }
        else if (key == "rchar:")
        {
            counts.read_bytes = value;
        }
        else if (key == "wchar:")
        {
            counts.write_bytes = value;
        }
    }
    return any;
}

IoCounts difference(const IoCounts& after, const IoCounts& before)
{
    return {after.read_calls - before.read_calls, after.write_calls - before.write_calls,
            after.read_bytes - before.read_bytes, after.write_bytes - before.write_bytes};
}

std::string file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs argv in `directory` with stdin from `input` and stdout, stderr to /dev/null; times it
// from spawn to its end, and takes its /proc io counts while it is a zombie. posix_spawn does
// not copy this process's page tables as fork would, which would add milliseconds to every
// run. (The child's rusage would not do for memory either: it counts this process's pages.)
ChildRun run_child(const std::vector<std::string>& argv, const fs::path& directory,
                   const fs::path& input)
{
    ChildRun run;
    std::vector<char*> args;
    for (const std::string& a : argv)
    {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        return run;
    }
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR)
    {
    }
    const double seconds = seconds_since(start);
    read_io_counts("/proc/" + std::to_string(pid) + "/io", run.io);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    run.seconds = seconds;
    run.ran = WIFEXITED(status);
    run.exit_status = run.ran ? WEXITSTATUS(status) : -1;
    return run;
}

// The converter in this process on the same files, console silent. Returns seconds, or a
// negative value when the run failed; io gets the read and write calls of the run.
double run_in_process(const fs::path& case_dir, const fs::path& dem, IoCounts& io)
{
    const std::string prefix = (case_dir / kPrefix).string();
    platform::MessageConsole quiet(true);
    platform::ConsoleGuard guard(quiet);
    IoCounts before;
    read_io_counts("/proc/self/io", before);
    const Clock::time_point start = Clock::now();
    std::int32_t status = 1;
    {
        kelvane4 k{kelvane4::NoRun{}};
        k.cel0_fileBuffer = prefix + "cel0.ddf";
        k.ldef_fileBuffer = prefix + "ldef.ddf";
        k.spdm_fileBuffer = prefix + "spdm.ddf";
        k.ddsh_fileBuffer = prefix + "ddsh.ddf";
        k.iref_fileBuffer = prefix + "iref.ddf";
        k.xref_fileBuffer = prefix + "xref.ddf";
        k.output_path = dem.string();
        k.ContainerFunction();
        status = k.run_status;
    }
    const double seconds = seconds_since(start);
    IoCounts after;
    read_io_counts("/proc/self/io", after);
    io = difference(after, before);
    return status == 0 ? seconds : -1.0;
}

// The floor: every module file read in 64 KiB blocks, and a file of the DEM's size written
// in 64 KiB blocks, with plain system calls.
double run_floor(const std::vector<fs::path>& modules, const fs::path& out, std::uint64_t size,
                 std::vector<char>& block)
{
    const Clock::time_point start = Clock::now();
    for (const fs::path& module : modules)
    {
        const int fd = ::open(module.c_str(), O_RDONLY);
        if (fd < 0)
        {
            return -1.0;
        }
        while (::read(fd, block.data(), block.size()) > 0)
        {
        }
        ::close(fd);
    }
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
    {
        return -1.0;
    }
    std::uint64_t left = size;
    while (left > 0)
    {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n))
        {
            ::close(fd);
            return -1.0;
        }
        left -= n;
    }
    ::close(fd);
    return seconds_since(start);
}

// "Maximum resident set size (kbytes): N" of one run under /usr/bin/time -v, or 0. time is a
// small process, so the figure is kelvane2's own.
long time_v_rss_kib(const Options& options, const fs::path& work, const fs::path& answers)
{
    if (::access("/usr/bin/time", X_OK) != 0)
    {
        return 0;
    }
    const fs::path report = work / "time-v.txt";
    const ChildRun run =
        run_child({"/usr/bin/time", "-v", "-o", report.string(), options.kelvane2}, work, answers);
    if (!run.ok())
    {
        return 0;
    }
    std::ifstream in(report);
    std::string line;
    const std::string key = "Maximum resident set size (kbytes):";
    while (std::getline(in, line))
    {
        const std::size_t at = line.find(key);
        if (at != std::string::npos)
        {
            return std::atol(line.c_str() + at + key.size());
        }
    }
    return 0;
}

std::string cpu_model()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("model name", 0) == 0)
        {
            const std::size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown";
}

bool parse_options(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--kelvane2" && has_value)
        {
            options.kelvane2 = argv[++i];
        }
        else if (arg == "--runs" && has_value)
        {
            options.runs = std::max(1, std::atoi(argv[++i]));
        }
        else if (arg == "--dir" && has_value)
        {
            options.directory = argv[++i];
        }
        else if (arg == "--keep")
        {
            options.keep = true;
        }
        else
        {
            std::fprintf(stderr, "usage: %s [--kelvane2 PATH] [--runs N] [--dir DIR] [--keep]\n",
                         argv[0]);
            return false;
        }
    }
    return true;
}

bool run_case(const Options& options, const fs::path& work, const bench::BenchTransfer& transfer,
              CaseResult& result)
{
    result.name = transfer.name;
    result.cells = static_cast<std::uint64_t>(transfer.plan.rows) *
                   static_cast<std::uint64_t>(transfer.plan.cols);
    const fs::path case_dir = work / transfer.name;
    fs::create_directories(case_dir);
    const fixture::Modules modules = fixture::build_transfer(transfer.plan);
    if (!fixture::write_transfer(case_dir, kPrefix, modules, fixture::FileNames::kLowerCase))
    {
        std::fprintf(stderr, "%s: cannot write the transfer\n", transfer.name.c_str());
        return false;
    }
    std::vector<fs::path> module_paths;
    for (const auto& [module, bytes] : modules)
    {
        module_paths.push_back(
            case_dir / fixture::module_file_name(kPrefix, module, fixture::FileNames::kLowerCase));
        result.input_bytes += bytes.size();
    }

    // The dialogue's answers: a key, the prefix, the output name, a key. Both answers are
    // relative to the work folder, which keeps them within the 39 characters a line holds.
    const fs::path answers = case_dir / "answers.txt";
    const std::string binary_dem_name = transfer.name + ".dem";
    {
        std::ofstream out(answers, std::ios::binary);
        out << '\n' << transfer.name << '/' << kPrefix << '\n' << binary_dem_name << "\n\n";
    }
    // Only the key after the banner: kelvane2 starts, finds its input ended and stops.
    const fs::path start_only = case_dir / "start-only.txt";
    {
        std::ofstream out(start_only, std::ios::binary);
        out << '\n';
    }
    const fs::path binary_dem = work / binary_dem_name;
    const fs::path in_process_dem = work / (transfer.name + "-in-process.dem");
    const fs::path floor_file = work / (transfer.name + "-floor.out");

    // Warm-up runs, which also check that both ways give one and the same DEM.
    const ChildRun first = run_child({options.kelvane2}, work, answers);
    IoCounts io;
    if (!first.ok() || run_in_process(case_dir, in_process_dem, io) < 0.0)
    {
        std::fprintf(stderr, "%s: the conversion failed\n", transfer.name.c_str());
        return false;
    }
    const std::string dem = file_bytes(binary_dem);
    result.dem_bytes = dem.size();
    result.outputs_agree = dem == file_bytes(in_process_dem) && dem.size() % 1026 == 60;
    std::vector<char> block(kBlock, ' ');
    run_floor(module_paths, floor_file, result.dem_bytes, block);

    // Interleaved, so that each way meets the same cache and clock conditions.
    std::vector<double> floor_times;
    std::vector<double> binary_times;
    std::vector<double> start_times;
    std::vector<double> in_process_times;
    for (int r = 0; r < options.runs; ++r)
    {
        const double floor_time = run_floor(module_paths, floor_file, result.dem_bytes, block);
        const ChildRun run = run_child({options.kelvane2}, work, answers);
        const ChildRun start = run_child({options.kelvane2}, work, start_only);
        const double own = run_in_process(case_dir, in_process_dem, result.in_process_io);
        if (floor_time < 0.0 || !run.ok() || !start.ran || own < 0.0)
        {
            std::fprintf(stderr, "%s: a timed run failed\n", transfer.name.c_str());
            return false;
        }
        floor_times.push_back(floor_time);
        binary_times.push_back(run.seconds);
        start_times.push_back(start.seconds);
        in_process_times.push_back(own);
        result.binary_io = run.io;
    }
    result.floor_ms = 1000.0 * median(floor_times);
    result.binary_ms = 1000.0 * median(binary_times);
    result.start_ms = 1000.0 * median(start_times);
    result.in_process_ms = 1000.0 * median(in_process_times);
    result.rss_kib = time_v_rss_kib(options, work, answers);
    return true;
}

double kib(std::uint64_t bytes)
{
    return static_cast<double>(bytes) / 1024.0;
}

std::uint64_t blocks_of(std::uint64_t bytes)
{
    return (bytes + kBlock - 1) / kBlock;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options))
    {
        return 2;
    }
    fs::path work = options.directory.empty()
                        ? fs::temp_directory_path() /
                              ("kelvane-bench-" + std::to_string(static_cast<long>(getpid())))
                        : fs::path(options.directory);
    fs::create_directories(work);
    work = fs::canonical(work);
    // Children run in the work folder, so a relative path would no longer name the binary.
    options.kelvane2 = fs::absolute(options.kelvane2).string();

    std::printf("machine: %s, %u logical CPUs (nproc %ld)\n", cpu_model().c_str(),
                std::thread::hardware_concurrency(), sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("kelvane2: %s\nwork folder: %s\nruns per case: %d (medians below)\n\n",
                options.kelvane2.c_str(), work.c_str(), options.runs);

    std::vector<CaseResult> results;
    bool all_ran = true;
    for (const bench::BenchTransfer& transfer : bench::bench_transfers())
    {
        CaseResult result;
        if (!run_case(options, work, transfer, result))
        {
            all_ran = false;
            continue;
        }
        results.push_back(result);
    }

    std::printf("%-12s %8s %7s %8s %9s %9s %6s %9s %9s %6s\n", "transfer", "cells", "in KiB",
                "DEM KiB", "floor ms", "kelvane2", "ratio", "start ms", "in-proc", "ratio");
    for (const CaseResult& r : results)
    {
        std::printf("%-12s %8llu %7.0f %8.0f %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f\n", r.name.c_str(),
                    static_cast<unsigned long long>(r.cells), kib(r.input_bytes), kib(r.dem_bytes),
                    r.floor_ms, r.binary_ms, r.binary_ms / r.floor_ms, r.start_ms, r.in_process_ms,
                    r.in_process_ms / r.floor_ms);
    }
    std::printf("(kelvane2: the binary through its dialogue, from spawn to exit; start: the same "
                "binary\n stopping after its banner; in-proc: the conversion alone in this "
                "process)\n");

    std::printf("\n%-12s %13s %12s %14s\n", "transfer", "peak RSS KiB", "limit KiB",
                "(RSS-4MiB)/cell");
    for (const CaseResult& r : results)
    {
        const double limit = static_cast<double>(kBytesPerCell * r.cells + kMemoryAllowance);
        std::printf(
            "%-12s %13ld %12.0f %14.2f\n", r.name.c_str(), r.rss_kib, limit / 1024.0,
            (static_cast<double>(r.rss_kib) * 1024.0 - static_cast<double>(kMemoryAllowance)) /
                static_cast<double>(r.cells));
    }

    std::printf("\n%-12s %8s %9s %8s %10s\n", "transfer", "reads", "KiB/read", "writes",
                "KiB/write");
    const auto per_call = [](std::uint64_t bytes, std::uint64_t calls)
    { return calls == 0 ? 0.0 : kib(bytes) / static_cast<double>(calls); };
    for (const CaseResult& r : results)
    {
        std::printf("%-12s %8llu %9.1f %8llu %10.1f   conversion in process, console silent\n",
                    r.name.c_str(), static_cast<unsigned long long>(r.in_process_io.read_calls),
                    per_call(r.in_process_io.read_bytes, r.in_process_io.read_calls),
                    static_cast<unsigned long long>(r.in_process_io.write_calls),
                    per_call(r.in_process_io.write_bytes, r.in_process_io.write_calls));
        std::printf("%-12s %8llu %9.1f %8llu %10.1f   kelvane2 process: loader, console, files\n",
                    "", static_cast<unsigned long long>(r.binary_io.read_calls),
                    per_call(r.binary_io.read_bytes, r.binary_io.read_calls),
                    static_cast<unsigned long long>(r.binary_io.write_calls),
                    per_call(r.binary_io.write_bytes, r.binary_io.write_calls));
    }

    std::printf("\n");
    bool pass = all_ran;
    const auto verdict = [&pass](bool ok, const char* what)
    {
        std::printf("%s  %s\n", ok ? "PASS" : "FAIL", what);
        pass = pass && ok;
    };
    for (const CaseResult& r : results)
    {
        const char* name = r.name.c_str();
        char line[240];
        std::snprintf(line, sizeof line, "%s: kelvane2 and the in-process run write the same DEM",
                      name);
        verdict(r.outputs_agree, line);
        std::snprintf(line, sizeof line,
                      "%s: kelvane2 %.2f x the I/O floor (target <= %.0f; the conversion alone "
                      "%.2f x, the start alone %.2f x)",
                      name, r.binary_ms / r.floor_ms, kTimeRatioTarget,
                      r.in_process_ms / r.floor_ms, r.start_ms / r.floor_ms);
        verdict(r.binary_ms <= kTimeRatioTarget * r.floor_ms, line);
        const std::uint64_t limit = kBytesPerCell * r.cells + kMemoryAllowance;
        if (r.rss_kib > 0)
        {
            std::snprintf(line, sizeof line, "%s: peak RSS %ld KiB (target <= %llu KiB)", name,
                          r.rss_kib, static_cast<unsigned long long>(limit / 1024));
        }
        else
        {
            std::snprintf(line, sizeof line, "%s: peak RSS not measured (no /usr/bin/time)", name);
        }
        verdict(r.rss_kib > 0 && static_cast<std::uint64_t>(r.rss_kib) * 1024 <= limit, line);
        const std::uint64_t max_reads = blocks_of(r.input_bytes) + kExtraReadCalls;
        const std::uint64_t max_writes = blocks_of(r.dem_bytes) + kExtraWriteCalls;
        std::snprintf(line, sizeof line,
                      "%s: %llu reads, %llu writes for %llu + %llu bytes (64 KiB blocks allow "
                      "<= %llu, <= %llu)",
                      name, static_cast<unsigned long long>(r.in_process_io.read_calls),
                      static_cast<unsigned long long>(r.in_process_io.write_calls),
                      static_cast<unsigned long long>(r.input_bytes),
                      static_cast<unsigned long long>(r.dem_bytes),
                      static_cast<unsigned long long>(max_reads),
                      static_cast<unsigned long long>(max_writes));
        verdict(r.in_process_io.read_calls <= max_reads &&
                    r.in_process_io.write_calls <= max_writes,
                line);
    }
    if (!all_ran)
    {
        std::printf("FAIL  not every transfer could be converted\n");
    }
    std::printf("%s\n", pass ? "ALL TARGETS MET" : "SOME TARGETS MISSED");

    if (!options.keep && options.directory.empty())
    {
        std::error_code error;
        fs::remove_all(work, error);
    }
    return pass ? 0 : 1;
}
