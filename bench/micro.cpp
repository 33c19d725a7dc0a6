// Micro-benchmarks of the converter's hot paths: the byte reader, CEL0 rows, BFP32 decoding
// word by word and by the row kernels of each instruction set,
// the I6 and D24.15 renderings, the I6 field kernels of each instruction set, the grid set-up, and
// the Type B records gathered from the grid in whole units and at z resolution 0.1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/transfers.h"
#include "core/KELVANE7.h"
#include "core/floating.h"
#include "dem/fields.h"
#include "dem/i6_lanes.h"
#include "dem/typeb_parts.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/processor.h"
#include "sdts/bfp32_lanes.h"
#include "tests/support/memory_files.h"

namespace
{

constexpr std::size_t kReadBytes = 1 << 20;

std::vector<std::uint8_t> pattern_bytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<std::uint8_t>(i * 131U + 7U);
    }
    return bytes;
}

// Elevations of a realistic profile: the 10 m BFP32 benchmark grid's values.
const fixture::TransferPlan& quad_10m_bfp32()
{
    static const fixture::TransferPlan plan =
        bench::quad_transfer(1400, 1050, 10, fixture::Encoding::kBfp32, fixture::Cel0Layout::kR);
    return plan;
}

// The file's bytes one at a time through InFile::get, from memory.
void BM_InFileGetMemory(benchmark::State& state)
{
    fixture::MemoryFiles files;
    files.put("bytes", pattern_bytes(kReadBytes));
    fixture::MemoryFilesGuard guard(files);
    platform::InFile in;
    for (auto _ : state)
    {
        in.open("bytes");
        unsigned sum = 0;
        for (int c = in.get(); c >= 0; c = in.get())
        {
            sum += static_cast<unsigned>(c);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kReadBytes));
}
BENCHMARK(BM_InFileGetMemory);

// The same from a file on disk (page cache), in 64 KiB blocks.
void BM_InFileGetDisk(benchmark::State& state)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("kelvane-micro-" + std::to_string(getpid()) + ".bin");
    fixture::write_bytes(path, pattern_bytes(kReadBytes));
    platform::InFile in;
    for (auto _ : state)
    {
        in.open(path.c_str());
        unsigned sum = 0;
        for (int c = in.get(); c >= 0; c = in.get())
        {
            sum += static_cast<unsigned>(c);
        }
        benchmark::DoNotOptimize(sum);
    }
    in.close();
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kReadBytes));
}
BENCHMARK(BM_InFileGetDisk);

// kelvane4::ReadOneByte, the primitive every reader uses, until end of file.
void BM_ReadOneByte(benchmark::State& state)
{
    fixture::MemoryFiles files;
    files.put("bytes", pattern_bytes(kReadBytes));
    fixture::MemoryFilesGuard guard(files);
    kelvane4 k{kelvane4::NoRun{}};
    for (auto _ : state)
    {
        k.infile1.open("bytes");
        unsigned sum = 0;
        for (std::size_t i = 0; i < kReadBytes; ++i)
        {
            sum += k.ReadOneByte(k.infile1);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kReadBytes));
}
BENCHMARK(BM_ReadOneByte);

// One BFP32 word to an elevation, step by step as the CEL0 reader does it.
void BM_Bfp32Decode(benchmark::State& state)
{
    const std::vector<float>& values = quad_10m_bfp32().bfp32;
    std::vector<std::uint32_t> words(4096);
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        std::memcpy(&words[i], &values[(i * 977U) % values.size()], sizeof words[i]);
    }
    kelvane4 k{kelvane4::NoRun{}};
    for (auto _ : state)
    {
        std::int32_t sum = 0;
        for (const std::uint32_t word : words)
        {
            k.FourBytes = word;
            k.signbit = k.GetSignBit(k.FourBytes);
            k.exponent = k.GetExponent(k.FourBytes);
            k.mantissa = k.GetMantissa(k.FourBytes);
            k.result = k.GetResult(k.mantissa, k.signbit, k.exponent);
            sum += static_cast<std::int16_t>(sdts::truncate_to_int64(k.result, -32767));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
}
BENCHMARK(BM_Bfp32Decode);

// One 64 KiB read-ahead block of the 10 m BFP32 benchmark grid's words, as the CEL0 module
// holds them (most significant byte first), cut into rows of its 1050 columns.
struct Bfp32Block
{
    static constexpr std::size_t kColumns = 1050;
    static constexpr std::size_t kRows = (64 * 1024 / 4) / kColumns;
    std::vector<std::uint8_t> bytes;

    Bfp32Block()
    {
        const std::vector<float>& values = quad_10m_bfp32().bfp32;
        for (std::size_t i = 0; i < kRows * kColumns; ++i)
        {
            std::uint32_t word;
            std::memcpy(&word, &values[i], sizeof word);
            for (unsigned b = 0; b < 4; ++b)
            {
                bytes.push_back(static_cast<std::uint8_t>(word >> (24 - 8 * b)));
            }
        }
    }
};

// The block's rows through one set of row kernels: elevations, or (scaled) steps at
// z resolution 0.1 as well, as the CEL0 reader takes them. Reports the time per cell.
void bfp32_rows(benchmark::State& state, const sdts::bfp32_lanes::Kernels* kernels, bool scaled)
{
    if (kernels == &sdts::bfp32_lanes::kAvx2 && !platform::has_avx2())
    {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    const Bfp32Block block;
    std::vector<std::int16_t> cells(Bfp32Block::kColumns);
    std::vector<std::int32_t> steps(Bfp32Block::kColumns);
    for (auto _ : state)
    {
        for (std::size_t r = 0; r < Bfp32Block::kRows; ++r)
        {
            const std::uint8_t* row = block.bytes.data() + 4 * Bfp32Block::kColumns * r;
            kernels->elevations(row, cells.data(), Bfp32Block::kColumns);
            if (scaled)
            {
                kernels->scaled(row, steps.data(), Bfp32Block::kColumns, 10);
            }
            benchmark::DoNotOptimize(cells.data());
            benchmark::DoNotOptimize(steps.data());
        }
    }
    const auto per_run = static_cast<std::int64_t>(Bfp32Block::kRows * Bfp32Block::kColumns);
    state.SetItemsProcessed(state.iterations() * per_run);
    state.counters["per_cell"] =
        benchmark::Counter(static_cast<double>(state.iterations() * per_run),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(bfp32_rows, scalar, &sdts::bfp32_lanes::kScalar, false);
BENCHMARK_CAPTURE(bfp32_rows, sse2, &sdts::bfp32_lanes::kSse2, false);
BENCHMARK_CAPTURE(bfp32_rows, avx2, &sdts::bfp32_lanes::kAvx2, false);
BENCHMARK_CAPTURE(bfp32_rows, scalar_z0_1, &sdts::bfp32_lanes::kScalar, true);
BENCHMARK_CAPTURE(bfp32_rows, sse2_z0_1, &sdts::bfp32_lanes::kSse2, true);
BENCHMARK_CAPTURE(bfp32_rows, avx2_z0_1, &sdts::bfp32_lanes::kAvx2, true);

// get_data over every row of a 64-row CEL0 module of 1050 columns, held in memory.
void cel0_rows(benchmark::State& state, fixture::Encoding encoding, fixture::Cel0Layout layout)
{
    fixture::TransferPlan plan = bench::quad_transfer(1400, 1050, 10, encoding, layout);
    plan.rows = 64;
    fixture::MemoryFiles files;
    files.put("cel0", fixture::cel0_module(plan).bytes());
    fixture::MemoryFilesGuard files_guard(files);
    platform::MessageConsole quiet(true);
    platform::ConsoleGuard console_guard(quiet);
    kelvane4 k{kelvane4::NoRun{}};
    k.cel0_fileBuffer = "cel0";
    k.datatype = encoding == fixture::Encoding::kBi16 ? 'I' : 'F';
    k.nrows = static_cast<std::int16_t>(plan.rows);
    k.ncols = static_cast<std::int16_t>(plan.cols);
    k.setup_array(k.nrows, k.ncols);
    for (auto _ : state)
    {
        k.strip_cel0_ddr();
        for (std::int16_t row = 0; row < k.nrows; ++row)
        {
            k.get_data(row);
        }
        benchmark::DoNotOptimize(k.raw_array[k.nrows - 1][0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * plan.rows * plan.cols));
}

void BM_Cel0RowsBi16D(benchmark::State& state)
{
    cel0_rows(state, fixture::Encoding::kBi16, fixture::Cel0Layout::kD);
}
BENCHMARK(BM_Cel0RowsBi16D);

void BM_Cel0RowsBi16R(benchmark::State& state)
{
    cel0_rows(state, fixture::Encoding::kBi16, fixture::Cel0Layout::kR);
}
BENCHMARK(BM_Cel0RowsBi16R);

void BM_Cel0RowsBfp32R(benchmark::State& state)
{
    cel0_rows(state, fixture::Encoding::kBfp32, fixture::Cel0Layout::kR);
}
BENCHMARK(BM_Cel0RowsBfp32R);

std::vector<std::int32_t> i6_values()
{
    std::vector<std::int32_t> values;
    for (std::int32_t v = -1200; v < 4000; v += 7)
    {
        values.push_back(v);
    }
    values.push_back(-32767);
    values.push_back(30000);
    return values;
}

void BM_I6(benchmark::State& state)
{
    const std::vector<std::int32_t> values = i6_values();
    for (auto _ : state)
    {
        for (const std::int32_t v : values)
        {
            benchmark::DoNotOptimize(dem::i6(v));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_I6);

// The elevation fast path of the record writers.
void BM_I6Fits(benchmark::State& state)
{
    const std::vector<std::int32_t> values = i6_values();
    char text[6];
    for (auto _ : state)
    {
        for (const std::int32_t v : values)
        {
            dem::i6_fits(v, text);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_I6Fits);

// The Type B writer's elevation path: one 8-byte table copy.
void BM_I6Short(benchmark::State& state)
{
    const std::vector<std::int32_t> values = i6_values();
    char text[8];
    for (auto _ : state)
    {
        for (const std::int32_t v : values)
        {
            dem::i6_short(static_cast<std::int16_t>(v), text);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_I6Short);

// The I6 field kernels over every profile of the 10 m BFP32 benchmark grid (south to north,
// the voids at its ends left out as the Type B writer leaves them out), in the runs the writer
// hands them: 146 fields, then 170 a block. Reports the fields per second and the time per
// field.
void i6_fields(benchmark::State& state, const dem::i6_lanes::Kernels* kernels)
{
#ifdef __SSE2__
    if (kernels == &dem::i6_lanes::kAvx2 && !platform::has_avx2())
    {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
#endif
    const fixture::TransferPlan& plan = quad_10m_bfp32();
    const auto rows = static_cast<std::size_t>(plan.rows);
    const auto cols = static_cast<std::size_t>(plan.cols);
    std::vector<std::int16_t> posts;
    std::vector<std::size_t> profile_ends;
    for (std::size_t c = 0; c < cols; ++c)
    {
        std::vector<std::int16_t> profile;
        for (std::size_t r = rows; r-- > 0;)
        {
            const float value = plan.bfp32[r * cols + c];
            profile.push_back(static_cast<std::int16_t>(static_cast<std::int32_t>(value)));
        }
        const auto [first, last] = dem::elevation_ends(
            static_cast<int>(rows), [&profile](int e)
            { return dem::is_void_elevation(profile[static_cast<std::size_t>(e)]); });
        for (int e = first; e <= last; ++e)
        {
            posts.push_back(profile[static_cast<std::size_t>(e)]);
        }
        profile_ends.push_back(posts.size());
    }
    std::vector<char> block(170 * dem::kFieldWidth + 8);
    for (auto _ : state)
    {
        std::size_t at = 0;
        for (const std::size_t end : profile_ends)
        {
            for (std::size_t run = 146; at < end; run = 170)
            {
                const std::size_t count = std::min(run, end - at);
                kernels->fields(posts.data() + at, count, block.data());
                benchmark::DoNotOptimize(block.data());
                at += count;
            }
        }
    }
    const auto per_run = static_cast<std::int64_t>(posts.size());
    state.SetItemsProcessed(state.iterations() * per_run);
    state.counters["per_field"] =
        benchmark::Counter(static_cast<double>(state.iterations() * per_run),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(i6_fields, scalar, &dem::i6_lanes::kScalar);
#ifdef __SSE2__
BENCHMARK_CAPTURE(i6_fields, avx2, &dem::i6_lanes::kAvx2);
#endif

void BM_D24_15(benchmark::State& state)
{
    const long double values[] = {666390.91953L, 5026588.577895L, 0.0L,  182.0L,
                                  -32767.0L,     345.0L,          30.0L, 1.0e-5L};
    for (auto _ : state)
    {
        for (const long double v : values)
        {
            benchmark::DoNotOptimize(dem::d24_15(v));
        }
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_D24_15);

// The 10 m grid, 1400 x 1050, with the BFP32 benchmark transfer's elevations.
void fill_10m_grid(kelvane4& k)
{
    const fixture::TransferPlan& plan = quad_10m_bfp32();
    k.nrows = static_cast<std::int16_t>(plan.rows);
    k.ncols = static_cast<std::int16_t>(plan.cols);
    k.setup_array(k.nrows, k.ncols);
    for (std::size_t r = 0; r < static_cast<std::size_t>(plan.rows); ++r)
    {
        for (std::size_t c = 0; c < static_cast<std::size_t>(plan.cols); ++c)
        {
            const float value = plan.bfp32[r * static_cast<std::size_t>(plan.cols) + c];
            k.raw_array[r][c] = static_cast<std::int16_t>(static_cast<std::int32_t>(value));
        }
        // The ranges, as the CEL0 reader takes each row it stores.
        k.take_row_range(static_cast<std::int16_t>(r));
    }
}

// setup_array and process_array for the 10 m grid.
void BM_SetupAndProcessArray10m(benchmark::State& state)
{
    platform::MessageConsole quiet(true);
    platform::ConsoleGuard console_guard(quiet);
    for (auto _ : state)
    {
        kelvane4 k{kelvane4::NoRun{}};
        k.nrows = 1400;
        k.ncols = 1050;
        k.setup_array(k.nrows, k.ncols);
        k.process_array();
        benchmark::DoNotOptimize(k.raw_array[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{1400 * 1050});
}
BENCHMARK(BM_SetupAndProcessArray10m)->Unit(benchmark::kMillisecond);

// One Type B record: profile 40 of the 10 m grid (1400 posts, 9 blocks, voids at both ends),
// gathered from the row grid and written through the 64 KiB output block to /dev/null.
void BM_TypeBRecord(benchmark::State& state)
{
    kelvane4 k{kelvane4::NoRun{}};
    fill_10m_grid(k);
    k.process_array();
    k.grid_spacing = 1;
    k.outfile1.open("/dev/null");
    for (auto _ : state)
    {
        k.WriteTypeBRecord(41, k.nrows, 666030.0F, 5026490.0F);
    }
    k.outfile1.close();
    state.SetItemsProcessed(state.iterations() * std::int64_t{k.nrows});
}
BENCHMARK(BM_TypeBRecord);

// Every Type B record of the grid k holds, west to east, to /dev/null, as a 10 m grid.
void write_every_record(benchmark::State& state, kelvane4& k)
{
    k.process_array();
    k.grid_spacing = 1;
    k.outfile1.open("/dev/null");
    for (auto _ : state)
    {
        for (std::int16_t p = 1; p <= k.ncols; ++p)
        {
            k.WriteTypeBRecord(p, k.nrows, 666030.0F, 5026490.0F);
        }
    }
    k.outfile1.close();
    state.SetItemsProcessed(state.iterations() * std::int64_t{k.nrows} * std::int64_t{k.ncols});
}

// Every Type B record of the 10 m grid.
void BM_TypeBRecords10m(benchmark::State& state)
{
    kelvane4 k{kelvane4::NoRun{}};
    fill_10m_grid(k);
    write_every_record(state, k);
}
BENCHMARK(BM_TypeBRecords10m)->Unit(benchmark::kMillisecond);

// Every Type B record of the 10 m grid at z resolution 0.1: the grid's values in tenths, each
// with the tenths of its column.
void BM_ScaledTypeBRecords10m(benchmark::State& state)
{
    platform::MessageConsole quiet(true);
    platform::ConsoleGuard console_guard(quiet);
    kelvane4 k{kelvane4::NoRun{}};
    fill_10m_grid(k);
    k.datatype = 'F';
    k.z_steps = 10;
    if (!k.setup_scaled_array())
    {
        state.SkipWithError("no memory for the z resolution grid");
        return;
    }
    for (int r = 0; r < k.nrows; ++r)
    {
        for (int c = 0; c < k.ncols; ++c)
        {
            k.scaled_array[r][c] = k.raw_array[r][c] * 10 + c % 10;
        }
    }
    if (!k.settle_scaled_array())
    {
        state.SkipWithError("the z resolution grid does not fit the fields");
        return;
    }
    write_every_record(state, k);
}
BENCHMARK(BM_ScaledTypeBRecords10m)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
