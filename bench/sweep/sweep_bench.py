#!/usr/bin/env python3
"""What the CI screenshot sweep costs: the program started under a private
Xvfb with a fresh HOME, QUORVEX_FULL_SWEEP=1, QUORVEX_SWEEP_ONLY set to every
surface the catalogue registers (one theme, "dark") and a 1280x720 window.

  * wall time: spawn until the program has ended (start-up and the 90 frames
    before the sweep starts included);
  * sweep time: from the "[Sweep] FULL" log line to "[Sweep] done";
  * per capture: sweep time divided by the images written (each surface is
    drawn 5 or 9 times before its frame is read back and saved).

    python3 bench/sweep/sweep_bench.py build/bin/corvalune build/bin/sweep_surface_ids [--runs 3]

Python 3 standard library only; needs /usr/bin/Xvfb.
"""

import argparse
import datetime
import glob
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from shell_bench import start_xvfb  # noqa: E402

STAMP = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \| \[Sweep\] (FULL|done) ", re.M)


def stamp(text):
    return datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S.%f")


def run_once(program, display, only):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), DISPLAY=display,
                   QUORVEX_NO_DIALOGS="1", QUORVEX_FULL_SWEEP="1", QUORVEX_SWEEP_ONLY=only,
                   QUORVEX_WIN_GEOM="1280x720", QUORVEX_SEED_CREATE_SMOKE="")
        started = time.monotonic()
        code = subprocess.run([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=300).returncode
        wall = time.monotonic() - started
        if code != 0:
            sys.exit(f"program ended with {code}")
        data = os.path.join(home, ".config", "Corvalune")
        with open(os.path.join(data, "quorvex-debug.log"), errors="replace") as f:
            marks = {kind: stamp(text) for text, kind in STAMP.findall(f.read())}
        images = len(glob.glob(os.path.join(data, "screenshots-full", "*", "*.png")))
        sweep = (marks["done"] - marks["FULL"]).total_seconds()
        return wall, sweep, images


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("surface_ids")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    ids = subprocess.run([args.surface_ids], capture_output=True, text=True, check=True).stdout.split()
    xvfb, display = start_xvfb()
    try:
        results = [run_once(args.program, display, ",".join(ids)) for _ in range(args.runs)]
    finally:
        xvfb.kill()
    walls = [r[0] for r in results]
    sweeps = [r[1] for r in results]
    per = [r[1] * 1000.0 / r[2] for r in results if r[2]]
    print(f"surfaces: {len(ids)} (one theme, 1280x720), images per run: {results[0][2]}")
    print(f"wall time:   median {statistics.median(walls):.2f} s  (min {min(walls):.2f}, max {max(walls):.2f})")
    print(f"sweep time:  median {statistics.median(sweeps):.2f} s")
    print(f"per capture: median {statistics.median(per):.0f} ms  (min {min(per):.0f}, max {max(per):.0f})")


if __name__ == "__main__":
    main()
