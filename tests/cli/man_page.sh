#!/usr/bin/env bash
# The manual page: man renders it without a single troff warning, and its OPTIONS section has
# an entry for every option that kelvane2 --help shows. Skipped (status 77) without man.
# Usage: man_page.sh <kelvane2> <kelvane2.1>
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: man_page.sh <kelvane2> <kelvane2.1>" >&2
    exit 2
fi
binary=$1
page=$2

if ! command -v man >/dev/null 2>&1; then
    echo "SKIP: no man on this machine"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
LC_ALL=C MANWIDTH=80 man --warnings=w -l "$page" >"$work/page.txt" 2>"$work/warnings" || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/warnings" ]; then
    echo "FAIL: man -l $page exited with $status and said:"
    cat "$work/warnings"
    exit 1
fi
if ! grep -q '^SYNOPSIS' "$work/page.txt"; then
    echo "FAIL: the rendered page has no SYNOPSIS:"
    head -20 "$work/page.txt"
    exit 1
fi

# Wide enough that no option is hyphenated or broken across lines.
LC_ALL=C MANWIDTH=250 man -l "$page" >"$work/wide.txt" 2>/dev/null

# Entries of the OPTIONS section: tag lines indented by seven spaces ("-d OUTDIR",
# "-h, --help"), each option the first word of a comma-separated part.
sed -n '/^OPTIONS$/,/^[A-Z]/p' "$work/wide.txt" |
    grep -E '^       -' |
    sed -E 's/^       //; s/  .*$//' |
    tr ',' '\n' |
    awk '{ print $1 }' |
    sort -u >"$work/documented"

# Options in the help: words of the usage and option lines that start with a dash.
"$binary" --help >"$work/help.txt"
tr ' []|,' '\n' <"$work/help.txt" | grep -E '^(--?[a-z][a-z-]*|--)$' | sort -u >"$work/offered"
if [ ! -s "$work/offered" ]; then
    echo "FAIL: no option found in kelvane2 --help"
    exit 1
fi

missing=$(comm -23 "$work/offered" "$work/documented")
if [ -n "$missing" ]; then
    echo "FAIL: options in --help without an entry under OPTIONS in $page:"
    echo "$missing"
    echo "entries found:"
    cat "$work/documented"
    exit 1
fi
echo "man page: renders without warnings; documents $(wc -l <"$work/offered") options of --help"
