#!/usr/bin/env bash
# How closely a Link follower presents its leader's show time: a leader and a
# follower quild (`--headless --realtime`) in a private network namespace,
# for 60 s after the follower locks. Prints the lock time and the follower's
# error against the leader at the same monotonic time (median, 99th
# percentile, maximum, in ms), from the two sync logs: of the frames the
# follower presented, and of the two clocks (leaving out frames a busy machine
# presented late; see tests/scripts/link_agreement.awk).
#
# A script rather than a Google Benchmark: the figure is the error of two
# whole programs on the real clock over a minute, frame path and presentation
# included; a benchmark loop around it would time nothing of interest.
#
#   bash bench/sync/link_agreement.sh build/release [SECONDS]
set -u
build=$(cd "${1:?usage: link_agreement.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../tests/scripts
skip() { echo "link_agreement: $*"; exit 0; }
# shellcheck source=../../tests/scripts/link_network.bash
source "$scripts/link_network.bash"
private_network "$0" "$@" || { echo "link_agreement: cannot bring lo up"; exit 1; }

[ -x "$build/quild" ] && [ -x "$build/showkit" ] || { echo "link_agreement: build quild and showkit first"; exit 1; }
work=$(mktemp -d)
"$build/quild" --headless --realtime --link --data "$work/none" 2>&1 | grep -q "without Ableton Link" &&
    skip "quild was built without Ableton Link"
pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2> /dev/null; done; rm -rf "$work"' EXIT
"$build/showkit" --no-audio "$work/show" > /dev/null 2>&1 || { echo "link_agreement: showkit failed"; exit 1; }

run_quild lead --link-lead
pids+=($!)
sleep 1
start=$(mono_us)
run_quild follow --link
pids+=($!)
follow_pid=$!
sleep $((seconds + 3))
kill "$follow_pid"
wait "$follow_pid"

lock_us=$(awk '$3 == "LOCKED" { print $1; exit }' "$work/follow.log")
[ -n "$lock_us" ] || { echo "link_agreement: the follower never locked"; exit 1; }
agreement() {
    awk -v measure="$1" -v from_us="$lock_us" -v to_us=$((lock_us + seconds * 1000000)) \
        -f "$scripts/link_agreement.awk" "$work/lead.log" "$work/follow.log"
}
read -r frames median p99 worst < <(agreement shown)
read -r _ clock_median clock_p99 clock_worst < <(agreement clock)
echo "link: locked $(((lock_us - start) / 1000)) ms after start; over ${seconds} s ($frames frames)" \
    "presented frames: median $median ms, p99 $p99 ms, max $worst ms;" \
    "clocks: median $clock_median ms, p99 $clock_p99 ms, max $clock_worst ms"
