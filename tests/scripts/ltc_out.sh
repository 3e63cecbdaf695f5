#!/usr/bin/env bash
# --ltc-out FILE.wav beside a render, played back through --ltc-in: the
# follower, on the real clock, locks to the rendered section's show times and
# keeps within a frame of them (the default rate and drop-frame).
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

quild=$build/quild
need_tools quild showkit
need_commands ffmpeg
"$quild" --headless --frames 1 --data "$work/none" --ltc-out "$work/probe.wav" 2>&1 |
    grep -q "built without LTC" && skip "built without LTC"
default_show "$work/show" --no-audio

for fps in 25 29.97; do
    "$quild" --data "$work/show" --render "$work/r.mp4" --start 5 --end 7.5 --no-seek-cache \
        --ltc-out "$work/ltc.wav" --timecode-fps "$fps" 2> "$work/err" ||
        fail "$fps: the render failed: $(tail -n 1 "$work/err")"
    [ -f "$work/ltc.wav" ] && [ ! -e "$work/ltc.wav.part" ] || fail "$fps: no ltc.wav beside the render"
    "$quild" --headless --realtime --frames 330 --data "$work/show" --soundtrack "$work/none.mp3" \
        --ltc-in "$work/ltc.wav" --sync-log "$work/sync.log" 2> /dev/null ||
        fail "$fps: the follower failed"
    # While LOCKED, show time minus wall time stays put: the follower is on the
    # timecode, and the timecode is the render's show time.
    read -r locked first last spread <<< "$(awk '$3 == "LOCKED" {
            d = $2 - $1 / 1000; if (n == 0) { lo = d; hi = d; first = $2 }
            if (d < lo) lo = d; if (d > hi) hi = d; last = $2; n++ }
        END { printf "%d %d %d %.1f", n, first, last, hi - lo }' "$work/sync.log")"
    # A busy or sanitised machine drops frames (about 230 would be presented
    # in the locked span) and locks later (its seek to the timecode is slow);
    # the span and the spread say the follower was on the timecode.
    [ "$locked" -ge 100 ] || fail "$fps: only $locked frames LOCKED"
    [ "$first" -ge 5000 ] && [ "$first" -le 6000 ] || fail "$fps: first LOCKED at $first ms"
    [ "$last" -ge 7300 ] && [ "$last" -le 7700 ] || fail "$fps: last LOCKED at $last ms"
    awk -v s="$spread" -v f="$fps" 'BEGIN { exit !(s <= 1000 / f) }' ||
        fail "$fps: show time wandered $spread ms against the wall clock"
    echo "ltc_out: $fps fps: $locked frames LOCKED from $first to $last ms, spread $spread ms"
done

# To an output device: SDL's disk driver stands in for a sound card and
# writes what it plays to a file, which the follower then reads. The driver
# paces itself loosely (more so on a busy machine), so this checks that the
# device plays the show's time, not how evenly: the unit tests time it.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device.raw" "$quild" --headless --realtime \
    --frames 250 --data "$work/show" --soundtrack "$work/none.mp3" --start 5 \
    --ltc-out default 2> "$work/err" || {
    grep -q "plays to no audio output devices" "$work/err" && skip "built without an audio output"
    fail "the device run failed: $(tail -n 1 "$work/err")"
}
[ -s "$work/device.raw" ] || skip "SDL's disk audio driver wrote nothing"
python3 - "$work/device.raw" "$work/device.wav" <<'PY' || fail "cannot convert the device's sound"
import array, sys, wave
samples = array.array("f", open(sys.argv[1], "rb").read())
out = wave.open(sys.argv[2], "wb")
out.setnchannels(1)
out.setsampwidth(2)
out.setframerate(48000)
out.writeframes(array.array("h", (int(max(-1.0, min(1.0, s)) * 32767) for s in samples)).tobytes())
PY
"$quild" --headless --realtime --frames 330 --data "$work/show" --soundtrack "$work/none.mp3" \
    --ltc-in "$work/device.wav" --sync-log "$work/sync.log" 2> /dev/null || fail "device: the follower failed"
read -r locked first last spread <<< "$(awk '$3 == "LOCKED" {
        d = $2 - $1 / 1000; if (n == 0) { lo = d; hi = d; first = $2 }
        if (d < lo) lo = d; if (d > hi) hi = d; last = $2; n++ }
    END { printf "%d %d %d %.1f", n, first, last, hi - lo }' "$work/sync.log")"
[ "$locked" -ge 80 ] || fail "device: only $locked frames LOCKED"
[ "$first" -ge 5000 ] && [ "$first" -le 6000 ] || fail "device: first LOCKED at $first ms"
[ "$last" -ge 7200 ] && [ "$last" -le 7600 ] || fail "device: last LOCKED at $last ms"
echo "ltc_out: device: $locked frames LOCKED from $first to $last ms"
