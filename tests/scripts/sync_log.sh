#!/usr/bin/env bash
# --headless --realtime runs the default show on the real clock, and
# --sync-log writes one line per presented frame: MONOTONIC_US SHOW_MS STATE,
# about 10 ms apart, with the show's own clock LOCKED.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

quild=$build/quild
need_tools quild showkit
default_show "$work/show" --no-audio

start=$(date +%s%N)
"$quild" --headless --realtime --frames 100 --no-seek-cache --data "$work/show" \
    --soundtrack "$work/none.mp3" --sync-log "$work/sync.log" 2> /dev/null || fail "the realtime run failed"
took_ms=$(( ($(date +%s%N) - start) / 1000000 ))
# 100 timer periods of 10 ms: about a second, not the blink of a virtual clock.
[ "$took_ms" -ge 900 ] || fail "100 frames on the real clock took only $took_ms ms"

# The splash frame has no show time and is not logged.
[ "$(wc -l < "$work/sync.log")" = 99 ] || fail "$(wc -l < "$work/sync.log") lines logged, want 99"
awk 'NF != 3 || $3 != "LOCKED" { print "bad line " NR ": " $0; exit 1 }
     NR > 1 && ($1 <= us || $2 < show) { print "line " NR " goes back"; exit 1 }
     { us = $1; show = $2 }' "$work/sync.log" || fail "sync log: $(head -n 3 "$work/sync.log")"
# Show time runs with the wall clock. Each line's wall time is the frame's
# clock reading plus however long the frame then took to draw and log, which
# a busy or sanitised machine stretches at random: the least lag over the
# first and over the last ten frames is each the clock reading itself, so the
# two agree unless show time ran at another rate than the machine's clock.
read -r wall show drift <<< "$(awk '{ lag = $1 / 1000 - $2 }
    NR == 1 { a = $1; s = $2 }
    NR <= 10 && (NR == 1 || lag < early) { early = lag }
    NR >= 90 && (NR == 90 || lag < late) { late = lag }
    END { printf "%d %d %.1f", ($1 - a) / 1000, $2 - s, late - early }' "$work/sync.log")"
[ "$show" -ge 950 ] || fail "98 frames span $show ms of show time"
awk -v d="$drift" 'BEGIN { exit !(d >= -5 && d <= 5) }' ||
    fail "show time drifted $drift ms from the wall clock over $wall ms"
echo "sync_log: 99 frames over $wall ms of wall clock, $show ms of show time, drift $drift ms"
