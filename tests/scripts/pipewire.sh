#!/usr/bin/env bash
# --pipewire: a private PipeWire daemon (its own XDG_RUNTIME_DIR and session
# bus, with wireplumber to link the nodes), quild --headless --realtime
# --pipewire publishing the show, and a GStreamer pipewiresrc consumer that
# writes every buffer it receives with its time stamp. Each received picture
# carries the presentation time of a presented frame (--sync-log) and, for
# the frames --dump wrote, equals that frame byte for byte; the frames
# presented while the consumer listened and not received are counted. Without
# a daemon the run warns in one line and plays to its end.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

quild=$build/quild
need_tools quild showkit
need_commands pipewire wireplumber pw-dump gst-launch-1.0 gst-inspect-1.0 dbus-daemon ffmpeg
gst-inspect-1.0 pipewiresrc > /dev/null 2>&1 || skip "gstreamer1.0-pipewire is not installed"
py=python3
"$py" -c 'import numpy' 2> /dev/null || py=/usr/bin/python3
"$py" -c 'import numpy' 2> /dev/null || skip "python3-numpy is not installed"
"$quild" --help 2>&1 | grep -q -- '--pipewire' || skip "this build has no --pipewire"
default_show "$work/show" --no-audio

# --- No daemon: one line, and the show plays on.
mkdir -m 700 "$work/empty"
XDG_RUNTIME_DIR=$work/empty "$quild" --headless --frames 20 --data "$work/show" \
    --soundtrack "$work/none.mp3" --pipewire 2> "$work/nodaemon.log" ||
    { cat "$work/nodaemon.log"; fail "without a daemon the run failed"; }
[ "$(grep -c 'pipewire' "$work/nodaemon.log")" = 1 ] ||
    { cat "$work/nodaemon.log"; fail "without a daemon: not one line about it"; }
echo "no daemon: $(grep pipewire "$work/nodaemon.log")"

# --- A private daemon.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
unset PIPEWIRE_REMOTE
pids=()
stop_daemons() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    rm -rf "$work"
}
trap stop_daemons EXIT
dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile \
    > "$work/dbus.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/bus" ] && break; sleep 0.1; done
pipewire > "$work/pipewire.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || { cat "$work/pipewire.log"; fail "the PipeWire daemon did not start"; }
wireplumber > "$work/wireplumber.log" 2>&1 &
pids+=($!)
sleep 1
kill -0 "${pids[2]}" 2> /dev/null || { cat "$work/wireplumber.log"; fail "wireplumber did not start"; }

fps=25
"$quild" --headless --realtime --fps $fps --frames 150 --data "$work/show" \
    --soundtrack "$work/none.mp3" --pipewire --sync-log "$work/sync.log" \
    --dump "$work/dump" --every 5 2> "$work/quild.log" &
show=$!
sleep 0.5
GST_DEBUG=pipewiresrc:6 GST_DEBUG_NO_COLOR=1 gst-launch-1.0 -q pipewiresrc target-object=quild \
    always-copy=true ! video/x-raw,format=BGRx,width=640,height=480 ! \
    filesink location="$work/received.bgrx" 2> "$work/gst.log" &
consumer=$!
pids+=($consumer)
# What OBS's camera source and other consumers look for: a Video/Source node
# of role Camera, named as asked.
sleep 1
pw-dump > "$work/graph.json" 2> /dev/null || fail "pw-dump cannot read the graph"
"$py" - "$work/graph.json" << 'PY' || fail "the node is not a camera-like video source"
import json, sys
nodes = [o for o in json.load(open(sys.argv[1])) if o.get("type") == "PipeWire:Interface:Node"]
props = [n["info"]["props"] for n in nodes if n["info"]["props"].get("node.name") == "quild"]
if len(props) != 1:
    sys.exit(f"FAIL: {len(props)} nodes named quild")
p = props[0]
want = {"media.class": "Video/Source", "media.role": "Camera", "media.type": "Video"}
bad = {k: p.get(k) for k, v in want.items() if p.get(k) != v}
if bad:
    sys.exit(f"FAIL: the node has {bad}")
print("pipewire: node quild,", ", ".join(f"{k} {p[k]}" for k in want))
PY
wait $show || { cat "$work/quild.log"; fail "the published run failed"; }
sleep 0.5
kill -INT $consumer 2> /dev/null
wait $consumer
cat "$work/quild.log"
grep -o 'dequeue_buffer:.* pts [0-9]*' "$work/gst.log" | sed 's/.* pts //' > "$work/received.pts"
ls "$work/dump" | sed -n 's/^frame_0*\([0-9][0-9]*\)\.png$/\1/p; s/^frame_0*\.png$/0/p' > "$work/dumped.txt"
ffmpeg -nostdin -v error -y -pattern_type glob -i "$work/dump/frame_*.png" -f rawvideo \
    -pix_fmt bgr0 "$work/dumped.bgrx" || fail "cannot read the dumped frames"
"$py" - "$work" << 'PY' || fail "the received pictures are not the presented ones"
import sys
import numpy as np
work = sys.argv[1]
size = 640 * 480 * 4
at = [int(line.split()[0]) for line in open(f"{work}/sync.log")]
index_of = {us * 1000: k for k, us in enumerate(at)}
pts = [int(x) for x in open(f"{work}/received.pts").read().split()]
got = np.fromfile(f"{work}/received.bgrx", dtype=np.uint8).reshape(-1, size)
if len(got) != len(pts) or len(got) < 50:
    sys.exit(f"FAIL: {len(got)} pictures received, {len(pts)} time stamps")
unmatched = [p for p in pts if p not in index_of]
if unmatched:
    sys.exit(f"FAIL: {len(unmatched)} of {len(pts)} pictures carry no presentation time, "
             f"the first {unmatched[0]}")
frames = [index_of[p] for p in pts]
if frames != sorted(set(frames)):
    sys.exit("FAIL: pictures came twice or out of order")
dumped = np.fromfile(f"{work}/dumped.bgrx", dtype=np.uint8).reshape(-1, size)
names = [int(x) - 1 for x in open(f"{work}/dumped.txt").read().split()]
dumped_of = {k: i for i, k in enumerate(names) if k >= 0}
compared = 0
for i, k in enumerate(frames):
    if k not in dumped_of:
        continue
    a, b = got[i].reshape(-1, 4)[:, :3], dumped[dumped_of[k]].reshape(-1, 4)[:, :3]
    if not np.array_equal(a, b):
        sys.exit(f"FAIL: the picture of frame {k} differs from the presented frame "
                 f"in {int((a != b).any(axis=1).sum())} pixels")
    compared += 1
if compared < 10:
    sys.exit(f"FAIL: only {compared} received pictures were dumped")
missed = frames[-1] - frames[0] + 1 - len(frames)
print(f"pipewire: {len(frames)} pictures received with their presentation times, "
      f"{compared} equal to the dumped frames byte for byte; {missed} dropped of the "
      f"{frames[-1] - frames[0] + 1} presented while the consumer listened")
PY
