#!/usr/bin/env bash
# Whole runs of the built converter through its dialogue: for each golden transfer the answers
# are piped in, and the DEM and the console transcript must match the goldens byte for byte.
# The goldens of a finer z resolution, and those of one transfer in each form of --record-ends,
# are written by the command line and compared likewise.
# A run whose DEM goes to /dev/full must report the failure and exit with status 1; where
# /dev/full cannot be written, that run is left out, and the last lines say so.
# Usage: golden.sh <kelvane2> <write_golden_transfers> <golden directory>
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: golden.sh <kelvane2> <write_golden_transfers> <golden directory>" >&2
    exit 2
fi
binary=$(realpath "$1")
writer=$(realpath "$2")
golden=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$writer" . >cases

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run <prefix> <output> <transcript>: one dialogue, its exit status left in $status.
run() {
    status=0
    printf '\n%s\n%s\n\n' "t/$1" "$2" | "$binary" >"$3" 2>"$3.err" || status=$?
    if [ -s "$3.err" ]; then
        fail "$3: the run wrote to standard error: $(head -c 200 "$3.err")"
    fi
}

first_prefix=
checked=()
while read -r name prefix resolution ends; do
    before=$failures
    if [ -n "$resolution" ]; then
        # Written by the command line, at its z resolution and with its record ends: quiet, so
        # nothing is printed.
        status=0
        "$binary" -q -z "$resolution" --record-ends "$ends" "t/$prefix" "$name.dem" \
            >"$name.out" 2>&1 || status=$?
        [ "$status" = 0 ] || fail "$name: exit status $status, expected 0"
        [ ! -s "$name.out" ] || fail "$name: the quiet run printed: $(head -c 200 "$name.out")"
        if [ ! -f "$name.dem" ]; then
            fail "$name: no DEM written"
        elif ! cmp "$name.dem" "$golden/$name.dem"; then
            fail "$name: DEM differs from $golden/$name.dem"
        fi
        [ "$failures" != "$before" ] || echo "ok: $name"
        checked+=("$name")
        continue
    fi
    [ -n "$first_prefix" ] || first_prefix=$prefix
    run "$prefix" "$name.dem" "$name.txt"
    [ "$status" = 0 ] || fail "$name: exit status $status, expected 0"
    if [ ! -f "$name.dem" ]; then
        fail "$name: no DEM written"
    elif ! cmp "$name.dem" "$golden/$name.dem"; then
        fail "$name: DEM differs from $golden/$name.dem"
    fi
    cmp "$name.txt" "$golden/$name.txt" || fail "$name: transcript differs from $golden/$name.txt"
    [ "$failures" != "$before" ] || echo "ok: $name"
    checked+=("$name")
done <cases
[ -n "$first_prefix" ] || fail "write_golden_transfers listed no case"

skipped=
if [ -w /dev/full ]; then
    before=$failures
    run "$first_prefix" /dev/full full_disk.txt
    [ "$status" = 1 ] || fail "full_disk: exit status $status, expected 1"
    cmp full_disk.txt "$golden/full_disk.txt" || fail "full_disk: transcript differs"
    [ "$failures" != "$before" ] || echo "ok: full_disk"
    checked+=(full_disk)
else
    skipped="full_disk (no writable /dev/full here)"
fi

echo "checked ${#checked[@]}: ${checked[*]}"
[ -z "$skipped" ] || echo "skipped: $skipped"
if [ "$failures" != 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "every checked golden run matches"
