#!/usr/bin/env python3
"""Judges a received live stream against the frames quild presented.

usage: stream_judge.py WORK FPS

WORK holds what the stream test left there:
  presented.rgb   the presented frames, 640 x 480 RGB, the start-up image first
                  (--dump), so frame k is the k-th line of sync.log
  sync.log        MONOTONIC_US SHOW_MS STATE of each presented timeline frame
  decoded.rgb     the received pictures, decoded, 640 x 480 RGB, in order
  decoded.pts     their presentation times in seconds, one a line
  sound.s16       the received sound, 44,100 Hz mono signed 16-bit
  sound.start     the time of its first sample, in seconds
The soundtrack clicks at every half second of show time.

Each received picture is matched to the presented frame whose time it
carries (the stream's times are the presentation times less the first one's,
plus the offset the receiver's clock adds, found from the first picture). It
must be that frame at a PSNR of at least 35 dB. Each click heard must come
when the pictures show its show time, within one frame at FPS.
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
    presented = np.fromfile(f"{work}/presented.rgb", dtype=np.uint8)
    presented = presented[: presented.size // FRAME * FRAME].reshape(-1, H, W, 3)[1:]
    n = min(len(presented), len(at))
    presented, at, show = presented[:n], at[:n], show[:n]
    decoded = np.fromfile(f"{work}/decoded.rgb", dtype=np.uint8).reshape(-1, H, W, 3)
    pts = np.array([float(x.strip(" ,\n")) for x in open(f"{work}/decoded.pts") if x.strip(" ,\n")])
    if len(pts) != len(decoded) or len(decoded) < 20:
        print(f"FAIL: {len(decoded)} pictures decoded, {len(pts)} times")
        return 1

    # The offset: the first picture against every presented frame.
    first = int(np.argmax([psnr(decoded[0], p) for p in presented]))
    offset = pts[0] - (at[first] - at[0]) / 1e6
    worst, unmatched, shows = 99.0, 0, []
    for i, p in enumerate(pts):
        k = int(np.argmin(np.abs((at - at[0]) / 1e6 + offset - p)))
        if abs((at[k] - at[0]) / 1e6 + offset - p) > 0.0005:
            unmatched += 1
            continue
        worst = min(worst, psnr(decoded[i], presented[k]))
        shows.append((p, show[k]))
    if unmatched:
        print(f"FAIL: {unmatched} of {len(pts)} pictures carry no presented frame's time")
        return 1
    if worst < 35:
        print(f"FAIL: a received picture matches its presented frame at only {worst:.1f} dB")
        return 1

    # Clicks: the first loud sample after a quiet stretch.
    sound = np.abs(np.fromfile(f"{work}/sound.s16", dtype=np.int16).astype(np.int32))
    start = float(open(f"{work}/sound.start").read())
    loud = np.flatnonzero(sound > 4000)
    onsets = [loud[0]] if len(loud) else []
    onsets += [b for a, b in zip(loud, loud[1:]) if b - a > RATE // 10]
    v_pts = np.array([s[0] for s in shows])
    v_show = np.array([s[1] for s in shows], dtype=np.float64)
    errors = []
    for o in onsets:
        t = start + o / RATE
        if t < v_pts[0] or t > v_pts[-1]:
            continue
        seen = float(np.interp(t, v_pts, v_show))  # the show time the pictures show then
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
    print(f"stream: {len(pts)} pictures matched, worst {worst:.1f} dB; {len(errors)} clicks, "
          f"sound {min(errors) * 1000:+.1f} to {max(errors) * 1000:+.1f} ms from the picture")
    return 0


if __name__ == "__main__":
    sys.exit(main())
