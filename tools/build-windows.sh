#!/usr/bin/env bash
# Cross-builds icogen-convert for 64-bit Windows with Debian's mingw-w64 into
# build-windows/icogen-convert.exe, linked statically: it needs no DLL beside it.
#
#   tools/build-windows.sh [--tests [--linux ICOGEN_CONVERT]] [--zip]
#     --tests  also builds the test programs without Qt (icon, picture, convert, cli) and runs
#              them under Wine, with tests/windows/program_test.sh for the .exe itself
#     --linux  the Linux icogen-convert whose icons the .exe must match byte for byte
#     --zip    also writes build-windows/icogen-convert-VERSION-win64.zip: the .exe, README.txt,
#              LICENSE.txt and the libraries' licences
#
# zlib is Debian's libz-mingw-w64-dev. libpng, libjpeg-turbo, giflib and libdeflate are built
# from Debian's source packages, the versions bookworm ships: the script keeps a deb-src list and
# the package lists of its own under build-windows/apt/ (the machine's apt sources are left as
# they are), fetches them with `apt-get source --download-only`, checks every file against the
# SHA-256 checksums the .dsc lists, and unpacks them with dpkg-source, which applies Debian's
# patches.
# GoogleTest is built from the sources libgtest-dev installs in /usr/src/googletest. What is
# built is kept under build-windows/deps/, so a second run builds only icogen.
#
# Environment: ICOGEN_WINDOWS_BUILD (the build folder, default build-windows beside the sources),
# ICOGEN_DEBIAN_MIRROR (where the source packages come from, default http://deb.debian.org/debian).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tests=0
zip=0
linux=
while [ $# -gt 0 ]; do
    case "$1" in
        --tests) tests=1 ;;
        --zip) zip=1 ;;
        --linux) linux=$(realpath "$2"); shift ;;
        *) echo "usage: tools/build-windows.sh [--tests [--linux ICOGEN_CONVERT]] [--zip]" >&2
           exit 2 ;;
    esac
    shift
done

tools/install-packages.sh windows

out=${ICOGEN_WINDOWS_BUILD:-$root/build-windows}
mkdir -p "$out"
out=$(realpath "$out")
host=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
deps=$out/deps
jobs=$(nproc)
launcher=()
cc=($host-gcc-posix)
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cc=(ccache $host-gcc-posix)
fi
say() { echo "build-windows: $*" >&2; }

# The source packages, pinned: package, Debian version, and the upstream version that must stay
# the same when bookworm has since moved on to a newer Debian revision (a security update).
sources=(
    "libpng1.6 1.6.39-2+deb12u5 1.6.39"
    "libjpeg-turbo 1:2.1.5-2 2.1.5"
    "giflib 5.2.1-2.5+deb12u1 5.2.1"
    "libdeflate 1.14-1 1.14"
)

# --- fetching and checking the sources --------------------------------------------------------
apt_dir=$out/apt
apt_options=(-o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o APT::Sandbox::User=root)
apt_ready=0
apt_setup() {
    [ $apt_ready = 1 ] && return
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    local mirror=${ICOGEN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm main" \
        >"$apt_dir/sources.list"
    say "reading bookworm's source package list into $apt_dir"
    apt-get "${apt_options[@]}" update -qq
    apt_ready=1
}

# Checks each file the .dsc names against its SHA-256 sum there.
check_dsc() {
    local dsc=$1 folder
    folder=$(dirname "$dsc")
    awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0} on && NF == 3 {print $1 "  " $3}' \
        "$dsc" >"$dsc.sha256"
    [ -s "$dsc.sha256" ] || { say "$dsc lists no SHA-256 checksums"; return 1; }
    (cd "$folder" && sha256sum --quiet -c "$(basename "$dsc").sha256")
}

# Fetches and unpacks one source package into $out/src/NAME-UPSTREAM; prints that folder.
fetch_source() {
    local name=$1 version=$2 upstream=$3
    local tree=$out/src/$name-$upstream
    if [ ! -f "$tree/.unpacked" ]; then
        apt_setup
        local download=$out/src/download
        mkdir -p "$download"
        local want=$version
        if ! apt-cache "${apt_options[@]}" showsrc "$name" | grep -qx "Version: $version"; then
            want=$(apt-cache "${apt_options[@]}" showsrc "$name" | sed -n 's/^Version: //p' | head -1)
            case "$want" in
                *:$upstream-* | $upstream-*) say "$name $version is gone from bookworm; using $want" ;;
                *) say "bookworm has no $name $upstream (only ${want:-nothing})"; exit 1 ;;
            esac
        fi
        (cd "$download" && apt-get "${apt_options[@]}" source --download-only -qq "$name=$want" >&2)
        local dsc
        dsc=$(ls "$download/${name}_${want#*:}.dsc")
        check_dsc "$dsc" >&2
        rm -rf "$tree"
        # dpkg-source checks the sizes and checksums again (refusing a .dsc without SHA-256 ones)
        # and applies Debian's patches.
        # The maintainer's signature on the .dsc is not checked (Debian's keyrings are not
        # installed): the .dsc itself came through apt, checked against the signed Sources list.
        if ! dpkg-source --require-strong-checksums -x "$dsc" "$tree" >"$tree.log" 2>&1; then
            cat "$tree.log" >&2
            exit 1
        fi
        touch "$tree/.unpacked"
    fi
    echo "$tree"
}

# --- the libraries ----------------------------------------------------------------------------
cmake_lib() {
    local name=$1 source=$2
    shift 2
    cmake -S "$source" -B "$out/deps-build/$name" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps" -DICOGEN_WINDOWS_DEPS="$deps" "${launcher[@]}" "$@" >/dev/null
    cmake --build "$out/deps-build/$name" -j"$jobs" >/dev/null
    cmake --install "$out/deps-build/$name" >/dev/null
}

# static_lib NAME SOURCE_TREE C_FILE...: a library that comes with a Unix Makefile only, compiled
# file by file into $deps/lib/libNAME.a.
static_lib() {
    local name=$1 tree=$2 c o
    shift 2
    local build=$out/deps-build/$name objects=()
    mkdir -p "$build"
    for c in "$@"; do
        o=$build/$(basename "$(dirname "$c")")-$(basename "$c" .c).o
        "${cc[@]}" -O2 -Wall -c "$c" -I"$tree" -o "$o"
        objects+=("$o")
    done
    rm -f "$deps/lib/lib$name.a"
    $host-gcc-ar-posix rcs "$deps/lib/lib$name.a" "${objects[@]}"
}
built() { [ -f "$deps/.built-$1" ]; }
mark_built() { touch "$deps/.built-$1"; }
mkdir -p "$deps/lib" "$deps/include" "$deps/licenses"
zlib_options=(-DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include)

for entry in "${sources[@]}"; do
    read -r name version upstream <<<"$entry"
    built "$name-$upstream" && continue
    # Here, not inside fetch_source: that runs in a subshell, which would forget it was done.
    [ -f "$out/src/$name-$upstream/.unpacked" ] || apt_setup
    tree=$(fetch_source "$name" "$version" "$upstream")
    say "building $name $upstream for Windows"
    case "$name" in
        libpng1.6)
            cmake_lib libpng "$tree" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
                -DPNG_EXECUTABLES=OFF "${zlib_options[@]}"
            cp "$tree/LICENSE" "$deps/licenses/libpng.txt"
            ;;
        libjpeg-turbo)
            # With its SIMD code (nasm), as Debian builds it for Linux.
            cmake_lib libjpeg-turbo "$tree" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
                -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON
            cp "$tree/LICENSE.md" "$deps/licenses/libjpeg-turbo.md"
            cp "$tree/README.ijg" "$deps/licenses/libjpeg-turbo-README.ijg"
            ;;
        giflib)
            # giflib has only a Makefile for Unix: its library is eight C files.
            static_lib gif "$tree" "$tree"/{dgif_lib,egif_lib,gifalloc,gif_err,gif_font}.c \
                "$tree"/{gif_hash,openbsd-reallocarray,quantize}.c
            cp "$tree/gif_lib.h" "$deps/include/"
            cp "$tree/COPYING" "$deps/licenses/giflib.txt"
            ;;
        libdeflate)
            # libdeflate 1.14 has only a Makefile: its library is the C files in lib/, with the
            # CPU feature checks for x86 (the ARM ones compile to nothing here).
            static_lib deflate "$tree" "$tree"/lib/*.c "$tree"/lib/x86/*.c
            cp "$tree/libdeflate.h" "$deps/include/"
            cp "$tree/COPYING" "$deps/licenses/libdeflate.txt"
            ;;
    esac
    mark_built "$name-$upstream"
done
# zlib's licence is in its header: the comment at the top of zlib.h.
if [ ! -f "$deps/licenses/zlib.txt" ]; then
    sed -n '/^\/\* zlib.h/,/\*\//p' /usr/$host/include/zlib.h >"$deps/licenses/zlib.txt"
fi

gtest_version=$(dpkg-query -W -f='${Version}' libgtest-dev)
if [ "$tests" = 1 ] && ! built "googletest-$gtest_version"; then
    say "building GoogleTest $gtest_version for Windows"
    cmake_lib googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
    mark_built "googletest-$gtest_version"
fi

# --- icogen -----------------------------------------------------------------------------------
build=$out/icogen
test_option=OFF
[ "$tests" = 1 ] && test_option=ON
cmake -S "$root" -B "$build" -G "Unix Makefiles" --no-warn-unused-cli \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DICOGEN_WINDOWS_DEPS="$deps" -DCMAKE_PREFIX_PATH="$deps" \
    -DICOGEN_GUI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DICOGEN_TESTS=$test_option \
    -DICOGEN_LINUX_CONVERT="$linux" \
    "${zlib_options[@]}" "${launcher[@]}" >/dev/null
say "building icogen-convert.exe"
cmake --build "$build" -j"$jobs" --target icogen-convert >/dev/null
# Without its symbols: a third of the size.
$host-strip -o "$out/icogen-convert.exe" "$build/bin/icogen-convert.exe"

# Only Windows' own DLLs may be named: anything else would have to ship beside the .exe.
system_dlls='^(kernel32|user32|msvcrt|advapi32|shell32|ws2_32|bcrypt|ucrtbase|api-ms-win-.*)\.dll$'
unexpected=$($host-objdump -p "$out/icogen-convert.exe" | sed -n 's/^\s*DLL Name: //p' |
    tr 'A-Z' 'a-z' | grep -Ev "$system_dlls" || true)
if [ -n "$unexpected" ]; then
    say "icogen-convert.exe needs DLLs that Windows does not have: $unexpected"
    exit 1
fi
say "built $out/icogen-convert.exe"

# --- the tests under Wine ---------------------------------------------------------------------
# Console programs only: Wine needs no display for them.
wine_ready=0
wine_setup() {
    [ $wine_ready = 1 ] && return
    wine_ready=1
    export WINEPREFIX=$out/wine WINEARCH=win64 WINEDEBUG=-all LC_ALL=C.UTF-8
    # No Mono or Gecko installer: nothing here needs .NET or a browser engine.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/.ready" ]; then
        say "making the Wine prefix $WINEPREFIX"
        rm -rf "$WINEPREFIX"
        if ! wineboot -i >"$out/wineboot.log" 2>&1; then
            cat "$out/wineboot.log" >&2
            exit 1
        fi
        wineserver -w
        touch "$WINEPREFIX/.ready"
    fi
    # One Wine server for all the test programs (one already running for this prefix is used),
    # ended when the script ends.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    # Wine's own background programs (services.exe and those it starts) are started here, with no
    # output: started by a test they would keep its output open, and ctest would wait for them.
    wineboot </dev/null >/dev/null 2>&1 || true
    trap 'wineserver -k 2>/dev/null || true' EXIT
}

if [ "$tests" = 1 ]; then
    say "building the tests"
    cmake --build "$build" -j"$jobs" >/dev/null
    wine_setup
    ctest --test-dir "$build" --output-on-failure
fi

# --- the zip ----------------------------------------------------------------------------------
if [ "$zip" = 1 ]; then
    version=$(sed -n 's/^#define ICOGEN_VERSION "\(.*\)"$/\1/p' "$build/generated/icogen/version.h")
    name=icogen-convert-$version-win64
    stage=$out/zip/$name
    rm -rf "$out/zip" "$out/$name.zip"
    mkdir -p "$stage/licenses"
    cp "$out/icogen-convert.exe" "$stage/"
    # Text files with Windows' line ends, so that Notepad shows them right.
    crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
    # The options and exit codes as the program itself gives them.
    wine_setup
    wine "$out/icogen-convert.exe" --help >"$out/zip/help.txt"
    sed -e "s/@VERSION@/$version/g" -e "/@HELP@/{r $out/zip/help.txt" -e "d}" \
        "$root/packaging/windows/README.txt.in" >"$out/zip/README.txt"
    rm "$out/zip/help.txt"
    crlf "$out/zip/README.txt" "$stage/README.txt"
    rm "$out/zip/README.txt"
    crlf "$root/LICENSE" "$stage/LICENSE.txt"
    for licence in "$deps"/licenses/*; do
        crlf "$licence" "$stage/licenses/$(basename "${licence%.*}").txt"
    done
    (cd "$out/zip" && zip -qrX "$out/$name.zip" "$name")
    say "wrote $out/$name.zip"
fi
