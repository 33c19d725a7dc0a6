#!/usr/bin/env bash
# Fails when the program holds a function that nothing in it calls. The converter is built
# without optimisation (nothing inlined, no link-time optimisation) with each function in a
# section of its own, every object of kelvane_core is linked into the program, and the linker
# lists the sections that no path from the program entry reaches. Inline functions of headers
# are emitted only where they are used, so they never show here.
set -euo pipefail
cd "$(dirname "$0")/.."

# Functions the Linux program does not call but that stay, one mangled name a line: what
# only the Windows forms, the fuzz targets or a vector kernel's scalar reference use.
allowed=(
    # The extended BFP32 decoding: the row kernels of sdts/bfp32_lanes.h decode every word, and
    # these stay as the oracle their scalar reference is tested against.
    _ZN8kelvane410GetSignBitEj
    _ZN8kelvane411GetExponentEj
    _ZN8kelvane411GetMantissaEj
    _ZN8kelvane49GetResultEess
    _ZN4sdts12power_of_twoEi
    _ZN4sdts17truncate_to_int64Eel
    _ZN4sdts17truncate_to_int64Efl
)

build=build-unused
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O0 -ffunction-sections" \
    -DKELVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target kelvane2 >/dev/null

compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
# Sections of COMDAT groups (inline and template functions) are listed for each object whose
# copy the linker dropped as a duplicate; only the sections of single functions count here.
unused=$("$compiler" -o "$build/kelvane2-gc" "$build/CMakeFiles/kelvane2.dir/cli/main.cpp.o" \
    -Wl,--whole-archive "$build/libkelvane_core.a" -Wl,--no-whole-archive -ldl \
    -Wl,--gc-sections,--print-gc-sections 2>&1 |
    sed -n "s/^.*removing unused section '\.text\.\([^'[]*\)' in file '\(.*\)'\$/\1 \2/p" |
    awk -v allowed="${allowed[*]}" 'BEGIN { n = split(allowed, a, " "); for (i = 1; i <= n; ++i) ok[a[i]] = 1 }
        !($1 in ok)' |
    sort)
if [ -n "$unused" ]; then
    echo "functions nothing in the program calls (remove them, or allow them above):" >&2
    while read -r name file; do
        echo "  $(echo "$name" | c++filt)  in $file" >&2
    done <<<"$unused"
    exit 1
fi
echo "no unused functions"
