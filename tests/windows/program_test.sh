#!/usr/bin/env bash
# icogen-convert.exe under Wine, as a person on Windows runs it:
#   - Unicode names with spaces, given with '\' or '/', relative or with a drive letter, convert,
#     and the messages show the names in UTF-8;
#   - a target with the read-only attribute is refused and left alone;
#   - an existing target is replaced with --force, leaving no temporary file;
#   - a conversion over the picture itself is refused, also through a hard link and through
#     the 8.3 short name;
#   - an SVG gives exit 1 and one line saying that this build reads no SVG;
#   - the same bytes: every raster picture of the corpus that the Linux build converts gives a
#     byte-identical icon from the .exe (--size 16,32 and --sizes 16,32,48,256).
#
#   tests/windows/program_test.sh EXE LINUX_ICOGEN_CONVERT CORPUS WORK
# LINUX_ICOGEN_CONVERT may be empty: the comparison is then skipped (and says so). Wine runs
# with the environment's WINEPREFIX.
set -uo pipefail
exe=$1 linux=$2 corpus=$3 work=$4
export WINEDEBUG=-all LC_ALL=C.UTF-8
passed=0 failed=0 skipped=0
check() {  # NAME CONDITION-RESULT
    if [ "$2" = 0 ]; then passed=$((passed + 1)); echo "PASS $1"
    else failed=$((failed + 1)); echo "FAIL $1"; fi
}
run() { wine "$exe" "$@"; }
# Windows' name for a Linux path: drive Z: is the machine's root.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

rm -rf "$work"
mkdir -p "$work"
png=$(ls "$corpus"/pngsuite/basn6a08.png)
ico=$(find "$corpus" -name '*.ico' | sort | head -1)

# --- Unicode names with spaces ------------------------------------------------------------
folder="$work/a folder with spaces"
mkdir -p "$folder"
cp "$png" "$folder/图标 ✓.png"
(cd "$folder" && run "图标 ✓.png" >/dev/null 2>"$work/err")
check "unicode name, relative" $(( $? != 0 || ! -s "$folder/图标 ✓.ico" ))
rm -f "$folder/图标 ✓.ico"
run "$(winpath "$folder/图标 ✓.png")" --sizes 16,32 -o "$(winpath "$folder")\\输出 ✓.ico" \
    >/dev/null 2>&1
check "unicode name, drive letter and backslashes" $(( $? != 0 || ! -s "$folder/输出 ✓.ico" ))
run "Z:$folder/图标 ✓.png" -o "Z:$folder/斜线.ico" >/dev/null 2>&1
check "drive letter and forward slashes" $(( $? != 0 || ! -s "$folder/斜线.ico" ))
(cd "$work" && run "a folder with spaces\\图标 ✓.png" -o "a folder with spaces/混合\\..\\混合.ico" \
    >/dev/null 2>"$work/err")
grep -q "混合" "$work/err"
check "a missing folder is named in UTF-8" $?
(cd "$folder" && run "缺失 ✓.png" >/dev/null 2>"$work/err")
code=$?
grep -qx "icogen-convert: 缺失 ✓.png: no such file" "$work/err"
check "a missing picture is named in UTF-8, exit 1" $(( $? != 0 || code != 1 ))

# --- the read-only attribute --------------------------------------------------------------
cp "$png" "$work/guarded.png"
printf 'keep me' >"$work/guarded.ico"
chmod a-w "$work/guarded.ico"  # how Wine keeps the read-only attribute
(cd "$work" && run guarded.png --force >/dev/null 2>"$work/err")
code=$?
grep -q "read-only" "$work/err" && [ "$(cat "$work/guarded.ico")" = "keep me" ]
check "a read-only target is refused and left alone" $(( $? != 0 || code != 1 ))
chmod u+w "$work/guarded.ico"

# --- replacing an existing target ------------------------------------------------------------
cp "$png" "$work/replace.png"
printf 'old' >"$work/replace.ico"
(cd "$work" && run replace.png >/dev/null 2>&1)
check "an existing target is kept without --force" $(( $? != 1 )) 
[ "$(cat "$work/replace.ico")" = old ]; check "...and left as it was" $?
(cd "$work" && run replace.png --force >/dev/null 2>&1)
code=$?
[ "$(head -c 4 "$work/replace.ico" | od -An -tx1 | tr -d ' ')" = 00000100 ]
check "an existing target is replaced with --force" $(( $? != 0 || code != 0 ))
leftovers=$(find "$work" -maxdepth 1 -name '.icogen-*')
check "no temporary file is left" $([ -z "$leftovers" ]; echo $?)

# --- over itself -------------------------------------------------------------------------------
cp "$ico" "$work/itself.ico"
cp "$work/itself.ico" "$work/itself.before"
(cd "$work" && run itself.ico --force >/dev/null 2>"$work/err")
code=$?
grep -q "is the picture itself" "$work/err" && cmp -s "$work/itself.ico" "$work/itself.before"
check "a picture is not converted over itself" $(( $? != 0 || code != 1 ))
ln "$work/itself.ico" "$work/hardlink.ico"
(cd "$work" && run itself.ico -o hardlink.ico >/dev/null 2>"$work/err")
grep -q "is the picture itself" "$work/err" && cmp -s "$work/itself.ico" "$work/itself.before"
check "...nor through a hard link" $?
cp "$ico" "$work/a long picture name.ico"
(cd "$work" && run "a long picture name.ico" -o "ALONGP~1.ICO" >/dev/null 2>"$work/err")
grep -q "is the picture itself" "$work/err"
check "...nor through its 8.3 short name" $?

# --- SVG ----------------------------------------------------------------------------------------
printf '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>' >"$work/logo.svg"
(cd "$work" && run logo.svg >/dev/null 2>"$work/err")
code=$?
[ "$(wc -l <"$work/err")" = 1 ] && grep -q "reads no SVG" "$work/err" && [ ! -e "$work/logo.ico" ]
check "an SVG gives exit 1 and one line" $(( $? != 0 || code != 1 ))

# --- the same bytes as the Linux build ---------------------------------------------------------
if [ -z "$linux" ]; then
    echo "SKIP same bytes as the Linux build: no Linux icogen-convert given"
    skipped=$((skipped + 1))
else
    # Every raster picture under a name of its own, so that one run converts them all.
    stage=$work/corpus
    mkdir -p "$stage"
    find "$corpus" -type f \( -iname '*.png' -o -iname '*.bmp' -o -iname '*.ico' -o -iname '*.cur' \
        -o -iname '*.gif' -o -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.pcx' \) | sort |
    while read -r f; do
        rel=${f#"$corpus"/}
        name=$(printf '%s' "$rel" | tr '/.' '__')
        cp "$f" "$stage/$name.${f##*.}"
    done
    total=$(ls "$stage" | wc -l)
    for mode in "--size 16,32" "--sizes 16,32,48,256"; do
        tag=$(printf '%s' "$mode" | tr -c 'a-z0-9' '_')
        mkdir -p "$work/linux$tag" "$work/windows$tag"
        # A few hundred names a run keeps the command line short of Windows' limit.
        (cd "$stage" && ls | xargs -n 150 "$linux" $mode -o "$work/linux$tag" >/dev/null 2>&1)
        (cd "$stage" && ls | xargs -n 150 wine "$exe" $mode -o "$(winpath "$work/windows$tag")" \
            >/dev/null 2>&1)
        converted=$(ls "$work/linux$tag" | wc -l)
        diff -r "$work/linux$tag" "$work/windows$tag" >"$work/diff$tag" 2>&1
        code=$?
        echo "     $mode: $converted of $total pictures convert"
        check "same bytes as the Linux build, $mode" $(( code != 0 || converted < total / 2 ))
        [ $code = 0 ] || head -20 "$work/diff$tag"
    done
fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
