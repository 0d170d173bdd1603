#!/usr/bin/env bash
# icogen-convert.exe under Wine, run as a person on Windows runs it:
#   - Unicode names with spaces, given with '\' or '/', relative or with a drive letter, convert,
#     and the messages show the names in UTF-8;
#   - a target with the read-only attribute is refused and left alone;
#   - an existing target is kept without --force and replaced with it, leaving no temporary file;
#   - a name Windows gives no file is refused, and a path longer than 260 characters works;
#   - a conversion over the picture itself is refused, also through a hard link (the 8.3 short
#     name is checked in the file layer's own tests, convert/file_system_windows_test.cpp);
#   - an SVG gives exit 1 and one line saying that this build reads no SVG;
#   - the .exe carries the application icon and a version record of the program's version, and
#     loads no DLL but kernel32 and the C runtime;
#   - the same bytes: every raster picture of the corpus that the Linux build converts gives a
#     byte-identical icon from the .exe (--size 16,32 and --sizes 16,32,48,256; --set windows,web
#     for every fourth picture, a set taking a run of its own).
#
#   tests/windows/program_test.sh EXE LINUX_ICOGEN_CONVERT CORPUS WORK
# LINUX_ICOGEN_CONVERT may be empty: the comparison is then skipped, and says so. Wine runs with
# the environment's WINEPREFIX.
set -uo pipefail
exe=$(realpath "$1")
linux=${2:+$(realpath "$2")}
corpus=$(realpath "$3")
work=$4
export WINEDEBUG=-all LC_ALL=C.UTF-8
passed=0 failed=0 skipped=0

# check NAME COMMAND...: the command's success is the check's.
check() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "PASS $name"
    else
        failed=$((failed + 1))
        echo "FAIL $name"
        [ -s "$work/err" ] && sed 's/^/     /' "$work/err"
    fi
}
# run_in FOLDER ARGS...: the .exe run in that folder; its exit code in $code, its errors in $work/err.
run_in() {
    local folder=$1
    shift
    (cd "$folder" && wine "$exe" "$@" >/dev/null 2>"$work/err")
    code=$?
}
# Windows' name for a Linux path: drive Z: is the machine's root.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
exits() { [ "$code" = "$1" ]; }
says() { grep -q -- "$1" "$work/err"; }
nonempty() { [ -s "$1" ]; }
unchanged() { cmp -s "$1" "$2"; }
same_tree() { diff -r "$1" "$2" >"$work/err" 2>&1; }
is_icon() { [ "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = 00000100 ]; }

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
png=$corpus/pngsuite/png/basn6a08.png
ico=$corpus/pillow/hopper.ico
app_icon=$corpus/../../../src/widgets/resources/app_icon.ico

# --- Unicode names with spaces ---------------------------------------------------------------
folder="$work/a folder with spaces"
mkdir -p "$folder"
cp "$png" "$folder/图标 ✓.png"
run_in "$folder" "图标 ✓.png"
check "a Unicode name with spaces, relative" exits 0
check "  ...is written as such" is_icon "$folder/图标 ✓.ico"
run_in "$work" "$(winpath "$folder/图标 ✓.png")" --sizes 16,32 -o "$(winpath "$folder")\\输出 ✓.ico"
check "a drive letter and backslashes" exits 0
check "  ...the icon is there" is_icon "$folder/输出 ✓.ico"
run_in "$work" "Z:$folder/图标 ✓.png" -o "Z:$folder/斜线.ico"
check "a drive letter and forward slashes" exits 0
check "  ...the icon is there" is_icon "$folder/斜线.ico"
run_in "$work" "a folder with spaces\\图标 ✓.png" -o "没有的文件夹/图标.ico"
check "a missing folder: exit 1" exits 1
check "  ...named in UTF-8" says "没有的文件夹"
run_in "$folder" "缺失 ✓.png"
check "a missing picture: exit 1" exits 1
# Windows' line ends on the console.
check "  ...named in UTF-8" bash -c 'tr -d "\r" <"$1" | grep -qx "icogen-convert: 缺失 ✓.png: no such file"' \
    - "$work/err"

# --- the read-only attribute -----------------------------------------------------------------
cp "$png" "$work/guarded.png"
printf 'keep me' >"$work/guarded.ico"
cp "$work/guarded.ico" "$work/guarded.before"
chmod a-w "$work/guarded.ico"  # Wine shows a file without write bits as read-only
run_in "$work" guarded.png --force
check "a read-only target is refused: exit 1" exits 1
check "  ...saying so" says "read-only"
check "  ...and left alone" unchanged "$work/guarded.ico" "$work/guarded.before"
chmod u+w "$work/guarded.ico"

# --- names Windows gives no file, and paths past its 260 characters ---------------------------
run_in "$work" guarded.png -o "a?b.ico"
check "a name Windows gives no file: exit 1" exits 1
check "  ...saying it cannot be created" says "cannot be created"
check "  ...and nothing is left" [ -z "$(find "$work" -maxdepth 1 \( -name '.icogen-*' -o -name 'a*b.ico' \))" ]
long=$work$(printf '/folder-with-a-long-name-%02d' $(seq 1 12))
mkdir -p "$long"
cp "$png" "$long/图标.png"
run_in "$work" --set windows,web "$(winpath "$long/图标.png")"
check "a set in a folder past 260 characters" exits 0
check "  ...is all there" [ "$(find "$long/图标-icons" -type f | wc -l)" = 8 ]

# --- replacing an existing target ------------------------------------------------------------
cp "$png" "$work/replace.png"
printf 'old' >"$work/replace.ico"
cp "$work/replace.ico" "$work/replace.before"
run_in "$work" replace.png
check "an existing target is kept without --force" exits 1
check "  ...as it was" unchanged "$work/replace.ico" "$work/replace.before"
run_in "$work" replace.png --force
check "an existing target is replaced with --force" exits 0
check "  ...by the icon" is_icon "$work/replace.ico"
check "no temporary file is left" [ -z "$(find "$work" -name '.icogen-*')" ]

# --- over itself -----------------------------------------------------------------------------
cp "$ico" "$work/itself.ico"
cp "$ico" "$work/itself.before"
run_in "$work" itself.ico --force
check "a picture is not converted over itself" says "is the picture itself"
check "  ...and is left alone" unchanged "$work/itself.ico" "$work/itself.before"
ln "$work/itself.ico" "$work/hard link.ico"
run_in "$work" itself.ico -o "hard link.ico"
check "...nor through a hard link" says "is the picture itself"

# --- SVG -------------------------------------------------------------------------------------
printf '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>' >"$work/logo.svg"
run_in "$work" logo.svg
check "an SVG: exit 1" exits 1
check "  ...one line saying that this build reads no SVG" \
    bash -c '[ "$(wc -l <"$1")" = 1 ] && grep -q "reads no SVG" "$1"' - "$work/err"
check "  ...and no icon" [ ! -e "$work/logo.ico" ]
wine "$exe" --help >"$work/help" 2>&1
check "  ...and the help names no SVG" bash -c '! grep -q SVG "$1"' - "$work/help"

# --- the resources: the application icon and the version record -----------------------------
if command -v wrestool >/dev/null; then
    version=$(wine "$exe" --version | tr -d '\r' | sed 's/^icogen-convert //')
    # The fixed part of the version record: the file and product versions as four numbers.
    fixed=$(wrestool -x --raw -t 16 "$exe" | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
ms, ls, pms, pls = struct.unpack("<4I", data[at + 8:at + 24])
print(f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF} {pms >> 16}.{pms & 0xFFFF}.{pls >> 16}.{pls & 0xFFFF}")')
    check "the version record says $version" [ "$fixed" = "$version $version" ]
    # The icon's images are those of the application icon, whole (wrestool pads the file it
    # rebuilds with zeros).
    wrestool -x -t 14 "$exe" -o "$work/resource.ico" 2>/dev/null
    check "the application icon is carried" \
        cmp -s -n "$(stat -c %s "$app_icon")" "$work/resource.ico" "$app_icon"
else
    echo "SKIP the resources: wrestool (icoutils) is not installed"
    skipped=$((skipped + 1))
fi

# --- what it loads ----------------------------------------------------------------------------
# Each DLL beyond kernel32 and the C runtime (shell32, user32, ...) adds to every start: under
# Wine shell32 and user32 together cost about a third of a small conversion's time.
if command -v x86_64-w64-mingw32-objdump >/dev/null; then
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr A-Z a-z |
        sort | tr '\n' ' ')
    check "it loads kernel32 and msvcrt only (it loads: $dlls)" [ "$dlls" = "kernel32.dll msvcrt.dll " ]
else
    echo "SKIP what it loads: x86_64-w64-mingw32-objdump is not installed"
    skipped=$((skipped + 1))
fi

# --- the same bytes as the Linux build -------------------------------------------------------
if [ -z "$linux" ]; then
    echo "SKIP the same bytes as the Linux build: no Linux icogen-convert given"
    skipped=$((skipped + 1))
else
    # Every raster picture under a name of its own, so that one run converts many.
    stage=$work/corpus
    mkdir -p "$stage"
    find "$corpus" -type f \( -iname '*.png' -o -iname '*.bmp' -o -iname '*.ico' -o -iname '*.cur' \
        -o -iname '*.gif' -o -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.pcx' \) | sort |
        while read -r f; do
            rel=${f#"$corpus"/}
            cp "$f" "$stage/$(printf '%s' "${rel%.*}" | tr '/.' '__')-${f##*.}.${f##*.}"
        done
    total=$(ls "$stage" | wc -l)
    # again_alone KIND LINUX_OUT WINDOWS_OUT FIRST_ERRORS MODE...: a picture whose output the
    # Linux build made and the .exe did not is converted once more, alone. Wine on a busy machine
    # now and then fails to start a process; a fault of the program fails the second run too.
    # The first run's errors are shown either way. KIND "icon": the output is the picture's name
    # with .ico for its extension (which follows the last '-'); "set": a folder named as the picture.
    again_alone() {
        local kind=$1 linux_out=$2 windows_out=$3 errors=$4
        shift 4
        local missing out picture target
        missing=$(comm -23 <(ls "$linux_out") <(ls "$windows_out"))
        [ -z "$missing" ] && return
        for out in $missing; do
            if [ "$kind" = icon ]; then
                picture=${out%.ico}
                picture=$picture.${picture##*-}
                target=$(winpath "$windows_out")
            else
                picture=$out
                target="$(winpath "$windows_out")\\$out"
            fi
            # What the first run said of it, and anything Wine said (not the program's own lines).
            echo "     the .exe made no output for $picture at first:"
            tr -d '\r' <"$errors" |
                awk -v p="$picture" 'index($0, p) || index($0, "icogen-convert: ") != 1' |
                sed 's/^/       /' | head -10
            echo "     again, alone:"
            (cd "$stage" && wine "$exe" "$@" "$picture" -o "$target" >/dev/null 2>"$work/again")
            echo "       exit code $?"
            tr -d '\r' <"$work/again" | sed 's/^/       /' | head -5
        done
    }
    for mode in "--size 16,32" "--sizes 16,32,48,256"; do
        tag=$(printf '%s' "$mode" | tr -c 'a-z0-9' '_')
        mkdir -p "$work/linux$tag" "$work/windows$tag"
        # 150 names a run keeps the command line well short of Windows' 32767 characters.
        (cd "$stage" && ls | xargs -n 150 "$linux" $mode -o "$work/linux$tag" >/dev/null 2>&1)
        (cd "$stage" && ls | xargs -n 150 wine "$exe" $mode -o "$(winpath "$work/windows$tag")" \
            >/dev/null 2>"$work/errors$tag")
        again_alone icon "$work/linux$tag" "$work/windows$tag" "$work/errors$tag" $mode
        made=$(find "$work/linux$tag" -type f | wc -l)
        echo "     $mode: $made files from $total pictures"
        check "the same bytes as the Linux build, $mode" \
            same_tree "$work/linux$tag" "$work/windows$tag"
        check "  ...for most of the pictures" [ "$made" -ge $((total / 2)) ]
    done
    # A set takes one picture a run: every fourth picture, two runs at a time.
    if "$linux" --help | grep -q -- '--set'; then
        mkdir -p "$work/linux_set" "$work/windows_set" "$work/set_errors"
        (cd "$stage" && ls | awk 'NR % 4 == 1' | xargs -P 2 -I{} \
            "$linux" --set windows,web {} -o "$work/linux_set/{}" >/dev/null 2>&1)
        (cd "$stage" && ls | awk 'NR % 4 == 1' | xargs -P 2 -I{} sh -c \
            'wine "$1" --set windows,web "$2" -o "$3\\$2" >/dev/null 2>"$4/$2" || echo "$2: exit code $?" >>"$4/$2"' \
            - "$exe" {} "$(winpath "$work/windows_set")" "$work/set_errors")
        # The errors of the pictures the Linux build made a set of and the .exe did not.
        comm -23 <(ls "$work/linux_set") <(ls "$work/windows_set") |
            while read -r name; do cat "$work/set_errors/$name"; done >"$work/errors_set"
        again_alone set "$work/linux_set" "$work/windows_set" "$work/errors_set" --set windows,web
        made=$(find "$work/linux_set" -type f | wc -l)
        sets=$(ls "$work/linux_set" | wc -l)
        echo "     --set windows,web: $made files in $sets sets from $(( (total + 3) / 4 )) pictures"
        check "the same bytes as the Linux build, --set windows,web" \
            same_tree "$work/linux_set" "$work/windows_set"
        check "  ...for most of the pictures" [ "$sets" -ge $((total / 8)) ]
    fi
fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
