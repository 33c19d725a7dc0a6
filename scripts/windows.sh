#!/usr/bin/env bash
# Cross-builds the Windows program build-windows/kelvane2.exe (x86-64, one statically linked
# file) with MinGW-w64, and runs it under Wine.
#   scripts/windows.sh [--test] [--package]
# --test     also builds the Windows test suite and runs it under Wine
# --package  writes build-windows/kelvane2-VERSION-windows-x86_64.zip: the program, a README
#            and the manual page as plain text
# It installs what is missing with apt-get. libarchive (gzip and tar only), libpng and libtiff
# (zlib its only codec library) have no MinGW packages in Debian: they are built for the target
# from Debian's source packages (libtiff from the revision of the machine's libtiff6), and
# googletest from the sources the googletest package installs. All four are cached under
# build-windows/deps, so a second run builds only the project.
set -euo pipefail
cd "$(dirname "$0")/.."

test=0
package=0
for arg in "$@"; do
    case "$arg" in
        --test) test=1 ;;
        --package) package=1 ;;
        *)
            echo "usage: scripts/windows.sh [--test] [--package]" >&2
            exit 2
            ;;
    esac
done

root=$(pwd)
build=$root/build-windows
deps=$build/deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triplet=x86_64-w64-mingw32
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

wanted=(cmake g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 googletest dpkg-dev)
[ "$package" -eq 0 ] || wanted+=(zip man-db bsdextrautils)
[ "$test" -eq 0 ] || wanted+=(python3)
bash scripts/deps.sh "${wanted[@]}"

mkdir -p "$deps" "$prefix"
# Configure and build steps of the libraries are logged here, shown only when one fails.
quietly() {
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "failed: $* (log in $log)" >&2
        exit 1
    fi
}

# Debian's source package of a library, unpacked with Debian's patches into deps/src:
#   fetch_source SOURCE-PACKAGE DIRECTORY-PREFIX [VERSION]
# prints the unpacked directory. VERSION (a Debian version such as 4.5.0-6+deb12u5) asks for
# that revision, into a folder of its own; when the mirror does not serve it, the newest
# revision of the same upstream version is taken, and a line on standard error says so.
# Without VERSION the newest revision is taken. The deb-src entries, one for each deb entry of
# the machine's sources (its suites, security updates included), and the package lists they
# need live in deps/apt, a private apt state: the machine's own sources and lists are never
# changed. The entries are removed when done.
fetch_source() {
    local package=$1 name=$2 version=${3:-}
    local into=$deps/src
    [ -z "$version" ] || into=$deps/src/${package}_$version
    local found
    found=$(find "$into" -mindepth 1 -maxdepth 1 -type d -name "$name-*" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then
        echo "$found"
        return
    fi
    local apt=$deps/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$into"
    rm -f "$apt"/*.sources "$apt"/*.list
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$file" >"$apt/src-$(basename "$file")"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n -E 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt/src-sources.list"
    fi
    local options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Dir::State::status=/var/lib/dpkg/status")
    quietly "$deps/apt-update.log" apt-get "${options[@]}" update
    # The asked revision first, then the others of its upstream version, newest first; without
    # one, every revision the lists name, newest first. A mirror may list a revision whose files
    # it does not serve (here: the security suite's sources), so each is tried in turn.
    local asked=() other
    [ -z "$version" ] || asked=("$package=$version")
    for other in $(apt-cache "${options[@]}" showsrc "$package" | sed -n 's/^Version: //p' |
        sort -u -r -V); do
        if [ -z "$version" ] ||
            { [ "$other" != "$version" ] && [ "${other%-*}" = "${version%-*}" ]; }; then
            asked+=("$package=$other")
        fi
    done
    [ ${#asked[@]} -gt 0 ] || asked=("$package")
    local log=$deps/source-$package.log
    local wanted got=
    for wanted in "${asked[@]}"; do
        if (cd "$into" && apt-get "${options[@]}" source "$wanted" >"$log" 2>&1); then
            got=$wanted
            break
        fi
        # What a failed download left behind.
        find "$into" -mindepth 1 -maxdepth 1 -name "${package}_*" -delete
    done
    rm -f "$apt"/*.sources "$apt"/*.list
    if [ -z "$got" ]; then
        tail -n 20 "$log" >&2
        echo "failed: apt-get source ${asked[*]} (log in $log)" >&2
        exit 1
    fi
    if [ -n "$version" ] && [ "$got" != "${asked[0]}" ]; then
        echo "note: the mirror serves no source of $package $version; built from ${got#*=}" >&2
    fi
    find "$into" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n 1
}

# The Debian version of an installed binary package, such as 4.5.0-6+deb12u5 for libtiff6;
# empty when it is not installed.
installed_version() {
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true
}

cross_cmake() {
    cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@"
}

zlib=/usr/$triplet/lib/libz.a

if [ ! -f "$prefix/lib/libarchive_static.a" ]; then
    echo "== libarchive for the target"
    src=$(fetch_source libarchive libarchive)
    # The ZLIB_WINAPI test runs a target program, which a cross build cannot: it is answered
    # here (zlib for MinGW is built without WINAPI).
    quietly "$deps/libarchive-configure.log" cross_cmake -S "$src" -B "$deps/libarchive-build" \
        -DZLIB_LIBRARY="$zlib" -DZLIB_INCLUDE_DIR="/usr/$triplet/include" \
        -DZLIB_WINAPI_EXITCODE=1 -DZLIB_WINAPI_EXITCODE__TRYRUN_OUTPUT= \
        -DENABLE_TEST=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF \
        -DENABLE_OPENSSL=OFF -DENABLE_LZMA=OFF -DENABLE_BZip2=OFF -DENABLE_ZSTD=OFF \
        -DENABLE_LZ4=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_ICONV=OFF \
        -DENABLE_CNG=OFF -DENABLE_LIBB2=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF \
        -DENABLE_WERROR=OFF -DBUILD_SHARED_LIBS=OFF
    quietly "$deps/libarchive-build.log" cmake --build "$deps/libarchive-build" -j "$jobs" \
        --target archive_static
    mkdir -p "$prefix/lib" "$prefix/include"
    cp "$deps/libarchive-build/libarchive/libarchive_static.a" "$prefix/lib/"
    cp "$src/libarchive/archive.h" "$src/libarchive/archive_entry.h" "$prefix/include/"
fi

if [ ! -f "$prefix/lib/libpng16.a" ]; then
    echo "== libpng for the target"
    src=$(fetch_source libpng1.6 libpng1.6)
    quietly "$deps/libpng-configure.log" cross_cmake -S "$src" -B "$deps/libpng-build" \
        -DZLIB_LIBRARY="$zlib" -DZLIB_INCLUDE_DIR="/usr/$triplet/include" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
    quietly "$deps/libpng-build.log" cmake --build "$deps/libpng-build" -j "$jobs"
    quietly "$deps/libpng-install.log" cmake --install "$deps/libpng-build"
fi

# libtiff from the source of the revision the Linux build loads (libtiff6), with zlib as its
# only codec library: LZW, the predictors and deflate through zlib, nothing else. A change of
# the installed revision builds it again.
tiff_version=$(installed_version libtiff6)
[ -n "$tiff_version" ] || {
    echo "libtiff6 is not installed: bash scripts/deps.sh installs it" >&2
    exit 1
}
if [ "$(cat "$prefix/lib/libtiff.debian-version" 2>/dev/null)" != "$tiff_version" ]; then
    echo "== libtiff for the target (the source of libtiff6 $tiff_version)"
    src=$(fetch_source tiff tiff "$tiff_version")
    rm -rf "$deps/libtiff-build"
    quietly "$deps/libtiff-configure.log" cross_cmake -S "$src" -B "$deps/libtiff-build" \
        -DZLIB_LIBRARY="$zlib" -DZLIB_INCLUDE_DIR="/usr/$triplet/include" \
        -DBUILD_SHARED_LIBS=OFF -Dzlib=ON -Dlibdeflate=OFF -Djpeg=OFF -Dold-jpeg=OFF \
        -Djpeg12=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dcxx=OFF \
        -Dtiff-opengl=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF
    quietly "$deps/libtiff-build.log" cmake --build "$deps/libtiff-build" -j "$jobs"
    quietly "$deps/libtiff-install.log" cmake --install "$deps/libtiff-build"
    echo "$tiff_version" >"$prefix/lib/libtiff.debian-version"
fi

if [ "$test" -eq 1 ] && [ ! -f "$prefix/lib/libgtest.a" ]; then
    echo "== googletest for the target"
    quietly "$deps/googletest-configure.log" cross_cmake -S /usr/src/googletest \
        -B "$deps/googletest-build" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
        -Dgtest_disable_pthreads=OFF
    quietly "$deps/googletest-build.log" cmake --build "$deps/googletest-build" -j "$jobs"
    quietly "$deps/googletest-install.log" cmake --install "$deps/googletest-build"
fi

echo "== kelvane2.exe"
# The compile database (build-windows/compile_commands.json) is what clang-tidy reads the
# Windows forms of the platform layer through.
cross_cmake -S . -B "$build" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DKELVANE_BUILD_TESTS="$([ "$test" -eq 1 ] && echo ON || echo OFF)" >/dev/null
cmake --build "$build" -j "$jobs"
echo "built $build/kelvane2.exe"

if [ "$test" -eq 1 ]; then
    echo "== the Windows tests under Wine"
    export WINEPREFIX=$build/wine WINEDEBUG=-all
    # The prefix is made on the first start (about 8 s) and says so on standard error; made
    # here, it stays out of the runs whose output is compared.
    [ -d "$WINEPREFIX" ] || wine cmd /c exit >/dev/null 2>&1 || true
    failed=0
    for suite in "$build"/tests/kelvane_*_tests.exe; do
        echo "-- $(basename "$suite")"
        (cd "$build/tests" && wine "$suite" --gtest_brief=1) || failed=1
    done
    # The cross-built libtiff on its own: tiled LZW files with each predictor written and read
    # back under Wine, and byte for byte the files the machine's libtiff writes.
    echo "-- libtiff round trip"
    smoke=$build/libtiff-smoke
    rm -rf "$smoke"
    mkdir -p "$smoke/windows" "$smoke/linux"
    "${triplet}-gcc-posix" -std=c99 -O2 -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" \
        tests/platform/libtiff_round_trip.c "$prefix/lib/libtiff.a" "$zlib" -static \
        -o "$smoke/libtiff_round_trip.exe"
    gcc -std=c99 -O2 -Wall -Wextra -Wpedantic -Werror tests/platform/libtiff_round_trip.c -ltiff \
        -o "$smoke/libtiff_round_trip"
    if (cd "$smoke/windows" && wine ../libtiff_round_trip.exe .) &&
        "$smoke/libtiff_round_trip" "$smoke/linux"; then
        for f in int16.tif float32.tif; do
            cmp "$smoke/linux/$f" "$smoke/windows/$f" ||
                { echo "FAIL: $f differs between the Windows and the Linux libtiff" >&2; failed=1; }
        done
    else
        failed=1
    fi
    # The whole runs compare with the Linux build: its program, the golden transfers' writer
    # and the sample generator, from the CI preset's tree.
    cmake --preset ci >/dev/null
    cmake --build --preset ci -j "$jobs" --target kelvane2 write_golden_transfers make_sample
    bash tests/cli/wine.sh "$build/kelvane2.exe" build-ci/kelvane2 \
        build-ci/tests/write_golden_transfers build-ci/tools/make_sample tests/golden || failed=1
    [ "$failed" -eq 0 ] || {
        echo "Windows tests failed" >&2
        exit 1
    }
fi

if [ "$package" -eq 1 ]; then
    version=$(sed -n 's/^project(kelvane2 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    stage=$build/package/kelvane2-$version-windows-x86_64
    rm -rf "$build/package"
    mkdir -p "$stage"
    cp "$build/kelvane2.exe" "$stage/"
    # Plain text with CR LF line ends, as Windows editors show them.
    sed 's/$/\r/' README.md >"$stage/README.txt"
    MANWIDTH=80 man -l man/kelvane2.1 | col -bx | sed 's/$/\r/' >"$stage/kelvane2.txt"
    [ -s "$stage/kelvane2.txt" ] || {
        echo "the manual page did not render" >&2
        exit 1
    }
    zipfile=$build/kelvane2-$version-windows-x86_64.zip
    rm -f "$zipfile"
    (cd "$build/package" && zip -q -r -X "$zipfile" "kelvane2-$version-windows-x86_64")
    echo "wrote $zipfile"
fi
