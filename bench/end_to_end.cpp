// End-to-end benchmark: converts quadrangle-sized transfers with the kelvane2 binary on its
// command line (`kelvane2 -q INPUT OUTPUT`, no record ends), through its dialogue (as a user runs
// it, CR LF after each 1024-character unit) and in process, and runs the I/O floor of each in
// the same loop: kelvane_io_floor, a small static program that reads the six modules in 64 KiB
// reads and creates an output of the DEM's size. The two processes alternate, the order swapped
// every run; each first creates a fresh output (removed before every run), then writes over the
// output it left, as a user who converts twice does. Then a batch: many copies of the 30 m
// transfer, each in a folder of its own under its own prefix, converted by xargs -P with one
// kelvane2 a transfer, and by xargs -P with kelvane2 -d over sixteen folders at a time, each
// against the floor run by xargs in the same way. The load average is taken before and after
// each case and printed beside its figures.
// Targets: `kelvane2 -q INPUT OUTPUT` with a fresh output at most 1.5 x the floor for the 10 m
// transfers and 1.8 x for the 30 m one, the batch of one kelvane2 a transfer at most 1.25 x
// its floor (kelvane2 -d is reported beside it), peak resident memory (/usr/bin/time -v) at
// most 2.5 bytes per cell + 4 MiB, file I/O in blocks of at least 64 KiB; then the 10 m grid at
// 0.25, 1, 4 and 8 times its cells, whose time per cell may not grow with the grid. Last the
// GeoTIFF of each transfer (kelvane2 -q INPUT OUT.tif) against the same floor: at most 4 x its
// time for the 10 m grids, at most 0.1 x the DEM's bytes for 10 m BI16 and 0.2 x for 10 m
// BFP32, peak resident memory at most 6 bytes per cell + 4 MiB.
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
#include "core/KELVANE7.h"
#include "platform/console.h"
#include "tests/support/field_oracle.h"

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Fresh outputs, kelvane2 -q INPUT OUTPUT against the floor: the 10 m grids, the 30 m grid,
// and each batch.
constexpr double kTenMetreRatioTarget = 1.5;
constexpr double kThirtyMetreRatioTarget = 1.8;
constexpr double kBatchRatioTarget = 1.25;
// Folders a kelvane2 -d process (and a floor process) takes in the batch, as xargs -n hands them.
constexpr int kFoldersPerProcess = 16;
// Bytes per cell in tenths, and the allowance: 2.5 bytes a cell + 4 MiB.
constexpr std::uint64_t kTenthBytesPerCell = 25;
constexpr std::uint64_t kMemoryAllowance = 4 * 1024 * 1024;
// The time per cell of a larger grid against that of the 10 m grid.
constexpr double kScalingTolerance = 1.25;
constexpr std::size_t kBlock = 64 * 1024;
// The GeoTIFF's targets: time against the floor, size against the DEM, bytes a cell + 4 MiB.
constexpr double kGeoTiffTimeTarget = 4.0;
constexpr double kGeoTiffBi16SizeTarget = 0.1;
constexpr double kGeoTiffBfp32SizeTarget = 0.2;
constexpr std::uint64_t kGeoTiffBytesPerCell = 6;
// Reads past the data: the end-of-file read of each open, a dozen opens in a run.
constexpr std::uint64_t kExtraReadCalls = 64;
constexpr std::uint64_t kExtraWriteCalls = 8;
const char* const kPrefix = "1107";

struct Options
{
    std::string kelvane2 = KELVANE_BINARY;
    std::string io_floor = KELVANE_IO_FLOOR;
    int runs = 21;
    bool scaling = true;
    int batch = 150;             // transfers in the batch; 0: no batch
    int jobs = 0;                // xargs -P; 0: the processors online
    std::string write_transfers; // only writes the transfers into this folder
    std::string directory;
    bool keep = false;         // keeps the transfers and DEMs, and the default work folder
    bool geotiff_only = false; // only the GeoTIFF part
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
    double floor_ms = 0.0;  // fresh output
    double binary_ms = 0.0; // fresh output
    double floor_existing_ms = 0.0;
    double binary_existing_ms = 0.0;
    double start_ms = 0.0; // kelvane2 started and ended at once: loading, banner, exit
    // kelvane2 -q INPUT OUTPUT, the command line's default form, no record ends, and the floor
    // writing the size of its DEM: fresh outputs, then over the output of the run before.
    double command_line_ms = 0.0;
    double command_line_existing_ms = 0.0;
    double command_line_floor_ms = 0.0;
    double command_line_floor_existing_ms = 0.0;
    std::uint64_t command_line_bytes = 0;
    double target = 0.0;      // the most command_line_ms may be, in floors
    double load_before = 0.0; // one-minute load average before the case, and after it
    double load_after = 0.0;
    bool command_line_agrees = false; // its DEM is the dialogue's without the record ends
    double in_process_ms = 0.0;
    long rss_kib = 0;       // /usr/bin/time -v; 0 when it could not be measured
    IoCounts in_process_io; // the conversion alone, console silent
    IoCounts binary_io;     // the whole process: loader, console and files
    bool outputs_agree = false;
    std::string field_difference; // the first field that differs from snprintf, or empty
    std::uint64_t fields_checked = 0;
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

// Runs argv in `directory` (argv[0] looked up on PATH when it holds no slash) with stdin from
// `input` and stdout, stderr to /dev/null; times it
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
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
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
        status = k.run_result.failed() ? 1 : 0;
    }
    const double seconds = seconds_since(start);
    IoCounts after;
    read_io_counts("/proc/self/io", after);
    io = difference(after, before);
    return status == 0 ? seconds : -1.0;
}

// "Maximum resident set size" of argv under /usr/bin/time -v, or 0.
long rss_of(const std::vector<std::string>& argv, const fs::path& work, const fs::path& input)
{
    if (::access("/usr/bin/time", X_OK) != 0)
    {
        return 0;
    }
    const fs::path report = work / "time-v.txt";
    std::vector<std::string> timed = {"/usr/bin/time", "-v", "-o", report.string()};
    timed.insert(timed.end(), argv.begin(), argv.end());
    if (!run_child(timed, work, input).ok())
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

// The same of one kelvane2 run with the dialogue's answers. time is a small process, so the
// figure is kelvane2's own.
long time_v_rss_kib(const Options& options, const fs::path& work, const fs::path& answers)
{
    return rss_of({options.kelvane2}, work, answers);
}

// The one-minute load average, or -1 when /proc/loadavg cannot be read.
double load_average()
{
    std::ifstream in("/proc/loadavg");
    double one = -1.0;
    in >> one;
    return in ? one : -1.0;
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
        else if (arg == "--io-floor" && has_value)
        {
            options.io_floor = argv[++i];
        }
        else if (arg == "--runs" && has_value)
        {
            options.runs = std::max(1, std::atoi(argv[++i]));
        }
        else if (arg == "--no-scaling")
        {
            options.scaling = false;
        }
        else if (arg == "--batch" && has_value)
        {
            options.batch = std::max(0, std::atoi(argv[++i]));
        }
        else if (arg == "--jobs" && has_value)
        {
            options.jobs = std::max(1, std::atoi(argv[++i]));
        }
        else if (arg == "--write-transfers" && has_value)
        {
            options.write_transfers = argv[++i];
        }
        else if (arg == "--dir" && has_value)
        {
            options.directory = argv[++i];
        }
        else if (arg == "--keep")
        {
            options.keep = true;
        }
        else if (arg == "--geotiff-only")
        {
            options.geotiff_only = true;
            options.scaling = false;
        }
        else
        {
            std::fprintf(stderr,
                         "usage: %s [--kelvane2 PATH] [--io-floor PATH] [--runs N] [--no-scaling] "
                         "[--batch TRANSFERS] [--jobs N] [--dir DIR] [--keep] [--geotiff-only]\n"
                         "       %s --write-transfers DIR\n",
                         argv[0], argv[0]);
            return false;
        }
    }
    return true;
}

void remove_file(const fs::path& path)
{
    std::error_code error;
    fs::remove(path, error);
}

std::uint64_t memory_limit(std::uint64_t cells)
{
    return (kTenthBytesPerCell * cells + 9) / 10 + kMemoryAllowance;
}

// Converts `transfer` runs times each way. With `full` it also times the start alone and the
// conversion in process; the grids of the scaling series skip those.
bool run_case(const Options& options, const fs::path& work, const bench::BenchTransfer& transfer,
              int runs, bool full, CaseResult& result)
{
    result.name = transfer.name;
    result.cells = static_cast<std::uint64_t>(transfer.plan.rows) *
                   static_cast<std::uint64_t>(transfer.plan.cols);
    const fs::path case_dir = work / transfer.name;
    fs::create_directories(case_dir);
    std::vector<std::string> floor_argv = {options.io_floor, "", ""};
    {
        const fixture::Modules modules = fixture::build_transfer(transfer.plan);
        if (!fixture::write_transfer(case_dir, kPrefix, modules, fixture::FileNames::kLowerCase))
        {
            std::fprintf(stderr, "%s: cannot write the transfer\n", transfer.name.c_str());
            return false;
        }
        for (const auto& [module, bytes] : modules)
        {
            floor_argv.push_back((case_dir / fixture::module_file_name(
                                                 kPrefix, module, fixture::FileNames::kLowerCase))
                                     .string());
            result.input_bytes += bytes.size();
        }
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
    const fs::path command_line_dem = work / (transfer.name + "-command-line.dem");
    const std::vector<std::string> command_line_argv = {
        options.kelvane2, "-q", (case_dir / kPrefix).string(), command_line_dem.string()};
    const fs::path in_process_dem = work / (transfer.name + "-in-process.dem");
    const fs::path floor_file = work / (transfer.name + "-floor.out");

    // Warm-up runs, which also check that both ways give one and the same DEM.
    const ChildRun first = run_child({options.kelvane2}, work, answers);
    IoCounts io;
    if (!first.ok() || (full && run_in_process(case_dir, in_process_dem, io) < 0.0))
    {
        std::fprintf(stderr, "%s: the conversion failed\n", transfer.name.c_str());
        return false;
    }
    {
        const std::string dem = file_bytes(binary_dem);
        result.dem_bytes = dem.size();
        result.outputs_agree =
            (!full || dem == file_bytes(in_process_dem)) && dem.size() % 1026 == 60;
        const fixture::DemFieldCheck fields = fixture::check_dem_fields(dem);
        result.field_difference = fields.first_difference;
        result.fields_checked = fields.i6_fields + fields.real_fields;
        if (full)
        {
            // The dialogue's DEM with the CR LF after each 1024-character unit taken out.
            std::string without;
            const std::size_t units = dem.size() >= 60 ? (dem.size() - 60) / 1026 : 0;
            for (std::size_t u = 0; u < units; ++u)
            {
                without.append(dem, u * 1026, 1024);
            }
            without.append(dem, units * 1026, std::string::npos);
            result.command_line_agrees = run_child(command_line_argv, work, start_only).ok() &&
                                         file_bytes(command_line_dem) == without;
        }
    }
    floor_argv[1] = floor_file.string();
    floor_argv[2] = std::to_string(result.dem_bytes);
    if (!run_child(floor_argv, work, start_only).ok())
    {
        std::fprintf(stderr, "%s: the I/O floor failed\n", transfer.name.c_str());
        return false;
    }
    // The floor of the command line writes the size of its DEM, which has no record ends.
    std::vector<std::string> command_line_floor_argv = floor_argv;
    if (full)
    {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(command_line_dem, error);
        result.command_line_bytes = error ? 0 : static_cast<std::uint64_t>(size);
        command_line_floor_argv[2] = std::to_string(result.command_line_bytes);
    }

    // Interleaved, the order swapped every run, so that each side meets the same cache and
    // clock conditions.
    struct Series
    {
        std::vector<double> floors;
        std::vector<double> binaries;
    };
    Series dialogue_fresh;
    Series dialogue_existing;
    Series command_line_fresh;
    Series command_line_existing;
    std::vector<double> start_times;
    std::vector<double> in_process_times;
    const auto timed_pair = [&](const std::vector<std::string>& floor_args,
                                const std::vector<std::string>& binary_args,
                                const fs::path& binary_input, const fs::path& binary_output,
                                bool fresh, int r, Series& series)
    {
        if (fresh)
        {
            remove_file(floor_file);
            remove_file(binary_output);
        }
        ChildRun floor_run;
        ChildRun binary_run;
        if (r % 2 == 0)
        {
            floor_run = run_child(floor_args, work, start_only);
            binary_run = run_child(binary_args, work, binary_input);
        }
        else
        {
            binary_run = run_child(binary_args, work, binary_input);
            floor_run = run_child(floor_args, work, start_only);
        }
        series.floors.push_back(floor_run.seconds);
        series.binaries.push_back(binary_run.seconds);
        return floor_run.ok() && binary_run.ok();
    };
    const std::vector<std::string> dialogue_argv = {options.kelvane2};
    result.load_before = load_average();
    for (int r = 0; r < runs; ++r)
    {
        bool ok =
            timed_pair(floor_argv, dialogue_argv, answers, binary_dem, true, r, dialogue_fresh) &&
            timed_pair(floor_argv, dialogue_argv, answers, binary_dem, false, r, dialogue_existing);
        if (full)
        {
            ok = ok &&
                 timed_pair(command_line_floor_argv, command_line_argv, start_only,
                            command_line_dem, true, r, command_line_fresh) &&
                 timed_pair(command_line_floor_argv, command_line_argv, start_only,
                            command_line_dem, false, r, command_line_existing);
            const ChildRun start = run_child({options.kelvane2}, work, start_only);
            remove_file(in_process_dem);
            const double own = run_in_process(case_dir, in_process_dem, result.in_process_io);
            ok = ok && start.ran && own >= 0.0;
            start_times.push_back(start.seconds);
            in_process_times.push_back(own);
        }
        if (!ok)
        {
            std::fprintf(stderr, "%s: a timed run failed\n", transfer.name.c_str());
            return false;
        }
    }
    result.load_after = load_average();
    // The io counts of the whole process, from one more run of the dialogue.
    result.binary_io = run_child(dialogue_argv, work, answers).io;
    result.floor_ms = 1000.0 * median(dialogue_fresh.floors);
    result.binary_ms = 1000.0 * median(dialogue_fresh.binaries);
    result.floor_existing_ms = 1000.0 * median(dialogue_existing.floors);
    result.binary_existing_ms = 1000.0 * median(dialogue_existing.binaries);
    if (full)
    {
        result.start_ms = 1000.0 * median(start_times);
        result.command_line_ms = 1000.0 * median(command_line_fresh.binaries);
        result.command_line_floor_ms = 1000.0 * median(command_line_fresh.floors);
        result.command_line_existing_ms = 1000.0 * median(command_line_existing.binaries);
        result.command_line_floor_existing_ms = 1000.0 * median(command_line_existing.floors);
        result.in_process_ms = 1000.0 * median(in_process_times);
    }
    remove_file(binary_dem);
    result.rss_kib = time_v_rss_kib(options, work, answers);
    // Gone when time -v could not run: the conversion once more, for a DEM that is kept.
    if (!fs::exists(binary_dem))
    {
        run_child({options.kelvane2}, work, answers);
    }
    // The larger grids take hundreds of megabytes: gone before the next case, unless kept.
    remove_file(floor_file);
    if (!options.keep)
    {
        std::error_code error;
        fs::remove_all(case_dir, error);
        remove_file(binary_dem);
        remove_file(command_line_dem);
        remove_file(in_process_dem);
    }
    return true;
}

// The batch: one transfer copied into many folders, each under a prefix of its own, so that
// the DEMs of kelvane2 -d do not clash. Timed as xargs -P runs it, one kelvane2 -q FOLDER DEM a
// transfer, and kelvane2 -q -d OUTDIR over kFoldersPerProcess folders at a time; the floor runs
// under xargs in the same two ways (a folder read stands for the modules' reads).
struct BatchResult
{
    int transfers = 0;
    int jobs = 0;
    double floor_ms = 0.0;  // xargs -P JOBS -n 3 kelvane_io_floor DEM SIZE FOLDER
    double binary_ms = 0.0; // xargs -P JOBS -n 2 kelvane2 -q FOLDER DEM
    double floor_d_ms = 0.0;
    double binary_d_ms = 0.0;
    // The two forms write the same DEM of each transfer, the first one that of kelvane2 -q
    // FOLDER DEM run alone, and every one the same size.
    bool outputs_agree = false;
    double load_before = 0.0;
    double load_after = 0.0;
};

bool write_list(const fs::path& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines)
    {
        out << line << '\n';
    }
    return static_cast<bool>(out.flush());
}

// Empties folder, or makes it.
void fresh_folder(const fs::path& folder)
{
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder);
}

bool run_batch(const Options& options, const fs::path& work, const bench::BenchTransfer& transfer,
               BatchResult& result)
{
    result.transfers = options.batch;
    result.jobs = options.jobs > 0 ? options.jobs : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    const fs::path root = work / "batch";
    const fs::path inputs = root / "transfers";
    fs::create_directories(inputs);
    std::vector<std::string> folders;
    for (int t = 0; t < options.batch; ++t)
    {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%04d", 1000 + t % 9000);
        const fs::path folder = inputs / (std::string("t") + prefix);
        fs::create_directories(folder);
        fixture::TransferPlan plan = transfer.plan;
        plan.prefix = prefix;
        if (!fixture::write_transfer(folder, prefix, fixture::build_transfer(plan),
                                     fixture::FileNames::kLowerCase))
        {
            std::fprintf(stderr, "batch: cannot write the transfers\n");
            return false;
        }
        folders.push_back(folder.string());
    }
    const fs::path dems = root / "dems";
    const fs::path floors = root / "floors";
    const fs::path dems_d = root / "dems-d";
    const fs::path floors_d = root / "floors-d";
    const fs::path start_only = root / "empty.txt";
    std::ofstream(start_only, std::ios::binary).flush();

    // The DEM one transfer gives, for the size the floor writes.
    fresh_folder(dems);
    const fs::path sample_dem = root / "sample.dem";
    if (!run_child({options.kelvane2, "-q", folders[0], sample_dem.string()}, work, start_only)
             .ok())
    {
        std::fprintf(stderr, "batch: the conversion failed\n");
        return false;
    }
    const std::string expected = file_bytes(sample_dem);
    const std::string size = std::to_string(expected.size());

    std::vector<std::string> binary_lines;
    std::vector<std::string> floor_lines;
    for (const std::string& folder : folders)
    {
        const std::string name = fs::path(folder).filename().string();
        binary_lines.push_back(folder + ' ' + (dems / (name + ".dem")).string());
        floor_lines.push_back((floors / (name + ".out")).string() + ' ' + size + ' ' + folder);
    }
    const fs::path binary_list = root / "kelvane2.txt";
    const fs::path floor_list = root / "floor.txt";
    const fs::path folder_list = root / "folders.txt";
    if (!write_list(binary_list, binary_lines) || !write_list(floor_list, floor_lines) ||
        !write_list(folder_list, folders))
    {
        std::fprintf(stderr, "batch: cannot write the lists\n");
        return false;
    }
    const std::string jobs = std::to_string(result.jobs);
    const std::string per_process = std::to_string(kFoldersPerProcess);
    const std::vector<std::string> binary_argv = {"xargs",          "-P", jobs, "-n", "2",
                                                  options.kelvane2, "-q"};
    const std::vector<std::string> floor_argv = {"xargs", "-P", jobs, "-n", "3", options.io_floor};
    const std::vector<std::string> binary_d_argv = {
        "xargs", "-P", jobs, "-n", per_process, options.kelvane2, "-q", "-d", dems_d.string()};
    const std::vector<std::string> floor_d_argv = {
        "xargs", "-P", jobs, "-n", per_process, options.io_floor, "-d", floors_d.string(), size};

    // A run of one side: its output folder emptied first, so that every output is fresh.
    const auto timed = [&](const std::vector<std::string>& argv, const fs::path& list,
                           const fs::path& outputs, std::vector<double>& times)
    {
        fresh_folder(outputs);
        const ChildRun run = run_child(argv, work, list);
        times.push_back(run.seconds);
        return run.ok();
    };
    // The warm-up, and the DEMs checked.
    std::vector<double> unused;
    if (!timed(binary_argv, binary_list, dems, unused) ||
        !timed(binary_d_argv, folder_list, dems_d, unused))
    {
        std::fprintf(stderr, "batch: a conversion failed\n");
        return false;
    }
    result.outputs_agree = file_bytes(dems / "t1000.dem") == expected;
    for (const std::string& folder : folders)
    {
        const std::string name = fs::path(folder).filename().string();
        const std::string dem = file_bytes(dems / (name + ".dem"));
        result.outputs_agree = result.outputs_agree && dem.size() == expected.size() &&
                               dem == file_bytes(dems_d / (name.substr(1) + ".dem"));
    }

    std::vector<double> floor_times;
    std::vector<double> binary_times;
    std::vector<double> floor_d_times;
    std::vector<double> binary_d_times;
    result.load_before = load_average();
    for (int r = 0; r < options.runs; ++r)
    {
        bool ok = true;
        if (r % 2 == 0)
        {
            ok = timed(floor_argv, floor_list, floors, floor_times) &&
                 timed(binary_argv, binary_list, dems, binary_times) &&
                 timed(floor_d_argv, folder_list, floors_d, floor_d_times) &&
                 timed(binary_d_argv, folder_list, dems_d, binary_d_times);
        }
        else
        {
            ok = timed(binary_argv, binary_list, dems, binary_times) &&
                 timed(floor_argv, floor_list, floors, floor_times) &&
                 timed(binary_d_argv, folder_list, dems_d, binary_d_times) &&
                 timed(floor_d_argv, folder_list, floors_d, floor_d_times);
        }
        if (!ok)
        {
            std::fprintf(stderr, "batch: a timed run failed\n");
            return false;
        }
    }
    result.load_after = load_average();
    result.floor_ms = 1000.0 * median(floor_times);
    result.binary_ms = 1000.0 * median(binary_times);
    result.floor_d_ms = 1000.0 * median(floor_d_times);
    result.binary_d_ms = 1000.0 * median(binary_d_times);
    if (!options.keep)
    {
        std::error_code error;
        fs::remove_all(root, error);
    }
    return true;
}

// The GeoTIFF of a transfer against the floor of its DEM.
struct GeoTiffResult
{
    std::string name;
    std::uint64_t cells = 0;
    bool ten_metres = false;
    bool floats = false;
    std::uint64_t dem_bytes = 0; // the command line's DEM (no record ends)
    std::uint64_t lzw_bytes = 0;
    std::uint64_t deflate_bytes = 0;
    std::uint64_t none_bytes = 0;
    double floor_ms = 0.0;
    double lzw_ms = 0.0;
    double deflate_ms = 0.0;
    double none_ms = 0.0;
    double one_thread_ms = 0.0; // LZW on one thread (KELVANE_THREADS is not read: taskset)
    long rss_kib = 0;
};

bool run_geotiff_case(const Options& options, const fs::path& work,
                      const bench::BenchTransfer& transfer, int runs, GeoTiffResult& result)
{
    result.name = transfer.name;
    result.cells = static_cast<std::uint64_t>(transfer.plan.rows) *
                   static_cast<std::uint64_t>(transfer.plan.cols);
    result.ten_metres = transfer.plan.spacing == 10;
    result.floats = transfer.plan.encoding == fixture::Encoding::kBfp32;
    const fs::path case_dir = work / ("gtiff-" + transfer.name);
    fs::create_directories(case_dir);
    std::vector<std::string> floor_argv = {options.io_floor, "", ""};
    const fixture::Modules modules = fixture::build_transfer(transfer.plan);
    if (!fixture::write_transfer(case_dir, kPrefix, modules, fixture::FileNames::kLowerCase))
    {
        return false;
    }
    for (const auto& entry : modules)
    {
        floor_argv.push_back((case_dir / fixture::module_file_name(kPrefix, entry.first,
                                                                   fixture::FileNames::kLowerCase))
                                 .string());
    }
    const fs::path nothing = case_dir / "empty.txt";
    std::ofstream(nothing).close();
    const std::string input = (case_dir / kPrefix).string();
    const fs::path dem = case_dir / "out.dem";
    if (!run_child({options.kelvane2, "-q", input, dem.string()}, work, nothing).ok())
    {
        return false;
    }
    result.dem_bytes = fs::file_size(dem);
    const fs::path floor_file = case_dir / "floor.out";
    floor_argv[1] = floor_file.string();
    floor_argv[2] = std::to_string(result.dem_bytes);
    struct Form
    {
        const char* compression;
        std::uint64_t* bytes;
        double* ms;
        bool one_thread;
    };
    const Form forms[] = {
        {"lzw", &result.lzw_bytes, &result.lzw_ms, false},
        {"deflate", &result.deflate_bytes, &result.deflate_ms, false},
        {"none", &result.none_bytes, &result.none_ms, false},
        {"lzw", nullptr, &result.one_thread_ms, true},
    };
    std::vector<double> floors;
    for (const Form& form : forms)
    {
        const fs::path tif = case_dir / (std::string(form.compression) + ".tif");
        std::vector<std::string> argv = {options.kelvane2, "-q",  "--compress",
                                         form.compression, input, tif.string()};
        if (form.one_thread)
        {
            // One CPU for the whole process: every tile compressed in turn.
            argv.insert(argv.begin(), {"/usr/bin/taskset", "-c", "0"});
        }
        std::vector<double> times;
        for (int r = 0; r < runs; ++r)
        {
            remove_file(tif);
            remove_file(floor_file);
            const ChildRun floor_run = run_child(floor_argv, work, nothing);
            const ChildRun run = run_child(argv, work, nothing);
            if (!floor_run.ok() || !run.ok())
            {
                return false;
            }
            floors.push_back(floor_run.seconds);
            times.push_back(run.seconds);
        }
        *form.ms = 1000.0 * median(times);
        if (form.bytes != nullptr)
        {
            *form.bytes = fs::file_size(tif);
        }
    }
    result.floor_ms = 1000.0 * median(floors);
    const fs::path tif = case_dir / "rss.tif";
    result.rss_kib = rss_of({options.kelvane2, "-q", input, tif.string()}, work, nothing);
    if (!options.keep)
    {
        std::error_code error;
        fs::remove_all(case_dir, error);
    }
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

double bytes_per_cell(const CaseResult& r)
{
    return (static_cast<double>(r.rss_kib) * 1024.0 - static_cast<double>(kMemoryAllowance)) /
           static_cast<double>(r.cells);
}

double ns_per_cell(double ms, std::uint64_t cells)
{
    return ms * 1.0e6 / static_cast<double>(cells);
}

// The most kelvane2 -q INPUT OUTPUT may take, in floors: more for the 30 m grid, whose fixed
// costs weigh more beside its nine times fewer cells.
double ratio_target(const bench::BenchTransfer& transfer)
{
    return transfer.plan.spacing >= 30 ? kThirtyMetreRatioTarget : kTenMetreRatioTarget;
}

// Writes each benchmark transfer into folder/<name>/ under the prefix 1107 and prints a line
// for each: its name, rows, columns and the prefix path, for the instruction counts of
// scripts/bench.sh.
bool write_transfers(const fs::path& folder)
{
    for (const bench::BenchTransfer& transfer : bench::bench_transfers())
    {
        const fs::path case_dir = folder / transfer.name;
        fs::create_directories(case_dir);
        if (!fixture::write_transfer(case_dir, kPrefix, fixture::build_transfer(transfer.plan),
                                     fixture::FileNames::kLowerCase))
        {
            std::fprintf(stderr, "%s: cannot write the transfer\n", transfer.name.c_str());
            return false;
        }
        std::printf("%s %d %d %s\n", transfer.name.c_str(), static_cast<int>(transfer.plan.rows),
                    static_cast<int>(transfer.plan.cols), (case_dir / kPrefix).c_str());
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options))
    {
        return 2;
    }
    if (!options.write_transfers.empty())
    {
        return write_transfers(options.write_transfers) ? 0 : 1;
    }
    fs::path work = options.directory.empty()
                        ? fs::temp_directory_path() /
                              ("kelvane-bench-" + std::to_string(static_cast<long>(getpid())))
                        : fs::path(options.directory);
    fs::create_directories(work);
    work = fs::canonical(work);
    // Children run in the work folder, so a relative path would no longer name a binary.
    options.kelvane2 = fs::absolute(options.kelvane2).string();
    options.io_floor = fs::absolute(options.io_floor).string();

    std::printf("machine: %s, %u logical CPUs (nproc %ld), load average %s\n", cpu_model().c_str(),
                std::thread::hardware_concurrency(), sysconf(_SC_NPROCESSORS_ONLN),
                bench::load_text().c_str());
    std::printf("kelvane2: %s\nI/O floor: %s\nwork folder: %s\nruns per case: %d (medians "
                "below)\n\n",
                options.kelvane2.c_str(), options.io_floor.c_str(), work.c_str(), options.runs);

    std::vector<CaseResult> results;
    bool all_ran = true;
    for (const bench::BenchTransfer& transfer : bench::bench_transfers())
    {
        CaseResult result;
        if (options.geotiff_only)
        {
            break;
        }
        if (!run_case(options, work, transfer, options.runs, true, result))
        {
            all_ran = false;
            continue;
        }
        result.target = ratio_target(transfer);
        results.push_back(result);
    }
    BatchResult batch;
    bool batch_ran = false;
    if (options.batch > 0 && !options.geotiff_only)
    {
        batch_ran = run_batch(options, work, bench::bench_transfers().front(), batch);
        all_ran = all_ran && batch_ran;
    }

    std::printf("kelvane2 -q INPUT OUTPUT (no record ends) against the floor writing its DEM's "
                "size\n");
    std::printf("%-12s %8s %7s %8s %9s %9s %6s %9s %9s %6s %11s\n", "transfer", "cells", "in KiB",
                "DEM KiB", "floor ms", "kelvane2", "ratio", "floor rp", "kelv. rp", "ratio",
                "load");
    for (const CaseResult& r : results)
    {
        std::printf("%-12s %8llu %7.0f %8.0f %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f %5.1f-%-5.1f\n",
                    r.name.c_str(), static_cast<unsigned long long>(r.cells), kib(r.input_bytes),
                    kib(r.command_line_bytes), r.command_line_floor_ms, r.command_line_ms,
                    r.command_line_ms / r.command_line_floor_ms, r.command_line_floor_existing_ms,
                    r.command_line_existing_ms,
                    r.command_line_existing_ms / r.command_line_floor_existing_ms, r.load_before,
                    r.load_after);
    }
    std::printf("(each process from spawn to exit creating a fresh output; rp: the same "
                "replacing the output\n of the run before, which kelvane2 writes to a temporary "
                "file renamed over it; load: the\n one-minute load average before and after the "
                "case)\n");

    std::printf(
        "\nthe dialogue (CR LF after each unit) against the floor writing its DEM's size\n");
    std::printf("%-12s %8s %9s %9s %6s %9s %9s %6s %9s %9s %6s\n", "transfer", "DEM KiB",
                "floor ms", "kelvane2", "ratio", "floor ex", "kelv. ex", "ratio", "start ms",
                "in-proc", "ratio");
    for (const CaseResult& r : results)
    {
        std::printf("%-12s %8.0f %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f\n",
                    r.name.c_str(), kib(r.dem_bytes), r.floor_ms, r.binary_ms,
                    r.binary_ms / r.floor_ms, r.floor_existing_ms, r.binary_existing_ms,
                    r.binary_existing_ms / r.floor_existing_ms, r.start_ms, r.in_process_ms,
                    r.in_process_ms / r.floor_ms);
    }
    std::printf("(ex: writing over the output of the run before; start: kelvane2 stopping after "
                "its banner;\n in-proc: the conversion alone in this process, fresh output)\n");

    if (batch_ran)
    {
        std::printf("\nbatch: %d copies of %s, each in a folder of its own, xargs -P %d, fresh "
                    "outputs, %d runs,\nload %.1f-%.1f\n",
                    batch.transfers, bench::bench_transfers().front().name.c_str(), batch.jobs,
                    options.runs, batch.load_before, batch.load_after);
        std::printf("%-44s %10s %10s %6s %9s\n", "form", "floor ms", "kelvane2", "ratio",
                    "ms/transfer");
        std::printf("%-44s %10.1f %10.1f %6.2f %9.3f\n", "xargs -n 2 kelvane2 -q FOLDER DEM",
                    batch.floor_ms, batch.binary_ms, batch.binary_ms / batch.floor_ms,
                    batch.binary_ms / batch.transfers);
        std::printf(
            "%-44s %10.1f %10.1f %6.2f %9.3f\n",
            ("xargs -n " + std::to_string(kFoldersPerProcess) + " kelvane2 -q -d DIR").c_str(),
            batch.floor_d_ms, batch.binary_d_ms, batch.binary_d_ms / batch.floor_d_ms,
            batch.binary_d_ms / batch.transfers);
        std::printf("(the floor under xargs in the same way: one process a folder, or one for "
                    "each %d folders)\n",
                    kFoldersPerProcess);
    }
    std::printf("\n%-12s %13s %12s %14s\n", "transfer", "peak RSS KiB", "limit KiB",
                "(RSS-4MiB)/cell");
    for (const CaseResult& r : results)
    {
        std::printf("%-12s %13ld %12.0f %14.2f\n", r.name.c_str(), r.rss_kib,
                    kib(memory_limit(r.cells)), bytes_per_cell(r));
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

    // The 10 m BFP32 grid at a quarter, once, four and eight times its cells (eight times keeps
    // both sides within the 4096 the converter accepts).
    std::vector<CaseResult> scaled;
    if (options.scaling)
    {
        struct Scale
        {
            const char* name;
            std::int32_t rows;
            std::int32_t cols;
        };
        const Scale scales[] = {
            {"x0.25", 700, 525}, {"x1", 1400, 1050}, {"x4", 2800, 2100}, {"x8", 3960, 2970}};
        const int scaling_runs = std::max(3, options.runs / 2);
        for (const Scale& s : scales)
        {
            const bench::BenchTransfer transfer{std::string("scale-") + s.name,
                                                bench::quad_transfer(s.rows, s.cols, 10,
                                                                     fixture::Encoding::kBfp32,
                                                                     fixture::Cel0Layout::kR)};
            CaseResult result;
            if (!run_case(options, work, transfer, scaling_runs, false, result))
            {
                all_ran = false;
                continue;
            }
            scaled.push_back(result);
        }
        std::printf("\n10 m BFP32 'R' at 0.25, 1, 4 and 8 x its cells (%d runs each, fresh "
                    "output)\n",
                    scaling_runs);
        std::printf("%-12s %9s %10s %10s %6s %10s %10s %13s %10s\n", "grid", "cells", "floor ms",
                    "kelvane2", "ratio", "ns/cell", "floor ns", "peak RSS KiB", "bytes/cell");
        for (const CaseResult& r : scaled)
        {
            std::printf("%-12s %9llu %10.2f %10.2f %6.2f %10.2f %10.2f %13ld %10.2f\n",
                        r.name.c_str(), static_cast<unsigned long long>(r.cells), r.floor_ms,
                        r.binary_ms, r.binary_ms / r.floor_ms, ns_per_cell(r.binary_ms, r.cells),
                        ns_per_cell(r.floor_ms, r.cells), r.rss_kib, bytes_per_cell(r));
        }
    }

    std::vector<GeoTiffResult> geotiffs;
    for (const bench::BenchTransfer& transfer : bench::bench_transfers())
    {
        GeoTiffResult result;
        if (!run_geotiff_case(options, work, transfer, options.runs, result))
        {
            std::fprintf(stderr, "%s: the GeoTIFF conversion failed\n", transfer.name.c_str());
            all_ran = false;
            continue;
        }
        geotiffs.push_back(result);
    }
    std::printf("\nGeoTIFF: kelvane2 -q --compress C INPUT OUT.tif against the same floor (fresh "
                "outputs, %d runs each)\n",
                options.runs);
    std::printf("%-12s %9s %9s %6s %9s %6s %9s %9s %6s %9s %9s %6s %9s %8s\n", "transfer",
                "floor ms", "LZW ms", "ratio", "1 CPU ms", "ratio", "DEFL. ms", "none ms",
                "DEM KiB", "LZW KiB", "x DEM", "DEFL KiB", "none KiB", "RSS KiB");
    for (const GeoTiffResult& g : geotiffs)
    {
        std::printf("%-12s %9.3f %9.3f %6.2f %9.3f %6.2f %9.3f %9.3f %6.0f %9.1f %9.3f %6.0f "
                    "%9.1f %8ld\n",
                    g.name.c_str(), g.floor_ms, g.lzw_ms, g.lzw_ms / g.floor_ms, g.one_thread_ms,
                    g.one_thread_ms / g.floor_ms, g.deflate_ms, g.none_ms, kib(g.dem_bytes),
                    kib(g.lzw_bytes),
                    static_cast<double>(g.lzw_bytes) / static_cast<double>(g.dem_bytes),
                    kib(g.deflate_bytes), kib(g.none_bytes), g.rss_kib);
    }

    std::printf("\n");
    bool pass = all_ran;
    const auto verdict = [&pass](bool ok, const char* what)
    {
        std::printf("%s  %s\n", ok ? "PASS" : "FAIL", what);
        pass = pass && ok;
    };
    char line[300];
    const auto memory_verdict = [&](const CaseResult& r)
    {
        const std::uint64_t limit = memory_limit(r.cells);
        if (r.rss_kib > 0)
        {
            std::snprintf(line, sizeof line,
                          "%s: peak RSS %ld KiB, %.2f bytes a cell + 4 MiB (target <= %llu KiB)",
                          r.name.c_str(), r.rss_kib, bytes_per_cell(r),
                          static_cast<unsigned long long>(limit / 1024));
        }
        else
        {
            std::snprintf(line, sizeof line, "%s: peak RSS not measured (no /usr/bin/time)",
                          r.name.c_str());
        }
        verdict(r.rss_kib > 0 && static_cast<std::uint64_t>(r.rss_kib) * 1024 <= limit, line);
    };
    for (const CaseResult& r : results)
    {
        const char* name = r.name.c_str();
        std::snprintf(line, sizeof line, "%s: kelvane2 and the in-process run write the same DEM",
                      name);
        verdict(r.outputs_agree, line);
        std::snprintf(line, sizeof line,
                      "%s: the command line writes the dialogue's DEM without its record ends",
                      name);
        verdict(r.command_line_agrees, line);
        std::snprintf(line, sizeof line,
                      "%s: all %llu number fields of the DEM are those of snprintf with the "
                      "literal formats%s%s",
                      name, static_cast<unsigned long long>(r.fields_checked),
                      r.field_difference.empty() ? "" : "; ", r.field_difference.c_str());
        verdict(r.field_difference.empty(), line);
        std::snprintf(line, sizeof line,
                      "%s: kelvane2 -q INPUT OUTPUT %.2f x the I/O floor, fresh output (target "
                      "<= %.2f; replacing an output %.2f x; at load %.1f-%.1f)",
                      name, r.command_line_ms / r.command_line_floor_ms, r.target,
                      r.command_line_existing_ms / r.command_line_floor_existing_ms, r.load_before,
                      r.load_after);
        verdict(r.command_line_ms <= r.target * r.command_line_floor_ms, line);
        memory_verdict(r);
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
    const CaseResult* unit = nullptr;
    for (const CaseResult& r : scaled)
    {
        if (r.name == "scale-x1")
        {
            unit = &r;
        }
    }
    for (const CaseResult& r : scaled)
    {
        memory_verdict(r);
        if (unit != nullptr && r.cells > unit->cells)
        {
            const double growth =
                ns_per_cell(r.binary_ms, r.cells) / ns_per_cell(unit->binary_ms, unit->cells);
            std::snprintf(line, sizeof line,
                          "%s: %.2f ns a cell, %.2f x that of the 10 m grid (target <= %.2f)",
                          r.name.c_str(), ns_per_cell(r.binary_ms, r.cells), growth,
                          kScalingTolerance);
            verdict(growth <= kScalingTolerance, line);
        }
    }
    if (batch_ran)
    {
        verdict(batch.outputs_agree,
                "batch: both forms write the same DEM of each transfer, that of a run alone");
        std::snprintf(line, sizeof line,
                      "batch: xargs -P %d, one kelvane2 a transfer, %.2f x the floor (target <= "
                      "%.2f; at load %.1f-%.1f)",
                      batch.jobs, batch.binary_ms / batch.floor_ms, kBatchRatioTarget,
                      batch.load_before, batch.load_after);
        verdict(batch.binary_ms <= kBatchRatioTarget * batch.floor_ms, line);
        // No target: the floor reads and writes sixteen transfers a process, so the ratio is
        // that of the conversions' own work to plain I/O, with few process starts in either.
        std::printf("      batch: xargs -P %d, kelvane2 -d over %d folders a process, %.2f x the "
                    "floor (no target)\n",
                    batch.jobs, kFoldersPerProcess, batch.binary_d_ms / batch.floor_d_ms);
    }
    for (const GeoTiffResult& g : geotiffs)
    {
        if (g.ten_metres)
        {
            std::snprintf(line, sizeof line,
                          "%s: the GeoTIFF (LZW) takes %.2f x the I/O floor (target <= %.0f)",
                          g.name.c_str(), g.lzw_ms / g.floor_ms, kGeoTiffTimeTarget);
            verdict(g.lzw_ms <= kGeoTiffTimeTarget * g.floor_ms, line);
            const double size_target = g.floats ? kGeoTiffBfp32SizeTarget : kGeoTiffBi16SizeTarget;
            const double size = static_cast<double>(g.lzw_bytes) / static_cast<double>(g.dem_bytes);
            std::snprintf(line, sizeof line,
                          "%s: the GeoTIFF (LZW) is %.3f x the DEM's bytes (target <= %.1f)",
                          g.name.c_str(), size, size_target);
            verdict(size <= size_target, line);
        }
        const std::uint64_t limit = kGeoTiffBytesPerCell * g.cells + kMemoryAllowance;
        std::snprintf(
            line, sizeof line,
            "%s: the GeoTIFF's peak RSS %ld KiB, %.2f bytes a cell + 4 MiB (target <= "
            "%llu KiB)",
            g.name.c_str(), g.rss_kib,
            (static_cast<double>(g.rss_kib) * 1024.0 - static_cast<double>(kMemoryAllowance)) /
                static_cast<double>(g.cells),
            static_cast<unsigned long long>(limit / 1024));
        verdict(g.rss_kib > 0 && static_cast<std::uint64_t>(g.rss_kib) * 1024 <= limit, line);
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
