#!/usr/bin/env bash
# kelvane2 without libtiff: in a build whose libtiff cannot be loaded a GeoTIFF fails with one
# line that names the library (exit status 1), a build without libtiff refuses --format gtiff
# with one line (exit status 2); neither leaves anything, and DEMs are written as ever.
# Usage: without_libtiff.sh <kelvane2, libtiff unloadable> <kelvane2 without libtiff> <sample prefix>
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: without_libtiff.sh <unloadable> <without> <sample prefix>" >&2
    exit 2
fi
unloadable=$1
without=$2
sample=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs binary with the arguments after the expected status and lines; checks both and that no
# file is left.
refused() {
    local binary=$1 expected_status=$2 expected_lines=$3
    shift 3
    local status=0
    "$binary" "$@" 2>"$work/err" >"$work/out" || status=$?
    [ "$status" -eq "$expected_status" ] || fail "$*: exit status $status, not $expected_status"
    [ "$(cat "$work/err")" = "$expected_lines" ] || fail "$*: standard error was: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$*: something went to standard output"
    [ -z "$(ls "$work" | grep -v -E '^(err|out)$' || true)" ] || fail "$*: something was written: $(ls "$work")"
}

# libtiff is loaded when the first GeoTIFF is written: the run fails there, and nothing of the
# GeoTIFF (or the picture beside it) is left.
why="cannot write the GeoTIFF: cannot load libkelvane-absent.so.0: libkelvane-absent.so.0: cannot open shared object file: No such file or directory"
refused "$unloadable" 1 "kelvane2: $work/a.tif: $why" "$sample" "$work/a.tif"
refused "$unloadable" 1 "kelvane2: standard output: $why" -q --format gtiff "$sample" -
refused "$unloadable" 1 "kelvane2: $work/1107.tif: $why
kelvane2: 0 of 1 transfers converted" --format gtiff -d "$work" "$sample"
refused "$unloadable" 1 "kelvane2: $work/b: $why" --format=gtiff --preview "$work/p.png" "$sample" "$work/b"

built="kelvane2: --format gtiff: this kelvane2 was built without libtiff and cannot write GeoTIFF files"
refused "$without" 2 "$built" "$sample" "$work/c.TIF"
refused "$without" 2 "$built" --format gtiff "$sample" -

for binary in "$unloadable" "$without"; do
    status=0
    "$binary" -q "$sample" "$work/d.dem" 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || fail "$binary: a DEM conversion exited with $status: $(cat "$work/err")"
    [ -s "$work/d.dem" ] || fail "$binary: no DEM written"
    rm -f "$work/d.dem"
done

[ "$failures" -eq 0 ] || exit 1
echo "without libtiff: a GeoTIFF refused with one line naming what is missing; DEMs still work"
