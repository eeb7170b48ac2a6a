#!/usr/bin/env python3
# Times Quit in the real program in an 80x25 pseudo-terminal: from the key that confirms it
# to the end of the process, after a session that changed the collection (Sort Master File)
# with the backup made and with it turned off, and after one that changed nothing. Prints one
# "name milliseconds" line per case (the median of RUNS) and the archive's size.
#   quit_backup_probe.py BINARY COLLECTION SCRATCH RUNS
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_probe import CLOCK, Program  # noqa: E402


def one_quit(binary, folder, scratch, change, keep):
    os.environ["XDG_DATA_HOME"] = os.path.join(scratch, "xdg")
    os.environ["QUARVEL_BACKUPS"] = keep
    p = Program(binary, folder, os.path.join(scratch, "PRINTER.TXT"))
    p.burst(CLOCK, gap=0.05)
    if change:
        # Sorts the master file and comes back to the same menu frame, so only the clock
        # is redrawn after it.
        p.send(b"M")
        time.sleep(1.0)
        p.drain(0.2)
    p.send(b"q")
    time.sleep(0.3)
    p.burst(gap=0.05)
    started = time.perf_counter()
    p.send(b"\t\r")
    # Everything the program still writes, then its end.
    try:
        while os.read(p.fd, 65536):
            pass
    except OSError:
        pass
    status = p.proc.wait(timeout=120)
    ended = time.perf_counter()
    os.close(p.fd)
    p.stderr.close()
    if status != 0:
        raise RuntimeError(f"Quit ended with status {status}")
    return (ended - started) * 1000


def main():
    binary, folder, scratch, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    cases = [("quit_unchanged_ms", False, "10"), ("quit_changed_no_backup_ms", True, "0"),
             ("quit_changed_backup_ms", True, "10")]
    times = {name: [] for name, _, _ in cases}
    # The cases take turns, so that a change in the machine's load falls on each alike.
    for _ in range(runs):
        for name, change, keep in cases:
            times[name].append(one_quit(binary, folder, scratch, change, keep))
    for name, _, _ in cases:
        t = sorted(times[name])
        print(f"{name} {t[len(t) // 2]:.1f}", flush=True)
    backups = os.path.join(scratch, "xdg", "quarvel-backups")
    sizes = [os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(backups) for f in fs]
    print(f"backup_bytes {max(sizes) if sizes else 0}", flush=True)


if __name__ == "__main__":
    main()
