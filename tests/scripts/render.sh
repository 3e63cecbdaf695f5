#!/usr/bin/env bash
# Offline render: the default show cut to 2 s by its score renders to an mp4
# whose frame count, duration and streams ffprobe confirms; the other
# containers carry their codecs, --size scales the picture with hard pixels,
# and a folder gets numbered PNG frames and a WAV of the same length. Without
# ffmpeg, with a failing ffmpeg, without an "end" entry, with an unknown file
# type or a bad size the render fails with status 1 and leaves no file behind.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

quild=$build/quild
need_tools quild showkit quildpack
need_commands ffmpeg ffprobe

# Option values that are refused as usage errors (status 2), and show times
# that are taken (the render then fails later for its unknown file type).
for args in "--start 1:75" "--start 1.2345" "--start 5 --end 4" "--end -3" "--start 1::2" \
            "--render a.mp4 --size 1280" "--render a.mp4 --size 12x" "--crf 20" \
            "--render a.mp4 --scale-filter cubic" "--render a.mp4 --crf -1"; do
    # shellcheck disable=SC2086
    "$quild" $args > /dev/null 2> "$work/err"
    status=$?
    [ $status = 2 ] || fail "'$args' gave status $status, want 2"
done
for times in "--start 1:02:03.5 --end 3724" "--start 95.25" "--end 00:00:02.000"; do
    # shellcheck disable=SC2086
    "$quild" --render "$work/x.avi" $times 2> "$work/err"
    [ $? = 1 ] && grep -q '"\.avi"' "$work/err" || fail "'$times' was not taken"
done

default_show "$work/show"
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

# Every container with its codecs (25 frames each keeps VP9 and ProRes quick).
count_frames() {
    ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
        -of csv=p=0 "$1"
}
for row in "mkv h264 aac" "webm vp9 opus" "mov prores pcm_s16le"; do
    set -- $row
    out="$work/out/short.$1"
    "$quild" --render "$out" --frames 25 --fps 25 --data "$work/short" 2> "$work/render.log" ||
        { cat "$work/render.log"; fail "render to .$1"; }
    got=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$out" | tr '\n' ' ')
    [ "$got" = "$2 $3 " ] || fail ".$1 holds '$got', want '$2 $3'"
    [ "$(count_frames "$out")" = 25 ] || fail ".$1 has $(count_frames "$out") frames, want 25"
done

# --size: 1280 x 960 with nearest neighbour keeps each show pixel a hard 2 x 2
# block; lanczos smooths it. Compared on the lossless brightness of the first
# frame of the whole show (the short one opens on a flat picture).
for filter in nearest lanczos; do
    "$quild" --render "$work/out/big_$filter.mkv" --size 1280x960 --scale-filter $filter \
        --crf 0 --preset ultrafast --frames 3 --fps 25 --data "$work/show" 2> "$work/render.log" ||
        { cat "$work/render.log"; fail "render with --size and $filter"; }
    size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 \
        "$work/out/big_$filter.mkv")
    [ "$size" = "1280,960" ] || fail "--size 1280x960 gave $size"
    ffmpeg -nostdin -v error -i "$work/out/big_$filter.mkv" -frames:v 1 -f rawvideo -pix_fmt gray \
        "$work/big_$filter.gray" || fail "cannot decode the $filter render"
done
# Share of 2 x 2 blocks whose four brightness values are equal (lossless luma).
python3 - "$work/big_nearest.gray" "$work/big_lanczos.gray" << 'PY' || fail "nearest scaling is not hard"
import sys
def hard(path):
    b = open(path, "rb").read()
    w, h = 1280, 960
    same = sum(1 for y in range(0, h, 2) for x in range(0, w, 2)
               if b[y * w + x] == b[y * w + x + 1] == b[(y + 1) * w + x] == b[(y + 1) * w + x + 1])
    return same / (w * h / 4)
nearest, lanczos = hard(sys.argv[1]), hard(sys.argv[2])
print("render: equal 2x2 blocks: nearest %.3f, lanczos %.3f" % (nearest, lanczos))
sys.exit(0 if nearest == 1.0 and lanczos < 0.99 else 1)
PY

# Folder output: numbered PNG frames and a WAV as long as the frames.
"$quild" --render "$work/out/frames/" --fps 25 --data "$work/short" 2> "$work/render.log" ||
    { cat "$work/render.log"; fail "render to a folder"; }
[ -e "$work/out/frames.part" ] && fail "temporary folder left behind"
pngs=$(find "$work/out/frames" -name 'frame_*.png' | wc -l)
[ "$pngs" = 51 ] || fail "folder has $pngs PNG frames, want 51"
[ -f "$work/out/frames/frame_000050.png" ] || fail "frames are not numbered from 0"
[ "$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 \
    "$work/out/frames/frame_000000.png")" = "640,480" ] || fail "PNG frame size"
samples=$(ffprobe -v error -count_packets -show_entries stream=codec_name,sample_rate,duration_ts \
    -of csv=p=0 "$work/out/frames/soundtrack.wav")
# 51 frames at 25 fps = 2.04 s = 89,964 samples at 44,100 Hz.
awk -F, -v s="$samples" 'BEGIN { split(s, f, ","); d = f[3] - 89964; if (d < 0) d = -d;
    exit !(f[1] == "pcm_s16le" && f[2] == 44100 && d <= 44) }' ||
    fail "WAV is '$samples', want pcm_s16le at 44100 Hz and 89964 samples"

# A section: --start 2.5 --end 00:03.5 on the 25 fps grid 2000, 2040, ... runs
# from 2,520 to 3,520 ms, 26 frames, each the same picture as in the whole
# render, with the soundtrack cut at 2.52 s (with and without the seek's
# snapshots kept on disk).
"$quild" --render "$work/out/range/" --start 2.5 --end 00:03.5 --fps 25 --data "$work/short" \
    2> "$work/render.log" || { cat "$work/render.log"; fail "render of a section"; }
pngs=$(find "$work/out/range" -name 'frame_*.png' | wc -l)
[ "$pngs" = 26 ] || fail "section has $pngs frames, want 26"
for k in 0 12 25; do
    cmp -s "$work/out/range/frame_$(printf %06d $k).png" \
        "$work/out/frames/frame_$(printf %06d $((k + 13))).png" ||
        fail "section frame $k differs from frame $((k + 13)) of the whole render"
done
"$quild" --render "$work/out/range.mkv" --start 2.5 --end 00:03.5 --fps 25 --no-seek-cache \
    --data "$work/short" 2> /dev/null || fail "render of a section to .mkv"
[ "$(count_frames "$work/out/range.mkv")" = 26 ] || fail "section .mkv frame count"
python3 - "$work/out/range/soundtrack.wav" "$work/out/frames/soundtrack.wav" << 'PY' ||
import struct, sys
def samples(path):
    b = open(path, "rb").read()
    at = b.find(b"data") + 8
    return struct.unpack("<%dh" % ((len(b) - at) // 2), b[at:at + (len(b) - at) // 2 * 2])[::2]
part, whole = samples(sys.argv[1]), samples(sys.argv[2])
# 26 frames at 25 fps = 1.04 s = 45,864 samples; the whole render's WAV from 0.52 s.
offset, n = 22932, 4000
def err(lag):
    return sum((part[i] - whole[offset + i + lag]) ** 2 for i in range(500, 500 + n)) / n
best = min(range(-220, 221), key=err)
print("render: section soundtrack %d samples, offset against the whole one %.2f ms"
      % (len(part), best / 44.1))
sys.exit(0 if abs(len(part) - 45864) <= 44 and abs(best) <= 44 and err(best) < err(2205) / 4 else 1)
PY
    fail "section soundtrack not cut at its first frame"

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
# Refused before anything runs: an unknown file type, bad sizes, a folder
# that already holds files.
run_fails "unknown type" "$work/out/d.avi" "$quild" --render "$work/out/d.avi" --data "$work/short"
grep -q '"\.avi"' "$work/fail.log" || fail "the message does not name the file type"
for size in 641x480 1280x8 99999x480; do
    run_fails "size $size" "$work/out/e.mp4" "$quild" --render "$work/out/e.mp4" --size $size \
        --data "$work/short"
    grep -q -- "--size $size" "$work/fail.log" || fail "the message does not name the size"
done
"$quild" --render "$work/out/frames/" --data "$work/short" 2> "$work/fail.log" &&
    fail "render into a folder that holds files: status 0"
grep -q "not an empty folder" "$work/fail.log" || fail "full folder: no clear message"
[ "$(find "$work/out/frames" -name 'frame_*.png' | wc -l)" = 51 ] || fail "full folder was touched"
[ -e "$work/out/frames.part" ] && fail "full folder: temporary folder left behind"
echo "render: ok"
