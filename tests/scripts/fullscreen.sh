#!/usr/bin/env bash
# Full screen on a bare X server (Xvfb, no window manager), as a kiosk runs
# it: at 1920 x 1080 (fit and integer scaling) and 1280 x 1024 the whole
# screen is photographed while the start-up image is up and compared with the
# headless start-up frame, scaled and placed the same way. The picture's place
# and size must agree exactly, the bars must be black (no pointer either), and
# the pixels must agree up to the scaler's sampling. Escape then ends the show.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"
xvfb_pid=""
quild_pid=""
cleanup() {
    [ -n "$quild_pid" ] && kill "$quild_pid" 2> /dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

need_commands Xvfb ffmpeg xdotool python3
need_tools quild showkit
[ -x "$build/test_sdl" ] || skip "built without the SDL backend"
default_show "$work/show"
"$build/quild" --headless --frames 1 --dump "$work/ref" --data "$work/show" > /dev/null 2>&1 ||
    fail "headless start-up frame"

# shellcheck source=x11_session.bash
source "$(dirname "$0")/x11_session.bash"

# SCREEN SCALE PICTURE: PICTURE is where the 640 x 480 frame must land, WxH+X+Y.
check_screen() {
    local screen=$1 scale=$2 picture=$3
    local size=${picture%%+*} place=${picture#*+}
    local width=${size%x*} height=${size#*x} x=${place%+*} y=${place#*+}
    local name="$screen $scale"
    ffmpeg -nostdin -v error -y -i "$work/ref/frame_000000.png" \
        -vf "scale=$width:$height:flags=neighbor,pad=${screen/x/:}:$x:$y:black" \
        -pix_fmt rgb24 -f rawvideo "$work/want.raw" || fail "$name: cannot scale the frame"

    start_xvfb "$work" "$screen"
    # The pointer waits in a bar, where a visible one would show.
    xdotool mousemove 5 5
    # A late start keeps the start-up image up while the show is replayed to
    # that time (4 s in a release build), long enough to photograph it. The
    # sanitizers slow the replay many times over: a quarter of it is as long.
    local start=1:00
    case "$build" in */asan) start=0:15 ;; esac
    "$build/quild" --data "$work/show" --scale "$scale" --start "$start" --no-seek-cache \
        > "$work/quild.log" 2>&1 &
    quild_pid=$!
    local verdict="no photograph taken" matched=""
    for _ in $(seq 100); do
        sleep 0.25
        kill -0 "$quild_pid" 2> /dev/null || { cat "$work/quild.log"; fail "$name: quild ended"; }
        ffmpeg -nostdin -v error -y -f x11grab -video_size "$screen" -i "$DISPLAY" -frames:v 1 \
            -pix_fmt rgb24 -f rawvideo "$work/shot.raw" || fail "$name: cannot photograph the screen"
        if verdict=$(python3 - "$work/want.raw" "$work/shot.raw" "${screen/x/ }" \
            "$x $y $width $height" << 'PY'
import sys
want = open(sys.argv[1], "rb").read()
shot = open(sys.argv[2], "rb").read()
sw, sh = map(int, sys.argv[3].split())
x, y, w, h = map(int, sys.argv[4].split())
if len(shot) != len(want):
    print("the photograph has %d bytes, not %d" % (len(shot), len(want)))
    sys.exit(1)
row = sw * 3
# Where the picture is: the box of pixels brighter than the near-black of
# the bars (the start-up image has no pixel darker than 10).
lit = bytes(0 if v <= 4 else 1 for v in range(256))
rows = [shot[r * row:(r + 1) * row].translate(lit) for r in range(sh)]
lit_rows = [r for r in range(sh) if 1 in rows[r]]
box = None
if lit_rows:
    left = min(rows[r].find(1) for r in lit_rows) // 3
    right = max(rows[r].rfind(1) for r in lit_rows) // 3
    box = (left, lit_rows[0], right - left + 1, lit_rows[-1] - lit_rows[0] + 1)
# The bars: every pixel outside the picture black.
bars = 0
for r in range(sh):
    line = shot[r * row:(r + 1) * row]
    outside = line if not y <= r < y + h else line[:x * 3] + line[(x + w) * 3:]
    bars += len(outside) - outside.count(0)
where = "%dx%d+%d+%d" % (box[2], box[3], box[0], box[1]) if box else "nowhere"
if box != (x, y, w, h) or bars:
    print("picture at %s, want %dx%d+%d+%d; %d lit bytes in the bars" % (where, w, h, x, y, bars))
    sys.exit(1)
# The pixels: nearest-neighbour sampling may pick the next source pixel
# where the two scalers round differently.
far = 0
total = 0
for r in range(y, y + h):
    a = want[r * row + x * 3:r * row + (x + w) * 3]
    b = shot[r * row + x * 3:r * row + (x + w) * 3]
    total += len(a)
    far += sum(abs(p - q) > 40 for p, q in zip(a, b))
print("picture at %s as wanted, black bars; %d of %d bytes off by more than 40"
      % (where, far, total))
sys.exit(0 if far * 100 <= total else 1)
PY
        ); then
            matched=yes
            break
        fi
    done
    echo "$name: $verdict"
    [ -n "$matched" ] || fail "$name: the screen never showed the frame"

    xdotool key Escape
    # The replay ends before the first key is read; a busy machine slows it.
    for _ in $(seq 3000); do kill -0 "$quild_pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$quild_pid" 2> /dev/null && fail "$name: Escape did not end the show"
    wait "$quild_pid"
    local status=$?
    quild_pid=""
    [ "$status" = 0 ] || { cat "$work/quild.log"; fail "$name: exit status $status after Escape"; }
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2> /dev/null
    xvfb_pid=""
}

check_screen 1920x1080 fit 1440x1080+240+0
check_screen 1920x1080 integer 1280x960+320+60
check_screen 1280x1024 fit 1280x960+0+32
echo "fullscreen: ok"
