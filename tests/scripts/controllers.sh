#!/usr/bin/env bash
# Controllers end to end, over loopback: `quild --window --live --map --osc
# --record --osc-out` on the default show under Xvfb. Raw MIDI (the OSC MIDI
# type and a blob with SysEx and running status) and a tablet's OSC go in;
# the recording must hold the events the map made (and an unmapped
# controller as the built-in one), and the feedback listener must see the
# score's fader and deck changes and the mapped events as they are applied.
# The recording then replays headless without the map and feeds back the
# same events. A bad map stops the show with its file and line. The script
# prints the delay from a mapped message leaving to its event's feedback
# (the frame that applied it) and the feedback rate; it fails on neither.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"
# shellcheck source=x11_session.bash
source "$(dirname "$0")/x11_session.bash"
xvfb_pid=""
quild_pid=""
trap end_session EXIT

need_commands Xvfb xdotool oscsend python3
need_tools quild showkit quildpack
"$build/quild" --help | grep -q -- '--osc ' || skip "built without OSC"
default_show "$work/show"

cat > "$work/pads.map" << 'MAP'
# pads, a fader and a tablet
note 1 36      -> fader,strobo
note * 37      -> effect,up,quild_rot
noteoff 1 38   -> mixer,swap_effects
cc 1 7         -> value,cross_fade,{value:0..255}
program 1 *    -> fader,map
osc /1/fader1  -> midi,102,{value:0..127}
osc /1/push3   -> fader,luma_key
MAP

# A map is checked with the show, and a bad one stops the show before it starts.
"$build/quild" --check --data "$work/show" --map "$work/pads.map" > "$work/check.log" 2>&1 ||
    { cat "$work/check.log"; fail "--check refuses a good map"; }
grep -q "map: $work/pads.map, 7 rules" "$work/check.log" || fail "--check does not name the map"
printf 'note 1 36 -> fader,strobo\ncc 17 7 -> midi,101,{value}\n' > "$work/bad.map"
"$build/quild" --headless --data "$work/show" --map "$work/bad.map" --record "$work/never.txt" \
    > "$work/bad.log" 2>&1 && fail "a bad map did not stop the show"
grep -q "$work/bad.map:2: cc needs a channel 1-16" "$work/bad.log" ||
    { cat "$work/bad.log"; fail "the bad map's line is not named"; }
[ -e "$work/never.txt" ] && fail "a show with a bad map recorded"

start_xvfb "$work"

port=$(free_udp_port)
back=$(free_udp_port)
rec=$work/take.txt
python3 - "$port" "$back" "$work/feedback.txt" > "$work/drive.log" 2>&1 << 'PY' &
# Waits for the show's feedback, plays the controllers, then times mapped
# messages until their events come back.
import socket, statistics, struct, sys, time
port, back, log = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
listen = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listen.bind(("127.0.0.1", back))
out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
lines = []

def osc_string(s):
    b = s.encode() + b"\0"
    return b + b"\0" * (-len(b) % 4)

def message(address, tags, *args):
    b = osc_string(address) + osc_string("," + tags)
    for t, a in zip(tags, args):
        if t == "m": b += bytes(a)
        if t == "f": b += struct.pack(">f", a)
        if t == "i": b += struct.pack(">i", a)
        if t == "b": b += struct.pack(">i", len(a)) + bytes(a) + b"\0" * (-len(a) % 4)
    return b

def decode(b):
    def string(i):
        e = b.index(b"\0", i)
        return b[i:e].decode(), (e + 4) & ~3
    address, i = string(0)
    tags, i = string(i)
    args = []
    for t in tags[1:]:
        if t == "s":
            v, i = string(i)
        elif t == "i":
            v = struct.unpack(">i", b[i:i + 4])[0]; i += 4
        elif t == "f":
            v = round(struct.unpack(">f", b[i:i + 4])[0], 3); i += 4
        args.append(str(v))
    return " ".join([address] + args)

def receive(until):
    listen.settimeout(max(0.001, until - time.time()))
    try:
        b = listen.recv(1024)
    except socket.timeout:
        return None
    line = decode(b)
    lines.append("%.4f %s" % (time.time(), line))
    return line

def pump(seconds):
    end = time.time() + seconds
    while time.time() < end:
        receive(end)

start = time.time() + 60
while time.time() < start and not (receive(start) or "").startswith("/quild/time"):
    pass
pump(1.0)
send = lambda b: out.sendto(b, ("127.0.0.1", port))
send(message("/quild/midi/raw", "m", [0, 0x90, 36, 100]))           # fader,strobo
pump(0.2)
send(message("/quild/midi/raw", "b", [0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0x95, 37, 90]))
pump(0.2)
send(message("/quild/midi/raw", "b", [0x90, 38, 0, 0xB0, 105, 9]))  # note off, then unmapped cc 105
pump(0.2)
send(message("/quild/midi/raw", "m", [0, 0xC0, 12, 0]))             # fader,map
pump(0.2)
send(message("/1/fader1", "f", 1.0))                                  # midi,102,127
pump(0.2)
send(message("/1/push3", "f", 1.0))                                   # fader,luma_key
pump(0.2)
send(message("/1/push3", "f", 0.0))                                   # the release: nothing
pump(0.5)

# The delay: a mapped controller value out, its event back from the frame
# that applied it.
delays = []
for v in range(1, 41):
    want = "/quild/event value cross_fade,%d" % round(v * 255 / 127)
    time.sleep(0.013 * (v % 3))  # land at different points of the frame
    sent = time.time()
    send(message("/quild/midi/raw", "m", [0, 0xB0, 7, v]))
    deadline = sent + 2
    while time.time() < deadline:
        if receive(deadline) == want:
            delays.append((time.time() - sent) * 1000)
            break
pump(1.0)
open(log, "w").write("\n".join(lines) + "\n")
if delays:
    delays.sort()
    print("delay ms: n=%d median %.1f p90 %.1f max %.1f" % (
        len(delays), statistics.median(delays), delays[int(len(delays) * 0.9) - 1], delays[-1]))
times = [float(l.split()[0]) for l in lines if " /quild/time " in l]
if len(times) > 1:
    print("feedback: %d packets in %.1f s, /quild/time %.1f a second" % (
        len(lines), float(lines[-1].split()[0]) - float(lines[0].split()[0]),
        (len(times) - 1) / (times[-1] - times[0])))
PY
drive_pid=$!

"$build/quild" --window --live --data "$work/show" --map "$work/pads.map" --osc "$port" \
    --record "$rec" --osc-out "127.0.0.1:$back" > "$work/quild.log" 2>&1 &
quild_pid=$!
wait "$drive_pid"
cat "$work/drive.log"
kill -0 "$quild_pid" 2> /dev/null || { cat "$work/quild.log"; fail "quild ended during the performance"; }
kill -TERM "$quild_pid"
wait "$quild_pid" || { cat "$work/quild.log"; fail "quild did not end cleanly on SIGTERM"; }
quild_pid=""

# The recording less the show's own score: the performer's events, in the
# order played (the forty timed values and the variable records, which hold
# cross_fade as well, aside).
"$build/quildpack" extract "$work/show/quild.dat" "$work/pack" > /dev/null ||
    fail "cannot extract the show's score"
python3 - "$work/pack/QUILD/RUN.TXT" "$rec" << 'PY' || { cat "$rec"; fail "the recording lacks the mapped events"; }
import sys
score = [l.rstrip("\n") for l in open(sys.argv[1]) if l.strip() and l[0] not in "#;"]
score = score[:score.index("EOF")] if "EOF" in score else score
left, at = [], 0
for line in (l.rstrip("\n") for l in open(sys.argv[2])):
    if at < len(score) and line == score[at]:
        at += 1
    elif line != "EOF":
        left.append(line.split(",", 1)[1])
values = [l for l in left if l.startswith("value,cross_fade,")]
# The window's pointer sits over the picture: its position is recorded too.
played = [l for l in left if not l.startswith(("value,", "mouse_"))]
print("controllers: performed %s and %d values" % (played, len(values)))
want = ["fader,strobo", "effect,up,quild_rot", "mixer,swap_effects", "midi,105,9", "fader,map",
        "midi,102,127", "fader,luma_key"]
sys.exit(0 if at == len(score) and played == want and len(values) >= 40 else 1)
PY
grep -qE 'midi/raw|osc|note' "$rec" && fail "the recording holds a source, not an event"

# Feedback while the score played: its fader moves and deck changes, and the
# mapped events as they were applied.
fb=$work/feedback.txt
[ "$(grep -c ' /quild/fader ' "$fb")" -ge 5 ] || fail "fewer than five fader changes fed back"
grep -q ' /quild/deck down ' "$fb" && grep -q ' /quild/deck up quild_rot' "$fb" ||
    fail "deck changes are not fed back"
grep -q ' /quild/transition strobo' "$fb" || fail "the transition is not fed back"
grep -q ' /quild/event fader strobo' "$fb" || fail "a mapped event is not fed back"

# The recording replays without the map and applies the same events.
python3 - "$back" "$work/replay_feedback.txt" << 'PY' &
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.settimeout(5)
out = open(sys.argv[2], "wb")
try:
    while True:
        out.write(s.recv(1024).replace(b"\0", b" ") + b"\n")
except socket.timeout:
    pass
PY
listen_pid=$!
sleep 0.3
"$build/quild" --headless --data "$work/show" --score "$rec" --frames 3000 \
    --osc-out "127.0.0.1:$back" > "$work/replay.log" 2>&1 ||
    { cat "$work/replay.log"; fail "the recording does not replay"; }
wait "$listen_pid"
grep -qa 'fader.*strobo' "$work/replay_feedback.txt" && grep -qa 'effect.*up,quild_rot' "$work/replay_feedback.txt" ||
    fail "the replay did not apply the recorded mapped events"
echo "controllers: ok"
