#!/usr/bin/env bash
# The real-machine backend on an X server (Xvfb): the SDL window tests of
# test_sdl, then `quild --window` playing the default show, filmed from
# outside (the start-up image must appear) and ended by Escape (status 0).
set -u
build=$1
work=$(mktemp -d)
xvfb_pid=""
film_pid=""
quild_pid=""
cleanup() {
    [ -n "$quild_pid" ] && kill "$quild_pid" 2>/dev/null
    [ -n "$film_pid" ] && kill "$film_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 0; }

command -v Xvfb > /dev/null || skip "Xvfb is not installed"
[ -x "$build/test_sdl" ] || skip "built without the SDL backend"

# shellcheck source=x11_session.bash
source "$(dirname "$0")/x11_session.bash"
start_xvfb "$work"

DISPLAY=$DISPLAY "$build/test_sdl" --gtest_filter='OnX11.*' --gtest_brief=1 > "$work/gtest.log" 2>&1 ||
    { cat "$work/gtest.log"; fail "SDL window tests"; }
grep -q "SKIPPED" "$work/gtest.log" && fail "the window test was skipped with a display"

# The whole program on the default show.
[ -x "$build/quild" ] && [ -x "$build/showkit" ] || skip "quild or showkit not built"
command -v xdotool > /dev/null || skip "xdotool is not installed"
# shellcheck source=default_show.bash
source "$(dirname "$0")/default_show.bash"
default_show "$work/show"

# The start-up image as the headless display presents it.
"$build/quild" --headless --frames 1 --dump "$work/ref" --data "$work/show" > /dev/null 2>&1 ||
    fail "headless start-up frame"
# Both pictures go through the same filter: grey, reduced to 160 x 120.
shrink=format=gray,scale=160:120:flags=area
ffmpeg -nostdin -v error -i "$work/ref/frame_000000.png" -vf "$shrink" -f rawvideo "$work/ref.raw"

# Film the middle of the screen, where the window opens, while quild starts.
# The start-up image stays up only while the effects load (a tenth of a
# second in a release build), so the film runs at 100 frames per second.
ffmpeg -nostdin -v fatal -y -f x11grab -framerate 100 -video_size 640x480 -i "$DISPLAY+192,144" \
    -t 6 -fps_mode passthrough -vf "$shrink" -f rawvideo "$work/film.raw" &
film_pid=$!
sleep 1
"$build/quild" --window --data "$work/show" > "$work/quild.log" 2>&1 &
quild_pid=$!
find_window "$quild_pid" "$work/quild.log"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "window is ${WIDTH}x$HEIGHT"
[ "$X" = 192 ] && [ "$Y" = 144 ] || fail "window at $X,$Y, not centred"
wait "$film_pid" || fail "cannot film the screen"
film_pid=""
kill -0 "$quild_pid" 2> /dev/null || { cat "$work/quild.log"; fail "quild ended by itself"; }

# Some filmed frame is the start-up image.
python3 - "$work/ref.raw" "$work/film.raw" << 'PY' || fail "the start-up image never appeared"
import sys
ref = open(sys.argv[1], "rb").read()
film = open(sys.argv[2], "rb").read()
size = len(ref)
frames = [film[i:i + size] for i in range(0, len(film) - size + 1, size)]
def off(frame):
    return sum(abs(a - b) > 2 for a, b in zip(ref, frame))
best = min(map(off, frames)) if frames else size
print("window: %d frames filmed; closest to the start-up image differs in %d of %d pixels"
      % (len(frames), best, size))
sys.exit(0 if best <= size // 500 else 1)
PY

xdotool windowactivate --sync "$window" 2> /dev/null || xdotool windowfocus --sync "$window"
xdotool key Escape
for _ in $(seq 100); do kill -0 "$quild_pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$quild_pid" 2> /dev/null && fail "Escape did not end the show"
wait "$quild_pid"
status=$?
quild_pid=""
[ "$status" = 0 ] || { cat "$work/quild.log"; fail "exit status $status after Escape"; }
echo "window: ok"
