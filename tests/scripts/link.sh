#!/usr/bin/env bash
# Ableton Link between quild processes (`--headless --realtime`) in a private
# network namespace, so only they meet on its loopback. A leader plays the
# default show; follower A joins a second later, follower B ten seconds
# later; then the leader is killed with SIGKILL, and 7 s later B too. The
# sync logs must show:
#   - A and B LOCKED within 2 s of their first frame;
#   - A within one frame (10 ms) of the leader's show time at the same
#     monotonic time over 20 s (see link_agreement.awk);
#   - after the leader's kill, A and B playing on with the session, LOCKED
#     and within a frame of each other: the session outlives its leader;
#   - after B's kill, once Link has dropped it, A running on with no jump
#     (FREEWHEEL), then standing (HOLD) once the freewheel time is over.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

need_tools quild showkit
need_commands python3
"$build/quild" --headless --realtime --link --data "$work/none" 2>&1 | grep -q "without Ableton Link" &&
    skip "built without Ableton Link"

# shellcheck source=link_network.bash
source "$(dirname "$0")/link_network.bash"
private_network "$0" "$@" || fail "cannot bring lo up"

"$build/showkit" --no-audio "$work/show" > /dev/null 2>&1 || fail "showkit could not write the default show"

pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2> /dev/null; done; rm -rf "$work"' EXIT

run_quild lead --link-lead
pids+=($!)
lead_pid=$!
sleep 1
a_start=$(mono_us)
run_quild a --link --freewheel 1
pids+=($!)
a_pid=$!
sleep 10
b_start=$(mono_us)
run_quild b --link
pids+=($!)
b_pid=$!
sleep 12
kill -0 "$lead_pid" 2> /dev/null || { cat "$work/lead.out"; fail "the leader ended early"; }
kill_us=$(mono_us)
{ kill -9 "$lead_pid" && wait "$lead_pid"; } 2> /dev/null
sleep 7
kill -0 "$b_pid" 2> /dev/null || { cat "$work/b.out"; fail "follower B ended early"; }
kill_b_us=$(mono_us)
{ kill -9 "$b_pid" && wait "$b_pid"; } 2> /dev/null
sleep 8
kill "$a_pid"
wait "$a_pid" || { cat "$work/a.out"; fail "follower A failed"; }

# Lock time: from a follower's first frame (its show loaded and ready to
# follow) to the frame that read the session LOCKED, the one after its last
# frame before. That frame is logged once the seek to the leader's time is
# done, which replays the show and takes far longer in a sanitizer build: its
# time is reported, as is the time from starting the program.
lock_ms() {
    awk -v start="$2" 'NR == 1 { first = $1; before = $1 - 10000 }
        $3 == "LOCKED" {
            printf "%d %d %d\n", (before - first) / 1000 + 10, ($1 - first) / 1000, ($1 - start) / 1000
            exit
        }
        { before = $1 }' "$1"
}
read -r a_lock a_shown a_from_start < <(lock_ms "$work/a.log" "$a_start")
read -r b_lock b_shown b_from_start < <(lock_ms "$work/b.log" "$b_start")
[ -n "${a_lock:-}" ] && [ "$a_lock" -le 2000 ] ||
    fail "A locked ${a_lock:-never} ms after its first frame: $(cut -d' ' -f3 "$work/a.log" | uniq -c | tr '\n' ' ')"
[ -n "${b_lock:-}" ] && [ "$b_lock" -le 2000 ] ||
    fail "B (joining late) locked ${b_lock:-never} ms after its first frame"

# A against the leader over the 20 s before the kill: their clocks within a
# frame throughout. The frames A presented are reported too; a busy machine
# (a sanitizer build replaying B's show to its first time) presents some late.
agreement() {
    awk -v measure="$1" -v from_us="${2:-$((kill_us - 20500000))}" -v to_us="${3:-$kill_us}" \
        -f "$(dirname "$0")/link_agreement.awk" "${4:-$work/lead.log}" "$work/a.log"
}
read -r frames median p99 worst < <(agreement clock)
read -r _ shown_median shown_p99 shown_worst < <(agreement shown)
# A busy machine presents fewer frames; 500 are still plenty to judge.
[ "$frames" -ge 500 ] || fail "only $frames frames of A LOCKED to compare over 20 s"
awk -v w="$worst" 'BEGIN { exit !(w <= 10) }' ||
    fail "A off the leader: clock median $median, p99 $p99, max $worst ms; presented frames" \
        "median $shown_median, p99 $shown_p99, max $shown_worst ms (over $frames frames)"

# With the leader gone, A and B play on with the session until B is killed.
left=$(awk -v from="$kill_us" -v to="$kill_b_us" '$1 > from && $1 < to && $3 != "LOCKED"' "$work/a.log" | wc -l)
[ "$left" = 0 ] || fail "A left LOCKED $left times after the leader was killed, with B still there"
read -r ab_frames ab_median ab_p99 ab_worst < <(agreement clock "$kill_us" "$kill_b_us" "$work/b.log")
[ "$ab_frames" -ge 500 ] || fail "only $ab_frames frames of A to compare with B after the leader's kill"
awk -v w="$ab_worst" 'BEGIN { exit !(w <= 10) }' ||
    fail "A off B after the leader's kill: median $ab_median, p99 $ab_p99, max $ab_worst ms"

# After B's kill, until A holds: never a step back, nor ahead by over a frame
# of its clock line of the second before (a line logged late reads behind it,
# never ahead); FREEWHEEL once Link has dropped B, then HOLD about
# --freewheel later.
read -r jumps freewheel_ms hold_ms < <(awk -v kill="$kill_b_us" '
    $1 > kill - 1000000 && $1 <= kill { o = $1 / 1000 - $2; if (line == "" || o < line) line = o }
    $1 > kill && hold == "" {
        if ($2 < show || $1 / 1000 - $2 < line - 10) jumps++
        if ($3 == "FREEWHEEL" && free == "") free = $1
        if ($3 == "HOLD" && free != "") hold = $1
    }
    { show = $2 }
    END { printf "%d %d %d\n", jumps, free == "" ? -1 : (free - kill) / 1000, hold == "" ? -1 : (hold - free) / 1000 }' \
    "$work/a.log")
[ "$jumps" = 0 ] || fail "A jumped $jumps times after B was killed"
[ "$freewheel_ms" -ge 0 ] && [ "$freewheel_ms" -le 8000 ] ||
    fail "A did not freewheel within 8 s of B's kill ($freewheel_ms)"
[ "$hold_ms" -ge 900 ] && [ "$hold_ms" -le 1500 ] ||
    fail "A held $hold_ms ms after it began to freewheel, want about 1000"
echo "link: LOCKED after the first frame: A $a_lock ms, B joining late $b_lock ms (the first LOCKED" \
    "frame shown at $a_shown, $b_shown ms; from starting $a_from_start, $b_from_start ms); A against the" \
    "leader over $frames frames: clock median $median, p99 $p99, max $worst ms; presented median" \
    "$shown_median, p99 $shown_p99, max $shown_worst ms; leader killed: A against B clock median" \
    "$ab_median, p99 $ab_p99, max $ab_worst ms; B killed too: A FREEWHEEL at +$freewheel_ms ms," \
    "HOLD $hold_ms ms later"
