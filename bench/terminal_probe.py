#!/usr/bin/env python3
# Runs the real program in an 80x25 pseudo-terminal on a collection folder and measures what
# a user's terminal sees: start-up time, bytes per frame, CPU per key and at rest, peak memory.
# Prints one "name value" line per figure, for bench/figures.sh.
import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time

# The main menu's clock (hh:mm:ss) is drawn in the same frame as the menu and nowhere else:
# seeing it whole means a main-menu frame has been sent.
CLOCK = re.compile(rb"\d\d:\d\d:\d\d")
TICKS = os.sysconf("SC_CLK_TCK")


class Program:
    def __init__(self, binary, folder, printer):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8", QUARVEL_PRINTER=printer)
        self.stderr = open(os.path.join(folder, "..", "probe-stderr.log"), "ab")
        self.started = time.perf_counter()
        self.proc = subprocess.Popen(
            [binary], cwd=folder, env=env, stdin=slave, stdout=slave, stderr=self.stderr,
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.fd = master
        self.pid = self.proc.pid

    def burst(self, until=None, gap=0.1, limit=20.0):
        """Reads output until `until` (a regex) has matched what this call read, and then
        nothing more came for `gap` seconds. Returns (bytes, time of the last byte)."""
        data = bytearray()
        last = time.perf_counter()
        deadline = last + limit
        matched = until is None
        while True:
            now = time.perf_counter()
            if now > deadline:
                raise RuntimeError(f"no {until!r} within {limit} s; read {bytes(data[-400:])!r}")
            wait = gap if matched and data else 0.5
            ready, _, _ = select.select([self.fd], [], [], wait)
            if not ready:
                if matched and data:
                    return bytes(data), last
                continue
            chunk = os.read(self.fd, 65536)
            if not chunk:
                raise RuntimeError("the program closed its terminal")
            last = time.perf_counter()
            data += chunk
            if not matched and until.search(data):
                matched = True

    def drain(self, seconds):
        """Reads and counts whatever comes for `seconds`."""
        count = 0
        end = time.perf_counter() + seconds
        while (left := end - time.perf_counter()) > 0:
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                count += len(os.read(self.fd, 65536))
        return count

    def send(self, keys):
        os.write(self.fd, keys)

    def cpu_ticks(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime

    def cpu_ns(self):
        with open(f"/proc/{self.pid}/schedstat") as f:
            return int(f.read().split()[0])

    def voluntary_switches(self):
        """How often the program has gone to sleep: each wait that ends by a timeout or a
        key is one."""
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
        raise RuntimeError("no voluntary_ctxt_switches")

    def peak_kb(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmHWM")

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            while True:  # the last frame and the terminal reset come out on the way
                ready, _, _ = select.select([self.fd], [], [], 2)
                if not ready or not os.read(self.fd, 65536):
                    break
        except OSError:
            pass
        self.proc.wait(timeout=10)
        os.close(self.fd)
        self.stderr.close()


def out(name, value):
    print(f"{name} {value}", flush=True)


def startups(binary, folder, printer, runs):
    """Start-up to the last byte of the first main-menu frame, the median of `runs` starts,
    beside cat reading the master file started the same way. The two take turns, so that a
    change in the load of a shared machine falls on both alike."""
    times, cat_times = [], []
    for _ in range(runs):
        p = Program(binary, folder, printer)
        frame, last = p.burst(CLOCK, gap=0.05)
        times.append((last - p.started) * 1000)
        p.stop()
        started = time.perf_counter()
        subprocess.run(["cat", "COINMSTR"], cwd=folder, stdout=subprocess.DEVNULL, check=True,
                       start_new_session=True, preexec_fn=lambda: None)
        cat_times.append((time.perf_counter() - started) * 1000)
    out("startup_ms", f"{sorted(times)[len(times) // 2]:.1f}")
    out("cat_master_ms", f"{sorted(cat_times)[len(cat_times) // 2]:.1f}")
    # The terminal set-up is part of the first frame's bytes.
    out("first_frame_bytes", len(frame))


def choose_first_file(p, menu_key):
    """The menu item `menu_key`, face value 1, this screen, item 1."""
    p.send(menu_key)
    p.burst(re.compile(rb"FACE VALUE"))
    p.send(b"1\r")
    p.burst(re.compile(rb"MORE ON FILE"))
    p.send(b"1\r")
    p.burst(re.compile(rb"ITEM NUMBER"))
    p.send(b"1\r")


def browse_and_idle(binary, folder, printer, idle_seconds, pages):
    p = Program(binary, folder, printer)
    p.burst(CLOCK, gap=0.05)

    # At rest on the main menu, beside a sleep over the same window.
    ticks, ns, switches = p.cpu_ticks(), p.cpu_ns(), p.voluntary_switches()
    sleeper = subprocess.Popen(["sleep", str(idle_seconds)])
    idle_bytes = p.drain(idle_seconds)
    _, _, usage = os.wait4(sleeper.pid, 0)
    out("idle_wakeups_per_s", f"{(p.voluntary_switches() - switches) / idle_seconds:.2f}")
    out("idle_cpu_ticks", p.cpu_ticks() - ticks)
    out("idle_cpu_ms", f"{(p.cpu_ns() - ns) / 1e6:.2f}")
    out("idle_bytes", idle_bytes)
    out("sleep_cpu_ms", f"{(usage.ru_utime + usage.ru_stime) * 1000:.2f}")
    out("idle_seconds", idle_seconds)

    # E, face value 1, this screen, item 1: the first browser screen of the first file.
    choose_first_file(p, b"E")
    p.burst(re.compile(rb"NEXT SCREEN"), gap=0.2)
    sizes, cpu, latency = [], [], []
    for _ in range(pages):
        ns = p.cpu_ns()
        sent = time.perf_counter()
        p.send(b"\r")
        frame, last = p.burst(gap=0.1)
        cpu.append((p.cpu_ns() - ns) / 1000)
        latency.append((last - sent) * 1000)
        sizes.append(len(frame))
    cpu.sort()
    latency.sort()
    out("page_bytes_first", sizes[0])
    out("page_bytes_median", sorted(sizes)[len(sizes) // 2])
    out("page_cpu_us_median", f"{cpu[len(cpu) // 2]:.0f}")
    out("page_cpu_us_max", f"{cpu[-1]:.0f}")
    out("page_latency_ms_median", f"{latency[len(latency) // 2]:.2f}")
    out("pages", pages)

    # C: the pointer of Change Coin Data over the records of this screen; each cursor-down
    # moves it one row and shows the record under it on row 20.
    p.send(b"C")
    p.burst(re.compile(rb"MOVE POINTER"), gap=0.2)
    moves = []
    for _ in range(10):
        p.send(b"\x1b[B")
        frame, _ = p.burst(gap=0.1)
        moves.append(len(frame))
    out("pointer_bytes_first", moves[0])
    out("pointer_bytes_median", sorted(moves)[len(moves) // 2])
    p.stop()


def print_one_file(binary, folder, printer, runs):
    """P, face value 1, item 1 of the first screen, PRINTER: from the Enter on PRINTER to the
    menu frame after the listing, beside cat of the same file started the same way."""
    p = Program(binary, folder, printer)
    p.burst(CLOCK, gap=0.05)
    times, cpu = [], []
    for _ in range(runs):
        choose_first_file(p, b"P")
        p.burst(re.compile(rb"PRINTER"))
        ns = p.cpu_ns()
        sent = time.perf_counter()
        p.send(b"\t\r")
        _, last = p.burst(CLOCK, gap=0.05, limit=60)
        times.append((last - sent) * 1000)
        cpu.append((p.cpu_ns() - ns) / 1e6)
    p.stop()
    out("print_ms", f"{sorted(times)[len(times) // 2]:.2f}")
    out("print_cpu_ms", f"{sorted(cpu)[len(cpu) // 2]:.2f}")
    times = []
    for _ in range(runs):
        started = time.perf_counter()
        subprocess.run(["cat", "L0000001"], cwd=folder, stdout=subprocess.DEVNULL, check=True,
                       start_new_session=True, preexec_fn=lambda: None)
        times.append((time.perf_counter() - started) * 1000)
    out("cat_one_ms", f"{sorted(times)[len(times) // 2]:.2f}")


def value_report(binary, folder, printer):
    p = Program(binary, folder, printer)
    p.burst(CLOCK, gap=0.05)
    out("menu_peak_kb", p.peak_kb())
    p.send(b"R")
    p.burst(re.compile(rb"REPORT VALUE OF"))
    p.send(b"W")
    p.burst(re.compile(rb"PRINTER"))
    ns = p.cpu_ns()
    sent = time.perf_counter()
    p.send(b"\t\r")  # Tab to PRINTER, Enter
    frames, last = p.burst(CLOCK, gap=0.05, limit=120)
    out("report_ms", f"{(last - sent) * 1000:.1f}")
    out("report_cpu_ms", f"{(p.cpu_ns() - ns) / 1e6:.1f}")
    out("report_terminal_bytes", len(frames))
    out("report_peak_kb", p.peak_kb())
    p.stop()
    out("printer_bytes", os.path.getsize(printer))


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: terminal_probe.py QUARVEL_BINARY COLLECTION_DIR PRINTER_FILE")
    binary, folder, printer = (os.path.abspath(a) for a in sys.argv[1:])
    idle_seconds = int(os.environ.get("IDLE_SECONDS", "10"))
    # A start-up takes a few milliseconds, within the noise of a busy machine: more runs.
    startups(binary, folder, printer, max(21, int(os.environ.get("RUNS", "5"))))
    browse_and_idle(binary, folder, printer, idle_seconds, pages=10)
    value_report(binary, folder, printer)
    print_one_file(binary, folder, printer, int(os.environ.get("RUNS", "5")))


if __name__ == "__main__":
    main()
