#!/usr/bin/env bash
# Peak memory of the real program while it converts a large picture: starts icogen on an X
# server, reads its VmHWM (peak resident memory, /proc/PID/status) once the window is idle, picks
# the picture through the open dialog as a user would (the path typed, Enter pressed), waits until
# the conversion and the previews' repaint are done, reads VmHWM again, saves the icon to check
# that the conversion worked, and leaves with 退出. Reports the growth against the target: at most
# the file size plus 64 MiB over the idle window's peak.
#
#   bench/gui_memory.sh [ICOGEN]        (default: build-rel/bin/icogen; use a Release build:
#                                        cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release)
#
# Environment: FORMATS (default "dual"; any of 16 32 dual), PICTURES (default: the two below),
# BENCH_DIR (where the pictures are made and kept, default /tmp/icogen-bench). The pictures:
# a 24-bit BMP just under the program's 1 GiB read limit and the 20000x20000 (400 Mpx) PNG of
# bench/compare.sh, both written by bench/make_picture.py. Runs itself under xvfb-run when no
# X display is set; needs xdotool.
set -u
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

icogen=$(realpath "${1:-build-rel/bin/icogen}")
[ -x "$icogen" ] || { echo "no icogen at $icogen: build it first (Release)" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "gui_memory.sh needs xdotool" >&2; exit 2; }
dir=${BENCH_DIR:-/tmp/icogen-bench}
formats=${FORMATS:-dual}
mkdir -p "$dir"

bmp=$dir/big-18000x19884.bmp
png=$dir/huge-20000x20000.png
if [ -z "${PICTURES:-}" ]; then
    [ -s "$bmp" ] || { echo "making $bmp" >&2; python3 bench/make_picture.py big-bmp "$bmp"; }
    [ -s "$png" ] || { echo "making $png" >&2; python3 bench/make_picture.py huge-png "$png"; }
fi
pictures=${PICTURES:-"$bmp $png"}

pid=
fail() {
    echo "gui_memory: $*" >&2
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    exit 3
}

# --- driving the window (as tests/app/editor_flow_e2e.sh does) -------------------------------

shown() {
    timeout 30 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}
vanishes() {
    timeout "$2" bash -c "while xdotool search --onlyvisible --name '$1' >/dev/null 2>&1; do :; done"
}
gone() {
    vanishes "$1" 60 || fail "the window '$1' did not close"
}
# Clicks at a point of a window's client area (there is no window manager, so no frame).
clickIn() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
# Types a path into a file dialog and confirms it; Enter again while the completer pop-up (a
# window titled "icogen") takes it.
confirmDialog() {
    local X Y WIDTH HEIGHT SCREEN WINDOW title=$2
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    timeout 30 xdotool windowfocus --sync "$1" || fail "no keyboard focus for '$title'"
    xdotool type --delay 5 "$3"
    local try
    for try in 1 2 3; do
        xdotool key Return
        vanishes "$title" 10 && break
    done
    gone "$title"
    gone '^icogen$'
}

# --- measuring -------------------------------------------------------------------------------

# VmHWM of the program, in KiB.
peak() {
    awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"
}
# CPU ticks the program has used so far.
ticks() {
    awk '{ print $14 + $15 }' "/proc/$pid/stat"
}
# Waits until the program has used no CPU for two seconds (at most 5 minutes).
settle() {
    local last now quiet=0 i
    last=$(ticks)
    for ((i = 0; i < 600 && quiet < 4; i++)); do
        sleep 0.5
        now=$(ticks)
        if [ "$now" -le $((last + 1)) ]; then quiet=$((quiet + 1)); else quiet=0; fi
        last=$now
    done
}

declare -A radio=([16]=162 [32]=180 [dual]=198) # 单选框1..3, client y at x 150
declare -A iconSize=([16]=894 [32]=3262 [dual]=4150)

report=$dir/gui_memory.md
echo "| picture | file size (MiB) | format | idle VmHWM (MiB) | after conversion VmHWM (MiB) | growth (MiB) | growth - file size (MiB) | target met (<= 64) |" >"$report"
echo "|---|---|---|---|---|---|---|---|" >>"$report"
status=0
for picture in $pictures; do
    size=$(stat -c %s "$picture")
    for format in $formats; do
        [ -n "${radio[$format]:-}" ] || fail "unknown format $format"
        echo "converting $(basename "$picture") as $format" >&2
        icon=$dir/gui-memory-out.ico
        rm -f "$icon"
        "$icogen" &
        pid=$!
        main=$(shown '^澄溪ICO图标生成器')
        [ -n "$main" ] || fail "the main window did not open"
        settle
        idle=$(peak)

        clickIn "$main" 150 "${radio[$format]}"
        clickIn "$main" 291 36 # 选择图片
        dialog=$(shown '^Open$')
        [ -n "$dialog" ] || fail "no open dialog"
        confirmDialog "$dialog" '^Open$' "$picture"
        settle
        after=$(peak)
        if xdotool search --onlyvisible --name '^警告$' >/dev/null 2>&1; then
            fail "the program warned instead of converting $(basename "$picture")"
        fi

        # The icon the conversion made, saved, shows that it worked.
        clickIn "$main" 291 94 # 保存
        dialog=$(shown '^Save As$')
        [ -n "$dialog" ] || fail "no save dialog"
        confirmDialog "$dialog" '^Save As$' "$icon"
        settle
        saved=$(stat -c %s "$icon" 2>/dev/null || echo 0)
        [ "$saved" = "${iconSize[$format]}" ] || fail "the saved icon has $saved bytes"

        clickIn "$main" 291 198 # 退出
        wait "$pid"
        pid=

        python3 - "$report" "$(basename "$picture")" "$size" "$format" "$idle" "$after" <<'PY' || status=1
import sys
report, name, size, fmt, idle, after = sys.argv[1:]
mib = lambda kib: int(kib) / 1024
size_mib = int(size) / 2**20
idle_mib, after_mib = mib(idle), mib(after)
growth = after_mib - idle_mib
over = growth - size_mib
ok = over <= 64
with open(report, "a") as f:
    f.write(f"| {name} | {size_mib:.1f} | {fmt} | {idle_mib:.1f} | {after_mib:.1f} | {growth:.1f} "
            f"| {over:.1f} | {'yes' if ok else 'no'} |\n")
print(f"{name} as {fmt}: idle {idle_mib:.1f} MiB, after {after_mib:.1f} MiB, growth {growth:.1f} "
      f"MiB = file size {size_mib:.1f} MiB + {over:.1f} MiB: {'met' if ok else 'MISSED'}",
      file=sys.stderr)
sys.exit(0 if ok else 1)
PY
    done
done
cat "$report"
exit $status
