#!/usr/bin/env bash
# Ableton Link between quild processes (`--headless --realtime`) in a private
# network namespace, so only they meet on its loopback. A leader plays the
# default show; follower A joins a second later, follower B ten seconds
# later; then the leader is killed with SIGKILL. The sync logs must show:
#   - A and B LOCKED within 2 s of their first frame;
#   - A within one frame (10 ms) of the leader's show time at the same
#     monotonic time over 20 s (see link_agreement.awk);
#   - after the kill, A running on with no jump (FREEWHEEL), then standing
#     (HOLD) once the freewheel time is over.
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
kill -9 "$lead_pid"
sleep 4.5
kill "$a_pid" "$b_pid"
wait "$a_pid" || { cat "$work/a.out"; fail "follower A failed"; }
wait "$b_pid" || { cat "$work/b.out"; fail "follower B failed"; }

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
    awk -v measure="$1" -v from_us=$((kill_us - 20500000)) -v to_us="$kill_us" \
        -f "$(dirname "$0")/link_agreement.awk" "$work/lead.log" "$work/a.log"
}
read -r frames median p99 worst < <(agreement clock)
read -r _ shown_median shown_p99 shown_worst < <(agreement shown)
[ "$frames" -ge 1500 ] || fail "only $frames frames of A LOCKED to compare over 20 s"
awk -v w="$worst" 'BEGIN { exit !(w <= 10) }' ||
    fail "A off the leader: clock median $median, p99 $p99, max $worst ms; presented frames" \
        "median $shown_median, p99 $shown_p99, max $shown_worst ms (over $frames frames)"

# After the kill: never a step back or ahead of the clock by over a frame;
# FREEWHEEL, then HOLD about --freewheel later.
read -r jumps freewheel_ms hold_ms < <(awk -v kill="$kill_us" '
    $1 > kill - 1000000 {
        if (have && ($2 < show || $2 - show > ($1 - t) / 1000 + 10)) jumps++
        if ($3 == "FREEWHEEL" && free == "") free = $1
        if ($3 == "HOLD" && free != "" && hold == "") hold = $1
        have = 1
    }
    { t = $1; show = $2 }
    END { printf "%d %d %d\n", jumps, free == "" ? -1 : (free - kill) / 1000, hold == "" ? -1 : (hold - free) / 1000 }' \
    "$work/a.log")
[ "$jumps" = 0 ] || fail "A jumped $jumps times after the leader was killed"
[ "$freewheel_ms" -ge 0 ] && [ "$freewheel_ms" -le 3000 ] ||
    fail "A did not freewheel within 3 s of the kill ($freewheel_ms)"
[ "$hold_ms" -ge 900 ] && [ "$hold_ms" -le 1500 ] ||
    fail "A held $hold_ms ms after it began to freewheel, want about 1000"
echo "link: LOCKED after the first frame: A $a_lock ms, B joining late $b_lock ms (the first LOCKED" \
    "frame shown at $a_shown, $b_shown ms; from starting $a_from_start, $b_from_start ms); A against the" \
    "leader over $frames frames: clock median $median, p99 $p99, max $worst ms; presented median" \
    "$shown_median, p99 $shown_p99, max $shown_worst ms; after the kill FREEWHEEL at +$freewheel_ms ms," \
    "HOLD $hold_ms ms later"
