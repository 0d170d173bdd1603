#!/usr/bin/env bash
# The Debian packages: builds both from a Release build of their own, unpacks them with dpkg-deb
# (nothing is installed on the system) and checks what they hold, their control fields, that
# the unpacked icogen-convert runs, and lintian's verdict.
#
#   package_test.sh SOURCE_DIR BUILD_DIR VERSION APP_ID [COMPILER_LAUNCHER]
#
# BUILD_DIR is kept between runs, so a second run only rebuilds what changed. Every check runs
# even after one fails; the summary names the ones that failed.
set -uo pipefail
source_dir=$(realpath "$1")
build=$2
version=$3
app_id=$4
launcher=${5:-}

failed=()
pass() { echo "ok: $1"; }
fail() {
    echo "FAIL: $1"
    failed+=("$1")
}
# check DESCRIPTION COMMAND...: the command's success is the check.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
# timed WHAT COMMAND...: a step the rest depends on, its output kept in BUILD_DIR/package-test.log
# and shown when it fails, which stops the test.
timed() {
    local what=$1 start=$SECONDS
    shift
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log"
        echo "FAIL: $what"
        exit 1
    fi
    echo "time: $what $((SECONDS - start)) s"
}

# 1. The Release build and the packages.
configure=(cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DICOGEN_TESTS=OFF
           -DICOGEN_BENCH=OFF -DICOGEN_SANITIZE=OFF)
if [[ -n $launcher ]]; then
    configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher")
fi
mkdir -p "$build"
log=$build/package-test.log
: >"$log"
timed "configure the Release build" "${configure[@]}"
timed "Release build" cmake --build "$build" -j"$(nproc)"
rm -f "$build"/*.deb
timed "cpack -G DEB" bash -c 'cd "$1" && cpack -G DEB' cpack "$build"

arch=$(dpkg --print-architecture)
gui_deb=$build/icogen_${version}_${arch}.deb
cli_deb=$build/icogen-convert_${version}_${arch}.deb
actual_debs=$(cd "$build" && ls -- *.deb | sort | tr '\n' ' ')
expected_debs="icogen-convert_${version}_${arch}.deb icogen_${version}_${arch}.deb "
check "exactly the two packages, named as Debian names them ($actual_debs)" \
    test "$actual_debs" = "$expected_debs"
[[ -f $gui_deb && -f $cli_deb ]] || {
    echo "FAIL: packages missing; ${#failed[@]} earlier failures"
    exit 1
}
for deb in "$gui_deb" "$cli_deb"; do
    echo "size: $(basename "$deb") $(stat -c %s "$deb") bytes, installed" \
        "$(dpkg-deb -f "$deb" Installed-Size) KiB"
done

# 2. Control fields.
field() { dpkg-deb -f "$1" "$2"; }
changelog_maintainer=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Maintainer)
for deb in "$gui_deb" "$cli_deb"; do
    name=$(field "$deb" Package)
    check "$name: version $version" test "$(field "$deb" Version)" = "$version"
    check "$name: architecture $arch" test "$(field "$deb" Architecture)" = "$arch"
    check "$name: maintainer as in the changelog" \
        test "$(field "$deb" Maintainer)" = "$changelog_maintainer"
    check "$name: priority optional" test "$(field "$deb" Priority)" = optional
    check "$name: extended description of several lines" \
        test "$(field "$deb" Description | wc -l)" -ge 5
    check "$name: dependencies computed from the program (libc6)" \
        grep -qE '(^|, )libc6 \(>= ' <<<"$(field "$deb" Depends)"
    # SVG pictures are drawn by librsvg, loaded when the first one is opened.
    check "$name: depends on librsvg (loaded for SVG pictures)" \
        grep -qE '(^|, )librsvg2-2($|,| )' <<<"$(field "$deb" Depends)"
done
check "icogen: package name" test "$(field "$gui_deb" Package)" = icogen
check "icogen-convert: package name" test "$(field "$cli_deb" Package)" = icogen-convert
check "icogen: section graphics" test "$(field "$gui_deb" Section)" = graphics
check "icogen-convert: section utils" test "$(field "$cli_deb" Section)" = utils
check "icogen: depends on Qt Widgets (computed from the window program)" \
    grep -q 'libqt6widgets6' <<<"$(field "$gui_deb" Depends)"
# The icon sets' PNG files are compressed with libdeflate; the window writes none of them.
check "icogen-convert: depends on libdeflate (computed from the program)" \
    grep -qE '(^|, )libdeflate0( |,|$)' <<<"$(field "$cli_deb" Depends)"
check "icogen: does not depend on icogen-convert" \
    bash -c '! grep -q icogen-convert <<<"$1"' _ "$(field "$gui_deb" Depends)"
# icogen-convert links no Qt: none of the packages it pulls in is a Qt package.
cli_relations="$(field "$cli_deb" Pre-Depends), $(field "$cli_deb" Depends), $(field "$cli_deb" Recommends)"
qt_packages=$(tr ',|' '\n\n' <<<"$cli_relations" | awk '{print $1}' | grep -i 'qt' | sort -u | tr '\n' ' ')
check "icogen-convert: depends on no Qt package (found: ${qt_packages:-none})" test -z "$qt_packages"

# 3. What the packages hold, unpacked into a temporary folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$gui_deb" "$work/icogen"
dpkg-deb -x "$cli_deb" "$work/icogen-convert"
files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }
expected_gui="usr/bin/icogen
usr/share/applications/$app_id.desktop
usr/share/doc/icogen/changelog.gz
usr/share/doc/icogen/copyright"
for size in 16 24 32 48 64 128 256; do
    expected_gui+=$'\n'"usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
expected_gui+="
usr/share/man/man1/icogen.1.gz
usr/share/metainfo/$app_id.metainfo.xml"
expected_cli="usr/bin/icogen-convert
usr/share/bash-completion/completions/icogen-convert
usr/share/doc/icogen-convert/changelog.gz
usr/share/doc/icogen-convert/copyright
usr/share/man/man1/icogen-convert.1.gz"
check "icogen: file list" diff <(sort <<<"$expected_gui") <(files "$work/icogen")
check "icogen-convert: file list" diff <(sort <<<"$expected_cli") <(files "$work/icogen-convert")

# The programs are stripped (no symbol table, no compiler notes).
for program in icogen/usr/bin/icogen icogen-convert/usr/bin/icogen-convert; do
    sections=$(readelf -S -W "$work/$program" 2>/dev/null)
    check "$(basename "$program"): stripped" \
        bash -c '[[ -n $1 ]] && ! grep -qE "\.symtab|\.comment" <<<"$1"' _ "$sections"
done

# Compressed files: gzip -9n (no name, no time stamp), and the very text of the repository.
gzip_is_plain() {  # FILE.gz SOURCE
    local header
    header=$(od -An -tx1 -N10 "$1" | tr -d ' \n')
    # magic 1f8b, deflate 08, flags 00 (no name), mtime 00000000, extra flags 02 (best)
    [[ $header == 1f8b08000000000002* ]] && gzip -dc "$1" | cmp -s - "$2"
}
check "icogen.1.gz: the manual page, gzip -9n" \
    gzip_is_plain "$work/icogen/usr/share/man/man1/icogen.1.gz" "$source_dir/docs/man/icogen.1"
check "icogen-convert.1.gz: the manual page, gzip -9n" \
    gzip_is_plain "$work/icogen-convert/usr/share/man/man1/icogen-convert.1.gz" \
    "$source_dir/docs/man/icogen-convert.1"
for package in icogen icogen-convert; do
    doc=$work/$package/usr/share/doc/$package
    check "$package: changelog.gz is the changelog, gzip -9n" \
        gzip_is_plain "$doc/changelog.gz" "$source_dir/packaging/changelog"
    check "$package: changelog's latest entry is version $version" \
        test "$(gzip -dc "$doc/changelog.gz" | dpkg-parsechangelog -l- -S Version)" = "$version"
    check "$package: copyright in the machine-readable format" \
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        "$doc/copyright"
    check "$package: copyright carries the licence of LICENSE" bash -c '
        grep -qx "License: Expat" "$1" &&
        diff <(sed -n "s/^ //p" "$1" | sed "s/^\.$//") <(tail -n +5 "$2") >/dev/null' _ \
        "$doc/copyright" "$source_dir/LICENSE"
done
check "completion: the repository's script, where bash-completion looks" \
    cmp -s "$work/icogen-convert/usr/share/bash-completion/completions/icogen-convert" \
    "$source_dir/packaging/icogen-convert.bash-completion"

# The desktop files as installed.
share=$work/icogen/usr/share
check "desktop entry validates" desktop-file-validate "$share/applications/$app_id.desktop"
check "desktop entry names the menu icon" \
    grep -qx "Icon=$app_id" "$share/applications/$app_id.desktop"
check "metainfo validates" appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml"
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }
for size in 16 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
    check "menu icon ${size}x${size} is a ${size}x${size} PNG" \
        test "$(png_size "$icon")" = "${size}x${size}"
done

# 4. The unpacked icogen-convert runs.
convert=$work/icogen-convert/usr/bin/icogen-convert
check "icogen-convert --version says $version" \
    test "$("$convert" --version)" = "icogen-convert $version"
# A 2x2 24-bit BMP: 54 bytes of headers, two rows of 8 bytes (6 of pixels, 2 of padding).
printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\0\0\xff\xff\xff\xff\0\0\0\xff\0\xff\0\0\0\0' \
    >"$work/tiny.bmp"
check "icogen-convert converts a picture (classic 32x32, 3,262 bytes)" bash -c '
    "$1" "$2/tiny.bmp" -o "$2/tiny.ico" && [[ $(stat -c %s "$2/tiny.ico") == 3262 ]] &&
    [[ $(od -An -tx1 -N6 "$2/tiny.ico" | tr -d " ") == 000001000100 ]]' _ "$convert" "$work"
check "icogen-convert converts a picture (classic 16x16 and 32x32, 4,150 bytes)" bash -c '
    "$1" --size 16,32 "$2/tiny.bmp" -o "$2/both.ico" && [[ $(stat -c %s "$2/both.ico") == 4150 ]]' \
    _ "$convert" "$work"

# 5. lintian: no errors; each warning kept is named, with its reason, in docs/packaging.md.
start=$SECONDS
lintian_output=$(lintian --fail-on error --pedantic --display-info "$gui_deb" "$cli_deb" 2>&1)
lintian_status=$?
lintian_output=$(grep -v '^running with root privileges' <<<"$lintian_output")
echo "time: lintian $((SECONDS - start)) s"
[[ -n $lintian_output ]] && printf '%s\n' "$lintian_output" | sed 's/^/lintian: /'
check "lintian reports no errors" test "$lintian_status" -eq 0
unexplained=$(grep -E '^W: ' <<<"$lintian_output" | awk '{print $3}' | sort -u |
    while read -r tag; do grep -q -- "$tag" "$source_dir/docs/packaging.md" || echo "$tag"; done)
check "every lintian warning is explained in docs/packaging.md (${unexplained:-none unexplained})" \
    test -z "$unexplained"

if ((${#failed[@]})); then
    echo "${#failed[@]} checks failed:"
    printf '  %s\n' "${failed[@]}"
    exit 1
fi
echo "all package checks passed"
