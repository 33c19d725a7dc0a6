#!/usr/bin/env bash
# cmake --install into a fresh prefix: the program, which runs from there, and its manual page.
# Usage: install.sh <cmake> <build directory> <source directory>
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: install.sh <cmake> <build directory> <source directory>" >&2
    exit 2
fi
cmake=$1
build=$2
source=$3

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix/usr" >"$prefix/install.log"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

[ -x "$prefix/usr/bin/kelvane2" ] || fail "no executable $prefix/usr/bin/kelvane2"
version=$("$prefix/usr/bin/kelvane2" --version 2>&1 || true)
[ "$version" = "kelvane2 1.1.0" ] || fail "installed kelvane2 --version printed '$version'"
cmp "$source/man/kelvane2.1" "$prefix/usr/share/man/man1/kelvane2.1" ||
    fail "the installed manual page differs from man/kelvane2.1"
extra=$(cd "$prefix/usr" && find . -type f ! -path ./bin/kelvane2 ! -path ./share/man/man1/kelvane2.1)
[ -z "$extra" ] || fail "installed besides the program and its page: $extra"

if [ "$failures" -ne 0 ]; then
    cat "$prefix/install.log"
    exit 1
fi
echo "install: bin/kelvane2 and share/man/man1/kelvane2.1 under the prefix"
