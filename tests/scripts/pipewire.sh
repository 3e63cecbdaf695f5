#!/usr/bin/env bash
# --pipewire: a private PipeWire daemon (its own XDG_RUNTIME_DIR and session
# bus, with wireplumber to link the nodes), quild --headless --realtime
# --pipewire publishing the show, and a GStreamer pipewiresrc consumer that
# writes every buffer it receives with its time stamp. Each received picture
# carries the presentation time of a presented frame (--sync-log) and, for
# the frames --dump wrote, equals that frame byte for byte; the frames
# presented while the consumer listened and not received are counted. The
# same again with --outputs FILE --output NAME: the node publishes that
# output's picture at its size (a window of 800 x 600, its corners pinned,
# with a soft edge), and the consumer gets what the dump writes of that
# output. Without a daemon the run warns in one line and plays to its end.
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
# Publishes a run of quild with ARGS as node NODE, read by a consumer that asks
# for BGRx of any size, and judges what it received: pictures of W x H, each
# carrying the presentation time of a presented frame and, where that frame
# was dumped, equal to the dump byte for byte.
publish_and_judge() {  # NAME NODE W H ARGS...
    local name=$1 node=$2 width=$3 height=$4
    shift 4
    local out=$work/$name
    mkdir "$out"
    "$quild" --headless --realtime --fps $fps --frames 150 --data "$work/show" \
        --soundtrack "$work/none.mp3" --sync-log "$out/sync.log" \
        --dump "$out/dump" --every 5 "$@" 2> "$out/quild.log" &
    local show=$!
    sleep 0.5
    GST_DEBUG=pipewiresrc:6 GST_DEBUG_NO_COLOR=1 gst-launch-1.0 -q pipewiresrc \
        target-object="$node" always-copy=true ! \
        video/x-raw,format=BGRx ! \
        filesink location="$out/received.bgrx" 2> "$out/gst.log" &
    local consumer=$!
    pids+=($consumer)
    # What OBS's camera source and other consumers look for: a Video/Source
    # node of role Camera, named as asked.
    sleep 1
    pw-dump > "$out/graph.json" 2> /dev/null || fail "pw-dump cannot read the graph"
    "$py" - "$out/graph.json" "$node" << 'PY' || fail "$name: the node is not a camera-like video source"
import json, sys
nodes = [o for o in json.load(open(sys.argv[1])) if o.get("type") == "PipeWire:Interface:Node"]
node = sys.argv[2]
props = [n["info"]["props"] for n in nodes if n["info"]["props"].get("node.name") == node]
if len(props) != 1:
    sys.exit(f"FAIL: {len(props)} nodes named {node}")
p = props[0]
want = {"media.class": "Video/Source", "media.role": "Camera", "media.type": "Video"}
bad = {k: p.get(k) for k, v in want.items() if p.get(k) != v}
if bad:
    sys.exit(f"FAIL: the node has {bad}")
print(f"pipewire: node {node},", ", ".join(f"{k} {p[k]}" for k in want))
PY
    wait $show || { cat "$out/quild.log"; fail "$name: the published run failed"; }
    sleep 0.5
    kill -INT $consumer 2> /dev/null
    wait $consumer
    cat "$out/quild.log"
    # The format the node gave the consumer.
    grep -q "we got format video/x-raw, format=(string)BGRx, width=(int)$width, height=(int)$height," \
        "$out/gst.log" || fail "$name: the consumer did not get BGRx ${width}x$height pictures:" \
        "$(grep -m1 -o 'we got format .*' "$out/gst.log")"
    grep -o 'dequeue_buffer:.* pts [0-9]*' "$out/gst.log" | sed 's/.* pts //' > "$out/received.pts"
    ls "$out/dump" | sed -n 's/^frame_0*\([0-9][0-9]*\)\.png$/\1/p; s/^frame_0*\.png$/0/p' \
        > "$out/dumped.txt"
    ffmpeg -nostdin -v error -y -pattern_type glob -i "$out/dump/frame_*.png" -f rawvideo \
        -pix_fmt bgr0 "$out/dumped.bgrx" || fail "$name: cannot read the dumped frames"
    "$py" - "$out" "$width" "$height" "$name" << 'PY' ||
import sys
import numpy as np
out, width, height, name = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
size = width * height * 4
at = [int(line.split()[0]) for line in open(f"{out}/sync.log")]
index_of = {us * 1000: k for k, us in enumerate(at)}
pts = [int(x) for x in open(f"{out}/received.pts").read().split()]
got = np.fromfile(f"{out}/received.bgrx", dtype=np.uint8)
if got.size % size:
    sys.exit(f"FAIL: {got.size} bytes received, not whole {width}x{height} pictures")
got = got.reshape(-1, size)
if len(got) != len(pts) or len(got) < 50:
    sys.exit(f"FAIL: {len(got)} pictures received, {len(pts)} time stamps")
unmatched = [p for p in pts if p not in index_of]
if unmatched:
    sys.exit(f"FAIL: {len(unmatched)} of {len(pts)} pictures carry no presentation time, "
             f"the first {unmatched[0]}")
frames = [index_of[p] for p in pts]
if frames != sorted(set(frames)):
    sys.exit("FAIL: pictures came twice or out of order")
dumped = np.fromfile(f"{out}/dumped.bgrx", dtype=np.uint8).reshape(-1, size)
names = [int(x) - 1 for x in open(f"{out}/dumped.txt").read().split()]
dumped_of = {k: i for i, k in enumerate(names) if k >= 0}
compared = 0
different = set()
for i, k in enumerate(frames):
    if k not in dumped_of:
        continue
    a, b = got[i].reshape(-1, 4)[:, :3], dumped[dumped_of[k]].reshape(-1, 4)[:, :3]
    if not np.array_equal(a, b):
        sys.exit(f"FAIL: the picture of frame {k} differs from the presented frame "
                 f"in {int((a != b).any(axis=1).sum())} pixels")
    different.add(hash(a.tobytes()))
    compared += 1
# Pictures that change, so that equal ones prove the frame's own picture came.
if compared < 10 or len(different) < 2:
    sys.exit(f"FAIL: {compared} received pictures were dumped, {len(different)} different")
missed = frames[-1] - frames[0] + 1 - len(frames)
print(f"pipewire {name}: {len(frames)} pictures of {width}x{height} received with their "
      f"presentation times, {compared} equal to the dumped frames byte for byte; {missed} "
      f"dropped of the {frames[-1] - frames[0] + 1} presented while the consumer listened")
PY
        fail "$name: the received pictures are not the presented ones"
}

publish_and_judge plain quild 640 480 --pipewire

# --output NAME: the node publishes that output's picture at the output's
# size, warp and soft edge included, as the dump writes it.
cat > "$work/room.outputs" << 'EOF'
output side
  display 0 window 800x600
  region 40 20 560 440
  corners 30 10  790 40  760 590  0 560
  blend right 48 gamma 2.2
output other
  display 0 window 320x240
EOF
publish_and_judge output quild_side 800 600 --outputs "$work/room.outputs" --output side \
    --pipewire quild_side
