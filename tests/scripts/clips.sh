#!/usr/bin/env bash
# Video clips from the command line: --clip-params lists the parameters;
# --check names a clip that cannot be opened (status 1) and describes the
# others, with the advice on codecs for a long-GOP clip played backwards; a
# run with a missing, a cut and a damaged clip plays to its end, names each
# once and logs the frames; --export-web refuses a show with clips.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"
quild=$build/quild
need_tools quild showkit quildpack
need_commands ffmpeg
"$quild" --clip-params > "$work/params" 2>&1 || skip "this build plays no video clips"
for word in speed mode in out fit offset fps "controller 102"; do
    grep -q "$word" "$work/params" || fail "--clip-params does not list $word"
done
clips=$build/test_clip_files
[ -f "$clips/stamp" ] || fail "the test clips are not made (build the clip_fixtures target)"

default_show "$work/show" --no-audio
ffmpeg -loglevel error -f lavfi -i sine=f=440:d=5 "$work/show/brimwhistle.mp3" -y ||
    fail "ffmpeg cannot make the soundtrack"
cp "$clips/grey_h264.mp4" "$clips/cut.mp4" "$clips/damaged.mkv" "$work/show/"

score() {  # score FILE EVENTS...: a 2 s score with those events
    local file=$1
    shift
    {
        echo "00:00:00.000,start"
        printf '%s\n' "$@"
        echo "00:00:02.000,end"
        echo "EOF"
    } > "$file"
}

# --check: the missing clip is a problem; the others are described.
score "$work/bad.txt" "00:00:00.000,effect,down,clip.grey_h264.mp4" \
    "00:00:00.500,param,down,0,-1" "00:00:01.000,effect,up,clip.missing.mp4"
"$quild" --check --data "$work/show" --score "$work/bad.txt" > "$work/out" 2> "$work/err"
[ $? = 1 ] || { cat "$work/out" "$work/err"; fail "a missing clip does not fail --check"; }
grep -qF "clip.missing.mp4: cannot be opened: no file missing.mp4 in the show's folder or the pack" \
    "$work/err" || { cat "$work/err"; fail "--check does not name the missing clip"; }

score "$work/good.txt" "00:00:00.000,effect,down,clip.grey_h264.mp4" \
    "00:00:00.500,param,down,0,-1" "00:00:01.000,effect,up,clip.cut.mp4"
"$quild" --check --data "$work/show" --score "$work/good.txt" > "$work/out" 2> "$work/err" ||
    { cat "$work/out" "$work/err"; fail "--check of a show with clips"; }
for line in \
    "clip.grey_h264.mp4: h264, 160 x 120, 25 fps, 0:04.000 (100 frames), a keyframe every 100 frames at most (0:04.000)" \
    "clip.grey_h264.mp4: the score jumps in it or plays it backwards" \
    "-c:v prores_ks" \
    "clip.cut.mp4: warning: the file ends early"; do
    grep -qF -- "$line" "$work/out" || { cat "$work/out"; fail "--check does not say: $line"; }
done
grep -q "clip.cut.mp4: the score jumps" "$work/out" && fail "advice for a clip played forwards"

# A run: the missing clip is named at load and leaves the deck as it was; the
# cut and the damaged clip play to the end, each told once.
score "$work/run.txt" "00:00:00.000,effect,down,clip.grey_h264.mp4" \
    "00:00:00.300,effect,up,clip.missing.mp4" "00:00:00.500,effect,down,clip.cut.mp4" \
    "00:00:00.600,param,down,5,1.1" "00:00:01.200,effect,down,clip.damaged.mkv" \
    "00:00:01.200,param,down,5,1"
"$quild" --headless --data "$work/show" --score "$work/run.txt" --clip-log "$work/clips.log" \
    2> "$work/err" || { cat "$work/err"; fail "the run with bad clips failed"; }
[ "$(grep -c 'clip.missing.mp4 cannot be opened' "$work/err")" = 1 ] ||
    { cat "$work/err"; fail "the missing clip is not named once"; }
[ "$(grep -c 'warning: clip.cut.mp4' "$work/err")" -ge 1 ] || { cat "$work/err"; fail "cut: no warning"; }
[ "$(grep -c 'warning: clip.damaged.mkv' "$work/err")" = 1 ] ||
    { cat "$work/err"; fail "damaged: not told once"; }
grep -q "^2000 down damaged.mkv " "$work/clips.log" || { tail "$work/clips.log"; fail "no frame at the end"; }
grep -q " up " "$work/clips.log" && fail "the missing clip went on a deck"
grep -q " late$" "$work/clips.log" && fail "a headless run drew a late frame"

# A clip packed into the show's pack plays from there, and a numbered picture
# sequence in the folder plays at its fps.
"$build/quildpack" extract "$work/show/quild.dat" "$work/members" > /dev/null || fail "extract"
mkdir -p "$work/packed" "$work/members/clips"
cp "$clips/grey_gop10.mkv" "$work/members/clips/grey.mkv"
"$build/quildpack" create "$work/packed/quild.dat" "$work/members" > /dev/null || fail "create"
cp "$clips"/grey_00*.png "$work/packed/"
score "$work/packed.txt" "00:00:00.000,effect,down,clip.clips/grey.mkv" \
    "00:00:01.000,effect,down,clip.grey_%04d.png" "00:00:01.000,param,down,6,10"
"$quild" --headless --data "$work/packed" --score "$work/packed.txt" --clip-log "$work/packed.log" \
    2> "$work/err" || { cat "$work/err"; fail "the run of a packed clip failed"; }
grep -qx "500 down clips/grey.mkv 12 shown" "$work/packed.log" || { cat "$work/err"; fail "packed clip"; }
grep -qx "1550 down grey_%04d.png 5 shown" "$work/packed.log" || fail "picture sequence at 10 fps"

# No web page for a show with clips (from a stand-in web build).
mkdir -p "$work/webbuild"
touch "$work/webbuild/"{index.html,quild_page.js,quild_page.css,quild.js,quild.wasm}
"$quild" --export-web "$work/web" --web-build "$work/webbuild" --data "$work/show" \
    --score "$work/good.txt" 2> "$work/err" &&
    fail "--export-web made a page of a show with clips"
grep -qF "a show with clips has no web page" "$work/err" || { cat "$work/err"; fail "export: no reason"; }
[ -e "$work/web" ] && fail "a refused export wrote $work/web"
echo "clips: ok"
