# Ableton's example Link peer, LinkHut, for the Link tests (sourced after
# script_setup.bash, or with `build`, `work`, `skip` and `fail` set). Its
# source ships with ableton-link-dev among the examples in its documentation
# folder; it is built from there into the build folder, never copied into
# this tree.
#
#   linkhut_test "$@"       the set-up of a test against LinkHut (below)
#   need_linkhut            skips unless LinkHutSilent is there or can be built
#   start_linkhut           starts it in the background; `hut_pid` is its id
#   hut_keys KEYS           types KEYS to it (a enable, s start/stop sync,
#                           space play/stop, e/w tempo up/down, q quit)
#   mark NAME               appends "MONOTONIC_US NAME" to $work/marks
#
# Its status line goes through linkhut_stamp.py into $work/hut.log.

# shellcheck source=link_network.bash
source "$(dirname "${BASH_SOURCE[0]}")/link_network.bash"

linkhut_examples=/usr/share/doc/ableton-link-dev/examples

# Skips where the test cannot run, builds LinkHut, runs the test script again
# in a private network, writes the default show into $work/show and, on exit,
# kills what `pids` lists.
linkhut_test() {
    need_tools quild showkit
    need_commands python3 c++ flock
    "$build/quild" --headless --realtime --link --data "$work/none" 2>&1 |
        grep -q "without Ableton Link" && skip "built without Ableton Link"
    need_linkhut
    private_network "$0" "$@" || fail "cannot bring lo up"
    "$build/showkit" --no-audio "$work/show" > /dev/null 2>&1 ||
        fail "showkit could not write the default show"
    pids=()
    trap 'for p in "${pids[@]}"; do kill -9 "$p" 2> /dev/null; done; rm -rf "$work"' EXIT
}

need_linkhut() {
    linkhut="$build/linkhut/LinkHutSilent"
    [ -f "$linkhut_examples/linkhut/main.cpp" ] || skip "LinkHut's source is not installed (ableton-link-dev)"
    [ -x "$linkhut" ] && return
    mkdir -p "$build/linkhut"
    # Tests running side by side build it once.
    (
        flock 9
        [ -x "$linkhut" ] && exit 0
        # Built plainly, also for a sanitizer build: it is the peer, not the program under test.
        c++ -std=c++17 -O2 -DLINK_PLATFORM_UNIX=1 -DLINK_PLATFORM_LINUX=1 \
            -DLINKHUT_AUDIO_PLATFORM_DUMMY=1 -I"$linkhut_examples/linkaudio" \
            "$linkhut_examples/linkhut/main.cpp" -o "$linkhut.part" -pthread -latomic &&
            mv "$linkhut.part" "$linkhut"
    ) 9> "$build/linkhut/lock" > "$build/linkhut/build.log" 2>&1 ||
        fail "LinkHutSilent did not build: $(tail -5 "$build/linkhut/build.log")"
}

start_linkhut() {
    mkfifo "$work/hut.in"
    "$linkhut" < "$work/hut.in" 2> /dev/null \
        > >(python3 "$(dirname "${BASH_SOURCE[0]}")/linkhut_stamp.py" > "$work/hut.log") &
    # shellcheck disable=SC2034  # for the caller
    hut_pid=$!
    exec 7> "$work/hut.in"
}

hut_keys() { printf '%s' "$1" >&7; }

mark() { echo "$(mono_us) $1" >> "$work/marks"; }
