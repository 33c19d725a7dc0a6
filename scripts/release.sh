#!/usr/bin/env bash
# The statically linked Linux release, for those who convert large batches: one program with
# libarchive, libpng and zlib and the C and C++ runtimes linked in, so that no run pays for the
# dynamic loader or for loading a library (see "Speed and memory" in README.md for what that
# saves). Builds the release-static preset in build-release-static/ with warnings as errors and
# runs the whole suite against it (goldens and command-line runs included), unless --no-test.
# The program is build-release-static/kelvane2; `cmake --install build-release-static` installs
# it like the default build. The default build (cmake -S . -B build) is unchanged by this.
#   scripts/release.sh [--no-test]
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=1
case "${1:-}" in
    '') ;;
    --no-test) run_tests=0 ;;
    *)
        echo "usage: scripts/release.sh [--no-test]" >&2
        exit 2
        ;;
esac

# The .a files of libarchive, libpng and zlib come with their -dev packages; the archive tests'
# writer also takes in libarchive's other dependencies, two of which have their .a files only in
# these.
bash scripts/deps.sh liblz4-dev libacl1-dev zlib1g-dev pkg-config
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset release-static >/dev/null
# The C library's notes about functions of libxml2 and the test framework (name lookups) that
# need its shared parts in a static program: the converter calls none of them.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
built=0
cmake --build --preset release-static -j "$jobs" >"$log" 2>&1 || built=$?
grep -v -e "in statically linked applications requires at runtime" -e "in function \`" "$log" || true
[ "$built" = 0 ] || exit "$built"
if [ "$run_tests" = 1 ]; then
    ctest --preset release-static -j "$jobs"
fi
file build-release-static/kelvane2 2>/dev/null || ls -l build-release-static/kelvane2
