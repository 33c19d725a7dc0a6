#!/usr/bin/env bash
# Whole runs of the Windows program under Wine against the Linux build's bytes and the goldens:
# - the option parser: the same output, messages and exit status for the same arguments;
# - the golden dialogues, answered as on Linux (LF, '/') and the Windows way (CR LF, '\');
#   DEM and transcript must match tests/golden byte for byte;
# - the command line for the same transfers, with the same arguments as the Linux build
#   (every record-end form the Linux build lists in its --help), DEM for DEM, and the goldens
#   the command line writes;
# - the sample and the whole 30 m and 10 m quads in every INPUT form (directory, prefix and
#   module path with backslashes, .tar.gz), and --preview, against the Linux build;
# - their GeoTIFFs (LZW and none) against the Linux build's, in a file and on standard output;
# - an existing OUTPUT replaced only by a whole DEM, a module named as OUTPUT refused, a preview
#   that is OUTPUT by another spelling refused, -d names compared without case, the DEM on
#   standard output untranslated, UTF-8 names;
# - the dialogue on a console (a terminal), and Ctrl-C there and while the DEM is written.
# Usage: wine.sh <kelvane2.exe> <Linux kelvane2> <write_golden_transfers> <make_sample> <golden>
# WINEPREFIX and WINEDEBUG come from the caller (scripts/windows.sh).
set -euo pipefail

if [ $# -ne 5 ]; then
    echo "usage: wine.sh <kelvane2.exe> <Linux kelvane2> <write_golden_transfers> <make_sample> <golden>" >&2
    exit 2
fi
exe=$(realpath "$1")
linux=$(realpath "$2")
writer=$(realpath "$3")
make_sample=$(realpath "$4")
golden=$(realpath "$5")

here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# same <what> <expected file> <file>: byte for byte, naming the first difference.
same() {
    if [ ! -f "$3" ]; then
        fail "$1: $3 was not written"
    elif ! cmp "$2" "$3" >/dev/null 2>&1; then
        fail "$1: $3 differs from $2: $(cmp "$2" "$3" 2>&1 | head -n 1)"
    fi
}
# win ARGS...: the Windows program, its exit status in $status.
win() {
    status=0
    wine "$exe" "$@" || status=$?
}
# answer unix|windows <prefix> <output>: the dialogue's answers, a key first and last; the
# Windows way with CR LF line ends and backslashes.
answer() {
    if [ "$1" = unix ]; then
        printf '\n%s\n%s\n\n' "t/$2" "$3"
    else
        printf '\r\n%s\r\n%s\r\n\r\n' "t\\$2" "$3"
    fi
}
# dialogue_dem <prefix> <output>: the DEM the Linux build's dialogue writes (its record ends
# are those of the dialogue, not the command line's).
dialogue_dem() {
    printf '\n%s\n%s\n\n' "$1" "$2" | "$linux" >/dev/null
}
backslashes() {
    printf '%s' "${1//\//\\}"
}

"$writer" . >cases
"$make_sample" sample
"$make_sample" --full full
record_ends=("")
if "$linux" --help | grep -q -- '--record-ends'; then
    record_ends=(none lf crlf)
fi

echo "== the option parser"
# parse ARGS...: both builds read the same arguments the same way, each run ending in the help,
# the version or a usage error, so that no file is looked for: the same standard output,
# standard error and exit status. Again with POSIXLY_CORRECT set, which would make a getopt
# parser stop at the first operand.
parse() {
    local posixly expected got
    for posixly in "" 1; do
        expected=0
        POSIXLY_CORRECT=$posixly "$linux" "$@" >linux.out 2>linux.err || expected=$?
        got=0
        POSIXLY_CORRECT=$posixly wine "$exe" "$@" >win.out 2>win.err || got=$?
        case $expected in
            0) [ -s linux.out ] || fail "parse $*: the Linux build converted" ;;
            2) ;;
            *) fail "parse $*: the Linux build exited $expected, neither for help nor for usage" ;;
        esac
        [ "$got" = "$expected" ] || fail "parse $* ${posixly:+(POSIXLY_CORRECT)}: exit status $got, expected $expected"
        same "parse $* ${posixly:+(POSIXLY_CORRECT)}: standard output" linux.out win.out
        same "parse $* ${posixly:+(POSIXLY_CORRECT)}: standard error" linux.err win.err
    done
    rm -f linux.out linux.err win.out win.err
}
before=$failures
parse --help
parse -h
parse --version
parse -qhx
parse a b c --help -x
parse --version --help
parse a b -q --help
parse a -q b -z
parse -- -q
parse -
parse ""
parse a
parse a b c
parse -q
parse -x a b
parse -qy a b
parse -é a b
parse --frob
parse ---
parse --he
parse --vers
parse --HELP
parse --help=yes
parse --version=
parse --z-res 0.1 a b
parse --record=lf a b
parse --prev=p.png a b
parse -z
parse -qz
parse -z 0.5 a b
parse -z0.001 a b
parse -z "" a b
parse --z-resolution=.1 a b
parse --z-resolution= a b
parse -z 1 -z
parse -z 0.1 --z-resolution 0.1 a b
parse --record-ends
parse --record-ends CRLF a b
parse --record-ends= a b
parse --record-ends lf --record-ends
parse -d
parse -d out
parse -d out -qd
parse --preview
parse --preview "" a b
parse --preview= a b
parse --preview - a b
parse --preview p.png -d out a
parse --preview a.png --preview
[ "$failures" != "$before" ] || echo "ok: the option parser"

echo "== golden dialogues"
while read -r name prefix resolution ends; do
    [ -z "$resolution" ] || continue
    before=$failures
    for form in unix windows; do
        rm -f "$name.dem"
        status=0
        answer "$form" "$prefix" "$name.dem" | wine "$exe" >"$name.txt" 2>"$name.err" || status=$?
        [ "$status" = 0 ] || fail "$name ($form answers): exit status $status"
        [ ! -s "$name.err" ] || fail "$name ($form answers): standard error: $(head -c 200 "$name.err")"
        same "$name ($form answers) DEM" "$golden/$name.dem" "$name.dem"
        same "$name ($form answers) transcript" "$golden/$name.txt" "$name.txt"
    done
    [ "$failures" != "$before" ] || echo "ok: $name"
done <cases

echo "== golden transfers on the command line"
# compare <name> ARGS...: the same arguments to both builds, DEM for DEM; the Windows program
# is given the transfer's path with a backslash.
compare() {
    local name=$1
    shift
    "$linux" "$@" "t/$prefix" linux.dem
    win "$@" "t\\$prefix" win.dem
    [ "$status" = 0 ] || fail "$name $*: exit status $status"
    same "$name $*" linux.dem win.dem
}
while read -r name prefix resolution ends; do
    before=$failures
    if [ -n "$resolution" ]; then
        # A golden the command line writes: at its z resolution, with its record ends.
        compare "$name" -q -z "$resolution" --record-ends "$ends"
        same "$name against the golden" "$golden/$name.dem" win.dem
    else
        for form in "${record_ends[@]}"; do
            if [ -z "$form" ]; then
                compare "$name" -q
            else
                compare "$name" -q --record-ends "$form"
            fi
        done
    fi
    rm -f linux.dem win.dem
    [ "$failures" != "$before" ] || echo "ok: $name ${resolution:+-z $resolution --record-ends $ends}"
done <cases

echo "== the sample and whole quads in every INPUT form"
for transfer in sample/1107 full/1107/1107 full/3814/3814; do
    directory=${transfer%/*}
    digits=${transfer##*/}
    "$linux" -q "$transfer" expected.dem
    tar -czf "$digits.tar.gz" -C "$directory" .
    before=$failures
    # Wine's drive Z: is the Unix root, and the working folder lies on it.
    for input in "$(backslashes "$directory")" "$(backslashes "$transfer")" \
        "$(backslashes "$transfer")CEL0.DDF" "$(backslashes "$transfer")xref.ddf" \
        "Z:$(backslashes "$transfer")" "\\\\?\\Z:$(backslashes "$work/$transfer")" "$digits.tar.gz"; do
        win -q "$input" "got.dem"
        [ "$status" = 0 ] || fail "$input: exit status $status"
        same "$input" expected.dem got.dem
        rm -f got.dem
    done
    "$linux" -q --preview expected.png "$transfer" expected.dem
    win -q --preview got.png "$(backslashes "$transfer")" got.dem
    same "$transfer --preview" expected.png got.png
    rm -f expected.* got.* "$digits.tar.gz"
    [ "$failures" != "$before" ] || echo "ok: $transfer"
done

echo "== GeoTIFFs against the Linux build"
# LZW and no compression give the Linux build's bytes, in a file and on standard output alike;
# DEFLATE goes through zlib here and through libdeflate in Debian's libtiff, so only its pixels
# agree.
for transfer in sample/1107 full/1107/1107 full/3814/3814; do
    before=$failures
    for compression in lzw none; do
        "$linux" -q --compress "$compression" "$transfer" expected.tif
        win -q --compress "$compression" "$(backslashes "$transfer")" got.tif
        [ "$status" = 0 ] || fail "$transfer --compress $compression: exit status $status"
        same "$transfer --compress $compression" expected.tif got.tif
        status=0
        wine "$exe" -q --format gtiff --compress "$compression" "$(backslashes "$transfer")" - \
            >stdout.tif || status=$?
        [ "$status" = 0 ] || fail "$transfer GeoTIFF on standard output: exit status $status"
        same "$transfer --compress $compression on standard output" expected.tif stdout.tif
    done
    win -q --compress deflate "$(backslashes "$transfer")" got.tif
    [ "$status" = 0 ] && [ -s got.tif ] || fail "$transfer --compress deflate: exit status $status"
    rm -f expected.tif got.tif stdout.tif
    [ "$failures" != "$before" ] || echo "ok: $transfer as a GeoTIFF"
done

echo "== names outside the code page"
"$linux" -q sample/1107 expected.dem
mkdir -p "Höhen 標高"
cp sample/1107*.ddf "Höhen 標高/"
before=$failures
win -q 'Höhen 標高\1107' 'Höhen 標高\Ergebnis é.dem'
[ "$status" = 0 ] || fail "a non-ASCII INPUT and OUTPUT: exit status $status"
same "a non-ASCII INPUT and OUTPUT" expected.dem "Höhen 標高/Ergebnis é.dem"
status=0
printf '\r\nHöhen 標高\\1107\r\nHöhen 標高\\dialog é.dem\r\n\r\n' | wine "$exe" >/dev/null 2>&1 ||
    status=$?
[ "$status" = 0 ] || fail "a non-ASCII dialogue: exit status $status"
dialogue_dem sample/1107 dialogue_expected.dem
same "a non-ASCII dialogue" dialogue_expected.dem "Höhen 標高/dialog é.dem"
"$linux" -q --preview expected.png sample/1107 expected.dem
win -q --preview 'Höhen 標高\Relief é.png' 'Höhen 標高\1107' 'Höhen 標高\relief.dem'
same "a non-ASCII --preview name" expected.png "Höhen 標高/Relief é.png"
rm -f expected.dem expected.png dialogue_expected.dem
[ "$failures" != "$before" ] || echo "ok: UTF-8 names in the dialogue, on the command line, for --preview"

echo "== the output file"
"$linux" -q sample/1107 expected.dem
# Replaced when the new DEM is whole; left as it was, with nothing beside it, when the run fails.
mkdir out broken
printf 'old DEM\r\n' >out/old.dem
cp out/old.dem old.dem
win -q 'sample\1107' 'out\old.dem'
same "an existing OUTPUT replaced" expected.dem out/old.dem
cp old.dem out/old.dem
cp sample/1107*.ddf broken/
head -c 1000 sample/1107cel0.ddf >broken/1107cel0.ddf
printf 'garbage' >broken/1107ldef.ddf
win -q 'broken\1107' 'out\old.dem'
[ "$status" = 1 ] || fail "a broken transfer: exit status $status, expected 1"
same "OUTPUT kept after a failed run" old.dem out/old.dem
[ "$(ls -A out)" = old.dem ] || fail "left beside OUTPUT: $(ls -A out | tr '\n' ' ')"
# A module named as OUTPUT, in any spelling, is refused and stays as it was.
cp sample/1107cel0.ddf cel0.copy
for output in 'sample\1107cel0.ddf' 'SAMPLE\1107CEL0.DDF' 'sample/./1107Cel0.ddf'; do
    win -q 'sample\1107' "$output"
    [ "$status" = 1 ] || fail "module $output as OUTPUT: exit status $status, expected 1"
done
same "the module named as OUTPUT" cel0.copy sample/1107cel0.ddf
status=0
printf '\r\nsample\\1107\r\nSAMPLE\\1107CEL0.DDF\r\ndialogue.dem\r\n\r\n' | wine "$exe" >dialogue.txt 2>&1 ||
    status=$?
[ "$status" = 0 ] || fail "the dialogue asked again for OUTPUT: exit status $status"
dialogue_dem sample/1107 dialogue_expected.dem
same "the dialogue's DEM after a refused OUTPUT" dialogue_expected.dem dialogue.dem
same "the module named in the dialogue" cel0.copy sample/1107cel0.ddf
# A preview that is OUTPUT, a file not there yet, by another spelling is refused and nothing
# is written: the \\?\ and \\.\ forms, the letters in another case, ".\".
for preview in "\\\\?\\Z:$(backslashes "$work")\\new.dem" "\\\\.\\Z:$(backslashes "$work")\\new.dem" \
    'NEW.DEM' '.\new.dem'; do
    win -q --preview "$preview" 'sample\1107' new.dem
    [ "$status" = 1 ] || fail "--preview $preview with OUTPUT new.dem: exit status $status, expected 1"
    [ -z "$(ls -A | grep -i '^new\.dem$')" ] ||
        fail "--preview $preview with OUTPUT new.dem: $(ls -A | grep -i '^new\.dem$') was written"
    rm -f new.dem NEW.DEM
done
# -d with prefixes that differ only in case: one DEM name, so the second is refused and the
# first DEM stays.
mkdir lower upper batch
for module in sample/1107*.ddf; do
    suffix=${module#sample/1107}
    cp "$module" "lower/ab12$suffix"
    cp "$module" "upper/AB12${suffix^^}"
done
"$linux" -q lower/ab12 expected_ab12.dem
win -q -d batch 'lower\ab12' 'upper\AB12'
[ "$status" = 1 ] || fail "-d with prefixes ab12 and AB12: exit status $status, expected 1"
[ "$(ls -A batch)" = ab12.dem ] || fail "-d with prefixes ab12 and AB12 wrote: $(ls -A batch | tr '\n' ' ')"
same "-d with prefixes ab12 and AB12" expected_ab12.dem batch/ab12.dem
# Standard output is binary: the DEM's CR LF stay as they are.
status=0
wine "$exe" -q 'sample\1107' - >stdout.dem || status=$?
[ "$status" = 0 ] || fail "OUTPUT -: exit status $status"
same "the DEM on standard output" expected.dem stdout.dem
[ "$failures" != 0 ] || echo "ok: the output file"

echo "== the dialogue on a console"
# Started on a terminal, the program has a console; the Linux dialogue's DEM is the one to get.
dialogue_dem sample/1107 console_expected.dem
python3 "$here/wine_console.py" "$exe" 'Höhen 標高\1107' console_expected.dem ||
    failures=$((failures + 1))

echo "== Ctrl-C while the DEM is written"
# The Linux build's transcript of the same dialogue tells how much is printed up to the
# output prompt.
printf '\nsample/1107\nprompt.dem\n\n' | "$linux" >prompt.txt
python3 "$here/wine_interrupt.py" "$exe" 'sample\1107' prompt.txt || failures=$((failures + 1))

if [ "$failures" != 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "all Wine runs match"
