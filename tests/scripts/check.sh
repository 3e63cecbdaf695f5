#!/usr/bin/env bash
# quild --check on the default show (no problems: a summary and status 0) and
# on a copy with a problem planted in each kind of member and in the score
# (entries after its EOF line among them): every one is named on its own line,
# and the status is 1.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"
need_tools quild showkit quildpack
need_commands ffmpeg

default_show "$work/show" --no-audio
ffmpeg -loglevel error -f lavfi -i sine=f=440:d=190 "$work/show/brimwhistle.mp3" -y ||
    fail "ffmpeg cannot make the soundtrack"
"$build/quild" --check --data "$work/show" >"$work/out" 2>"$work/err"
[ $? = 0 ] || { cat "$work/err"; fail "the default show does not check clean"; }
grep -q "no problems" "$work/out" || fail "no summary"
grep -q "^effects (15): " "$work/out" || fail "the summary does not list the 15 effects"
grep -q "^transitions (10): " "$work/out" || fail "the summary does not list the 10 transitions"

# --outputs: a good file is summed up, a bad one refused line by line.
printf 'output left\n  display 1 window 960x540\n  region 0 0 352 480\noutput desk\n' >"$work/good.outputs"
"$build/quild" --check --data "$work/show" --outputs "$work/good.outputs" >"$work/out" 2>"$work/err" ||
    { cat "$work/err"; fail "a good outputs file does not check clean"; }
grep -qF "outputs: $work/good.outputs, 2 (left, desk)" "$work/out" || { cat "$work/out"; fail "no outputs summary"; }
printf 'output left\n  region 0 0 700 480\n  blend middle 3\noutput left\n' >"$work/bad.outputs"
"$build/quild" --check --data "$work/show" --outputs "$work/bad.outputs" >"$work/out" 2>"$work/err"
[ $? = 1 ] || fail "a bad outputs file does not give status 1"
for line in 2 3 4; do
    grep -qF "$work/bad.outputs:$line: " "$work/err" || { cat "$work/err"; fail "outputs line $line not named"; }
done

# One problem of each kind.
x=$work/members
"$build/quildpack" extract "$work/show/quild.dat" "$x" >/dev/null || fail "extract"
rm "$x/QUILD/TV/3DMAP2.JPG"
ffmpeg -loglevel error -f lavfi -i color=c=red:s=320x240 -frames:v 1 "$x/QUILD/FACE/FACE.JPG" -y
head -c 3000 /dev/urandom >"$x/QUILD/ROT/MAP_Y_.JPG"
head -c 1000 "$work/members/COLTAB.DAT" >"$work/coltab" && mv "$work/coltab" "$x/COLTAB.DAT"
printf '\xff\xff\xff\x7f' | dd of="$x/QUILD/WILD/WILD.3D" bs=1 seek=4 conv=notrunc 2>/dev/null
sed -i 's/00:00:16.000,effect,up,quild_open/00:00:16.000,effect,up,quild_opne/;
        s/00:00:48.000,fader,luma_key/00:00:48.000,fader,lumakey/;
        s/^EOF$/00:03:10.000,effect,up,black\nEOF/' "$x/QUILD/RUN.TXT"
printf '00:03:20.000,fader,cross\n# a note\n00:03:21.000,fader,shade\n' >>"$x/QUILD/RUN.TXT"
mkdir "$work/bad"
"$build/quildpack" create "$work/bad/quild.dat" "$x" >/dev/null || fail "create"
ffmpeg -loglevel error -f lavfi -i sine=f=440:d=5 "$work/bad/brimwhistle.mp3" -y

"$build/quild" --check --data "$work/bad" >"$work/out" 2>"$work/err"
[ $? = 1 ] || fail "a show with problems does not give status 1"
for expected in \
    'QUILD\TV\3DMAP2.JPG not found' \
    'QUILD\FACE\FACE.JPG: expected a colour image of 640 x 480, got colour 320 x 240' \
    'QUILD\ROT\MAP_Y_.JPG: ' \
    'QUILD\WILD\WILD.3D: ' \
    'colour table too short' \
    'run.txt:84: unknown effect "quild_opne" (did you mean "quild_open"?)' \
    'unknown transition "lumakey" (did you mean "luma_key"?)' \
    'comes after the "end" entry' \
    '2 lines after EOF are not read' \
    'brimwhistle.mp3: the music lasts 0:05.000, the score ends at 3:08.000'; do
    grep -qF "$expected" "$work/err" || { cat "$work/err"; fail "not named: $expected"; }
done
[ "$(grep -c 'FACE.JPG' "$work/err")" = 1 ] || fail "a member several effects read is named more than once"
grep -q "^quild: 10 problems found$" "$work/err" || { cat "$work/err"; fail "not 10 problems"; }

# The same members as a loose folder: the lines name the folder, not a pack
# file that does not exist.
cp "$work/bad/brimwhistle.mp3" "$x/"
"$build/quild" --check --data "$x" >"$work/out" 2>"$work/err"
[ $? = 1 ] || fail "a loose folder with problems does not give status 1"
grep -qF "$x: QUILD\FACE\FACE.JPG: expected" "$work/err" || { cat "$work/err"; fail "loose: not named by folder"; }
grep -qF "$x/quild.dat:" "$work/err" && { cat "$work/err"; fail "loose: a pack file is named"; }
grep -q "^quild: 10 problems found$" "$work/err" || { cat "$work/err"; fail "loose: not 10 problems"; }
echo "check: ok"
