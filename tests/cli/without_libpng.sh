#!/usr/bin/env bash
# A kelvane2 built without libpng: --preview is refused with one line and exit status 2, before
# anything is written; conversions without it work as ever.
# Usage: without_libpng.sh <kelvane2 without libpng> <sample prefix>
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: without_libpng.sh <kelvane2 without libpng> <sample prefix>" >&2
    exit 2
fi
binary=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

status=0
"$binary" --preview "$work/p.png" "$sample" "$work/a.dem" 2>"$work/err" || status=$?
expected="kelvane2: --preview: this kelvane2 was built without libpng and cannot write PNG files"
[ "$status" -eq 2 ] || fail "exit status $status, not 2"
[ "$(cat "$work/err")" = "$expected" ] || fail "standard error was: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one line"
[ ! -e "$work/p.png" ] || fail "a picture was written"
[ ! -e "$work/a.dem" ] || fail "a DEM was written"

status=0
"$binary" -q "$sample" "$work/b.dem" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "a conversion without --preview exited with $status: $(cat "$work/err")"
[ -s "$work/b.dem" ] || fail "a conversion without --preview wrote no DEM"

[ "$failures" -eq 0 ] || exit 1
echo "without libpng: --preview refused with one line; conversions still work"
