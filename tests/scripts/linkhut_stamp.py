"""Stamps what Ableton's example peer LinkHut prints, for the Link tests.

LinkHut rewrites one status line every 10 ms (records ending in a carriage
return): enabled | peers | quantum | start/stop sync [playing] | tempo |
beats | metronome. Each record read from standard input becomes one line

    MONOTONIC_US PEERS SYNC PLAYING TEMPO BEATS

stamped with CLOCK_MONOTONIC in microseconds when it was read (as the sync
logs are), SYNC 1 when start/stop sync is on, PLAYING 1 when the session
plays. A record read late carries a late stamp: readers take the earliest.
"""
import os
import sys
import time


def main():
    out = sys.stdout
    pending = b""
    while True:
        chunk = os.read(0, 65536)
        if not chunk:
            break
        stamp = time.monotonic_ns() // 1000
        pending += chunk
        records = pending.replace(b"\n", b"\r").split(b"\r")
        pending = records.pop()
        for record in records:
            fields = [f.strip() for f in record.decode(errors="replace").split("|")]
            if len(fields) < 6 or fields[0] not in ("yes", "no"):
                continue
            try:
                peers = int(fields[1])
                tempo = float(fields[4])
                beats = float(fields[5])
            except ValueError:
                continue
            sync = 1 if fields[3].startswith("yes") else 0
            playing = 1 if "[playing]" in fields[3] else 0
            out.write(f"{stamp} {peers} {sync} {playing} {tempo:.2f} {beats:.2f}\n")
        out.flush()


if __name__ == "__main__":
    main()
