#!/usr/bin/env bash
# Two outputs on two monitors of an X server (Xvfb with two screens, no
# window manager): a stage projector full screen on monitor 1 showing the
# picture's top left quarter, and an operator window on monitor 0 with the
# overlay. The screen is photographed while the start-up image is up and
# compared with the headless start-up frame:
#   - the operator window, 640 x 480 centred on monitor 0, is the picture;
#   - the stage covers monitor 1's bounds with the quarter at twice its size.
#     (SDL 2 knows X monitors through RandR only, where each of Xvfb's
#     screens starts at 0,0, so it opens the windows of both monitors on
#     the first screen: the stage lies at 0,0 under the operator window and
#     its uncovered part is compared. Xvfb's Xinerama heads all start at
#     0,0 too, and SDL sees one monitor there.)
# Then with --live: F1 shows the overlay on the operator output only; Alt+M
# (mapping mode) and the Right key move the stage's first corner, and Escape
# (ending mapping mode) writes the outputs file with the corner moved; an
# OSC message moves another corner, written into the file too; and a corner
# of the operator window dragged with the mouse is written as well.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"
# shellcheck source=x11_session.bash
source "$(dirname "$0")/x11_session.bash"
xvfb_pid=""
quild_pid=""
trap end_session EXIT

need_commands Xvfb ffmpeg xdotool python3
need_tools quild showkit
[ -x "$build/test_sdl" ] || skip "built without the SDL backend"
default_show "$work/show"
"$build/quild" --headless --frames 1 --dump "$work/ref" --data "$work/show" > /dev/null 2>&1 ||
    fail "headless start-up frame"
ffmpeg -nostdin -v error -y -i "$work/ref/frame_000000.png" -pix_fmt rgb24 -f rawvideo "$work/ref.raw" ||
    fail "cannot read the start-up frame"

start_xvfb "$work" 800x600 640x480
xdotool mousemove 799 599

cat > "$work/room.outputs" << 'EOF'
output stage
  display 1 fullscreen
  region 0 0 320 240
  corners 0 0  640 0  640 480  0 480
  overlay off
output operator   # the desk
  display 0 window 640x480
  overlay on
EOF

# A late start keeps the start-up image up while the show is replayed to
# that time, long enough to photograph it (a quarter as late under the
# sanitizers, which replay many times slower).
start=1:00
case "$build" in */asan) start=0:15 ;; esac
# OSC moves points too, where quild has OSC and oscsend is installed.
osc=()
if command -v oscsend > /dev/null && "$build/quild" --help | grep -q -- '--osc '; then
    port=$(free_udp_port)
    osc=(--osc "$port")
fi
"$build/quild" --data "$work/show" --live --outputs "$work/room.outputs" --start "$start" \
    --no-seek-cache "${osc[@]}" > "$work/quild.log" 2>&1 &
quild_pid=$!

# photograph EXPECT: with EXPECT "picture", screen 0 against the start-up
# frame: the operator window exactly the picture and the stage its quarter;
# with "overlay" (the show playing on), the operator's top rows darker than
# the stage's same picture rows: the overlay's band on the operator only.
# Prints the verdict; fails (status 1) when it does not hold.
photograph() {
    ffmpeg -nostdin -v error -y -f x11grab -video_size 800x600 -i "$DISPLAY.0" -frames:v 1 \
        -pix_fmt rgb24 -f rawvideo "$work/shot.raw" || return 2
    python3 - "$work/ref.raw" "$work/shot.raw" "$1" << 'PY'
import sys
ref = open(sys.argv[1], "rb").read()
shot = open(sys.argv[2], "rb").read()
expect = sys.argv[3]
def px(buf, width, x, y):
    return buf[(y * width + x) * 3:(y * width + x) * 3 + 3]
# The operator window, centred: (80, 60) to (720, 540).
op_wrong = sum(px(shot, 800, 80 + x, 60 + y) != px(ref, 640, x, y)
               for y in range(0, 480, 2) for x in range(0, 640, 2))
# The stage where the operator window leaves it: rows 0-59, and columns
# 0-79 below them; it shows picture pixel (x / 2, y / 2).
stage = [(x, y) for y in range(60) for x in range(640)] + [(x, y) for y in range(60, 480) for x in range(80)]
stage_wrong = sum(px(shot, 800, x, y) != px(ref, 640, x // 2, y // 2) for x, y in stage)
# The overlay's band darkens the operator picture's top rows, and not the
# stage's (which shows picture row y at its rows 2y, 2y + 1).
band = [(x, y) for y in range(4, 20) for x in range(0, 320, 2)]
darker = sum(sum(px(shot, 800, 80 + x, 60 + y)) + 24 < sum(px(shot, 800, 2 * x, 2 * y)) for x, y in band)
if expect == "picture":
    print(f"operator: {op_wrong} of 76800 pixels differ; stage: {stage_wrong} of {len(stage)} differ")
    sys.exit(0 if op_wrong == 0 and stage_wrong == 0 else 1)
print(f"{darker} of {len(band)} pixels of the overlay's band darker on the operator than on the stage")
sys.exit(0 if darker > len(band) * 3 // 4 else 1)
PY
}

# wait_for EXPECT: photographs until EXPECT holds (up to 25 s).
wait_for() {
    local verdict="no photograph taken"
    for _ in $(seq 100); do
        sleep 0.25
        kill -0 "$quild_pid" 2> /dev/null || { cat "$work/quild.log"; fail "quild ended"; }
        verdict=$(photograph "$1") && { echo "$1: $verdict"; return 0; }
    done
    cat "$work/quild.log"
    fail "$1: $verdict"
}

wait_for picture
operator=$(xdotool search --name "ORVANE QUILD: operator" | head -1)
[ -n "$operator" ] || fail "no window titled ORVANE QUILD: operator"
xdotool windowfocus --sync "$operator" 2> /dev/null
xdotool key --delay 60 F1
wait_for overlay

# written LINE WHAT: waits (up to 5 s) for the outputs file to hold LINE (a
# pattern), or fails saying WHAT is not in it.
written() {
    for _ in $(seq 50); do
        grep -q "$1" "$work/room.outputs" && return 0
        sleep 0.1
    done
    cat "$work/room.outputs" "$work/quild.log"
    fail "$2 is not in the outputs file"
}

# Mapping mode: the first output picked, its first corner one pixel right.
xdotool key --delay 80 alt+m Right Escape
written "^  corners 1 0  640 0  640 480  0 480$" "the moved corner"
grep -q "^output operator   # the desk$" "$work/room.outputs" || fail "the file's other lines changed"

# Over OSC: the third corner, written half a second after the move.
if [ ${#osc[@]} -gt 0 ]; then
    oscsend localhost "$port" /quild/output/stage/corner/3 ff 630.5 470
    written "^  corners 1 0  640 0  630.5 470  0 480$" "the corner moved over OSC"
    echo "OSC: the corner moved and written"
fi

# With the mouse: in mapping mode a press near the operator window's top
# right corner (window pixel 638,1; the window lies at 80,60) picks that
# corner, and dragging it to window pixel 600,30 moves it there; the file
# gains the operator's corners line, the stage's stays as it was.
xdotool mousemove 718 61
xdotool key --delay 80 alt+m
xdotool mousedown 1
sleep 0.2
xdotool mousemove 690 75
sleep 0.1
xdotool mousemove 680 90
sleep 0.2
xdotool mouseup 1
sleep 0.2
xdotool key --delay 80 Escape
written "^  corners 0 0  600 30  640 480  0 480$" "the corner dragged with the mouse"
grep -q "^  corners 1 0  640 0 " "$work/room.outputs" || fail "dragging on the operator moved the stage"
echo "mouse: the corner dragged and written"
echo "PASS"
