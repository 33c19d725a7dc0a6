#!/usr/bin/env bash
# kelvane2 without libtiff: a build whose libtiff cannot be loaded refuses a GeoTIFF with one
# line that names the library (exit status 1), a build without libtiff with one line (exit
# status 2); neither writes anything, and DEMs are written as ever.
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

# Runs binary with the arguments after the expected status and line; checks both and that no
# GeoTIFF is left.
refused() {
    local binary=$1 expected_status=$2 expected_line=$3
    shift 3
    local status=0
    "$binary" "$@" 2>"$work/err" || status=$?
    [ "$status" -eq "$expected_status" ] || fail "$*: exit status $status, not $expected_status"
    [ "$(cat "$work/err")" = "$expected_line" ] || fail "$*: standard error was: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$*: not one line"
    [ -z "$(ls "$work" | grep -v '^err$' || true)" ] || fail "$*: something was written: $(ls "$work")"
}

missing="kelvane2: --format gtiff: cannot load libkelvane-absent.so.0: libkelvane-absent.so.0: cannot open shared object file: No such file or directory"
refused "$unloadable" 1 "$missing" "$sample" "$work/a.tif"
refused "$unloadable" 1 "$missing" --format gtiff -d "$work" "$sample"
refused "$unloadable" 1 "$missing" --format=gtiff --preview "$work/p.png" "$sample" "$work/b"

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
