#!/usr/bin/env bash
# Builds the converter and its tests with warnings as errors and runs every test.
# --asan: the same under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=ci
[ "${1:-}" = "--asan" ] && preset=asan

bash scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
