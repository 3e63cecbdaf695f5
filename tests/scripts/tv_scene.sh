#!/usr/bin/env bash
# The tv effect in a whole headless show: the default show's pack with a score
# that puts quild_tv on the down deck and presses Q at 2 s. Before Q most frames
# are black, with the opening snow and rare clean pictures; after Q every frame
# is a picture, the face wipe shows colour for about 0.64 s, then grey only.
# A truncated image member ends the run with one clear line and status 1.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

need_tools quild showkit quildpack
need_commands ffmpeg

default_show "$work/show"
"$build/quildpack" extract "$work/show/quild.dat" "$work/members" > /dev/null ||
    fail "cannot extract the default pack"
run_txt=$(find "$work/members" -iname run.txt | head -n 1)
[ -n "$run_txt" ] || fail "the default pack has no score"
printf '%s\n' '00:00:00.000,start' '00:00:00.000,effect,down,quild_tv' \
    '00:00:02.000,key_down,down,Q' '00:00:10.000,end' 'EOF' > "$run_txt"
mkdir -p "$work/scene"
"$build/quildpack" create "$work/scene/quild.dat" "$work/members" > /dev/null ||
    fail "cannot write the scene pack"

"$build/quild" --headless --frames 400 --dump "$work/frames" --data "$work/scene" 2> "$work/err" ||
    { cat "$work/err"; fail "the tv scene did not run"; }

# One letter per frame: B black, C colour (the face), G grey.
ffmpeg -v error -framerate 100 -i "$work/frames/frame_%06d.png" \
    -vf "signalstats,metadata=print:file=$work/stats.txt" -f null - || fail "ffmpeg could not read the frames"
kinds=$(awk '/SATMAX=/{split($0, a, "="); s = a[2]}
             /YMAX=/{split($0, a, "="); y = a[2]; printf "%s", (y <= 16) ? "B" : (s > 3 ? "C" : "G")}' \
        "$work/stats.txt")
[ ${#kinds} = 400 ] || fail "expected 400 frames, got ${#kinds}"
count() { printf '%s' "$1" | tr -cd "$2" | wc -c; }

# Frame 0 is the start-up image, frame 1 the opening noise; Q lands on frame 201.
[ "${kinds:1:1}" = G ] || fail "the first timeline frame is not snow: ${kinds:0:10}"
before=${kinds:2:198}
[ "$(count "$before" B)" -ge 150 ] || fail "too few black frames before Q: $before"
[ "$(count "$before" G)" -ge 1 ] || fail "no clean or snow frame before Q: $before"
[ "$(count "$before" C)" = 0 ] || fail "colour before Q: $before"
wipe=${kinds:202:60}
[ "$(count "$wipe" B)" = 0 ] || fail "black frames after Q: $wipe"
[ "$(count "$wipe" C)" -ge 30 ] || fail "the face wipe shows too little: $wipe"
after=${kinds:270:130}
[ "$(count "$after" BC)" = 0 ] || fail "black or colour frames after the wipe: $after"

# A truncated image member: one line naming it, status 1.
noise=$(find "$work/members" -iname tvnoise.jpg | head -n 1)
head -c 4000 "$noise" > "$work/cut" && mv "$work/cut" "$noise"
"$build/quildpack" create "$work/scene/quild.dat" "$work/members" > /dev/null ||
    fail "cannot write the broken pack"
"$build/quild" --headless --frames 5 --data "$work/scene" > /dev/null 2> "$work/err"
status=$?
[ $status = 1 ] || fail "a truncated image gave status $status"
[ "$(wc -l < "$work/err")" = 1 ] || fail "more than one line: $(cat "$work/err")"
grep -q '^quild: QUILD\\TV\\TVNOISE.JPG: cannot decode JPEG (' "$work/err" ||
    fail "unclear message: $(cat "$work/err")"
echo "ok"
