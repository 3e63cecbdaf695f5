#!/usr/bin/env bash
# --stream: the live show with its sound, sent by ffmpeg.
# 1. udp://127.0.0.1:PORT read back by ffmpeg on loopback: every received
#    picture carries the time of a presented frame and shows that frame at
#    35 dB or better, and the clicks of the soundtrack (one every half second
#    of show time) are heard within one frame of the pictures that show
#    their time (stream_judge.py), across the jumps of a looping show.
# 2. DIR/index.m3u8: the HLS folder plays back for as long as the run sent.
# 3. The receiver stops mid-stream and starts again: the show plays on to
#    its last frame, says once that the receiver went away, and streams to
#    the new receiver.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

quild=$build/quild
need_tools quild showkit
need_commands ffmpeg ffprobe python3
# The judge needs numpy: the Debian python has it from python3-numpy.
py=python3
"$py" -c 'import numpy' 2> /dev/null || py=/usr/bin/python3
"$py" -c 'import numpy' 2> /dev/null || skip "python3-numpy is not installed"
"$quild" --help 2>&1 | grep -q -- '--stream' || skip "this build has no --stream"
default_show "$work/show" --no-audio
fps=25
# A click at every half second of show time.
ffmpeg -nostdin -v error -f lavfi -i "aevalsrc='0.8*lt(mod(t\\,0.5)\\,0.003)|0.8*lt(mod(t\\,0.5)\\,0.003)':s=44100:d=120" \
    "$work/clicks.wav" || fail "ffmpeg cannot make the click track"

# --- 1. UDP on loopback.
port=$(free_udp_port)
# It looks into the stream for a second at most before it writes: a
# receiver interrupted while still looking writes nothing.
ffmpeg -nostdin -v error -y -probesize 500000 -analyzeduration 1000000 \
    -i "udp://127.0.0.1:$port?timeout=30000000" -map 0 -c copy -f mpegts "$work/received.ts" \
    2> "$work/receiver.log" &
receiver=$!
sleep 0.5
"$quild" --headless --realtime --fps $fps --frames 100 --data "$work/show" --start 1 --end 2.7 \
    --loop --soundtrack "$work/clicks.wav" --sync-log "$work/sync.log" --dump "$work/dump" --every 10 \
    --crf 14 --stream "udp://127.0.0.1:$port" 2> "$work/quild.log" ||
    { cat "$work/quild.log"; fail "the streamed run failed"; }
# The receiver ends its file when interrupted (and says so in its status);
# a second is time enough for the last datagrams on loopback.
sleep 1
kill -INT $receiver
wait $receiver
[ -s "$work/received.ts" ] || { cat "$work/receiver.log" "$work/quild.log"; fail "the receiver received nothing"; }
cat "$work/quild.log"
ls "$work/dump" | sed -n 's/^frame_0*\([0-9][0-9]*\)\.png$/\1/p; s/^frame_0*\.png$/0/p' > "$work/dumped.txt"
ffmpeg -nostdin -v error -y -pattern_type glob -i "$work/dump/frame_*.png" -f rawvideo \
    -pix_fmt rgb24 "$work/dumped.rgb" || fail "cannot read the dumped frames"
ffmpeg -nostdin -v error -y -i "$work/received.ts" -map 0:v -fps_mode passthrough -f rawvideo \
    -pix_fmt rgb24 "$work/decoded.rgb" || fail "cannot decode the received pictures"
ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 "$work/received.ts" \
    > "$work/decoded.pts" || fail "cannot read the received pictures' times"
ffmpeg -nostdin -v error -y -i "$work/received.ts" -map 0:a -ac 1 -ar 44100 -f s16le \
    "$work/sound.s16" || fail "cannot decode the received sound"
ffprobe -v error -select_streams a -show_entries stream=start_time -of csv=p=0 \
    "$work/received.ts" > "$work/sound.start" || fail "cannot read the received sound's start"
"$py" "$(dirname "$0")/stream_judge.py" "$work" $fps || fail "the received stream is not the show"

# --- 2. HLS into a folder: it plays for as long as the show was sent, the
# first presented frame to the last and one frame's time more (pictures
# keep their times, so one left out here and there does not shorten it).
"$quild" --headless --realtime --fps $fps --frames 100 --data "$work/show" \
    --soundtrack "$work/clicks.wav" --sync-log "$work/hls_sync.log" \
    --stream "$work/hls/index.m3u8" 2> "$work/hls.log" ||
    { cat "$work/hls.log"; fail "the HLS run failed"; }
sent=$(sed -n 's/.*: \([0-9]*\) pictures sent.*/\1/p' "$work/hls.log")
[ -n "$sent" ] && [ "$sent" -ge 40 ] || { cat "$work/hls.log"; fail "HLS: only ${sent:-no} pictures sent"; }
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/hls/index.m3u8") ||
    fail "ffprobe cannot read the HLS playlist"
span=$(awk -v f=$fps 'NR == 1 { a = $1 } END { printf "%.3f", ($1 - a) / 1e6 + 1 / f }' "$work/hls_sync.log")
awk -v d="$duration" -v s="$span" 'BEGIN { exit !(d >= s - 0.25 && d <= s + 0.1) }' ||
    { cat "$work/hls.log"; fail "HLS plays $duration s of a show sent for $span s"; }
echo "hls: $sent pictures, $duration s for $span s of the show"

# --- 3. The receiver goes away and comes back: a streaming server (ffmpeg
# listening for RTMP) stops and starts again. ffmpeg sees it go and ends;
# quild says so once and starts ffmpeg again until a server listens again.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# A listening server that ends on its own, should quild never come.
listen() {
    timeout 30 ffmpeg -nostdin -v error -y -listen 1 -i "rtmp://127.0.0.1:$port/live/show" -map 0 \
        -c copy -f flv "$1" 2> /dev/null
}
listen "$work/first.flv" &
first=$!
"$quild" --headless --realtime --fps $fps --frames 300 --data "$work/show" \
    --soundtrack "$work/clicks.wav" --stream "rtmp://127.0.0.1:$port/live/show" 2> "$work/again.log" &
show=$!
sleep 4
pkill -TERM -P $first
wait $first
sleep 3
listen "$work/second.flv" &
second=$!
wait $show || { cat "$work/again.log"; fail "the show stopped when its receiver went away"; }
wait $second
cat "$work/again.log"
[ "$(grep -c 'went away\|stopped' "$work/again.log")" = 1 ] || fail "no single warning that the receiver went away"
for part in first second; do
    n=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$work/$part.flv")
    [ "${n:-0}" -ge 25 ] || fail "the $part receiver got ${n:-no} pictures"
    echo "receiver $part: $n pictures"
done
echo "stream: udp, hls and a receiver that came back"
