#!/usr/bin/env python3
"""Judges a received live stream against the frames quild presented.

usage: stream_judge.py WORK FPS

WORK holds what the stream test left there:
  sync.log        MONOTONIC_US SHOW_MS STATE of each presented timeline frame
  dumped.rgb      the frames --dump --every K wrote, 640 x 480 RGB, in order
  dumped.txt      their indices (0 is the start-up image, k the k-th line of
                  sync.log)
  decoded.rgb     the received pictures, decoded, 640 x 480 RGB, in order
  decoded.pts     their presentation times in seconds, one a line
  sound.s16       the received sound, 44,100 Hz mono signed 16-bit
  sound.start     the time of its first sample, in seconds
The soundtrack clicks at every half second of show time.

Each received picture carries the time its frame began (when the show
time it shows was read), less the first one's, plus the receiver's offset. The log has when each frame
was presented instead; the show time runs with the clock between the show's
jumps, so within a stretch without a jump a frame began at A + SHOW_MS, A
being the least of MONOTONIC_US - SHOW_MS over the stretch (the frame
presented soonest after it began). Each received picture is matched to the
frame that began when its time says, within a few milliseconds; those of
dumped frames must show that frame at a PSNR of at least 35 dB. Each click
heard must come when the picture on show (the nearest in time, its show time
run on at the clock's pace) shows its show time, within one frame at FPS,
across the show's jumps (but for a fifth of a second around the start of a
loop, where the show holds its first frame while it sets out).
"""
import sys

import numpy as np

W, H = 640, 480
FRAME = W * H * 3
RATE = 44100


def psnr(a, b):
    mse = np.mean((a.astype(np.int32) - b.astype(np.int32)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def main():
    work, fps = sys.argv[1], int(sys.argv[2])
    frame_s = 1.0 / fps
    log = [line.split() for line in open(f"{work}/sync.log")]
    at = np.array([int(f[0]) for f in log], dtype=np.int64)
    show = np.array([int(f[1]) for f in log], dtype=np.int64)
    dumped = np.fromfile(f"{work}/dumped.rgb", dtype=np.uint8).reshape(-1, H, W, 3)
    dumped_at = [int(x) - 1 for x in open(f"{work}/dumped.txt").read().split()]
    if len(dumped_at) != len(dumped):
        print(f"FAIL: {len(dumped)} dumped frames read, {len(dumped_at)} named")
        return 1
    dumped_of = {k: i for i, k in enumerate(dumped_at) if k >= 0}
    decoded = np.fromfile(f"{work}/decoded.rgb", dtype=np.uint8).reshape(-1, H, W, 3)
    pts = np.array([float(x.strip(" ,\n")) for x in open(f"{work}/decoded.pts") if x.strip(" ,\n")])
    if len(pts) != len(decoded) or len(decoded) < 20:
        print(f"FAIL: {len(decoded)} pictures decoded, {len(pts)} times")
        return 1

    # When each frame began: the stretches between jumps (the show went
    # back, or on further than the clock did, beyond what a late frame
    # explains), each on its own anchor.
    begun = np.zeros(len(at), dtype=np.float64)
    first = 0
    for k in range(1, len(at) + 1):
        if k < len(at):
            ran = show[k] - show[first]
            if show[k] >= show[k - 1] and ran <= (at[k] - at[first]) / 1000 + 300:
                continue
        anchor = np.min(at[first:k] - show[first:k] * 1000)
        begun[first:k] = anchor + show[first:k] * 1000.0
        first = k
    # The stream's time 0 is the first frame's beginning (it is sent first);
    # the receiver adds an offset of its own and may have missed the first
    # pictures: the offset is the one under which most pictures begin with
    # a frame.
    def nearest(mono):
        return np.array([int(np.argmin(np.abs(begun - m))) for m in mono])

    def matched(mono):
        return int((np.abs(begun[nearest(mono)] - mono) < 2000).sum())

    mono = max((begun[j] + (pts - pts[0]) * 1e6 for j in range(min(10, len(begun)))), key=matched)
    frame_of = nearest(mono)
    miss = np.abs(begun[frame_of] - mono)
    if (miss > 8000).any():
        i = int(np.argmax(miss))
        print(f"FAIL: {int((miss > 8000).sum())} of {len(pts)} pictures carry no frame's time "
              f"(picture {i} is {miss[i] / 1000:.1f} ms from the nearest)")
        return 1
    if (np.diff(frame_of) <= 0).any():
        print("FAIL: pictures came twice or out of order")
        return 1
    # A frame that began within a few milliseconds of another (the first
    # after a jump and the one after it) cannot be told from it by its time.
    second = np.array([np.partition(np.abs(begun - m), 1)[1] for m in mono])
    worst, compared = 99.0, 0
    for i, k in enumerate(frame_of):
        if k in dumped_of and second[i] > 8000:
            worst = min(worst, psnr(decoded[i], dumped[dumped_of[k]]))
            compared += 1
    if compared < 3:
        print(f"FAIL: only {compared} received pictures were dumped")
        return 1
    if worst < 35:
        print(f"FAIL: a received picture matches its presented frame at only {worst:.1f} dB")
        return 1

    # Clicks: the first loud sample after a quiet stretch.
    sound = np.abs(np.fromfile(f"{work}/sound.s16", dtype=np.int16).astype(np.int32))
    start = float(open(f"{work}/sound.start").read().split()[0].strip(","))
    loud = np.flatnonzero(sound > 4000)
    onsets = [loud[0]] if len(loud) else []
    onsets += [b for a, b in zip(loud, loud[1:]) if b - a > RATE // 10]
    # Where the show went back (a loop begins again): its first frame holds
    # the start while the show sets out, so the clock's pace does not tell
    # what is on show just there.
    backs = at[1:][np.diff(show) < 0]
    errors = []
    for o in onsets:
        t = start + o / RATE
        if t < pts[0] or t > pts[-1]:
            continue
        t_mono = begun[0] + (t - pts[0]) * 1e6
        if len(backs) and np.min(np.abs(backs - t_mono)) < 200_000:
            continue
        # The picture on show then: the show time it shows, run on at the
        # clock's pace (the show may have jumped just before it).
        i = int(np.argmin(np.abs(pts - t)))
        seen = show[frame_of[i]] + (t - pts[i]) * 1000.0
        click = round(seen / 500.0) * 500.0
        errors.append((seen - click) / 1000.0)
    if len(errors) < 4:
        print(f"FAIL: only {len(errors)} clicks heard while pictures came")
        return 1
    late = max(errors, key=abs)
    if abs(late) > frame_s:
        print(f"FAIL: a click is heard {late * 1000:+.1f} ms from its picture (one frame: "
              f"{frame_s * 1000:.0f} ms)")
        return 1
    print(f"stream: {len(pts)} pictures of {len(at)} presented received with their times "
          f"(within {miss.max() / 1000:.1f} ms), "
          f"{compared} compared, worst {worst:.1f} dB; {len(errors)} clicks, sound "
          f"{min(errors) * 1000:+.1f} to {max(errors) * 1000:+.1f} ms from the picture")
    return 0


if __name__ == "__main__":
    sys.exit(main())
