#!/usr/bin/env bash
# Writes the Debian package build-package/kelvane2_VERSION_ARCH.deb (amd64 on this machine):
# /usr/bin/kelvane2 and its manual page, from a release build made here.
#   scripts/package.sh
# libarchive, libpng and libtiff are loaded while the program runs, when a run first needs
# them, so no tool can see them in the binary: their packages are named here by hand. Without
# one of them the program refuses only what needs it (.tar.gz transfers, --preview, GeoTIFF
# output) and converts everything else, so they are Recommends (apt installs them by default,
# and --no-install-recommends leaves them out). Depends holds what the loader needs to start
# the program at all, the C library, as dpkg-shlibdeps finds it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh dpkg-dev
root=$(pwd)
build=$root/build-package
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

# The package's program must read archives, write previews and GeoTIFF files: a library CMake
# does not find is a warning there, and a failure here.
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DKELVANE_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    exit 1
}
if grep -q 'CMake Warning' "$build/configure.log"; then
    cat "$build/configure.log" >&2
    echo "the packaged program would lack a feature: install what the warning names" >&2
    exit 1
fi
cmake --build "$build" -j "$jobs" --target kelvane2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[ -n "$version" ] || {
    echo "no project version in $build/CMakeCache.txt" >&2
    exit 1
}

stage=$build/stage
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --strip >/dev/null
# Debian keeps manual pages compressed; -n leaves the name and time out of the gzip header.
gzip -9n "$stage/usr/share/man/man1/kelvane2.1"
expected=$'./usr/bin/kelvane2\n./usr/share/man/man1/kelvane2.1.gz'
installed=$(cd "$stage" && find . -type f | sort)
[ "$installed" = "$expected" ] || {
    echo "the install step wrote other files than the program and its page:" >&2
    echo "$installed" >&2
    exit 1
}
find "$stage" -type d -exec chmod 0755 {} +
chmod 0644 "$stage/usr/share/man/man1/kelvane2.1.gz"
chmod 0755 "$stage/usr/bin/kelvane2"

# dpkg-shlibdeps reads the package's name from a debian/control file of its own.
shlibs=$build/shlibs
rm -rf "$shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: kelvane2\n\nPackage: kelvane2\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O -e"$stage/usr/bin/kelvane2" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || {
    echo "dpkg-shlibdeps found no dependencies for the program" >&2
    exit 1
}

maintainer_name=$(git config user.name 2>/dev/null || echo "kelvane2 maintainers")
maintainer_mail=$(git config user.email 2>/dev/null || echo "kelvane2@localhost")
mkdir -p "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: kelvane2
Version: $version
Architecture: $arch
Maintainer: $maintainer_name <$maintainer_mail>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Recommends: libarchive13, libpng16-16, libtiff6
Section: science
Priority: optional
Description: converter of USGS SDTS elevation transfers to DEM and GeoTIFF
 kelvane2 converts USGS SDTS raster transfers (the six module files of a
 quadrangle, the folder that holds them, or the .tar.gz archive they were
 distributed in) to the USGS native DEM format, and to GeoTIFF.
 .
 The recommended libraries are loaded only when a run needs them: libarchive
 for .tar.gz transfers, libpng for --preview pictures, libtiff for GeoTIFF
 output. Without one of them only that feature is refused.
CONTROL

deb=$build/kelvane2_${version}_$arch.deb
rm -f "$build"/kelvane2_*.deb
# The files' times are the last commit's, so a rebuild of the same commit differs only where
# the compiler's output does.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s) \
    dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "wrote $deb"
