#!/usr/bin/env bash
# The quild command line: help and version, usage errors (status 2), a missing
# pack (status 1 with one "quild:" line), no display without --headless, and a
# headless run of the default show that dumps every other frame as PNG, records
# the score and renders the same pictures on a second run.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

quild=$build/quild
need_tools quild

"$quild" --help > "$work/help" || fail "--help failed"
grep -q '^usage: quild' "$work/help" || fail "--help prints no usage"
"$quild" -h | cmp -s - "$work/help" || fail "-h is not --help"
[ "$("$quild" --version)" = "quild 0.1.0" ] || fail "--version"
grep -A1 -e '--record FILE' "$work/help" | grep -q 'current during the run' ||
    fail "--help does not say that --record keeps its file current"
"$quild" --scale whole 2>&1 | head -n 1 | grep -qx 'quild: bad value for --scale: whole (write integer or fit)' ||
    fail "a bad --scale does not name the allowed values"

# Every option the help lists with a value is read with one: given none, it is
# named, not taken for unknown.
valued=$(sed -n 's/^  \(--[a-z-]*\) [A-Z0-9][A-Za-z0-9|]*  .*/\1/p' "$work/help")
[ "$(echo "$valued" | wc -w)" -ge 15 ] || fail "the help lists few options with values: $valued"
for option in $valued; do
    "$quild" "$option" > /dev/null 2> "$work/err"
    [ $? = 2 ] || fail "'$option' alone does not give status 2"
    head -n 1 "$work/err" | grep -qx -- "quild: $option needs a value" ||
        fail "'$option' alone: $(head -n 1 "$work/err")"
done

for args in "--bogus" "--fps" "--fps 0" "--fps 1001" "--depth 8" "--depth 33" "--frames x" \
            "--every -1" "--start 1:60" "--end 5 --start 5" "--size 640" "--scale-filter bicubic" \
            "--crf 20" "--cycle-log c.txt --headless" "--render a.mp4 --loop" \
            "--render a.mp4 --record b.txt" "--render a.mp4 --headless" \
            "--osc 0" "--osc 70000" "--osc-bind 0.0.0.0" "--render a.mp4 --live" \
            "--scale bogus" "--scale Fit" "--display -1" "--display x" "--scale fit --headless" \
            "--display 1 --render a.mp4" "--realtime" "--ltc-in a.wav --headless" \
            "--sync-offset 1" "--freewheel 2" "--render a.mp4 --sync-log s.txt" \
            "--ltc-in a.wav --sync-offset x" "--mtc-in --headless" "--mtc-in --ltc-in a.wav" \
            "--render a.mp4 --mtc-in" "--render a.mp4 --mtc-out" "--timecode-fps 25" \
            "--mtc-out --timecode-fps 29" "--render a.mp4 --ltc-out default" \
            "--headless --realtime --ltc-out x.wav" "--headless --ltc-out default" \
            "--web-build w" "--export-web d --headless" "--export-web d --live" "--export-web d --map m" \
            "--link --headless" "--link --mtc-in" "--link-lead --link" \
            "--link-bpm 120" "--link --link-bpm 10" "--render a.mp4 --link-lead" \
            "--outputs o.txt --output a" "--output a --dump d"; do
    # shellcheck disable=SC2086
    "$quild" $args > "$work/out" 2> "$work/err"
    status=$?
    [ $status = 2 ] || fail "'$args' gave status $status, want 2"
    grep -q '^usage: quild' "$work/err" || fail "'$args' printed no usage on stderr"
    [ -s "$work/out" ] && fail "'$args' wrote to stdout"
done

# An output's picture goes somewhere: the refusal names every way.
"$quild" --outputs o.txt --output a 2> "$work/err"
head -n 1 "$work/err" | grep -qx -- "quild: --output NAME writes or publishes that output's picture: add --dump DIR, --render FILE or --pipewire" ||
    fail "--output alone: $(head -n 1 "$work/err")"

"$quild" --headless --data "$work/none" 2> "$work/err"
[ $? = 1 ] || fail "a missing pack does not give status 1"
[ "$(cat "$work/err")" = "quild: cannot open data pack $work/none/quild.dat" ] ||
    fail "missing pack message: $(cat "$work/err")"

# An export without a web build says how to make one, and writes nothing.
"$quild" --data "$work/none" --export-web "$work/page" --web-build "$work/nobuild" 2> "$work/err"
[ $? = 1 ] || fail "--export-web without a web build does not give status 1"
grep -q "bash scripts/web" "$work/err" || fail "no hint at scripts/web: $(cat "$work/err")"
[ -e "$work/page" ] && fail "--export-web without a web build wrote $work/page"

env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$quild" --data "$work/none" 2> "$work/err"
[ $? = 1 ] || fail "no display does not give status 1"
grep -q -- '--headless' "$work/err" || fail "no hint at --headless: $(cat "$work/err")"

[ -x "$build/showkit" ] || skip "showkit not built"
default_show "$work/show"

run_dump() {  # DIR DEPTH
    "$quild" --headless --frames 5 --dump "$1" --every 2 --depth "$2" --data "$work/show" \
        --record "$1.txt" 2> "$work/err" || { cat "$work/err"; fail "headless run in $1"; }
}
run_dump "$work/a" 24
for n in 0 2 4; do
    f=$(printf '%s/a/frame_%06d.png' "$work" $n)
    [ -f "$f" ] || fail "frame $n not dumped"
    # PNG signature, then IHDR: width 640, height 480.
    [ "$(od -An -tx1 -j16 -N8 "$f" | tr -d ' \n')" = "00000280000001e0" ] ||
        fail "frame $n is not 640 x 480"
done
[ -e "$work/a/frame_000001.png" ] && fail "--every 2 dumped frame 1"
[ -e "$work/a/frame_000005.png" ] && fail "--frames 5 ran a sixth frame"
tail -n 1 "$work/a.txt" | grep -qx 'EOF' || fail "recorded score does not end in EOF"
grep -q ',value,cross_fade,0$' "$work/a.txt" || fail "recorded score lacks the variable record"

run_dump "$work/b" 24
(cd "$work/a" && md5sum frame_*.png) > "$work/a.sums"
(cd "$work/b" && md5sum -c --quiet "$work/a.sums") || fail "two headless runs differ"
echo "ok"
