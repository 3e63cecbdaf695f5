#!/usr/bin/env bash
# quild leads a Link session that a peer it did not write follows: Ableton's
# example LinkHut, with start/stop sync, in a private network namespace. The
# show starts at 7.3 s (--start, off the bar) and loops from 15 s back to 0,
# each time announcing its play start again. LinkHut must hear the session
# play within 2 s of joining, keep quild's tempo, and count its beats on the
# show's bars: LinkHut counts from its own start, so its beat and quild's show
# position in beats are whole bars apart, within 10 ms (25 ms behind, where
# LinkHut's lines may be read late on a busy machine; link_judge.py's agrees).
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

# shellcheck source=linkhut.bash
source "$(dirname "$0")/linkhut.bash"
linkhut_test "$@"

run_quild quild --link-lead --start 7.3 --end 15 --loop
pids+=($!)
quild_pid=$!
sleep 1
mark hut
start_linkhut
pids+=("$hut_pid")
hut_keys as
sleep 20
mark end
hut_keys q
kill "$quild_pid"
wait "$quild_pid" || { cat "$work/quild.out"; fail "quild failed"; }

python3 "$(dirname "$0")/link_judge.py" lead "$work" || {
    tail -5 "$work/hut.log"
    fail "LinkHut did not follow quild"
}
