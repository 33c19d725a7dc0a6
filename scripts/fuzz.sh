#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs every one of them, in parallel, on its
# seed corpus and its growing corpus.
#   scripts/fuzz.sh [--ci] [SECONDS]
# SECONDS is the time each target runs (default 300). --ci is the short burst of continuous
# integration: 30 seconds per target unless SECONDS says otherwise. Either way the script
# fails when any target finds a crash, a hang, a leak or a sanitizer report.
# KELVANE_FUZZ_JOBS=N gives each target N fuzzing processes (libFuzzer -fork=N; default 1).
# Corpora grow in build-fuzz/fuzz-corpus/<target>; the inputs behind findings land in
# build-fuzz/fuzz-findings/<date-time of the run>/.
set -euo pipefail
cd "$(dirname "$0")/.."

ci=0
seconds=""
for arg in "$@"; do
    case "$arg" in
        --ci) ci=1 ;;
        '' | *[!0-9]*)
            echo "usage: scripts/fuzz.sh [--ci] [SECONDS]" >&2
            exit 2
            ;;
        *) seconds=$arg ;;
    esac
done
if [ -z "$seconds" ]; then
    if [ "$ci" -eq 1 ]; then seconds=30; else seconds=300; fi
fi
jobs=${KELVANE_FUZZ_JOBS:-1}

bash scripts/deps.sh clang
build=${KELVANE_FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVANE_BUILD_FUZZERS=ON -DKELVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kelvane_fuzzers

seeds="$build/fuzz-seeds"
findings="$build/fuzz-findings/$(date +%Y%m%d-%H%M%S)"
logs="$build/fuzz-logs"
rm -rf "$seeds" "$logs"
mkdir -p "$findings" "$logs"
"$build/fuzz/kelvane_fuzz_seeds" "$seeds"

targets=(conversion cel0 ddsh ldef iref spdm xref)
echo "fuzzing ${targets[*]} for ${seconds} s each, ${jobs} process(es) per target"
declare -A pids
for t in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$t"
    mkdir -p "$corpus"
    args=(-max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048
        -dict=fuzz/kelvane.dict -artifact_prefix="$findings/$t-" -print_final_stats=1)
    if [ "$jobs" -gt 1 ]; then
        args+=(-fork="$jobs")
    fi
    "$build/fuzz/kelvane_fuzz_$t" "${args[@]}" "$corpus" "$seeds/$t" >"$logs/$t.log" 2>&1 &
    pids[$t]=$!
done

status=0
printf '%-12s %14s %8s  %s\n' target executions corpus result
for t in "${targets[@]}"; do
    result=ok
    wait "${pids[$t]}" || result="FINDING (exit $?)"
    if compgen -G "$findings/$t-*" >/dev/null; then
        result="FINDING ($(cd "$findings" && ls "$t"-* | tr '\n' ' '))"
    fi
    # The last status line ("#12345 DONE ...", or "#12345: ..." with -fork) counts them all.
    executions=$(grep -o -E '^#[0-9]+' "$logs/$t.log" | tail -n 1 | tr -d '#' || true)
    corpus_size=$(find "$build/fuzz-corpus/$t" -type f | wc -l)
    printf '%-12s %14s %8s  %s\n' "$t" "${executions:-0}" "$corpus_size" "$result"
    if [ "$result" != ok ]; then
        status=1
        grep -E -A 30 'ERROR|WARNING: Leak|runtime error|Timeout|out-of-memory' "$logs/$t.log" |
            head -n 60 || true
    fi
done
if [ "$status" -eq 0 ]; then
    rmdir "$findings"
    echo "fuzzing: no findings"
else
    echo "fuzzing: findings above; inputs in $findings, logs in $logs"
fi
exit "$status"
