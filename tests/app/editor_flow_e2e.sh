#!/usr/bin/env bash
# Drives the built program on an X server as a user would: picks a picture (the file dialogs are
# Qt's own: the path is typed and Enter pressed), converts it, opens the editor, paints the
# top-left pixel transparent, accepts, saves the icon and leaves with 退出. On the way it checks
# strokes (see "Strokes" below): one cut short by Esc paints nothing afterwards, and a quick drag
# paints a line without gaps; and a stroke taken back with Ctrl+Z (see "Undo") leaves nothing.
#
# Usage (inside xvfb-run): editor_flow_e2e.sh ICOGEN PICTURE OUTPUT
# Environment: E2E_FORMAT=dual checks "16×16,32×32" first (the grid then shows 16x16);
#              E2E_SCREENSHOT=path saves the editor window, after a short stroke, to that file.
set -u

icogen=$1
picture=$2
output=$3
pid=

fail() {
    echo "e2e: $*" >&2
    local w
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        echo "e2e: visible window: $(xdotool getwindowname "$w")" >&2
    done
    [ -n "${E2E_FAILSHOT:-}" ] && import -window root "$E2E_FAILSHOT"
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    exit 3
}

# The first visible window whose title matches, waiting for it to appear.
shown() {
    timeout 30 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Whether no visible window's title matches within the given number of seconds.
vanishes() {
    timeout "$2" bash -c "while xdotool search --onlyvisible --name '$1' >/dev/null 2>&1; do :; done"
}

# Waits until no visible window's title matches (bounded).
gone() {
    vanishes "$1" 30 || fail "the window '$1' did not close"
}

# Clicks at a point of a window's client area (there is no window manager, so no frame).
clickIn() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

# Types a file path into a file dialog once it has the keyboard focus (there is no window manager
# to give it; the pointer rests on it as well) and confirms it with Enter. While the path is typed,
# the dialog's completer may pop up (a window titled "icogen"); an Enter it takes only closes it,
# so Enter is pressed again until the dialog has gone. Then the pop-up is waited for too: while
# it is open, a click anywhere else only closes it.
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

# ---- Strokes -------------------------------------------------------------------------------
# Both in the start format "32×32": 8-pixel cells; 画板1 starts at 6, 6 with a 1-pixel edge, so
# cell (c, r) has its centre at client point (7 + 8c + 4, 7 + 8r + 4) of the editor.
cellX() { echo $((X + 11 + 8 * $1)); }
cellY() { echo $((Y + 11 + 8 * $1)); }

# Opens the editor, presses the left button on the grid, presses Esc while holding it (the editor
# closes) and releases the button over whatever lies there now.
strokeCutShortByEsc() {
    [ "${E2E_FORMAT:-}" = dual ] && return
    local X Y WIDTH HEIGHT SCREEN WINDOW editor
    clickIn "$main" 291 65 # 编辑
    editor=$(shown '^图标编辑$')
    [ -n "$editor" ] || fail "the editor did not open"
    timeout 30 xdotool windowfocus --sync "$editor" || fail "no keyboard focus for the editor"
    eval "$(xdotool getwindowgeometry --shell "$editor")"
    xdotool mousemove "$(cellX 12)" "$(cellY 12)" mousedown 1
    sleep 0.2
    xdotool key Escape
    gone '^图标编辑$'
    xdotool mouseup 1
}

# In the open editor: moves the pointer over cells (20, 5), (25, 8) and (28, 2) without pressing
# anything, then drags quickly (one movement) from cell (5, 20) to cell (15, 24), ten cells to the
# right and four down. Only the line's cells may be painted: (5, 20) (6, 20) (7, 21) (8, 21)
# (9, 22) (10, 22) (11, 22) (12, 23) (13, 23) (14, 24) (15, 24).
strokeMovesAndQuickDrag() {
    [ "${E2E_FORMAT:-}" = dual ] && return
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local cell
    for cell in "20 5" "25 8" "28 2"; do
        set -- $cell
        xdotool mousemove "$(cellX "$1")" "$(cellY "$2")"
        sleep 0.1
    done
    xdotool mousemove "$(cellX 5)" "$(cellY 20)" mousedown 1
    sleep 0.1
    xdotool mousemove "$(cellX 15)" "$(cellY 24)"
    sleep 0.1
    xdotool mouseup 1
}
# ---- end of Strokes -------------------------------------------------------------------------

# ---- Undo ------------------------------------------------------------------------------------
# In the open editor: drags from cell (20, 28) to cell (28, 30), then presses Ctrl+Z. The stroke is
# taken back: none of its cells is painted in the saved icon, while the strokes after it are.
strokeUndone() {
    [ "${E2E_FORMAT:-}" = dual ] && return
    local X Y WIDTH HEIGHT SCREEN WINDOW
    timeout 30 xdotool windowfocus --sync "$1" || fail "no keyboard focus for the editor"
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove "$(cellX 20)" "$(cellY 28)" mousedown 1
    sleep 0.1
    xdotool mousemove "$(cellX 24)" "$(cellY 29)"
    sleep 0.1
    xdotool mousemove "$(cellX 28)" "$(cellY 30)"
    sleep 0.1
    xdotool mouseup 1
    sleep 0.1
    xdotool key ctrl+z
    sleep 0.2
}
# ---- end of Undo -----------------------------------------------------------------------------

# ---- Replacing a file --------------------------------------------------------------------------
# With E2E_REPLACE=1 the script runs this flow instead of the editor flow: converts PICTURE
# (32x32), saves it as OUTPUT (the program adds .ico), converts it again as 16x16, then types
# "OUTPUT." over the existing OUTPUT.ico: the program asks "确认" about OUTPUT.ico; Enter answers
# No (the default) and the file stays as it was; the second time "y" answers Yes and the file is
# replaced. Then 退出.

# Waits until the file's checksum differs from the given one (bounded).
changes() {
    local try
    for try in $(seq 100); do
        [ "$(cksum <"$1" 2>/dev/null)" != "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# Answers the question box with a key, once it has the keyboard focus.
answerQuestion() {
    local X Y WIDTH HEIGHT SCREEN WINDOW box
    box=$(shown '^确认$')
    [ -n "$box" ] || fail "no question before replacing $1"
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 8))
    timeout 30 xdotool windowfocus --sync "$box" || fail "no keyboard focus for the question"
    xdotool key "$2"
    gone '^确认$'
}

replaceFlow() {
    local main=$1 picture=$2 name=$3 dialog saved
    clickIn "$main" 291 36 # 选择图片
    dialog=$(shown '^Open$')
    [ -n "$dialog" ] || fail "no open dialog"
    confirmDialog "$dialog" '^Open$' "$picture"
    clickIn "$main" 291 94 # 保存
    dialog=$(shown '^Save As$')
    [ -n "$dialog" ] || fail "no save dialog"
    confirmDialog "$dialog" '^Save As$' "$name"
    changes "$name.ico" "" || fail "$name.ico was not saved"
    vanishes '^确认$' 1 || fail "a question before saving a new file"
    saved=$(cksum <"$name.ico")

    clickIn "$main" 150 162 # 单选框1 "16×16"
    clickIn "$main" 291 36  # 选择图片
    dialog=$(shown '^Open$')
    [ -n "$dialog" ] || fail "no open dialog"
    confirmDialog "$dialog" '^Open$' "$picture"

    clickIn "$main" 291 94 # 保存
    dialog=$(shown '^Save As$')
    [ -n "$dialog" ] || fail "no save dialog"
    confirmDialog "$dialog" '^Save As$' "$name."
    answerQuestion "$name.ico" Return # No is the default
    sleep 1
    [ "$(cksum <"$name.ico")" = "$saved" ] || fail "answering No replaced $name.ico"

    clickIn "$main" 291 94 # 保存, the icon is still there
    dialog=$(shown '^Save As$')
    [ -n "$dialog" ] || fail "no save dialog after answering No"
    confirmDialog "$dialog" '^Save As$' "$name."
    answerQuestion "$name.ico" y
    changes "$name.ico" "$saved" || fail "answering Yes did not replace $name.ico"
}
# ---- end of replacing a file --------------------------------------------------------------------

"$icogen" &
pid=$!

main=$(shown '^澄溪ICO图标生成器')
[ -n "$main" ] || fail "the main window did not open"
if [ -n "${E2E_REPLACE:-}" ]; then # the replace flow instead of the editor flow
    replaceFlow "$main" "$picture" "$output"
    clickIn "$main" 291 198 # 退出
    wait "$pid"
    exit
fi
# Main window controls, client coordinates of their centres.
[ "${E2E_FORMAT:-}" = dual ] && clickIn "$main" 150 198 # 单选框3 "16×16,32×32"
clickIn "$main" 291 36                                  # 选择图片

dialog=$(shown '^Open$')
[ -n "$dialog" ] || fail "no open dialog"
confirmDialog "$dialog" '^Open$' "$picture"

strokeCutShortByEsc

clickIn "$main" 291 65 # 编辑
editor=$(shown '^图标编辑$')
[ -n "$editor" ] || fail "the editor did not open"
strokeUndone "$editor"
strokeMovesAndQuickDrag "$editor"
# 画板1 starts at 6, 6 with a 1-pixel edge: client point (3, 3) is in the top-left cell.
clickIn "$editor" 10 10

if [ -n "${E2E_SCREENSHOT:-}" ]; then
    # A diagonal stroke of transparent cells, then the window as the user sees it.
    eval "$(xdotool getwindowgeometry --shell "$editor")"
    xdotool mousemove $((X + 7 + 40)) $((Y + 7 + 200)) mousedown 1
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((X + 7 + 40 + 16 * i)) $((Y + 7 + 200 - 16 * i))
    done
    xdotool mouseup 1
    xdotool mousemove $((X + 200)) $((Y + 120)) # the cursor over the grid is not captured
    import -window "$editor" "$E2E_SCREENSHOT" || fail "no screenshot"
fi

clickIn "$editor" 303 244 # 确定
gone '^图标编辑$'

clickIn "$main" 291 94 # 保存
dialog=$(shown '^Save As$')
[ -n "$dialog" ] || fail "no save dialog"
confirmDialog "$dialog" '^Save As$' "$output"

clickIn "$main" 291 198 # 退出
wait "$pid"
