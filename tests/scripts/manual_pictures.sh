#!/usr/bin/env bash
# The author's manual and its pictures: manual_pictures makes every picture
# docs/authoring.md shows, with the bytes committed in docs/pictures/; each is
# at most 100 KB, and docs/pictures/ holds no picture the manual does not show.
# The manual's links to its own sections lead somewhere.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"
source=$2

need_tools showkit manual_pictures
manual=$source/docs/authoring.md
committed=$source/docs/pictures
[ -f "$manual" ] || fail "no docs/authoring.md"

"$build/manual_pictures" > /dev/null 2>&1
[ $? -eq 2 ] || fail "manual_pictures without arguments did not exit with 2"
"$build/manual_pictures" "$work/none" "$work/out" > /dev/null 2> "$work/err" && fail "a missing show made pictures"
grep -q '^manual_pictures: .*quild.dat' "$work/err" || fail "no message naming the missing pack: $(cat "$work/err")"

default_show "$work/show" --no-audio
"$build/manual_pictures" "$work/show" "$work/out" > "$work/made" 2> "$work/made.err" ||
    fail "manual_pictures failed: $(cat "$work/made.err")"

linked=$(grep -o '](pictures/[^)]*)' "$manual" | sed 's/^](pictures\///; s/)$//' | sort -u)
[ -n "$linked" ] || fail "the manual shows no pictures"
for name in $linked; do
    # Pictures of frei0r plugins are made only where the plugins are installed,
    # those of clips only by a build that plays them.
    if [ ! -f "$work/out/$name" ] && [[ $name == frei0r_* || $name == clip_* ]] &&
        grep -q "^manual_pictures: $name skipped" "$work/made.err"; then
        continue
    fi
    [ -f "$work/out/$name" ] || fail "manual_pictures did not make $name"
    [ -f "$committed/$name" ] || fail "docs/pictures/$name is missing"
    size=$(stat -c %s "$committed/$name")
    [ "$size" -le 102400 ] || fail "docs/pictures/$name is $size bytes, over 100 KB"
    cmp -s "$work/out/$name" "$committed/$name" ||
        fail "docs/pictures/$name differs from what manual_pictures makes now: run bash scripts/manual-pictures"
done
for file in "$committed"/* "$work"/out/*; do
    name=$(basename "$file")
    echo "$linked" | grep -qxF "$name" || fail "$name is made or committed but the manual does not show it"
done

# Every #anchor link names a heading of the manual.
anchors=$(grep '^#' "$manual" | sed 's/^#* //' | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g')
for link in $(grep -o '](#[^)]*)' "$manual" | sed 's/^](#//; s/)$//' | sort -u); do
    echo "$anchors" | grep -qxF "$link" || fail "the link #$link leads to no heading"
done
echo "ok: $(echo "$linked" | wc -l) pictures"
