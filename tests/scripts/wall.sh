#!/usr/bin/env bash
# A 2 x 2 video wall of four machines: four headless quild processes in a
# private network namespace follow one leader over Ableton Link, each with an
# outputs file of its own that shows one quarter of the picture (--outputs,
# --output, dumped as PNG), the way four machines of a wall each drive their
# own screen. Then:
#   - the tiles agree: at the same monotonic time, each tile's clock gives a
#     show time within a frame (40 ms at 25 frames a second) of the top left
#     tile's at the median, and within 100 ms at most, which a machine loaded
#     by other tests beside five shows keeps (a tile that does not follow is
#     seconds off); median and maximum are printed, of the clocks and of the
#     frames as presented: the wall's agreement between machines;
#   - at show times of the run, the four tiles' pictures (each played alone
#     with its outputs file and --output, dumped) put side by side equal the
#     whole picture scaled the same way.
# shellcheck source=script_setup.bash
source "$(dirname "$0")/script_setup.bash" "$1"

need_tools quild showkit
need_commands python3 ffmpeg
"$build/quild" --headless --realtime --link --data "$work/none" 2>&1 | grep -q "without Ableton Link" &&
    skip "built without Ableton Link"

# shellcheck source=link_network.bash
source "$(dirname "$0")/link_network.bash"
private_network "$0" "$@" || fail "cannot bring lo up"

"$build/showkit" --no-audio "$work/show" > /dev/null 2>&1 || fail "showkit could not write the default show"

# Tile q of the wall shows its quarter of the picture at half size.
for q in 0 1 2 3; do
    cat > "$work/tile$q.outputs" << EOF
output tile
  display 0 window 160x120
  region $((q % 2 * 320)) $((q / 2 * 240)) 320 240
EOF
done
printf 'output whole\n  display 0 window 320x240\n' > "$work/whole.outputs"

pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2> /dev/null; done; [ -n "${QUILD_KEEP:-}" ] && cp -r "$work" "$QUILD_KEEP"; rm -rf "$work"' EXIT

run_quild lead --link-lead --fps 25
pids+=($!)
lead_pid=$!
sleep 1
tiles=()
for q in 0 1 2 3; do
    run_quild "tile$q" --link --fps 25 --frames 150 --outputs "$work/tile$q.outputs" --output tile \
        --dump "$work/tile$q"
    pids+=($!)
    tiles+=($!)
done
for q in 0 1 2 3; do
    wait "${tiles[$q]}" || { cat "$work/tile$q.out"; fail "tile $q failed"; }
done
kill -0 "$lead_pid" 2> /dev/null || { cat "$work/lead.out"; fail "the leader ended early"; }
{ kill -9 "$lead_pid" && wait "$lead_pid"; } 2> /dev/null

# Agreement over the last three seconds, when all four are LOCKED: each
# tile's clock against the top left tile's at the same monotonic time (the
# show time each machine's clock gives then), and as presented (each frame's
# show time as logged against the top left tile's clock: on a busy machine a
# frame comes late, and at 25 frames a second the frames' phases differ by
# up to a frame). Frames are drawn at 25 a second: five shows on two cores.
end_us=$(awk 'END { print $1 }' "$work/tile0.log")
from_us=$((end_us - 3000000))
figures=()
for q in 1 2 3; do
    for measure in clock shown; do
        read -r frames median p99 max < <(awk -v measure=$measure -v from_us="$from_us" \
            -v to_us="$end_us" -f "$(dirname "$0")/link_agreement.awk" "$work/tile0.log" "$work/tile$q.log")
        echo "tile $q against tile 0 ($measure): $frames frames, median $median ms, p99 $p99 ms, max $max ms"
        [ "$frames" -ge 30 ] || fail "tile $q had only $frames LOCKED frames in the last 3 s"
        figures+=("$measure" "$median" "$max")
    done
done
python3 - "${figures[@]}" << 'PY' || fail "the tiles' clocks are apart by a median over a frame (40 ms) or over 100 ms at most"
import sys
a = sys.argv[1:]
rows = [(a[i], float(a[i + 1]), float(a[i + 2])) for i in range(0, len(a), 3)]
for measure in ("clock", "shown"):
    medians = sorted(m for k, m, _ in rows if k == measure)
    maxima = [x for k, _, x in rows if k == measure]
    print(f"wall agreement ({measure}): median {medians[len(medians) // 2]:.1f} ms, maximum {max(maxima):.1f} ms")
clock_medians = [m for k, m, _ in rows if k == "clock"]
clock_maxima = [x for k, _, x in rows if k == "clock"]
sys.exit(0 if max(clock_medians) <= 40 and max(clock_maxima) <= 100 else 1)
PY

# The picture: at the show times the top left tile presented at its frames
# 100 and 140, each tile's machine plays its quarter alone from that time
# and the whole picture is played likewise, scaled as the tiles are (an
# output of the whole at twice a tile's size); the four tiles side by side
# must equal it. (The followers' own dumps are not compared: each presents
# show times of its own, its clock being continuous, and this show's
# pictures depend on the frames drawn before, so the same show time reached
# at 25 frames a second and at 100 differs.)
raw() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgb24 - | od -An -v -tx1 -w3; }
play_alone() { # NAME OUTPUTS OUTPUT START
    rm -rf "$work/$1"
    "$build/quild" --headless --no-seek-cache --data "$work/show" --soundtrack "$work/none.mp3" \
        --start "$4" --frames 2 --outputs "$2" --output "$3" --dump "$work/$1" > "$work/$1.out" 2>&1 ||
        { cat "$work/$1.out"; fail "$1 at $4 s failed"; }
    raw "$work/$1/frame_000001.png" > "$work/$1.rgb"
}
for k in 100 140; do
    show_ms=$(awk -v k=$k 'NR == k { print $2 }' "$work/tile0.log")
    start=$(printf '%d.%03d' $((show_ms / 1000)) $((show_ms % 1000)))
    play_alone whole "$work/whole.outputs" whole "$start"
    for q in 0 1 2 3; do play_alone "tile_alone$q" "$work/tile$q.outputs" tile "$start"; done
    python3 - "$work" << 'PY' || fail "the four tiles at $start s are not the whole picture"
import sys
work = sys.argv[1]
tiles = [open(f"{work}/tile_alone{q}.rgb").read().split("\n") for q in range(4)]
whole = open(f"{work}/whole.rgb").read().split("\n")
wrong = 0
for y in range(240):
    for x in range(320):
        t = (y // 120) * 2 + x // 160
        wrong += tiles[t][(y % 120) * 160 + x % 160] != whole[y * 320 + x]
sys.exit(1 if wrong or len(set(whole[: 320 * 240])) < 2 else 0)
PY
    echo "at $start s the four tiles side by side are the whole picture"
done
echo "PASS"
