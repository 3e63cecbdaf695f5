#!/usr/bin/env bash
# quild follows a Link peer it did not write: Ableton's example LinkHut,
# driven by its keys, in a private network namespace. In turn:
#   - LinkHut without start/stop sync: the show counts from the bar after
#     joining, on LinkHut's bars, and says so in the sync log;
#   - LinkHut plays at 120 BPM: LOCKED within 1 s of its start at a show time
#     under 600 ms, the show at 1.00 +- 0.02 of wall time, no FREEWHEEL or
#     HOLD while it plays, the show on LinkHut's beats;
#   - e x 20 (140 BPM): the show at 1.167 +- 0.02;
#   - LinkHut stops: HOLD within 0.5 s; plays again: the show starts again;
#   - LinkHut killed: FREEWHEEL once Link drops it, HOLD 1 s later, no jump.
# The judging is link_judge.py's, on the logs' earliest lines.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

# shellcheck source=linkhut.bash
source "$(dirname "$0")/linkhut.bash"
linkhut_test "$@"

start_linkhut
pids+=("$hut_pid")
hut_keys a
run_quild quild --link --freewheel 1
pids+=($!)
quild_pid=$!
sleep 5
hut_keys s
sleep 0.3
mark play
hut_keys ' '
sleep 6
mark tempo
hut_keys eeeeeeeeeeeeeeeeeeee
sleep 5
mark stop
hut_keys ' '
sleep 2
mark play_again
hut_keys ' '
sleep 4.5
mark kill
{ kill -9 "$hut_pid" && wait "$hut_pid"; } 2> /dev/null
sleep 8
kill "$quild_pid"
wait "$quild_pid" || { cat "$work/quild.out"; fail "quild failed"; }

python3 "$(dirname "$0")/link_judge.py" follow "$work" || {
    cut -d' ' -f3- "$work/quild.log" | uniq -c | head -40
    fail "quild did not follow LinkHut"
}
