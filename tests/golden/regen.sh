#!/usr/bin/env bash
# Regenerates the goldens from a build: runs the built converter through its dialogue on each
# golden transfer and stores the DEM and the console transcript here. Never run by CI; check a
# new golden by hand against tests/golden/README before committing it.
# Usage: tests/golden/regen.sh <build directory>
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: regen.sh <build directory>" >&2
    exit 2
fi
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
binary=$build/kelvane2
writer=$build/tests/write_golden_transfers
for tool in "$binary" "$writer"; do
    [ -x "$tool" ] || { echo "not built: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$writer" . >cases

first_prefix=
while read -r name prefix resolution ends; do
    status=0
    if [ -n "$resolution" ]; then
        # The command line, at its z resolution and with its record ends, quiet: the DEM alone
        # is the golden.
        "$binary" -q -z "$resolution" --record-ends "$ends" "t/$prefix" "$name.dem" || status=$?
        files=$name.dem
    else
        [ -n "$first_prefix" ] || first_prefix=$prefix
        printf '\n%s\n%s\n\n' "t/$prefix" "$name.dem" | "$binary" >"$name.txt" || status=$?
        files="$name.dem $name.txt"
    fi
    if [ "$status" != 0 ] || [ ! -f "$name.dem" ]; then
        echo "$name: exit status $status; goldens left as they were" >&2
        exit 1
    fi
    # shellcheck disable=SC2086
    cp $files "$here/"
    echo "$name: $(stat -c %s "$name.dem") bytes"
done <cases

status=0
printf '\n%s\n%s\n\n' "t/$first_prefix" /dev/full | "$binary" >full_disk.txt || status=$?
if [ "$status" != 1 ]; then
    echo "full_disk: exit status $status, expected 1; golden left as it was" >&2
    exit 1
fi
cp full_disk.txt "$here/"
echo "full_disk: transcript stored"
