#!/usr/bin/env bash
# The Debian package on a fresh Debian 12 amd64 machine: a root made by mmdebstrap (essential
# packages and apt, with this machine's Debian sources), entered with chroot, where
#   apt-get install ./kelvane2_VERSION_amd64.deb
# is followed by the sample (sample/1107) converted to a DEM with its --preview picture, and to
# a GeoTIFF. The outputs must be byte for byte those the same program writes on this machine.
# Then, in a second fresh root, the package installed without its Recommends: the DEM is still
# written, and each feature whose library is missing is refused with a line naming it.
#   tests/package/fresh_install.sh [PACKAGE.deb]
# Without PACKAGE.deb it runs scripts/package.sh and takes the package it writes. Needs root
# (chroot, mounts). The bootstrapped root is kept as a tar file in build-package/fresh-root and
# made again when a week old; each run unpacks a copy of its own and removes it when done.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh_install.sh makes a chroot: run it as root" >&2
    exit 1
fi
if [ $# -gt 1 ]; then
    echo "usage: tests/package/fresh_install.sh [PACKAGE.deb]" >&2
    exit 2
fi
if [ $# -eq 1 ]; then
    deb=$(realpath "$1")
else
    bash scripts/package.sh
    deb=$(find "$source_dir/build-package" -maxdepth 1 -name 'kelvane2_*.deb' | head -n 1)
fi
[ -f "$deb" ] || {
    echo "no package: $deb" >&2
    exit 1
}
deb_name=$(basename "$deb")

cache=$source_dir/build-package/fresh-root
tarball=$cache/bookworm-amd64.tar
mkdir -p "$cache"
if ! command -v mmdebstrap >/dev/null 2>&1; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
        --no-install-recommends mmdebstrap
fi
if [ -z "$(find "$tarball" -mtime -7 2>/dev/null)" ]; then
    echo "== a fresh Debian 12 root (mmdebstrap)"
    start=$(date +%s)
    # The machine's own apt sources (Debian's suites, updates and security) become the root's.
    sources=()
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources; do
        [ ! -f "$file" ] || sources+=("$file")
    done
    mmdebstrap --quiet --mode=root --variant=apt --architectures=amd64 --format=tar bookworm \
        "$tarball.part" "${sources[@]}"
    mv "$tarball.part" "$tarball"
    echo "bootstrapped in $(($(date +%s) - start)) s"
fi

work=$(mktemp -d "$cache/run.XXXXXX")
# The mounts live in the chroot's own mount namespace and end with it, so removing the copy
# never reaches through them into the machine's /proc.
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# same <what> <expected file> <file>: byte for byte, naming the first difference.
same() {
    if [ ! -f "$3" ]; then
        fail "$1: $(basename "$3") was not written"
    elif ! cmp "$2" "$3" >"$work/cmp.txt" 2>&1; then
        fail "$1: $(cat "$work/cmp.txt")"
    fi
}

# What the packaged program writes on this machine, with this machine's libraries.
mkdir -p "$work/here"
dpkg-deb -x "$deb" "$work/here/files"
here=$work/here/files/usr/bin/kelvane2
"$here" -q --preview "$work/here/1107.png" sample/1107 "$work/here/1107.dem"
# Until the GeoTIFF writer is in, --format is an unknown option, and the .tif steps are left
# out. Any other answer means a writer, whose steps must then pass.
probe=$("$here" --format gtiff 2>&1 || true)
geotiff=1
case "$probe" in
    *"--format: unknown option"*)
        geotiff=0
        echo "note: this kelvane2 does not know --format: the .tif steps are left out"
        ;;
    *) "$here" -q sample/1107 "$work/here/1107.tif" ;;
esac

# fresh_root NAME: a copy of the bootstrapped root in $work/NAME, holding the package, the
# sample and a tar.gz of it in /root.
fresh_root() {
    local root=$work/$1
    mkdir -p "$root"
    tar -xf "$tarball" -C "$root"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    cp "$deb" "$root/root/"
    mkdir -p "$root/root/sample"
    cp sample/1107*.ddf "$root/root/sample/"
    (cd sample && tar -czf "$root/root/1107.tar.gz" 1107*.ddf)
}

# in_root NAME SCRIPT: runs SCRIPT with bash as root in /root of the copy, with a clean
# environment, its own /proc, and its processes ended with it.
in_root() {
    local root=$work/$1
    printf '%s\n' "$2" >"$root/root/steps.sh"
    # shellcheck disable=SC2016 # expanded by the shell inside
    unshare --mount --pid --fork --kill-child -- /bin/sh -c '
        mount -t proc proc "$1/proc" &&
        { mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts" 2>/dev/null || true; } &&
        exec chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
            DEBIAN_FRONTEND=noninteractive GEOTIFF="$2" DEB="$3" \
            /bin/bash -c "cd /root && exec /bin/bash ./steps.sh"' sh "$root" "$geotiff" "$deb_name"
}

echo "== apt-get install ./$deb_name, then the sample to .dem, --preview .png and .tif"
start=$(date +%s)
fresh_root full
# shellcheck disable=SC2016 # the steps run in the root
if in_root full '
set -euo pipefail
apt-get update -qq
apt-get install -y -q "./$DEB"
echo "--- installed: $(dpkg-query -W -f="\${Package} \${Version}, " kelvane2 libarchive13 libpng16-16 libtiff6)"
ls -l /usr/share/man/man1/kelvane2.1.gz
set -x
kelvane2 --version
kelvane2 --preview 1107.png sample/1107 1107.dem
if [ "$GEOTIFF" = 1 ]; then kelvane2 sample/1107 1107.tif; fi
'; then
    same "DEM" "$work/here/1107.dem" "$work/full/root/1107.dem"
    same "preview" "$work/here/1107.png" "$work/full/root/1107.png"
    [ "$geotiff" -eq 0 ] || same "GeoTIFF" "$work/here/1107.tif" "$work/full/root/1107.tif"
else
    fail "the install and the conversions in the fresh root"
fi
echo "fresh root, install and conversions: $(($(date +%s) - start)) s"

echo "== without the Recommends: the DEM written, each feature without its library refused"
start=$(date +%s)
fresh_root bare
# refused WORD OUTPUT COMMAND...: COMMAND fails with one line on standard error that names
# the missing library (WORD), and OUTPUT is not written.
# shellcheck disable=SC2016 # the steps run in the root
if in_root bare '
set -uo pipefail
apt-get update -qq && apt-get install -y -q --no-install-recommends "./$DEB" || exit 1
status=0
for library in libarchive13 libpng16-16 libtiff6; do
    if dpkg-query -W -f="\${Status}" "$library" 2>/dev/null | grep -q "install ok installed"; then
        echo "FAIL: $library is installed without the Recommends"
        status=1
    fi
done
refused() {
    local word=$1 out=$2
    shift 2
    "$@" 2>err.txt
    local code=$?
    echo "\$ $* -> exit $code: $(cat err.txt)"
    if [ "$code" -eq 0 ] || [ "$(wc -l <err.txt)" -ne 1 ] || ! grep -q "$word" err.txt ||
        [ -e "$out" ]; then
        echo "FAIL: not refused with one line naming $word, or $out written"
        status=1
    fi
}
kelvane2 sample/1107 1107.dem || { echo "FAIL: no DEM without the Recommends"; status=1; }
refused libpng nopng.dem kelvane2 --preview 1107.png sample/1107 nopng.dem
refused libarchive noarchive.dem kelvane2 1107.tar.gz noarchive.dem
if [ "$GEOTIFF" = 1 ]; then refused libtiff 1107.tif kelvane2 sample/1107 1107.tif; fi
exit $status
'; then
    same "DEM without the Recommends" "$work/here/1107.dem" "$work/bare/root/1107.dem"
else
    fail "the install without the Recommends, or a refusal"
fi
echo "fresh root without the Recommends: $(($(date +%s) - start)) s"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "fresh install: $deb_name installs on Debian 12; the DEM, preview$([ "$geotiff" -eq 0 ] || echo " and GeoTIFF") match this machine's"
