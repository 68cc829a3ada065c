#!/usr/bin/env python3
"""What the idle wallet window costs, and how fast the first frame appears.

Runs the program under a private Xvfb with a fresh HOME:

  * start-up: from process start to the first presented frame, as the
    program logs it ("[Main] First frame presented N ms after start") and
    as seen from outside (spawn until that line is in the log), over
    --starts runs;
  * idle: process CPU seconds (all threads, user + system, from
    /proc/<pid>/stat) per wall-clock second while the window sits untouched
    for --seconds after its first frame.

Then SIGTERM, which must end the program with exit code 0.

    python3 bench/shell/shell_bench.py build/bin/corvalune [--seconds 30] [--starts 3]

Python 3 standard library only; needs /usr/bin/Xvfb.
"""

import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_FRAME = re.compile(r"\[Main\] First frame presented ([0-9.]+) ms after start")
TICKS = os.sysconf("SC_CLK_TCK")


def start_xvfb():
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        while True:
            c = pipe.read(1)
            if not c or c == b"\n":
                break
            number += c
    if not number:
        proc.kill()
        sys.exit("Xvfb did not start")
    return proc, ":" + number.decode()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the whole line.
    return (int(fields[11]) + int(fields[12])) / TICKS


def launch(program, display, home):
    env = dict(os.environ)
    for k in ("QUORVEX_FULL_SWEEP", "QUORVEX_WIN_GEOM", "QUORVEX_SEED_CREATE_SMOKE", "WAYLAND_DISPLAY"):
        env.pop(k, None)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), DISPLAY=display, QUORVEX_NO_DIALOGS="1")
    spawned = time.monotonic()
    proc = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL)
    log = os.path.join(home, ".config", "Corvalune", "quorvex-debug.log")
    deadline = spawned + 120
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            sys.exit(f"program ended early with {proc.returncode}")
        try:
            with open(log, errors="replace") as f:
                m = FIRST_FRAME.search(f.read())
        except FileNotFoundError:
            m = None
        if m:
            return proc, float(m.group(1)), (time.monotonic() - spawned) * 1000.0
        time.sleep(0.005)
    proc.kill()
    sys.exit("no first frame within 120 s")


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        code = proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        sys.exit("program did not end within 30 s of SIGTERM")
    if code != 0:
        sys.exit(f"program ended with {code} after SIGTERM")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--seconds", type=float, default=30.0)
    ap.add_argument("--starts", type=int, default=3)
    ap.add_argument("--settle", type=float, default=3.0, help="seconds after the first frame before measuring")
    args = ap.parse_args()

    xvfb, display = start_xvfb()
    try:
        inside, outside = [], []
        for _ in range(max(1, args.starts)):
            with tempfile.TemporaryDirectory() as home:
                proc, ms_in, ms_out = launch(args.program, display, home)
                inside.append(ms_in)
                outside.append(ms_out)
                stop(proc)

        with tempfile.TemporaryDirectory() as home:
            proc, _, _ = launch(args.program, display, home)
            time.sleep(args.settle)
            c0, t0 = cpu_seconds(proc.pid), time.monotonic()
            time.sleep(args.seconds)
            c1, t1 = cpu_seconds(proc.pid), time.monotonic()
            stop(proc)
    finally:
        xvfb.terminate()
        xvfb.wait()

    print(f"first frame after start (program's own clock), {len(inside)} starts: "
          f"median {statistics.median(inside):.0f} ms, min {min(inside):.0f} ms, max {max(inside):.0f} ms")
    print(f"first frame after spawn (seen from outside): median {statistics.median(outside):.0f} ms")
    print(f"idle window, {t1 - t0:.1f} s: {c1 - c0:.3f} CPU s = {(c1 - c0) / (t1 - t0):.4f} CPU s per wall s")


if __name__ == "__main__":
    main()
