#!/usr/bin/env python3
"""What the idle wallet window costs, and how fast the first frame appears.

Runs the program under private Xvfb servers (1280x1024, which report no
refresh rate: the program paces itself to 60 Hz), a fresh one and a fresh
HOME for each run:

  * start-up: from process start to the first presented frame, as the
    program logs it ("[Main] First frame presented N ms after start") and
    as seen from outside (spawn until that line is in the log), over
    --starts first starts (fresh HOME, the first-run wizard) and as many
    second starts (the same HOME again, the main window);
  * the main window connected to the simulated node (the program starts its
    own node, in a private network namespace when the system allows one, so
    the node's fixed port is free), with the first-run defaults, untouched
    for --seconds after --settle seconds (the start-up toasts are gone by
    then), in three scenes: theme effects on and the window focused, effects
    on and the window unfocused, effects off (the node's start-up toasts,
    which keep any window drawing, have ended within the settle time). For
    each: CPU seconds of the
    whole process (all threads, user + system, from /proc/<pid>/stat) per
    wall-clock second, and the frames per second the window showed (X
    damage events on the window; "?" without libXdamage).

With --baseline OTHER_PROGRAM (say, a copy of the binary built from main)
every measurement runs for both programs in turn and the figures are printed
side by side. Every program is ended with SIGTERM and must exit with 0.

    python3 bench/shell/shell_bench.py build/bin/corvalune [--baseline OLD] [--seconds 30] [--settle 45] [--starts 3] [--runs 1]

Python 3 standard library only (ctypes for libX11 and libXdamage); needs
/usr/bin/Xvfb. Pin it like every benchmark: taskset -c 2-7 python3 ...
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import re
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_FRAME = re.compile(r"\[Main\] First frame presented ([0-9.]+) ms after start")
NODE_STARTED = "quorvexd process started successfully"
TICKS = os.sysconf("SC_CLK_TCK")
DISPLAY_HZ = 60.0


def start_xvfb():
    # No reset when its last client leaves: a program connecting while the
    # server resets is accepted and never answered.
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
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


def own_network_prefix():
    """A private network namespace for the program and its node, when allowed."""
    probe = ["unshare", "-rn", "sh", "-c", "ip link set lo up"]
    try:
        if subprocess.run(probe, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10).returncode == 0:
            # unshare and sh exec the program: the pid stays the program's.
            return ["unshare", "-rn", "sh", "-c", 'ip link set lo up; exec "$@"', "sh"]
    except (OSError, subprocess.TimeoutExpired):
        pass
    return []


def prepare_main_window_home(home, effects):
    """A HOME whose next start shows the main window: the wizard done with its
    defaults, and a node data folder that is no first run."""
    config = os.path.join(home, ".config")
    os.makedirs(os.path.join(config, "Corvalune"), mode=0o700, exist_ok=True)
    os.makedirs(os.path.join(config, "Velmora", "QUORVEX", "blocks"), mode=0o700, exist_ok=True)
    path = os.path.join(config, "Corvalune", "settings.json")
    with open(path, "w") as f:
        json.dump({"wizard_completed": True, "theme_effects_enabled": effects}, f)
    os.chmod(path, 0o600)


class StartFailed(Exception):
    pass


def launch(program, display, home, prefix=(), attempts=2):
    """Starts the program and waits for its first frame. A start that fails
    before its window exists is tried again; when it fails again the run
    starts over on a new X server (the caller's job)."""
    env = dict(os.environ)
    for k in ("QUORVEX_FULL_SWEEP", "QUORVEX_WIN_GEOM", "QUORVEX_SEED_CREATE_SMOKE", "WAYLAND_DISPLAY"):
        env.pop(k, None)
    # Outside web services answer from a closed local port: nothing leaves.
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), DISPLAY=display, QUORVEX_NO_DIALOGS="1",
               QUORVEX_SIM_WEB="http://127.0.0.1:9")
    log = os.path.join(home, ".config", "Corvalune", "quorvex-debug.log")
    for attempt in range(attempts):
        try:
            seen = os.path.getsize(log)  # a second start appends
        except OSError:
            seen = 0
        errors = tempfile.TemporaryFile()
        spawned = time.monotonic()
        proc = subprocess.Popen(list(prefix) + [program], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=errors)
        deadline = spawned + 120
        while time.monotonic() < deadline and proc.poll() is None:
            try:
                with open(log, errors="replace") as f:
                    f.seek(seen)
                    m = FIRST_FRAME.search(f.read())
            except FileNotFoundError:
                m = None
            if m:
                return proc, float(m.group(1)), (time.monotonic() - spawned) * 1000.0
            time.sleep(0.005)
        if proc.poll() is None:
            proc.kill()
            sys.exit("no first frame within 120 s")
        errors.seek(0)
        said = errors.read().decode(errors="replace").strip().splitlines()[-3:]
        try:
            with open(log, errors="replace") as f:
                f.seek(seen)
                said += [line.strip() for line in f.read().splitlines() if line.strip()][-4:]
        except OSError:
            pass
        print(f"note: {program} ended before its first frame with {proc.returncode} "
              f"(attempt {attempt + 1}): {' / '.join(said)}", file=sys.stderr)
        time.sleep(2.0)
    raise StartFailed(f"{program} did not start in {attempts} attempts")


BAD_EXITS = []


def stop(proc, program, home):
    """SIGTERM must end the program with exit code 0; anything else is
    reported at the end with the end of its log."""
    proc.send_signal(signal.SIGTERM)
    try:
        code = proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = "no exit within 30 s"
    if code != 0:
        try:
            with open(os.path.join(home, ".config", "Corvalune", "quorvex-debug.log"), errors="replace") as f:
                tail = " / ".join(line.strip() for line in f.readlines()[-4:] if line.strip())
        except OSError:
            tail = "(no log)"
        BAD_EXITS.append(f"{program}: {code} after SIGTERM; log ends: {tail}")


class X11:
    """Keyboard focus and a count of what the window shows, over libX11."""

    def __init__(self, display):
        self.x = self.damage = None
        self.dpy = None
        try:
            self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        except OSError:
            return
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(display.encode())
        try:
            d = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
            d.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                ctypes.POINTER(ctypes.c_int)]
            d.XDamageCreate.restype = ctypes.c_ulong
            d.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
            d.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            self.damage = d
        except OSError:
            pass

    def window(self, title=b"Corvalune"):
        if not self.dpy:
            return 0
        x = self.x
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        x.XQueryTree(self.dpy, x.XDefaultRootWindow(self.dpy), ctypes.byref(root), ctypes.byref(parent),
                     ctypes.byref(children), ctypes.byref(count))
        for i in range(count.value):
            name = ctypes.c_char_p()
            if x.XFetchName(self.dpy, children[i], ctypes.byref(name)) and name.value == title:
                return children[i]
        return 0

    def focus(self, window):
        """Gives the keyboard to the window, or to nobody (0)."""
        if self.dpy:
            self.x.XSetInputFocus(self.dpy, window, 2, 0)  # RevertToParent, CurrentTime
            self.x.XSync(self.dpy, 0)

    def count_frames(self, window, seconds):
        """Times the window's pixels were replaced during the next seconds."""
        if not self.dpy or not self.damage or not window:
            time.sleep(seconds)
            return None
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.damage.XDamageQueryExtension(self.dpy, ctypes.byref(event_base), ctypes.byref(error_base)):
            time.sleep(seconds)
            return None
        damage = self.damage.XDamageCreate(self.dpy, window, 0)  # XDamageReportRawRectangles
        self.x.XSync(self.dpy, 0)
        event = ctypes.create_string_buffer(192)
        fd = self.x.XConnectionNumber(self.dpy)
        frames = 0
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                break
            select.select([fd], [], [], left)
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, event)
                # XDamageNotifyEvent: the rectangles of one drawing request end
                # with `more` (offset 52) false; one request replaces a frame.
                if ctypes.c_int.from_buffer(event).value == event_base.value and \
                        ctypes.c_int.from_buffer(event, 52).value == 0:
                    frames += 1
        self.damage.XDamageDestroy(self.dpy, damage)
        self.x.XSync(self.dpy, 0)
        return frames


def measure_scene(program, display, x11, prefix, effects, focused, settle, seconds):
    with tempfile.TemporaryDirectory() as home:
        prepare_main_window_home(home, effects)
        proc, _, _ = launch(program, display, home, prefix)
        time.sleep(settle)
        log = os.path.join(home, ".config", "Corvalune", "quorvex-debug.log")
        with open(log, errors="replace") as f:
            node = NODE_STARTED in f.read()
        window = x11.window()
        x11.focus(window if focused else 0)
        time.sleep(1.0)
        c0, t0 = cpu_seconds(proc.pid), time.monotonic()
        frames = x11.count_frames(window, seconds)
        c1, t1 = cpu_seconds(proc.pid), time.monotonic()
        stop(proc, program, home)
    wall = t1 - t0
    return (c1 - c0) / wall, (frames / wall if frames is not None else None), node


def start_times(program, display, starts, prefix):
    first_in, first_out, second_in = [], [], []
    for _ in range(max(1, starts)):
        with tempfile.TemporaryDirectory() as home:
            proc, ms_in, ms_out = launch(program, display, home)
            first_in.append(ms_in)
            first_out.append(ms_out)
            stop(proc, program, home)
        with tempfile.TemporaryDirectory() as home:
            prepare_main_window_home(home, True)
            proc, _, _ = launch(program, display, home, prefix)  # writes what a first start writes
            stop(proc, program, home)
            proc, ms_in, _ = launch(program, display, home, prefix)
            second_in.append(ms_in)
            stop(proc, program, home)
    return first_in, first_out, second_in


def fmt(value, digits=3):
    return "?" if value is None else f"{value:.{digits}f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--baseline", help="another build of the program, measured in turn with it")
    ap.add_argument("--seconds", type=float, default=30.0)
    ap.add_argument("--settle", type=float, default=45.0,
                    help="seconds after the first frame before measuring (the start-up toasts end)")
    ap.add_argument("--starts", type=int, default=3)
    ap.add_argument("--runs", type=int, default=1, help="runs of each scene; the median is printed")
    args = ap.parse_args()

    programs = [("new", args.program)] + ([("baseline", args.baseline)] if args.baseline else [])
    prefix = own_network_prefix()
    load_before = os.getloadavg()
    scenes = [("effects on, focused", True, True), ("effects on, unfocused", True, False),
              ("effects off, focused", False, True)]
    results = {name: {} for name, _ in programs}

    def on_own_display(work):
        # A fresh X server for each program run: nothing one run leaves in
        # the server can change the next. An X server that went away under a
        # run (the program then ends with 1) gives the run a second try.
        for attempt in range(3):
            xvfb, display = start_xvfb()
            mark = len(BAD_EXITS)
            try:
                outcome = work(display)
                if xvfb.poll() is None:
                    return outcome
                del BAD_EXITS[mark:]
                print(f"note: the X server ended during a run (attempt {attempt + 1}); running it again",
                      file=sys.stderr)
            except StartFailed as e:
                del BAD_EXITS[mark:]
                print(f"note: {e} (X server {'alive' if xvfb.poll() is None else 'gone'}); running it again",
                      file=sys.stderr)
            finally:
                xvfb.terminate()
                xvfb.wait()
        sys.exit("no clean run in 3 attempts")

    for name, program in programs:
        results[name]["starts"] = on_own_display(lambda d: start_times(program, d, args.starts, prefix))
    for label, effects, focused in scenes:
        runs = {name: [] for name, _ in programs}
        for _ in range(max(1, args.runs)):
            for name, program in programs:
                runs[name].append(on_own_display(
                    lambda d: measure_scene(program, d, X11(d), prefix, effects, focused, args.settle, args.seconds)))
        for name, _ in programs:
            cpu = statistics.median(r[0] for r in runs[name])
            fps = [r[1] for r in runs[name] if r[1] is not None]
            results[name][label] = (cpu, statistics.median(fps) if fps else None, max(r[1] or 0 for r in runs[name]),
                                    all(r[2] for r in runs[name]))
    load_after = os.getloadavg()

    names = [name for name, _ in programs]
    print(f"machine load (1/5/15 min) before {load_before[0]:.1f}/{load_before[1]:.1f}/{load_before[2]:.1f}, "
          f"after {load_after[0]:.1f}/{load_after[1]:.1f}/{load_after[2]:.1f}; {os.cpu_count()} cores; "
          f"node in a private network: {'yes' if prefix else 'no'}; display rate {DISPLAY_HZ:.0f} Hz (none reported)")
    header = f"{'':44}" + "".join(f"{n:>28}" for n in names)
    print(header)
    for what, index in (("first frame, first start (own clock), ms", 0), ("first frame, first start (outside), ms", 1),
                        ("first frame, second start (own clock), ms", 2)):
        cells = []
        for n in names:
            v = results[n]["starts"][index]
            cells.append(f"{statistics.median(v):.0f} ({min(v):.0f}-{max(v):.0f})")
        print(f"{what:44}" + "".join(f"{c:>28}" for c in cells))
    goals = {"effects on, focused": 0.5, "effects on, unfocused": 0.1, "effects off, focused": 0.01}
    for label, _, _ in scenes:
        cells = []
        for n in names:
            cpu, fps, fps_max, node = results[n][label]
            cells.append(f"{cpu:.3f} CPU s/s {fmt(fps, 1)} fps" + ("" if node else " (no node!)"))
        print(f"{label + f' (goal <= {goals[label]})':44}" + "".join(f"{c:>28}" for c in cells))
    for n in names:
        top = max(results[n][label][2] for label, _, _ in scenes)
        print(f"{n}: highest frame rate seen {top:.1f} fps (display {DISPLAY_HZ:.0f} Hz)")
    for bad in BAD_EXITS:
        print("NOT A CLEAN EXIT:", bad)
    if BAD_EXITS:
        sys.exit(1)


if __name__ == "__main__":
    main()
