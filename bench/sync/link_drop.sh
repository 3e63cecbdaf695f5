#!/usr/bin/env bash
# How long Link takes to notice that a peer is gone: a quild follower
# (`--headless --realtime`) and Ableton's example peer LinkHut in a private
# network namespace, ROUNDS times (default 5) each with a LinkHut killed with
# SIGKILL and one that quits (its `q` key). Once Link drops the peer the
# follower is left alone and turns FREEWHEEL; the time from the kill or the
# key to that frame of its sync log is the figure. Prints each and their
# least, median and most.
#
# A script rather than a Google Benchmark: the figure is Link's own timeout
# on the real clock, seconds long, not a loop of ours to time.
#
#   bash bench/sync/link_drop.sh build/release [ROUNDS]
set -u
build=$(cd "${1:?usage: link_drop.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../tests/scripts
skip() { echo "link_drop: $*"; exit 0; }
fail() { echo "link_drop: $*"; exit 1; }
# shellcheck source=../../tests/scripts/linkhut.bash
source "$scripts/linkhut.bash"
[ -x "$build/quild" ] && [ -x "$build/showkit" ] || fail "build quild and showkit first"
need_linkhut
private_network "$0" "$@" || fail "cannot bring lo up"
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2> /dev/null; done; rm -rf "$work"' EXIT

"$build/quild" --headless --realtime --link --data "$work/none" 2>&1 | grep -q "without Ableton Link" &&
    skip "quild was built without Ableton Link"
"$build/showkit" --no-audio "$work/show" > /dev/null 2>&1 || fail "showkit failed"

run_quild quild --link --freewheel 0.5
pids+=($!)
quild_pid=$!
sleep 1
for ((round = 0; round < rounds; ++round)); do
    for how in kill quit; do
        rm -f "$work/hut.in"
        start_linkhut
        pids+=("$hut_pid")
        hut_keys a
        # Joined, and LOCKED on the bar after joining.
        sleep 3
        mark "$how"
        if [ "$how" = kill ]; then
            { kill -9 "$hut_pid" && wait "$hut_pid"; } 2> /dev/null
        else
            hut_keys q
            wait "$hut_pid"
        fi
        exec 7>&-
        sleep 8
    done
done
kill "$quild_pid"
wait "$quild_pid"

# For each mark, the first FREEWHEEL frame after it.
# (Counters start as numbers: an unset one would index "" rather than 0.)
awk 'BEGIN { n = 0 }
     FNR == NR { at[n] = $1; how[n++] = $2; next }
     $3 == "FREEWHEEL" { for (i = 0; i < n; ++i) if (!(i in seen) && $1 > at[i]) {
         seen[i] = 1; printf "%s %d\n", how[i], ($1 - at[i]) / 1000 } }' \
    "$work/marks" "$work/quild.log" | sort -k1,1 -k2n |
    awk '{ ms[$1] = ms[$1] " " $2; all[$1, c[$1]++] = $2 }
         END { for (h in c) printf "link_drop: %s: %s ms (least %d, median %d, most %d)\n",
                   h == "kill" ? "a killed peer" : "a peer that quits", ms[h], all[h, 0],
                   all[h, int(c[h] / 2)], all[h, c[h] - 1] }'
