#!/usr/bin/env bash
# Benchmarks, one command from a fresh clone: builds a Release tree with the benchmarks, runs
# the micro-benchmarks of the hot paths, then the end-to-end benchmark, which times kelvane2
# through its dialogue (CR LF after each 1024-character unit) against the I/O floor (a small
# static program reading the six modules in 64 KiB reads and creating an output of the DEM's
# size), alternating, both creating fresh outputs, then both writing over existing ones, and
# kelvane2's command line in its default form (no record ends) against the same floor; it prints medians, the ratios, peak RSS per cell, the 10 m grid at
# 0.25, 1, 4 and 8 x its cells, and PASS/FAIL against the targets; the exit status is 1 when a
# target is missed.
#   scripts/bench.sh [RUNS]    RUNS: timed runs per transfer (default 11)
# Run it on a quiet machine: other work running at the same time shows in every figure.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-11}
case "$runs" in
    '' | *[!0-9]*)
        echo "usage: scripts/bench.sh [RUNS]" >&2
        exit 2
        ;;
esac

# Google Benchmark for the micro-benchmarks, GNU time for the peak resident memory.
bash scripts/deps.sh libbenchmark-dev time
build=${KELVANE_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVANE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target kelvane2 kelvane_io_floor kelvane_bench_e2e \
    kelvane_bench_micro

echo
echo "== micro-benchmarks"
"$build/bench/kelvane_bench_micro" --benchmark_min_time=0.2
echo
echo "== end to end"
"$build/bench/kelvane_bench_e2e" --kelvane2 "$build/kelvane2" --runs "$runs"
