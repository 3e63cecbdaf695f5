#!/usr/bin/env bash
# MIDI learn in a live window under Xvfb: F12, F3 (the strobo transition),
# then a note sent as raw MIDI over OSC. The map file, which did not exist,
# gains the rule, and the same note then plays the transition into the
# recording. Escape first cancels a learning under way, then ends the show.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"
# shellcheck source=x11_session.bash
source "$(dirname "$0")/x11_session.bash"
xvfb_pid=""
quild_pid=""
trap end_session EXIT

need_commands Xvfb xdotool oscsend python3
need_tools quild showkit quildpack
"$build/quild" --help | grep -q -- '--osc ' || skip "built without OSC"
default_show "$work/show"

start_xvfb "$work"
port=$(free_udp_port)
map=$work/mine.map
rec=$work/take.txt

"$build/quild" --window --live --data "$work/show" --map "$map" --osc "$port" --record "$rec" \
    > "$work/quild.log" 2>&1 &
quild_pid=$!
find_window "$quild_pid" "$work/quild.log"
for _ in $(seq 100); do [ -s "$rec" ] && break; sleep 0.1; done
xdotool windowactivate --sync "$window" 2> /dev/null || xdotool windowfocus --sync "$window"

note() { oscsend 127.0.0.1 "$port" /quild/midi/raw m "$1"; }

xdotool key --delay 80 F12 F3
sleep 0.3
note 00902464   # note on 36, velocity 100: the control
note 00802400
for _ in $(seq 30); do [ -s "$map" ] && break; sleep 0.1; done
[ "$(cat "$map" 2> /dev/null)" = "note 1 36 -> fader,strobo" ] ||
    { cat "$work/quild.log"; fail "the map did not gain the learnt rule: $(cat "$map" 2> /dev/null)"; }
[ -e "$map.tmp" ] && fail "a temporary file was left beside the map"

sleep 0.3
note 00902440   # the same pad: now the transition
sleep 0.3
# A learning cancelled with Escape leaves the map as it is and the show running.
xdotool key --delay 80 F12 Escape
note 00902540
sleep 0.5
kill -0 "$quild_pid" 2> /dev/null || fail "Escape ended the show instead of the learning"
[ "$(wc -l < "$map")" -eq 1 ] || fail "a cancelled learning wrote to the map"
xdotool key --delay 80 Escape
for _ in $(seq 50); do kill -0 "$quild_pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$quild_pid" 2> /dev/null && fail "Escape did not end the show"
wait "$quild_pid" || { cat "$work/quild.log"; fail "quild failed"; }
quild_pid=""

# The learnt note played once, after it was learnt; the learning notes did not.
"$build/quildpack" extract "$work/show/quild.dat" "$work/pack" > /dev/null
played=$(python3 - "$work/pack/QUILD/RUN.TXT" "$rec" << 'PY'
import sys
score = set(l.strip() for l in open(sys.argv[1]))
print(sum(1 for l in open(sys.argv[2]) if l.strip().endswith(",fader,strobo") and l.strip() not in score))
PY
)
[ "$played" -eq 1 ] || fail "the learnt note played $played times"
echo "learn: ok"
