#!/usr/bin/env bash
# --soundtrack with --render: a 48 kHz VBR mp3 and a 22.05 kHz mono FLAC given
# on the command line are muxed from the score's start time at 44,100 Hz, as
# the show plays them, and the click in the video's audio lands on the sample
# where playback has it (the encoder delay of the mp3 and of the AAC track are
# both accounted for). A damaged file that plays renders with its sound, which
# ffmpeg never has to read. A file that is not there renders without sound and
# says so.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

need_tools quild showkit quildpack
need_commands ffmpeg

default_show "$work/show"
"$build/quildpack" extract "$work/show/quild.dat" "$work/members" > /dev/null || fail "extract"
score=$(find "$work/members" -iname run.txt) && [ -f "$score" ] || fail "no score in the default show"
# One and a half seconds from 2 s on, nothing else.
printf '00:00:02.000,start\n00:00:03.500,end\nEOF\n' > "$score"
mkdir -p "$work/short"
"$build/quildpack" create "$work/short/quild.dat" "$work/members" > /dev/null || fail "create"

# check NAME RATE CHANNELS CODEC...: a click at 2.75 s must be 0.75 s into the
# video's audio: on its sample in 16-bit PCM (.mov), and within 16 samples in
# AAC (.mp4): at 44,100 Hz ffmpeg's AAC encoder moves the mp3's already smeared
# click by about 13 samples (the same sound encoded at 48 kHz keeps it in place).
check() {
    local name=$1 rate=$2 channels=$3
    shift 3
    local click=$((rate * 11 / 4))
    local expr="0.25*sin(2*PI*440*t)+0.6*eq(n\\,$click)"
    local all=$expr
    [ "$channels" = 2 ] && all="$expr|$expr"
    ffmpeg -nostdin -y -loglevel error -f lavfi -i "aevalsrc='$all':s=$rate:d=5" "$@" "$work/$name" ||
        fail "ffmpeg cannot make $name"
    for row in "mov 1.0" "mp4 16.0"; do
        set -- $row
        "$build/quild" --render "$work/$name.$1" --fps 25 --data "$work/short" \
            --soundtrack "$work/$name" 2> "$work/render.log" ||
            { cat "$work/render.log"; fail "render with $name to .$1"; }
        ffmpeg -nostdin -y -v error -i "$work/$name.$1" -ac 1 -f f32le "$work/$name.raw" ||
            fail "decode $name.$1"
        python3 - "$work/$name.raw" "$rate" "$name.$1" "$2" << 'PY' ||
import math, struct, sys
data = open(sys.argv[1], "rb").read()
x = struct.unpack("<%df" % (len(data) // 4), data)
rate = 44100  # the show's sound, whatever the file's own rate
c = 2 * math.cos(2 * math.pi * 440 / rate)
e = [0.0] + [(x[n + 1] - c * x[n] + x[n - 1]) ** 2 for n in range(1, len(x) - 1)]
peak = max(range(len(e)), key=lambda n: e[n])
window = range(peak - 24, peak + 25)
found = sum(e[n] * n for n in window) / sum(e[n] for n in window)
# The click's own sample, 2 s (the start) into the file.
own = int(sys.argv[2])
expected = (own * 11 // 4 - 2 * own) * rate / own
print("%s: click %+.2f samples from its place (file at %s Hz)" % (sys.argv[3], found - expected,
                                                                 sys.argv[2]))
sys.exit(0 if abs(found - expected) <= float(sys.argv[4]) else 1)
PY
            fail "$name.$1: the click is not on its sample"
    done
}
check vbr48.mp3 48000 2 -c:a libmp3lame -q:a 2
check mono22.flac 22050 1 -c:a flac

# A damaged Ogg Vorbis file that plays (a block of it zeroed) renders with its
# sound even where ffmpeg would refuse it: here an ffmpeg that refuses every
# .ogg it is asked to open. quild decodes the soundtrack itself.
ffmpeg -nostdin -y -loglevel error -f lavfi -i "aevalsrc='0.25*sin(2*PI*440*t)':s=44100:d=5" \
    -ac 2 -c:a libvorbis "$work/damaged.ogg" || fail "ffmpeg cannot make damaged.ogg"
size=$(stat -c %s "$work/damaged.ogg")
dd if=/dev/zero of="$work/damaged.ogg" bs=1 seek=$((size / 2)) count=2048 conv=notrunc 2> /dev/null
mkdir -p "$work/bin"
cat > "$work/bin/ffmpeg" << EOF
#!/bin/sh
for arg; do case "\$arg" in *.ogg) echo "refusing \$arg" >&2; exit 1;; esac; done
exec $(command -v ffmpeg) "\$@"
EOF
chmod +x "$work/bin/ffmpeg"
PATH="$work/bin:$PATH" "$build/quild" --render "$work/damaged.mkv" --fps 25 --data "$work/short" \
    --soundtrack "$work/damaged.ogg" 2> "$work/render.log" ||
    { cat "$work/render.log"; fail "render with a damaged soundtrack"; }
grep -q "warning" "$work/render.log" && { cat "$work/render.log"; fail "the damaged soundtrack was left out"; }
level=$(ffmpeg -nostdin -v info -i "$work/damaged.mkv" -map 0:a -t 0.5 -af volumedetect -f null - 2>&1 |
    sed -n 's/.*mean_volume: \(-*[0-9.]*\) dB.*/\1/p')
awk -v l="$level" 'BEGIN { exit !(l != "" && l > -20) }' || fail "damaged soundtrack: sound at $level dB"

"$build/quild" --render "$work/none.mp4" --fps 25 --data "$work/short" \
    --soundtrack "$work/absent.wav" 2> "$work/render.log" || fail "render without its soundtrack"
grep -q "cannot play $work/absent.wav" "$work/render.log" || fail "no warning about the missing file"
echo "PASS"
