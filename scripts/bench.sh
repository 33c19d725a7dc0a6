#!/usr/bin/env bash
# Benchmarks, one command from a fresh clone. Builds a Release tree with the benchmarks, then:
#  - the micro-benchmarks of the hot paths (not with --quick);
#  - the end-to-end benchmark (bench/end_to_end.cpp): kelvane2 -q INPUT OUTPUT against the I/O
#    floor (a small static program reading the six modules in 64 KiB reads and creating an
#    output of the DEM's size), alternating, fresh outputs and then replacing ones, for the
#    10 m BFP32, 10 m BI16 and 30 m transfers; the dialogue the same way; a batch of copies of
#    the 30 m transfer under xargs -P (one kelvane2 a transfer, and kelvane2 -d over 16 folders
#    a process) against the floor run the same way; peak RSS per cell, the read and write
#    calls, the 10 m grid at 0.25, 1, 4 and 8 x its cells (not with --quick); the load average
#    beside the figures;
#  - the writer benchmark (bench/writer_overlap.cpp, not with --quick): the 10 m DEM's size of
#    I6 fields written with one thread, with a writer thread and in two halves, beside
#    formatting alone and writing alone, 41 runs a form; it fails when a form writes other bytes;
#  - instructions per cell under callgrind, which do not depend on the machine's load: the
#    whole run of kelvane2 -q INPUT OUTPUT, the CEL0 record reader (get_data) and the BFP32
#    reading function (read_bfp32, or get_data where the build inlines it there), with what
#    they call, on the BFP32 kernel chosen at run time on this machine (named in the table).
# It prints PASS/FAIL against the targets (10 m at most 1.5 x the floor, 30 m at most 1.8 x,
# the batch of one kelvane2 a transfer at most 1.25 x, memory, I/O blocks, the reading of a
# BFP32 grid at most 8 instructions a cell) and exits 1 when one is missed.
#   scripts/bench.sh [--quick] [--static] [RUNS]
#     RUNS      timed runs per case, and rounds of the batch (default 21; --quick 7)
#     --quick   a developer's run of a few minutes: no micro-benchmarks, no larger grids, no
#               writer benchmark, a batch of 45 transfers
#     --static  also builds the statically linked release (scripts/release.sh) and runs the
#               end-to-end benchmark and the instruction counts on it after the default build
# Other work running at the same time shows in every timed figure; the load average printed
# beside them says how much there was. The instruction counts hold under any load.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
with_static=0
runs=
for arg in "$@"; do
    case "$arg" in
        --quick) quick=1 ;;
        --static) with_static=1 ;;
        '' | *[!0-9]*)
            echo "usage: scripts/bench.sh [--quick] [--static] [RUNS]" >&2
            exit 2
            ;;
        *) runs=$arg ;;
    esac
done
if [ -z "$runs" ]; then
    runs=21
    [ "$quick" = 1 ] && runs=7
fi

# Google Benchmark for the micro-benchmarks, GNU time for the peak resident memory, valgrind
# for the instruction counts.
bash scripts/deps.sh libbenchmark-dev time valgrind
build=${KELVANE_BENCH_BUILD:-build-bench}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVANE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target kelvane2 kelvane_io_floor kelvane_bench_e2e \
    kelvane_bench_micro kelvane_bench_writer
binaries=("$build/kelvane2")
if [ "$with_static" = 1 ]; then
    bash scripts/release.sh >/dev/null
    binaries+=("build-release-static/kelvane2")
fi

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)," \
    "commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
status=0
if [ "$quick" = 0 ]; then
    echo
    echo "== micro-benchmarks"
    "$build/bench/kelvane_bench_micro" --benchmark_min_time=0.2
fi

e2e_options=(--runs "$runs")
[ "$quick" = 1 ] && e2e_options+=(--no-scaling --batch 45)
for binary in "${binaries[@]}"; do
    echo
    echo "== end to end: $binary"
    "$build/bench/kelvane_bench_e2e" --kelvane2 "$binary" "${e2e_options[@]}" || status=1
done

if [ "$quick" = 0 ]; then
    echo
    echo "== writing the DEM: one thread, a writer thread, two halves (bench/README.md)"
    "$build/bench/kelvane_bench_writer" || status=1
fi

# Instructions per cell. The transfers are the end-to-end benchmark's, written once.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/kelvane_bench_e2e" --write-transfers "$work" >"$work/transfers.txt"
# count BINARY NAME CELLS PREFIX [OPTION...]: one line of the table, and its verdict.
count() {
    local binary=$1 name=$2 cells=$3 prefix=$4
    shift 4
    local out="$work/callgrind.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" "$binary" -q "$@" "$prefix" \
        "$work/out.dem" >/dev/null 2>&1
    callgrind_annotate --inclusive=yes "$out" 2>/dev/null >"$work/annotated.txt"
    # The first column of the line naming the function, without its thousands separators.
    local total get_data bfp32 kernel
    total=$(awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }' "$work/annotated.txt")
    get_data=$(awk '/kelvane4::get_data\(/ { gsub(",", "", $1); print $1; exit }' \
        "$work/annotated.txt")
    bfp32=$(awk '/read_bfp32/ { gsub(",", "", $1); print $1; exit }' "$work/annotated.txt")
    kernel=$(grep -o 'bfp32_lanes::[a-z0-9]*::' "$work/annotated.txt" | head -1 |
        sed 's/bfp32_lanes:://; s/:://' || true)
    awk -v name="$name $*" -v cells="$cells" -v total="${total:-0}" -v get="${get_data:-0}" \
        -v bfp="${bfp32:-0}" -v kernel="${kernel:--}" 'BEGIN {
        b = "-"; bc = "-"
        if (bfp > 0) { b = bfp; bc = sprintf("%.2f", bfp / cells) }
        printf "%-24s %9d %12d %8.2f %12d %8.2f %12s %8s %7s\n", name, cells, total,
            total / cells, get, get / cells, b, bc, kernel }'
    # The BFP32 reading target, on whole units: read_bfp32 where the build keeps it a function
    # of its own, else the record reader it is inlined into, which holds it and the framing.
    case "$name" in
        bfp32-*) ;;
        *) return 0 ;;
    esac
    [ $# -eq 0 ] || return 0
    local reading=$bfp32 what=read_bfp32
    if [ -z "$reading" ]; then
        reading=$get_data what="get_data (read_bfp32 inlined into it)"
    fi
    if [ -z "$reading" ]; then
        echo "FAIL  $name: no CEL0 reading function in the profile" >>"$work/verdicts"
        return 0
    fi
    local per_cell verdict=FAIL
    per_cell=$(awk -v b="$reading" -v c="$cells" 'BEGIN { printf "%.2f", b / c }')
    if awk -v b="$reading" -v c="$cells" 'BEGIN { exit !(b / c <= 8) }'; then
        verdict=PASS
    fi
    echo "$verdict  $name: reading the BFP32 grid, $what, $per_cell instructions a cell" \
        "(target <= 8)" >>"$work/verdicts"
}
for binary in "${binaries[@]}"; do
    echo
    echo "== instructions (callgrind, user space, the whole process): $binary"
    printf '%-24s %9s %12s %8s %12s %8s %12s %8s %7s\n' transfer cells "whole run" "/cell" \
        get_data "/cell" read_bfp32 "/cell" kernel
    : >"$work/verdicts"
    while read -r name rows cols prefix; do
        count "$binary" "$name" $((rows * cols)) "$prefix"
        case "$name" in
            bfp32-*) count "$binary" "$name" $((rows * cols)) "$prefix" -z 0.1 ;;
        esac
    done <"$work/transfers.txt"
    echo "(get_data: the CEL0 record reader; read_bfp32: reading, decoding, the void rule and the"
    echo " store of a BFP32 record, - where the build inlines it into get_data; each with what it"
    echo " calls; kernel: the BFP32 row kernel chosen)"
    cat "$work/verdicts"
    if grep -q '^FAIL' "$work/verdicts"; then
        status=1
    fi
done
echo
if [ "$status" = 0 ]; then
    echo "bench.sh: every target met"
else
    echo "bench.sh: some targets missed"
fi
exit "$status"
