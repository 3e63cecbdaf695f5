#!/usr/bin/env bash
# Offline render: the default show cut to 2 s by its score renders to an mp4
# whose frame count, duration and streams ffprobe confirms; without ffmpeg,
# with a failing ffmpeg or without an "end" entry the render fails with
# status 1 and leaves no file behind.
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 0; }

quild=$build/quild
for tool in quild showkit quildpack; do
    [ -x "$build/$tool" ] || skip "$tool not built"
done
command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null || skip "ffmpeg is not installed"

"$build/showkit" "$work/show" > /dev/null 2>&1 || fail "showkit could not write the default show"
"$build/quildpack" extract "$work/show/quild.dat" "$work/members" > /dev/null || fail "extract"
score=$(find "$work/members" -iname run.txt) && [ -f "$score" ] || fail "no score in the default show"

# make_show DIR START END: the default show with its start and end moved
# (END empty: no end entry).
make_show() {
    local dir=$1 start=$2 end=$3
    mkdir -p "$dir"
    grep -v -E '^[0-9:.]+,(start|end)(,|$)' "$score" | grep -v '^EOF' > "$dir/run.txt"
    {
        echo "$start,start"
        cat "$dir/run.txt"
        [ -n "$end" ] && echo "$end,end"
        echo "EOF"
    } > "$score"
    "$build/quildpack" create "$dir/quild.dat" "$work/members" > /dev/null || fail "create"
    cp "$work/show/brimwhistle.mp3" "$dir/"
    rm "$dir/run.txt"
}
original=$(cat "$score")

make_show "$work/short" 00:00:02.000 00:00:04.000
"$quild" --render "$work/out/short.mp4" --fps 25 --data "$work/short" 2> "$work/render.log" &&
    fail "render into a missing directory succeeded"
mkdir -p "$work/out"
"$quild" --render "$work/out/short.mp4" --fps 25 --data "$work/short" 2> "$work/render.log" ||
    { cat "$work/render.log"; fail "render of the short show"; }
grep -o 'rendered at .*' "$work/render.log"
[ -f "$work/out/short.mp4" ] || fail "no mp4"
[ -e "$work/out/short.mp4.part" ] && fail "temporary file left behind"

probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of csv=p=0 "$work/out/short.mp4"; }
# 2,000 ms at 25 fps: frames at 0, 40, ..., 2,000 ms of timeline time.
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$work/out/short.mp4")
[ "$frames" = 51 ] || fail "video has $frames frames, want 51"
[ "$(probe v:0 stream=codec_name)" = h264 ] || fail "video is not H.264"
[ "$(probe v:0 stream=width,height)" = "640,480" ] || fail "video size"
[ "$(probe a:0 stream=codec_name)" = aac ] || fail "no AAC soundtrack"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/out/short.mp4")
awk -v d="$duration" 'BEGIN { exit !(d >= 2.0 && d <= 2.15) }' || fail "duration $duration, want 2.04"

# The soundtrack is cut at the start time: its first second equals the mp3 from 2 s.
ffmpeg -nostdin -v error -i "$work/out/short.mp4" -t 1 -ac 1 -ar 8000 -f s16le "$work/cut.raw"
ffmpeg -nostdin -v error -ss 2 -i "$work/short/brimwhistle.mp3" -t 1 -ac 1 -ar 8000 -f s16le "$work/ref.raw"
ffmpeg -nostdin -v error -i "$work/short/brimwhistle.mp3" -t 1 -ac 1 -ar 8000 -f s16le "$work/head.raw"
python3 - "$work/cut.raw" "$work/ref.raw" "$work/head.raw" << 'PY' || fail "soundtrack not cut at the start"
import struct, sys
def load(p):
    b = open(p, "rb").read()
    return struct.unpack("<%dh" % (len(b) // 2), b)
cut, ref, head = (load(p) for p in sys.argv[1:])
n = min(len(cut), len(ref), len(head)) - 400
def err(a, b, lag):
    return sum((a[i + lag] - b[i]) ** 2 for i in range(200, n)) / (n - 200)
best = min(range(-80, 81), key=lambda lag: err(cut, ref, lag))
print("render: audio offset against the mp3 from the start time: %.1f ms" % (best / 8.0))
sys.exit(0 if abs(best) <= 24 and err(cut, ref, best) < err(cut, head, 0) / 4 else 1)
PY

# Failures: no ffmpeg, a failing ffmpeg, a show without an end.
run_fails() {
    local what=$1 out=$2
    shift 2
    "$@" 2> "$work/fail.log" && fail "$what: status 0"
    [ -s "$work/fail.log" ] || fail "$what: no message"
    [ -e "$out" ] || [ -e "$out.part" ] && fail "$what: file left behind"
    return 0
}
run_fails "no ffmpeg" "$work/out/a.mp4" env PATH=/nonexistent "$quild" --render "$work/out/a.mp4" \
    --fps 25 --data "$work/short"
grep -q ffmpeg "$work/fail.log" || fail "the message does not name ffmpeg"
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "ffmpeg: broken on purpose" >&2\nexit 3\n' > "$work/bin/ffmpeg"
chmod +x "$work/bin/ffmpeg"
run_fails "failing ffmpeg" "$work/out/b.mp4" env PATH="$work/bin:$PATH" "$quild" \
    --render "$work/out/b.mp4" --fps 25 --data "$work/short"
printf '%s\n' "$original" > "$score"
make_show "$work/endless" 00:00:02.000 ""
run_fails "no end" "$work/out/c.mp4" "$quild" --render "$work/out/c.mp4" --data "$work/endless"
echo "render: ok"
