#!/usr/bin/env bash
# A live performance on an X server (Xvfb): `quild --window --live --osc` on
# the default show, played with xdotool (letters, Ctrl+letter, Tab, the wheel,
# an effect key) and with OSC messages, malformed ones among them, while
# --record keeps the score on disk. The process is killed with SIGKILL: the
# file must be a valid score holding everything older than one second. It is
# then played back headless, and a second pass over it keeps the first
# pass's events.
set -u
build=$1
work=$(mktemp -d)
xvfb_pid=""
quild_pid=""
cleanup() {
    [ -n "$quild_pid" ] && kill -9 "$quild_pid" 2> /dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
    [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 0; }

command -v Xvfb > /dev/null || skip "Xvfb is not installed"
command -v xdotool > /dev/null || skip "xdotool is not installed"
command -v oscsend > /dev/null || skip "oscsend (liblo-tools) is not installed"
[ -x "$build/quild" ] && [ -x "$build/showkit" ] || skip "quild or showkit not built"
"$build/quild" --help | grep -q -- '--osc ' || skip "built without OSC"
# shellcheck source=default_show.bash
source "$(dirname "$0")/default_show.bash"
default_show "$work/show"

# shellcheck source=x11_session.bash
source "$(dirname "$0")/x11_session.bash"
start_xvfb "$work"

# A free UDP port for OSC.
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
rec=$work/take1.txt

"$build/quild" --window --live --osc "$port" --data "$work/show" --record "$rec" \
    > "$work/quild.log" 2>&1 &
quild_pid=$!
find_window "$quild_pid" "$work/quild.log"
# The score is on disk once the timeline runs.
for _ in $(seq 100); do [ -s "$rec" ] && break; sleep 0.1; done
[ -s "$rec" ] || { cat "$work/quild.log"; fail "no record file while the show runs"; }
xdotool windowactivate --sync "$window" 2> /dev/null || xdotool windowfocus --sync "$window"

# The performance: each action leaves its own line in the score.
xdotool key --delay 60 q
xdotool key --delay 60 ctrl+w
xdotool key --delay 60 Tab      # target: up
xdotool key --delay 60 e
xdotool mousemove --window "$window" 320 240
sleep 0.2
xdotool click 5 click 5 click 5 click 4   # wheel: fader to 0, then 1
# The third effect of the table on the up deck. Keys and OSC reach the show
# by different ways, which a busy machine may let cross within a frame: the
# OSC messages go once the recording holds the key's effect.
effects_before=$(grep -c ',effect,up,quild_tv$' "$rec" || true)
xdotool key --delay 60 3
for _ in $(seq 100); do
    [ "$(grep -c ',effect,up,quild_tv$' "$rec" || true)" -gt "$effects_before" ] && break
    sleep 0.1
done
oscsend 127.0.0.1 "$port" /quild/event ss fader luma_key
oscsend 127.0.0.1 "$port" /quild/midi ii 105 9
# Malformed packets, a wrong type tag and an unknown address: ignored.
python3 - "$port" << 'PY'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for packet in [b"", b"\xff" * 7, b"/quild/event\0\0\0\0,s\0\0fader\0\0\0",
               b"/quild/midi\0,ss\0\0\0\0a\0\0\0b\0\0\0", b"/nothing\0\0\0\0,\0\0\0",
               b"#bundle\0" + b"\0" * 8 + b"\x7f\0\0\0"]:
    s.sendto(packet, ("127.0.0.1", int(sys.argv[1])))
PY
oscsend 127.0.0.1 "$port" /quild/event ss mixer swap_effects
sleep 2.5   # everything above is now more than a second old
kill -0 "$quild_pid" 2> /dev/null || { cat "$work/quild.log"; fail "quild ended during the performance"; }
kill -9 "$quild_pid"
wait "$quild_pid" 2> /dev/null
quild_pid=""

# A valid score: every line a time stamp and a name, then EOF.
tail -n 1 "$rec" | grep -qx EOF || fail "the killed recording does not end in EOF"
grep -vx EOF "$rec" | grep -vqE '^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3},[a-z_]+' &&
    fail "the killed recording holds lines that are not score lines"
[ -e "$rec.tmp" ] && fail "a temporary file was left beside the recording"

# The performer's events, in the order played: the recording less the lines
# of the show's own score, less the variable records. The wheel's values
# depend on where the score had the fader, so only their number is known.
"$build/quildpack" extract "$work/show/quild.dat" "$work/pack" > /dev/null ||
    fail "cannot extract the show's score"
python3 - "$work/pack/QUILD/RUN.TXT" "$rec" << 'PY' || { cat "$rec"; fail "the recording lacks the performance"; }
import re, sys
score = [l.rstrip("\n") for l in open(sys.argv[1]) if l.strip() and l[0] not in "#;"]
score = score[:score.index("EOF")] if "EOF" in score else score
recorded = [l.rstrip("\n") for l in open(sys.argv[2])]
left, at = [], 0
for line in recorded:
    if at < len(score) and line == score[at]:
        at += 1
    elif line != "EOF":
        left.append(line.split(",", 1)[1])
played = [l for l in left if not l.startswith(("value,", "mouse_position,"))]
# Two OSC messages that arrive within one frame: the MIDI queue drains first.
if played[-3:-1] == ["midi,105,9", "fader,luma_key"]:
    played[-3:-1] = played[-2:-4:-1]
want = ["key_down,down,Q", "key_up,down,Q", "key_down,down,lctrl W", "key_up,down,lctrl W",
        "key_down,up,E", "key_up,up,E"] + ["midi,101,[0-9]+"] * 4 + [
        "effect,up,quild_tv", "fader,luma_key", "midi,105,9", "mixer,swap_effects"]
ok = at == len(score) and len(played) == len(want) and all(
    re.fullmatch(w, p) for w, p in zip(want, played))
print("live: performed %s" % played)
sys.exit(0 if ok else 1)
PY

# Played back headless (1,000 frames at 100 per second: the first ten
# seconds), with a second pass recorded over it: the first pass stays.
"$build/quild" --headless --frames 1000 --data "$work/show" --score "$rec" \
    --record "$work/take2.txt" > "$work/replay.log" 2>&1 ||
    { cat "$work/replay.log"; fail "the recording does not play back"; }
grep -E ',(key_down|key_up|effect|fader|mixer|midi),' "$rec" | sort > "$work/pass1"
grep -E ',(key_down|key_up|effect|fader|mixer|midi),' "$work/take2.txt" | sort > "$work/pass2"
comm -23 "$work/pass1" "$work/pass2" | grep -q . && fail "the second pass lost events of the first"
echo "live: ok"
