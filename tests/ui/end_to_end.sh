#!/bin/bash
# The real program in a real X server: generate a batch with the defaults, save
# it through the real save dialog, close the window, then check the file byte
# for byte. Usage: end_to_end.sh path/to/cardgen [scale [window-manager]]
# With a scale of 2 the screen, the window and every click are twice as large
# (QT_SCALE_FACTOR=2). With a window manager (openbox, icewm) the window is
# framed, and the frame is checked from outside: its outer size and centre, what
# the manager is offered, a title-bar double-click and the manager's own ways to
# enlarge a window changing nothing; the run ends with the close box. Without one
# it ends with the exit button. Exits with 77 (skipped) where a tool is missing.
# CARDGEN_E2E_PICTURE=file.png keeps a picture of the placed window.
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
    for tool in xvfb-run xdotool xwininfo xprop ${3:-}; do
        if ! command -v "$tool" >/dev/null; then
            echo "end-to-end test skipped: $tool is not installed"
            exit 77
        fi
    done
    scale=${2:-1}
    exec xvfb-run -a -s "-screen 0 $((1024 * scale))x$((768 * scale))x24" "$0" --inside "$@"
fi
shift
program=$1
scale=${2:-1}
manager=${3:-}

work=$(mktemp -d)
pid=
manager_pid=
cleanup() {
    for started in "$pid" "$manager_pid"; do
        if [[ -n "$started" ]] && kill -0 "$started" 2>/dev/null; then
            kill "$started"
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale"
# The export is recorded in the default register: here, never the user's.
export XDG_DATA_HOME="$work/data"
unset CARDGEN_REGISTER

fail() {
    echo "FAIL: $*" >&2
    if [[ -n "${CARDGEN_E2E_SHOT:-}" ]] && command -v import >/dev/null; then
        import -window root "$CARDGEN_E2E_SHOT" || true
    fi
    exit 1
}

# Waits (up to 30 s, for a loaded machine or a sanitizer build) for a shown window
# whose whole title is $1 and prints its id.
wait_for_window() {
    local id
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        if [[ -n "$id" ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    fail "no window titled '$1'"
}

wait_until_gone() {
    for _ in $(seq 600); do
        if [[ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)" ]]; then
            return 0
        fi
        sleep 0.05
    done
    fail "window '$1' stayed open"
}

# Clicks at x, y (in the window's own pixels) inside its client area.
click() {
    xdotool mousemove --sync --window "$1" $(($2 * scale)) $(($3 * scale)) click 1
}

# Dismisses the information box with Enter and checks that one was shown.
answer_information() {
    local box
    box=$(wait_for_window '信息：')
    xdotool windowfocus --sync "$box"
    xdotool key Return
    wait_until_gone '信息：'
}

# The window's frame: its ancestor just below the root, or the window itself
# where no manager framed it. Prints its left, top, width and height.
outer_geometry() {
    local window=$1 parent root
    root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
    while parent=$(xwininfo -tree -id "$window" | awk '/Parent window id:/ { print $4 }') &&
        [[ -n "$parent" && "$parent" != "$root" ]]; do
        window=$parent
    done
    xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# Waits (up to 10 s) until the frame is 275 x 366 and centred as
# (screen - window) / 2, in the window's own pixels, each scale pixels of the
# screen: exactly without a manager, within 1 pixel under one.
wait_until_placed() {
    local left top width height slack=0 off_x off_y
    [[ -n "$manager" ]] && slack=$scale
    for _ in $(seq 200); do
        read -r left top width height < <(outer_geometry "$1")
        off_x=$((left - 374 * scale)) off_y=$((top - 201 * scale))
        if ((width == 275 * scale && height == 366 * scale && ${off_x#-} <= slack && ${off_y#-} <= slack)); then
            return 0
        fi
        sleep 0.05
    done
    fail "frame at $left,$top size ${width}x$height, not $((275 * scale))x$((366 * scale)) at $((374 * scale)),$((201 * scale))"
}

# _NET_FRAME_EXTENTS as "left right top bottom".
frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//; s/,//gp'
}

if [[ -n "$manager" ]]; then
    "$manager" >"$work/manager.log" 2>&1 &
    manager_pid=$!
    for _ in $(seq 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "$manager did not start"
fi

"$program" &
pid=$!

main=$(wait_for_window '卡密批量生成工具 V1.0')
sleep 0.3
wait_until_placed "$main"

if [[ -n "$manager" ]]; then
    read -r _ frame_right frame_top _ < <(frame_extents "$main")
    ((frame_top > 0)) || fail "$manager put no frame around the window"
    # The client area still holds the lowest and rightmost controls: the bottom
    # buttons end at y = 330 and the password-class group at x = 257.
    read -r _ _ client_width client_height < <(xwininfo -id "$main" | awk '/Width:/ { w = $NF }
        /Height:/ { h = $NF } END { print 0, 0, w, h }')
    ((client_width >= 257 * scale && client_height >= 330 * scale)) ||
        fail "client area ${client_width}x$client_height cuts off controls"

    allowed=$(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS)
    [[ "$allowed" == *_NET_WM_ACTION_CLOSE* && "$allowed" == *_NET_WM_ACTION_MOVE* ]] ||
        fail "$manager offers neither closing nor moving: $allowed"
    [[ "$allowed" != *MAXIMIZE* && "$allowed" != *_NET_WM_ACTION_RESIZE* ]] ||
        fail "$manager is offered maximising or resizing: $allowed"

    # A double-click on the title bar and each manager's own ways to enlarge a
    # window (openbox: its maximise button; icewm: Alt+F10 maximises, Alt+F11
    # fills the screen) leave the frame as it was.
    read -r left top _ _ < <(outer_geometry "$main")
    title_y=$((top + frame_top / 2))
    xdotool mousemove --sync $((left + 60 * scale)) "$title_y" click --repeat 2 --delay 100 1
    case "$manager" in
    openbox) xdotool mousemove --sync $((left + 275 * scale - frame_right - frame_top / 2 - 17)) "$title_y" click 1 ;;
    icewm) xdotool windowfocus --sync "$main" key alt+F10 sleep 0.5 key alt+F11 ;;
    esac
    sleep 0.5
    wait_until_placed "$main"
    state=$(xprop -id "$main" _NET_WM_STATE)
    [[ "$state" != *MAXIMIZED* && "$state" != *FULLSCREEN* && "$state" != *SHADED* ]] ||
        fail "the window was enlarged or rolled up: $state"
fi

if [[ -n "${CARDGEN_E2E_PICTURE:-}" ]]; then
    read -r left top width height < <(outer_geometry "$main")
    margin=$((8 * scale))
    import -window root -crop "$((width + 2 * margin))x$((height + 2 * margin))+$((left - margin))+$((top - margin))" \
        +repage "$CARDGEN_E2E_PICTURE"
fi

# 按钮_生成 at 168, 233, 87 x 35: the default batch of 50 lines.
click "$main" 211 250
answer_information

# 按钮_导出密码 at 8, 305, 72 x 25; a name without extension gets ".Txt".
click "$main" 44 317
dialog=$(wait_for_window '选择导出的卡号密码保存路径')
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 10 "$work/list"
xdotool key Return
wait_until_gone '选择导出的卡号密码保存路径'
answer_information

if [[ -n "$manager" ]]; then
    # The close box: the rightmost button of the title bar in both managers.
    read -r left top _ _ < <(outer_geometry "$main")
    xdotool mousemove --sync $((left + 275 * scale - frame_right - frame_top / 2)) $((top + frame_top / 2)) click 1
else
    # 按钮_退出 at 182, 305, 72 x 25 ends the program with 0.
    click "$main" 218 317
fi
code=0
wait "$pid" || code=$?
pid=
[[ "$code" == 0 ]] || fail "exit code $code"

file="$work/list.Txt"
[[ -f "$file" ]] || fail "no file $file"
size=$(stat -c %s "$file")
[[ "$size" == 1350 ]] || fail "file holds $size bytes, not 50 x 27"
expected=$(for sequence in $(seq -f %05g 1 50); do printf '56M5FA1B2C%s\n' "$sequence"; done)
[[ "$(LC_ALL=C cut -c1-15 "$file")" == "$expected" ]] || fail "card numbers out of order"
lines=$(LC_ALL=C grep -c -E $'^56M5FA1B2C[0-9]{5}  [0-9]{8}\r$' "$file" || true)
[[ "$lines" == 50 ]] || fail "$lines of 50 lines have the right form"

[[ -s "$work/data/cardgen/register.sqlite" ]] || fail "the export was not recorded in the default register"

echo "end-to-end at scale $scale${manager:+ under $manager}: 50 lines saved, checked and registered, exit code 0"
