#!/usr/bin/env bash
# The program loads no library it does not call, the maths library above all: the C library
# formats its numbers and the program rounds and takes square roots itself, and loading the
# maths library would add to the start of every run.
# Usage: libraries.sh <objdump> <kelvane2>
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: libraries.sh <objdump> <kelvane2>" >&2
    exit 2
fi
objdump=$1
binary=$2

needed=$("$objdump" -p "$binary" | awk '$1 == "NEEDED" { print $2 }')
if printf '%s\n' "$needed" | grep -q '^libm\.so'; then
    echo "FAIL: kelvane2 needs the maths library; it needs:"
    printf '%s\n' "$needed"
    exit 1
fi
echo "libraries: kelvane2 needs $(printf '%s ' $needed)and not the maths library"
