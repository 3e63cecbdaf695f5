#!/usr/bin/env bash
# The show's page in headless Chromium, against the native program:
#  - every frame: the WebAssembly build's frames of the whole default show
#    (frame_hashes under node) hash as the native build's do;
#  - exact frames: index.html?frame=N, screenshot at 640 x 480, equals the
#    native `--headless --dump` frame N pixel for pixel, for the start-up
#    image and a transition in progress over the tumbling mesh;
#  - it plays: index.html?play=S plays S seconds on the real clock, presents
#    frames and reports no script error;
#  - as a person plays it (live.js over the DevTools protocol): click to
#    start, Escape stops, "Play again", live keys and the overlay, and the
#    downloaded score holds what the keys played.
# Arguments: the native build folder and the web build folder.
set -euo pipefail
build=${1:-build/release}
web=${2:-build/web}
for tool in "$build/quild" "$build/showkit" "$build/frame_hashes" "$web/quild.wasm" \
    "$web/frame_hashes.js"; do
    [ -e "$tool" ] || { echo "browser: $tool is missing (bash scripts/web builds the page)"; exit 1; }
done
for command in chromium ffmpeg python3 node; do
    command -v "$command" > /dev/null || { echo "browser: $command is not installed"; exit 1; }
done
work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2> /dev/null || true
    pkill -f -- "--user-data-dir=$work" 2> /dev/null || true
    sleep 0.5
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Frame 0 is the start-up image; at 100 frames a second frame 14500 is the
# "1stripe" transition in progress over the tumbling mesh.
frames=(0 14500)

# shellcheck source=../scripts/default_show.bash
source "$(dirname "$0")/../scripts/default_show.bash"
default_show "$work/show"
"$build/quild" --data "$work/show" --export-web "$work/page" --web-build "$web" > /dev/null
"$build/quild" --data "$work/show" --headless --frames 14501 --every 250 --dump "$work/native" \
    > /dev/null

# Every frame of the show, native and WebAssembly. The page's pack is the one
# the program reads (its pictures decoded by the export).
gzip -dc "$work/page/show.pack.gz" > "$work/page.pack"
"$build/frame_hashes" "$work/show/quild.dat" "$work/native.hashes"
node --no-experimental-fetch "$web/frame_hashes.js" "$work/page.pack" "$work/web.hashes" \
    > "$work/node.log" 2>&1 || fail "frame_hashes under node: $(tail -c 300 "$work/node.log")"
if ! cmp -s "$work/native.hashes" "$work/web.hashes"; then
    first=$(cmp "$work/native.hashes" "$work/web.hashes" | sed -n 's/.*line \([0-9]*\).*/\1/p')
    fail "the WebAssembly build's frame $((first - 1)) differs from the native one"
fi
echo "browser: all $(wc -l < "$work/native.hashes") frames of the default show equal the native ones"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/page" > "$work/server.log" 2>&1 &
server=$!
for _ in $(seq 50); do
    python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/show.json')" \
        2> /dev/null && break
    sleep 0.1
done
url="http://127.0.0.1:$port/index.html"

browser() {
    chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --user-data-dir="$(mktemp -d -p "$work")" \
        --enable-logging=stderr --v=0 "$@"
}

raw() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgb24 -; }

for n in "${frames[@]}"; do
    shot="$work/page_$n.png"
    started=$(date +%s.%N)
    browser --screenshot="$shot" --window-size=640,480 --force-color-profile=srgb \
        --force-device-scale-factor=1 --hide-scrollbars --virtual-time-budget=900000 \
        "$url?frame=$n" > "$work/frame_$n.log" 2>&1 || true
    seconds=$(python3 -c "import time; print(f'{time.time() - $started:.1f}')")
    [ -s "$shot" ] || fail "no screenshot of frame $n"
    native=$(printf '%s/native/frame_%06d.png' "$work" "$n")
    if ! cmp -s <(raw "$shot") <(raw "$native"); then
        differing=$(cmp -l <(raw "$shot") <(raw "$native") | wc -l)
        fail "frame $n in the browser differs from the native frame in $differing bytes"
    fi
    echo "browser: frame $n equals the native frame ($seconds s in Chromium from opening the page)"
done

# A real-time run: Chromium stays open (remote debugging) until the page has
# reported to the server.
browser --remote-debugging-port=0 --autoplay-policy=no-user-gesture-required \
    --window-size=800,600 "$url?play=3" > "$work/play.log" 2>&1 &
chrome=$!
for _ in $(seq 600); do
    grep -aq 'GET /report?' "$work/server.log" && break
    sleep 0.1
done
kill "$chrome" 2> /dev/null || true
wait "$chrome" 2> /dev/null || true
report=$(grep -ao 'GET /report?[^ ]*' "$work/server.log" | head -1 || true)
[ -n "$report" ] || fail "the page did not report after a 3 s run: $(grep -a CONSOLE "$work/play.log" | tail -3)"
echo "browser: $report"
frames_shown=$(sed 's/.*frames=\([0-9]*\).*/\1/' <<< "$report")
[[ "$report" == *"status=0"* ]] || fail "the run ended with a failure: $report"
[[ "$report" == *"errors=&"* || "$report" == *"errors=" ]] || fail "script errors: $report"
[ "$frames_shown" -ge 60 ] || fail "only $frames_shown frames presented in 3 s"
grep -ao 'first frame [0-9]* ms[^"]*' "$work/play.log" | head -1 | sed 's/^/browser: /' || true
node "$(dirname "$0")/live.js" "$url" "$work/live.png" "$(mktemp -d -p "$work")" ||
    fail "the page did not play as a person plays it"

# The page asked its server for its own files only (and the test's report).
while read -r path; do
    [ "$path" = /report ] || [ -f "$work/page${path%%\?*}" ] || [ "$path" = / ] ||
        fail "the page asked for $path, which is not in its folder"
done < <(grep -ao '"GET [^ ]*' "$work/server.log" | cut -c6- | sed 's/?.*//' | sort -u)

echo "browser: page $(du -sb "$work/page" | cut -f1) bytes," \
    "$(tar -C "$work/page" -cf - . | gzip -9 | wc -c) bytes gzip-compressed"
echo "PASS"
