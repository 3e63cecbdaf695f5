# Ableton's example Link peer, LinkHut, for the Link tests (sourced after
# script_setup.bash and link_network.bash). Its source ships with
# ableton-link-dev among the examples in its documentation folder; it is built
# from there into the build folder, never copied into this tree.
#
#   need_linkhut            skips unless LinkHutSilent is there or can be built
#   start_linkhut           starts it in the background; `hut_pid` is its id
#   hut_keys KEYS           types KEYS to it (a enable, s start/stop sync,
#                           space play/stop, e/w tempo up/down, q quit)
#   mark NAME               appends "MONOTONIC_US NAME" to $work/marks
#
# Its status line goes through linkhut_stamp.py into $work/hut.log.

linkhut_examples=/usr/share/doc/ableton-link-dev/examples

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
    hut_pid=$!
    exec 7> "$work/hut.in"
}

hut_keys() { printf '%s' "$1" >&7; }

mark() { echo "$(mono_us) $1" >> "$work/marks"; }
