#!/usr/bin/env bash
# MIDI timecode over OSC on loopback: `--headless --realtime --mtc-in --osc`
# on the default show. A sender puts a Full Frame (a locate to 00:00:05:00)
# into /quild/midi/raw as a blob, then 25 fps quarter frames from there for
# two seconds, then nothing. The sync log must show the show standing at the
# locate (HOLD), following the quarter frames (LOCKED, within a frame of the
# sender's time), then FREEWHEEL and HOLD once they stop.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

need_tools quild showkit
need_commands python3
"$build/quild" --help | grep -q -- '--osc ' || skip "built without OSC"
default_show "$work/show" --no-audio

port=$(free_udp_port)
log=$work/sync.log
"$build/quild" --headless --realtime --mtc-in --osc "$port" --freewheel 0.5 --frames 700 \
    --no-seek-cache --data "$work/show" --soundtrack "$work/none.mp3" --sync-log "$log" \
    > "$work/quild.log" 2>&1 &
quild_pid=$!
trap 'kill "$quild_pid" 2> /dev/null; rm -rf "$work"' EXIT
# The log's first line: the show runs (standing, STOPPED) and OSC is open.
for _ in $(seq 100); do [ -s "$log" ] && break; sleep 0.1; done
[ -s "$log" ] || { cat "$work/quild.log"; fail "no sync log while the show runs"; }

# The sender writes the CLOCK_MONOTONIC microseconds of the first quarter
# frame, when the source stands at 5000 ms.
python3 - "$port" "$work/start_us" << 'PY' || fail "the sender failed"
import socket, struct, sys, time

port, start_file = int(sys.argv[1]), sys.argv[2]
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)

def pad(b):
    return b + b"\0" * (4 - len(b) % 4)

def send(midi):
    body = struct.pack(">i", len(midi)) + midi
    body += b"\0" * (-len(body) % 4)
    sock.sendto(pad(b"/quild/midi/raw") + pad(b",b") + body, ("127.0.0.1", port))

# A Full Frame to 00:00:05:00 at 25 fps (rate bits 01), then half a second.
send(bytes([0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 5, 0, 0xF7]))
time.sleep(0.5)

fps = 25
quarter_ns = 10_000_000
start = time.monotonic_ns() + 20_000_000
for k in range(2 * fps * 4):
    frame = 5 * fps + k // 8 * 2
    ff, ss = frame % fps, frame // fps
    nibbles = [ff & 15, ff >> 4, ss & 15, ss >> 4, 0, 0, 0, 1 << 1]
    piece = k % 8
    while time.monotonic_ns() < start + k * quarter_ns:
        pass
    send(bytes([0xF1, piece << 4 | nibbles[piece]]))
with open(start_file, "w") as f:
    f.write(str(start // 1000))
PY
wait "$quild_pid" || { cat "$work/quild.log"; fail "quild failed"; }

start_us=$(cat "$work/start_us")
# STATE counts, the HOLD at the locate, and the worst error while LOCKED
# (after its first 100 ms): show time against the sender's.
awk -v start="$start_us" -v errors="$work/errors" '
    { count[$3]++ }
    $3 == "HOLD" && $1 < start && ($2 < 4990 || $2 > 5010) { bad_hold++ }
    $3 == "LOCKED" && first == "" { first = $1 }
    $3 == "LOCKED" && $1 > first + 100000 {
        err = $2 - (5000 + ($1 - start) / 1000); if (err < 0) err = -err
        if (err > worst) worst = err; n++; sum += err
        print err > errors
    }
    $3 == "FREEWHEEL" && free == "" { free = NR }
    $3 == "HOLD" && free != "" && after == "" { after = NR }
    END {
        printf "%d %d %d %d %d %d %d %.1f\n", count["HOLD"], count["LOCKED"], count["FREEWHEEL"],
               bad_hold, free != "" && after != "", n, worst, n ? sum / n : 0
    }' "$log" > "$work/summary"
read -r holds locked freewheel bad_hold free_then_hold n worst mean < "$work/summary"
[ "$holds" -gt 0 ] || fail "the Full Frame held nothing: $(cut -d' ' -f3 "$log" | uniq -c | tr '\n' ' ')"
[ "$bad_hold" = 0 ] || fail "$bad_hold frames held away from 5000 ms after the locate"
# A busy machine presents some frames late (and fewer of them): the bulk of
# the frames must be on the sender's time, and none far off it.
p90=$(sort -n "$work/errors" | awk '{ e[NR] = $1 } END { print int(e[int(NR * 0.9) + (NR * 0.9 > int(NR * 0.9))] + 0.5) }')
[ "$locked" -gt 100 ] || fail "$locked frames LOCKED over 2 s of quarter frames"
[ "$p90" -le 20 ] || fail "show time off the sender's by $p90 ms or more in a tenth of the LOCKED frames (mean $mean)"
[ "$worst" -le 80 ] || fail "show time up to $worst ms off the sender's while LOCKED (mean $mean)"
[ "$free_then_hold" = 1 ] || fail "no FREEWHEEL then HOLD after the quarter frames stopped"
echo "mtc: $locked frames LOCKED, error mean $mean ms, p90 $p90 ms, worst $worst ms over $n frames; $freewheel FREEWHEEL"
