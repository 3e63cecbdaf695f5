"""Judges a Link test against LinkHut from its logs, and prints the figures.

    link_judge.py follow WORK   quild followed LinkHut's session
    link_judge.py lead WORK     quild led and LinkHut followed

WORK holds quild.log (quild's sync log: MONOTONIC_US SHOW_MS STATE [NOTE]),
hut.log (LinkHut's status lines, from linkhut_stamp.py) and marks
("MONOTONIC_US NAME", written just before each step of the test).

Every log line is written after the fact: quild's once a frame is presented
(its show time is the one the frame started with), LinkHut's once it was read
from the pipe. A busy machine delays some of them, never advances them; so a
quantity is taken from the earliest lines around a moment, not from single
lines. Exits 1 with "FAIL: ..." lines when a figure is out of bounds.
"""
import bisect
import statistics
import sys

BPM = 120.0  # the show's --link-bpm
BAR_MS = 4 * 60000.0 / BPM  # a bar of show time

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
    return ok


def read_sync_log(path):
    frames = []
    with open(path) as f:
        for line in f:
            fields = line.split(maxsplit=3)
            if len(fields) < 3 or not fields[0].isdigit():
                continue  # a line cut short by a kill
            note = fields[3].strip() if len(fields) > 3 else ""
            frames.append((int(fields[0]), int(fields[1]), fields[2], note))
    return frames


def read_hut(path):
    records = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 6:
                us, peers, sync, playing = (int(x) for x in fields[:4])
                records.append((us, peers, sync, playing, float(fields[4]), float(fields[5])))
    return records


def read_marks(path):
    marks = {}
    with open(path) as f:
        for line in f:
            us, name = line.split()
            marks[name] = int(us)
    return marks


class Show:
    """quild's show time at any moment, from the frames of its sync log in
    `states`: the frames near the moment, each carried on at `rate`, and the
    latest of them (a frame logged late reads early)."""

    def __init__(self, frames, states=("LOCKED",)):
        self.frames = [f for f in frames if f[2] in states]
        self.times = [f[0] for f in self.frames]

    def at(self, us, rate, reach_us=150000):
        lo = bisect.bisect_left(self.times, us - reach_us)
        hi = bisect.bisect_right(self.times, us + reach_us)
        if lo >= hi:
            return None
        return max(f[1] + (us - f[0]) / 1000.0 * rate for f in self.frames[lo:hi])


def rate(frames, from_us, to_us):
    """Show milliseconds per millisecond over the LOCKED frames between two
    moments: the median slope between frames half the span apart."""
    span = [f for f in frames if from_us <= f[0] <= to_us and f[2] == "LOCKED"]
    half = len(span) // 2
    if half < 20:
        return None
    slopes = [(span[i + half][1] - span[i][1]) / ((span[i + half][0] - span[i][0]) / 1000.0)
              for i in range(half)]
    return statistics.median(slopes)


def start_us(hut, after_us):
    """When LinkHut's count reached beat 0 after `after_us` (its count-in to
    the bar over): the earliest reading of its beats."""
    starts = [r[0] - r[5] * 60e6 / r[4] for r in hut
              if r[0] > after_us and r[3] == 1 and 0 <= r[5] < 4]
    return min(starts) if starts else None


def first(frames, after_us, states, to_us=None):
    for f in frames:
        if f[0] >= after_us and (to_us is None or f[0] <= to_us) and f[2] in states:
            return f
    return None


def agreement(hut, show, from_us, to_us, rate_, whole_bars, skip=()):
    """LinkHut's beats (at --link-bpm, as show time) minus quild's show time,
    per second: the earliest LinkHut line of each second counts. With
    `whole_bars` the difference is taken the short way round a bar. Returns
    the errors of the seconds, in ms."""
    errors = {}
    for r in hut:
        if not from_us <= r[0] <= to_us or any(a <= r[0] <= b for a, b in skip):
            continue
        s = show.at(r[0], rate_)
        if s is None:
            continue
        e = r[5] * 60000.0 / BPM - s
        if whole_bars:
            e = (e + BAR_MS / 2) % BAR_MS - BAR_MS / 2
        second = (r[0] - from_us) // 1000000
        # A line read late shows an earlier beat: the largest error is the earliest line.
        errors[second] = max(errors.get(second, -1e9), e)
    return list(errors.values())


def agrees(errors):
    """True when LinkHut's beats and the show agree over the seconds of
    `errors` (LinkHut's beat minus the show time, in ms). A LinkHut line read
    late can only read behind the show, and on a busy machine every line of
    a second may be late (LinkHut computes its beat, then the line waits to
    be written and read): behind, 25 ms are allowed. Ahead, where only the
    show's own frames logged late could mislead (and the earliest of many
    frames is taken), 10 ms. Half the seconds must be within 5 ms."""
    return (bool(errors) and max(errors) <= 10 and min(errors) >= -25
            and statistics.median(abs(e) for e in errors) <= 5)


def summary(errors):
    if not errors:
        return "none"
    worst = max(errors, key=abs)
    return f"median {statistics.median(errors):+.1f}, worst {worst:+.1f} ms over {len(errors)} s"


def judge_follow(work):
    frames = read_sync_log(f"{work}/quild.log")
    hut = read_hut(f"{work}/hut.log")
    marks = read_marks(f"{work}/marks")

    # LinkHut without start/stop sync: the show counts from the bar after joining.
    joined = [f for f in frames if f[0] < marks["play"] and f[2] == "LOCKED"]
    bars = "?"
    if check(joined, "never LOCKED before LinkHut played (no start/stop sync)"):
        noted = all(f[3] == "no start/stop sync: from a bar" for f in joined)
        check(noted, "the LOCKED frames without start/stop sync do not say so in the sync log")
        check(joined[0][1] < 600, f"without start/stop sync, first LOCKED at {joined[0][1]} ms")
        bars = agreement(hut, Show(joined), joined[0][0] + 500000, marks["play"], 1.0, True)
        check(agrees(bars),
              f"without start/stop sync, show time 0 is not on LinkHut's bar: {summary(bars)}")
        bars = summary(bars)

    # LinkHut plays: the show starts at 0 when LinkHut's count does.
    t0 = start_us(hut, marks["play"])
    if not check(t0 is not None, "LinkHut never played"):
        return
    lock = first(frames, t0, ("LOCKED",))
    lock_ms = (lock[0] - t0) / 1000 if lock else None
    check(lock and lock_ms <= 1000 and lock[1] < 600,
          f"first LOCKED after LinkHut's start: {lock}, {lock_ms} ms after it")
    quiet = first(frames, t0, ("FREEWHEEL", "HOLD"), marks["stop"])
    check(quiet is None, f"{quiet[2] if quiet else ''} at {quiet} while LinkHut played")
    rate_120 = rate(frames, t0 + 1000000, marks["tempo"])
    check(rate_120 and abs(rate_120 - 1.0) <= 0.02, f"at 120 BPM the show ran at {rate_120}")
    tempo = [r[4] for r in hut if r[0] > marks["stop"] - 500000 and r[0] < marks["stop"]]
    check(tempo and tempo[-1] == 140.0, f"LinkHut's tempo after e x 20: {tempo[-1:]}")
    rate_140 = rate(frames, marks["tempo"] + 1000000, marks["stop"])
    check(rate_140 and abs(rate_140 - 140.0 / 120.0) <= 0.02,
          f"at 140 BPM the show ran at {rate_140}, want 1.167")
    show = Show(frames)
    played = agreement(hut, show, lock[0] + 500000, marks["tempo"], 1.0, False) + agreement(
        hut, show, marks["tempo"] + 1000000, marks["stop"], 140 / 120, False)
    check(agrees(played),
          f"the show off LinkHut's beats while it played: {summary(played)}")

    # LinkHut stops: HOLD at once; plays again: the show starts again at 0.
    stopped = [r[0] for r in hut if r[0] > marks["stop"] and r[3] == 0]
    hold = first(frames, marks["stop"], ("HOLD",))
    hold_ms = (hold[0] - marks["stop"]) / 1000 if hold else None
    check(hold and hold_ms <= 500, f"HOLD {hold_ms} ms after LinkHut was told to stop")
    t1 = start_us(hut, marks["play_again"])
    check(t1 is not None, "LinkHut never played again")
    again = first(frames, t1 or 0, ("LOCKED",))
    again_ms = (again[0] - t1) / 1000 if again and t1 else None
    check(again and again_ms <= 1000 and again[1] < 600,
          f"after playing again, first LOCKED {again} is {again_ms} ms after LinkHut's start")
    # The show holds until it locks again (judged just above); from then on
    # it must not let go while LinkHut plays.
    quiet = first(frames, again[0] if again else (t1 or 0), ("FREEWHEEL", "HOLD"), marks["kill"])
    check(quiet is None, f"{quiet[2] if quiet else ''} at {quiet} while LinkHut played again")

    # LinkHut killed: Link drops it after its time to live; FREEWHEEL, then HOLD.
    freewheel = first(frames, marks["kill"], ("FREEWHEEL",))
    drop_ms = (freewheel[0] - marks["kill"]) / 1000 if freewheel else None
    check(freewheel and drop_ms <= 8000, f"no FREEWHEEL within 8 s of the kill ({drop_ms})")
    hold = first(frames, freewheel[0] if freewheel else 0, ("HOLD",))
    hold_after = (hold[0] - freewheel[0]) / 1000 if hold and freewheel else None
    check(hold_after is not None and 900 <= hold_after <= 1500,
          f"HOLD {hold_after} ms after FREEWHEEL, want about 1000")
    # Until it holds, never a step back, nor ahead by over a frame of the clock
    # line of the second before the kill (a line logged late reads behind it).
    speed = 140.0 / 120.0
    line = min((f[0] / 1000 * speed - f[1] for f in frames
                if marks["kill"] - 1000000 < f[0] <= marks["kill"]), default=None)
    jumps = 0
    for a, b in zip(frames, frames[1:]):
        if marks["kill"] < b[0] and (hold is None or b[0] < hold[0]):
            if b[1] < a[1] or (line is not None and b[0] / 1000 * speed - b[1] < line - 10):
                jumps += 1
    check(line is not None and jumps == 0, f"{jumps} jumps of the show after the kill")

    if failures:
        return
    print(f"LinkHut follow: without start/stop sync the show's bars on LinkHut's: {bars}; "
          f"LOCKED {lock_ms:.0f} ms after LinkHut's start ({(lock[0] - marks['play']) / 1000:.0f} "
          f"ms after the play key) at {lock[1]} ms; rate {rate_120:.4f} at 120 BPM, "
          f"{rate_140:.4f} at 140 BPM; show against LinkHut's beats: {summary(played)}; "
          f"HOLD {hold_ms:.0f} ms after stop (LinkHut stopped "
          f"{(stopped[0] - marks['stop']) / 1000 if stopped else -1:.0f} ms after the key); "
          f"playing again LOCKED {again_ms:.0f} ms after its start at {again[1]} ms; "
          f"killed: FREEWHEEL {drop_ms:.0f} ms later, HOLD {hold_after:.0f} ms after that")


def judge_lead(work):
    frames = read_sync_log(f"{work}/quild.log")
    hut = read_hut(f"{work}/hut.log")
    marks = read_marks(f"{work}/marks")
    joined = [r for r in hut if r[0] > marks["hut"] and r[1] >= 1]
    if not check(joined, "LinkHut never joined quild's session"):
        return
    playing = [r for r in joined if r[3] == 1]
    if not check(playing, "LinkHut never heard quild's session play"):
        return
    heard_ms = (playing[0][0] - joined[0][0]) / 1000
    check(heard_ms <= 2000, f"LinkHut heard the play state {heard_ms} ms after joining")
    stops = [r for r in playing if r[0] < marks["end"] and r[0] > playing[0][0] and r[3] == 0]
    check(not stops, "LinkHut stopped while quild led")
    tempi = {r[4] for r in playing}
    check(tempi == {BPM}, f"LinkHut's tempi while quild led: {sorted(tempi)}")
    # quild's loops: LinkHut's beats move with them, a moment later.
    loops = [(b[0] - 200000, b[0] + 800000) for a, b in zip(frames, frames[1:]) if b[1] < a[1]]
    check(loops, "the leader never looped")
    show = Show(frames)
    errors = agreement(hut, show, playing[0][0] + 500000, marks["end"], 1.0, True, loops)
    check(agrees(errors),
          f"LinkHut's beats off quild's show position: {summary(errors)}")
    if failures:
        return
    print(f"LinkHut led: heard the play state {heard_ms:.0f} ms after joining; its beats against "
          f"quild's show position in whole bars: {summary(errors)}; {len(loops)} loops re-announced")


def main():
    mode, work = sys.argv[1], sys.argv[2]
    try:
        (judge_follow if mode == "follow" else judge_lead)(work)
    except (KeyError, TypeError, ValueError) as e:
        failures.append(f"logs incomplete: {e!r}")
    for message in failures:
        print(f"FAIL: {message}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
