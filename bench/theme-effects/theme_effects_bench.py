#!/usr/bin/env python3
"""Frame time and idle CPU of the empty wallet window, per theme.

Runs the program under a private Xvfb with a fresh HOME for each of:

  * quorvex   - the base theme, the one with the most effects (hue cycle,
                rainbow border, positional hue, glow pulse, embers, a pulsing
                wash, vignette);
  * dark      - the plain dark theme (glow pulse and vignette);
  * dark-off  - the dark theme with the theme effects switched off.

For each, after the first frame and a settling time, over --seconds:

  * CPU: process CPU seconds (all threads) per wall-clock second;
  * wake-ups of the main thread per second (voluntary context switches;
    a window idling at the 200 ms event wait shows about 5);
  * frames: from the frame-time log (perf.log, one block per 300 frames):
    frames per second and the mean frame time (FRAME_TOTAL) and the time of
    the window-wide effects (Render.ThemeEffects). No block means fewer than
    300 frames: the window idled.

Xvfb has no vsync, so an animated theme draws as fast as it can there; on a
real display the frames are paced by the monitor.

    python3 bench/theme-effects/theme_effects_bench.py build/bin/corvalune [--seconds 20]

Python 3 standard library only; needs /usr/bin/Xvfb.
"""

import argparse
import json
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from shell_bench import cpu_seconds, launch, start_xvfb, stop  # noqa: E402

# Every line of perf.log starts with its block's time.
STAMP = r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"
BLOCK = re.compile(STAMP + r" --- (\d+) frames ---$")
SECTION = re.compile(STAMP + r"\s+(\S+)\s+min=\s*(\d+)\s+avg=\s*(\d+)\s+p95=\s*(\d+)")
FPS = re.compile(STAMP + r"\s+FPS: ([0-9.]+)")

CONFIGS = [
    ("quorvex", {"skin_id": "quorvex"}),
    ("dark", {"skin_id": "dark"}),
    ("dark-off", {"skin_id": "dark", "theme_effects_enabled": False}),
]


def main_thread_wakeups(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def perf_blocks(path):
    """Per block: (fps, {section: avg_us})."""
    blocks = []
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return blocks
    current = None
    for line in lines:
        if BLOCK.match(line):
            current = {"fps": None, "avg": {}}
            blocks.append(current)
        elif current is not None:
            m = SECTION.match(line)
            if m:
                current["avg"][m.group(1)] = int(m.group(3))
            m = FPS.match(line)
            if m:
                current["fps"] = float(m.group(1))
    return blocks


def run(program, display, settings, seconds, settle):
    with tempfile.TemporaryDirectory() as home:
        data = os.path.join(home, ".config", "Corvalune")
        os.makedirs(data)
        doc = {"settings_version": "2.0.2", "window_width": 1200, "window_height": 720}
        doc.update(settings)
        with open(os.path.join(data, "settings.json"), "w") as f:
            json.dump(doc, f)
        proc, _, _ = launch(program, display, home)
        time.sleep(settle)
        perf = os.path.join(data, "perf.log")
        skip = len(perf_blocks(perf))
        c0, w0, t0 = cpu_seconds(proc.pid), main_thread_wakeups(proc.pid), time.monotonic()
        time.sleep(seconds)
        c1, w1, t1 = cpu_seconds(proc.pid), main_thread_wakeups(proc.pid), time.monotonic()
        blocks = perf_blocks(perf)[skip:]
        stop(proc)
    wall = t1 - t0
    return {
        "cpu": (c1 - c0) / wall,
        "wakeups": (w1 - w0) / wall,
        "blocks": blocks,
    }


def describe(name, r):
    line = f"{name:9s} CPU {r['cpu']:.4f} s/s, main-thread wake-ups {r['wakeups']:.1f}/s"
    blocks = [b for b in r["blocks"] if b["fps"]]
    if not blocks:
        return line + ", fewer than 300 frames in the window"
    fps = sum(b["fps"] for b in blocks) / len(blocks)
    frame = sum(b["avg"].get("FRAME_TOTAL", 0) for b in blocks) / len(blocks)
    effects = [b["avg"]["Render.ThemeEffects"] for b in blocks if "Render.ThemeEffects" in b["avg"]]
    line += f", {fps:.0f} frames/s, mean frame {frame / 1000.0:.2f} ms"
    if effects:
        line += f", window-wide effects {sum(effects) / len(effects):.0f} us"
    return line


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--settle", type=float, default=3.0)
    args = ap.parse_args()

    xvfb, display = start_xvfb()
    results = []
    try:
        for name, settings in CONFIGS:
            print(f"{name}...", file=sys.stderr, flush=True)
            results.append((name, run(args.program, display, settings, args.seconds, args.settle)))
    finally:
        xvfb.terminate()
        xvfb.wait()
    for name, r in results:
        print(describe(name, r))


if __name__ == "__main__":
    main()
