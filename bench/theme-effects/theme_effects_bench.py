#!/usr/bin/env python3
"""Frame time and idle CPU of the empty wallet window, per theme.

Runs the program under a private Xvfb with a fresh HOME for each of:

  * quorvex   - the base theme, the one with the most effects (hue cycle,
                rainbow border, positional hue, glow pulse, embers, a pulsing
                wash, vignette);
  * dark      - the plain dark theme (glow pulse and vignette);
  * dark-off  - the dark theme with the theme effects switched off;
  * main      - the base theme in the main window (the wizard done);
  * every-700 - there, a user theme with every number of
                res/themes/ui.toml at 700
                (counts, speeds, effects as well as sizes);
  * limits    - the same with every effect bounded for its cost at its
                bound, the ones ui.toml does not name switched on (sandstorm,
                glare, edge trace, gradient border, shimmer).

For each, after the first frame and a settling time, over --seconds:

  * CPU: process CPU seconds (all threads) per wall-clock second;
  * wake-ups of the main thread per second (voluntary context switches;
    a window idling at the 200 ms event wait shows about 5);
  * frames: from the frame-time log (perf.log, one block per 300 frames):
    frames per second and the mean frame time (FRAME_TOTAL) and the time of
    the window-wide effects (Render.ThemeEffects). No block means fewer than
    300 frames: the window idled, or its frames are slow; then the frames the
    program counted at its exit over the wall time give the frame period.

Xvfb has no vsync, so an animated theme draws as fast as it can there; on a
real display the frames are paced by the monitor.

    python3 bench/theme-effects/theme_effects_bench.py build/bin/corvalune [--seconds 20] [--only main,limits]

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

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# What a theme may give the effects whose drawing grows with them, as
# UISchema::kEffectLimits has it.
EFFECT_LIMITS = {
    "ember-rise-count": 64, "ember-rise-particle-size": 16, "sandstorm-count": 400,
    "sandstorm-particle-size": 16, "sandstorm-streak-length": 16, "specular-glare-count": 4,
    "specular-glare-radius": 1, "glow-pulse-radius": 64, "edge-trace-thickness": 16,
    "gradient-border-thickness": 16,
}
SWITCHED_ON = ["sandstorm-enabled", "specular-glare-enabled", "edge-trace-enabled", "gradient-border-enabled",
               "gradient-border-panels", "shimmer-enabled"]
NUMBER = re.compile(r"(?<![\w.#-])[-+]?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?(?![\w.])")


def code_of(line):
    """The line's pieces, each with whether it is code (no string, no comment)."""
    pieces, code, i = [], "", 0
    while i < len(line):
        c = line[i]
        if c in "\"'":
            j = i + 1
            while j < len(line) and line[j] != c:
                j += 2 if (c == '"' and line[j] == "\\") else 1
            pieces += [(True, code), (False, line[i:j + 1])]
            code, i = "", j + 1
        elif c == "#":
            return pieces + [(True, code), (False, line[i:])]
        else:
            code += c
            i += 1
    return pieces + [(True, code)]


def every_number_theme(value, limits):
    """ui.toml as a user theme with every number at value; with limits the
    effects bounded for their cost at their bound instead."""
    out, section = [], ""
    with open(os.path.join(ROOT, "res", "themes", "ui.toml")) as f:
        lines = f.read().splitlines()
    for line in lines:
        s = line.strip()
        key = s.split("=")[0].strip()
        if s.startswith("["):
            section = s.strip("[]").strip()
        elif section.startswith("theme"):
            if key == "name":
                line = 'name = "Every number"'
            elif key == "images":
                line = ""
        elif limits and section == "effects" and key in EFFECT_LIMITS:
            continue
        elif "=" in s:
            head, _, tail = line.partition("=")
            line = head + "=" + "".join(NUMBER.sub(value, t) if code else t for code, t in code_of(tail))
        out.append(line)
        if limits and s == "[effects]":
            out += [f"{k} = {{ size = {v} }}" for k, v in EFFECT_LIMITS.items()]
            out += [f"{k} = {{ size = 1.0 }}" for k in SWITCHED_ON if f"{k} =" not in "\n".join(lines)]
    return "\n".join(out) + "\n"

# Every line of perf.log starts with its block's time.
STAMP = r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"
BLOCK = re.compile(STAMP + r" --- (\d+) frames ---$")
SECTION = re.compile(STAMP + r"\s+(\S+)\s+min=\s*(\d+)\s+avg=\s*(\d+)\s+p95=\s*(\d+)")
FPS = re.compile(STAMP + r"\s+FPS: ([0-9.]+)")

CONFIGS = [
    ("quorvex", {"skin_id": "quorvex"}),
    ("dark", {"skin_id": "dark"}),
    ("dark-off", {"skin_id": "dark", "theme_effects_enabled": False}),
    ("main", {"skin_id": "quorvex"}, True, None),
    ("every-700", {"skin_id": "every"}, True, lambda: every_number_theme("700", False)),
    ("limits", {"skin_id": "every"}, True, lambda: every_number_theme("700", True)),
]
FRAMES = re.compile(r"\[Main\] Frames: (\d+) drawn whole, (\d+) in part \([^)]*\), (\d+) over the kept picture, "
                    r"(\d+) not drawn")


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


def run(program, display, settings, seconds, settle, main_window=False, theme=None):
    with tempfile.TemporaryDirectory() as home:
        data = os.path.join(home, ".config", "Corvalune")
        os.makedirs(data)
        if main_window:
            # Where every effect is drawn: the wizard done, a node data
            # folder that is no first run.
            os.makedirs(os.path.join(home, ".config", "Velmora", "QUORVEX", "blocks"))
            settings = dict(settings, wizard_completed=True)
        if theme:
            os.makedirs(os.path.join(data, "themes", settings["skin_id"]))
            with open(os.path.join(data, "themes", settings["skin_id"], "theme.toml"), "w") as f:
                f.write(theme())
        doc = {"settings_version": "2.0.2", "window_width": 1200, "window_height": 720}
        doc.update(settings)
        with open(os.path.join(data, "settings.json"), "w") as f:
            json.dump(doc, f)
        proc, _, _ = launch(program, display, home)
        started = time.monotonic()
        time.sleep(settle)
        perf = os.path.join(data, "perf.log")
        skip = len(perf_blocks(perf))
        c0, w0, t0 = cpu_seconds(proc.pid), main_thread_wakeups(proc.pid), time.monotonic()
        time.sleep(seconds)
        c1, w1, t1 = cpu_seconds(proc.pid), main_thread_wakeups(proc.pid), time.monotonic()
        blocks = perf_blocks(perf)[skip:]
        lived = time.monotonic() - started
        stop(proc, program, home)
        with open(os.path.join(data, "quorvex-debug.log"), errors="replace") as f:
            counted = FRAMES.findall(f.read())
    wall = t1 - t0
    frames = sum(int(n) for n in counted[-1]) if counted else 0
    return {
        "cpu": (c1 - c0) / wall,
        "wakeups": (w1 - w0) / wall,
        "blocks": blocks,
        "period": lived * 1000.0 / frames if frames else None,
    }


def describe(name, r):
    line = f"{name:9s} CPU {r['cpu']:.4f} s/s, main-thread wake-ups {r['wakeups']:.1f}/s"
    blocks = [b for b in r["blocks"] if b["fps"]]
    period = f"; {r['period']:.1f} ms a frame over the whole run" if r["period"] else ""
    if not blocks:
        return line + ", fewer than 300 frames in the window" + period
    fps = sum(b["fps"] for b in blocks) / len(blocks)
    frame = sum(b["avg"].get("FRAME_TOTAL", 0) for b in blocks) / len(blocks)
    effects = [b["avg"]["Render.ThemeEffects"] for b in blocks if "Render.ThemeEffects" in b["avg"]]
    line += f", {fps:.0f} frames/s, mean frame {frame / 1000.0:.2f} ms"
    if effects:
        line += f", window-wide effects {sum(effects) / len(effects):.0f} us"
    return line + period


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--settle", type=float, default=3.0)
    ap.add_argument("--only", default="", help="comma-separated names of the runs to make")
    args = ap.parse_args()

    xvfb, display = start_xvfb()
    results = []
    try:
        for name, settings, *rest in CONFIGS:
            if args.only and name not in args.only.split(","):
                continue
            print(f"{name}...", file=sys.stderr, flush=True)
            results.append((name, run(args.program, display, settings, args.seconds, args.settle, *rest)))
    finally:
        xvfb.terminate()
        xvfb.wait()
    for name, r in results:
        print(describe(name, r))


if __name__ == "__main__":
    main()
