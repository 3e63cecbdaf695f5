# Shared by the script tests that need an X server (sourced, not run as a
# test): `start_xvfb DIR [WxH...]` starts Xvfb on a free display with one
# screen of each size given (default one of 1024x768) and no window manager,
# and exports DISPLAY
# (its pid in xvfb_pid); `find_window PID LOG` waits for the show's window
# and sets `window` to its id, failing with the log when the program ends first.
# `trap end_session EXIT` kills the show (`quild_pid`) and Xvfb and removes
# `work` (kept, and named, with KEEP=1). The caller defines fail().

start_xvfb() {
    # Xvfb picks a free display number and writes it to fd 3.
    local dir=$1 screens=() n=0 size
    shift
    for size in "${@:-1024x768}"; do
        screens+=(-screen "$n" "${size}x24")
        n=$((n + 1))
    done
    set -- "$dir"
    rm -f "$1/display"
    Xvfb -displayfd 3 "${screens[@]}" -br -nolisten tcp 3> "$1/display" 2> "$1/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -s "$1/display" ] && break; sleep 0.1; done
    [ -s "$1/display" ] || fail "Xvfb did not start: $(cat "$1/xvfb.log")"
    export DISPLAY=":$(cat "$1/display")"
    export SDL_AUDIODRIVER=dummy
    # Under AddressSanitizer: the X, GL and D-Bus libraries SDL loads keep
    # allocations past exit (some in libraries already unloaded, so they cannot
    # be suppressed by name); the leak check of our own code runs elsewhere.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

find_window() {
    window=""
    # Up to two minutes: a loaded machine (the tests run two at a time, beside
    # whatever else it does) can be slow to bring a window up; a show that
    # ends first ends the wait.
    for _ in $(seq 1200); do
        window=$(xdotool search --name "ORVANE QUILD" 2> /dev/null | head -1)
        [ -n "$window" ] && break
        kill -0 "$1" 2> /dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || { cat "$2"; fail "no window titled ORVANE QUILD"; }
}

end_session() {
    [ -n "${quild_pid:-}" ] && kill -9 "$quild_pid" 2> /dev/null
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2> /dev/null
    [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
