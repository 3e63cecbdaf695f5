#!/usr/bin/env bash
# --soundtrack with --render: a 48 kHz VBR mp3 and a 22.05 kHz mono FLAC given
# on the command line are muxed from the score's start time, and the click in
# the video's audio lands on the sample where it is in the file (the encoder
# delay of the mp3 and of the AAC track are both accounted for). A file that
# is not there renders without sound and says so.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

need_tools quild showkit quildpack
need_commands ffmpeg

"$build/showkit" "$work/show" > /dev/null 2>&1 || fail "showkit could not write the default show"
"$build/quildpack" extract "$work/show/quild.dat" "$work/members" > /dev/null || fail "extract"
score=$(find "$work/members" -iname run.txt) && [ -f "$score" ] || fail "no score in the default show"
# One and a half seconds from 2 s on, nothing else.
printf '00:00:02.000,start\n00:00:03.500,end\nEOF\n' > "$score"
mkdir -p "$work/short"
"$build/quildpack" create "$work/short/quild.dat" "$work/members" > /dev/null || fail "create"

# check NAME RATE CHANNELS CODEC...: a click at 2.75 s must be 0.75 s into the video's audio.
check() {
    local name=$1 rate=$2 channels=$3
    shift 3
    local click=$((rate * 11 / 4))
    local expr="0.25*sin(2*PI*440*t)+0.6*eq(n\\,$click)"
    local all=$expr
    [ "$channels" = 2 ] && all="$expr|$expr"
    ffmpeg -nostdin -y -loglevel error -f lavfi -i "aevalsrc='$all':s=$rate:d=5" "$@" "$work/$name" ||
        fail "ffmpeg cannot make $name"
    "$build/quild" --render "$work/$name.mp4" --fps 25 --data "$work/short" \
        --soundtrack "$work/$name" 2> "$work/render.log" || { cat "$work/render.log"; fail "render with $name"; }
    ffmpeg -nostdin -v error -i "$work/$name.mp4" -ac 1 -f f32le "$work/$name.raw" || fail "decode $name.mp4"
    python3 - "$work/$name.raw" "$rate" "$name" << 'PY' || fail "$name: the click is not on its sample"
import math, struct, sys
data = open(sys.argv[1], "rb").read()
x = struct.unpack("<%df" % (len(data) // 4), data)
rate = int(sys.argv[2])
c = 2 * math.cos(2 * math.pi * 440 / rate)
e = [0.0] + [(x[n + 1] - c * x[n] + x[n - 1]) ** 2 for n in range(1, len(x) - 1)]
peak = max(range(len(e)), key=lambda n: e[n])
window = range(peak - 24, peak + 25)
found = sum(e[n] * n for n in window) / sum(e[n] for n in window)
expected = rate * 3 / 4
print("%s: click %+.2f samples from its place at %d Hz" % (sys.argv[3], found - expected, rate))
sys.exit(0 if abs(found - expected) <= 1.0 else 1)
PY
}
check vbr48.mp3 48000 2 -c:a libmp3lame -q:a 2
check mono22.flac 22050 1 -c:a flac

"$build/quild" --render "$work/none.mp4" --fps 25 --data "$work/short" \
    --soundtrack "$work/absent.wav" 2> "$work/render.log" || fail "render without its soundtrack"
grep -q "cannot play $work/absent.wav" "$work/render.log" || fail "no warning about the missing file"
echo "PASS"
