#!/usr/bin/env python3
"""What a wallet left alone writes and asks, offline, with an encrypted wallet.

The program runs under a private Xvfb with a fresh HOME, its own simulated
node as the embedded node (started by the program; the whole run happens in
quorvex-test-sandbox's own network namespace, so the node's fixed port is
private) and the outside web services on a closed local port. The node
folder is prepared first: a wallet with some history, then encrypted. Then:

  * locked: the program starts with the lock screen up; after --settle
    seconds, what its debug log gains over --seconds seconds (lines, and
    lines saying "Connected");
  * idle: the passphrase is typed into the lock screen (XTest); once the
    history is on screen and --settle seconds have passed, the sizes and
    contents of the history cache's files (transaction_history.sqlite and
    its -wal and -shm) are taken, then again every --step seconds while the
    window sits untouched for --idle seconds (the auto-lock is set to that)
    and --locked seconds more behind the lock screen it brings.

    python3 bench/quiet/quiet_bench.py build/bin/corvalune [--settle 60] [--seconds 120] [--idle 600] [--locked 600]

Python 3 standard library only (ctypes for libX11 and libXtst); needs
/usr/bin/Xvfb. Pin it like every benchmark: taskset -c 2-7 python3 ...
"""

import argparse
import ctypes
import ctypes.util
import hashlib
import json
import os
import re
import secrets
import signal
import subprocess
import sys
import tempfile
import time

# The headless display comes up as the shell benchmark starts it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from shell_bench import X11, start_xvfb  # noqa: E402

FIRST_FRAME = re.compile(r"\[Main\] First frame presented ([0-9.]+) ms after start")
PASSPHRASE = "quiet harbour lamp"


class Keyboard(X11):
    """The wallet window's focus, as the shell bench gives it, and typing into it over libXtst."""

    def __init__(self, display):
        super().__init__(display)
        if not self.dpy:
            sys.exit("cannot open the X display")
        x = self.x
        t = self.t = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    def key(self, name):
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
        for down in (1, 0):
            self.t.XTestFakeKeyEvent(self.dpy, code, down, 0)
            self.x.XSync(self.dpy, 0)
            time.sleep(0.03)

    def type(self, text):
        for ch in text:
            self.key("space" if ch == " " else ch)
        self.key("Return")


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def prepare_home(home, bindir, idle):
    """Settings that skip the wizard and lock after idle seconds; a node
    folder whose wallet has a history and is encrypted."""
    config = os.path.join(home, ".config")
    data = os.path.join(config, "Corvalune")
    node_dir = os.path.join(config, "Velmora", "QUORVEX")
    os.makedirs(data, mode=0o700, exist_ok=True)
    os.makedirs(node_dir, mode=0o700, exist_ok=True)
    with open(os.path.join(data, "settings.json"), "w") as f:
        json.dump({"wizard_completed": True, "auto_lock_timeout": idle}, f)
    os.chmod(os.path.join(data, "settings.json"), 0o600)
    conf = os.path.join(node_dir, "QUORVEX.conf")
    with open(conf, "w") as f:
        f.write(f"rpcuser=bench\nrpcpassword={secrets.token_hex(16)}\nrpcport=21769\n")
    os.chmod(conf, 0o600)

    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config, QUORVEX_SIM_WARMUP_MS="0")
    node = subprocess.Popen([os.path.join(bindir, "quorvexd"), "-datadir=" + node_dir, "-simcontrol=1",
                             "-experimentalfeatures", "-developerencryptwallet"],
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def cli(*args):
        r = run([os.path.join(bindir, "quorvex-cli"), "-datadir=" + node_dir, "-rpcwait"] + list(args), env=env,
                timeout=60)
        if r.returncode != 0:
            node.kill()
            sys.exit(f"quorvex-cli {' '.join(args)}: {r.stdout.strip()}")
        return r.stdout.strip()

    z = cli("z_getnewaddress")
    t = cli("getnewaddress")
    for i in range(6):
        cli("sim_credit", z, str(1.5 + i), f"memo {i}")
    cli("sim_credit", t, "0.75")
    cli("sim_mine", "2")
    cli("encryptwallet", PASSPHRASE)
    node.wait(timeout=30)
    return data, node_dir, env


def node_unlocked_until(bindir, node_dir, env):
    r = run([os.path.join(bindir, "quorvex-cli"), "-datadir=" + node_dir, "getwalletinfo"], env=env, timeout=30)
    try:
        return int(json.loads(r.stdout).get("unlocked_until", -1))
    except (ValueError, AttributeError):
        return None


def log_lines(path):
    with open(path, errors="replace") as f:
        return f.read().splitlines()


def cache_files(data):
    found = {}
    for root, _, files in os.walk(data):
        for name in files:
            if name.startswith("transaction_history.sqlite"):
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    found[name] = (os.path.getsize(path), hashlib.sha256(f.read()).hexdigest()[:12])
    return found


def inner(args):
    program = os.path.abspath(args.program)
    bindir = os.path.dirname(program)
    xvfb, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as home:
            data, node_dir, env = prepare_home(home, bindir, args.idle)
            log = os.path.join(data, "quorvex-debug.log")
            env.pop("QUORVEX_SIM_WARMUP_MS")
            for k in ("QUORVEX_FULL_SWEEP", "QUORVEX_WIN_GEOM", "QUORVEX_SEED_CREATE_SMOKE", "WAYLAND_DISPLAY"):
                env.pop(k, None)
            env.update(DISPLAY=display, QUORVEX_NO_DIALOGS="1", QUORVEX_SIM_WEB="http://127.0.0.1:9")
            proc = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            try:
                deadline = time.monotonic() + 120
                while time.monotonic() < deadline:
                    if os.path.exists(log) and any(FIRST_FRAME.search(l) for l in log_lines(log)):
                        break
                    if proc.poll() is not None:
                        sys.exit(f"the program ended with {proc.returncode}")
                    time.sleep(0.2)
                else:
                    sys.exit("no first frame within 120 s")

                # ---- Locked, offline ----
                time.sleep(args.settle)
                unlocked = node_unlocked_until(bindir, node_dir, env)
                before = len(log_lines(log))
                time.sleep(args.seconds)
                gained = log_lines(log)[before:]
                connected = [l for l in gained if "Connected" in l]
                print(f"locked (node unlocked_until {unlocked}), {args.seconds} s after a {args.settle} s settle: "
                      f"{len(gained)} new log lines, {len(connected)} saying \"Connected\"")
                for line in gained[:30]:
                    print("    " + line)

                # ---- Unlocked and idle, then locked by the idle lock ----
                keyboard = Keyboard(display)
                window = keyboard.window()
                keyboard.focus(window)
                time.sleep(1.0)
                keyboard.type(PASSPHRASE)
                typed = time.monotonic()
                deadline = typed + 60
                while time.monotonic() < deadline and (node_unlocked_until(bindir, node_dir, env) or 0) <= 0:
                    time.sleep(1.0)
                if (node_unlocked_until(bindir, node_dir, env) or 0) <= 0:
                    sys.exit("the typed passphrase did not unlock the wallet")
                print(f"unlocked {time.monotonic() - typed:.1f} s after typing")
                keyboard.focus(0)  # nobody types or moves from here on
                time.sleep(args.settle)
                start = cache_files(data)
                lines_at = len(log_lines(log))
                print(f"history cache after the settle: {start}")
                t0 = time.monotonic()
                changes, locked_at = 0, None
                last = start
                while time.monotonic() - typed < args.settle + args.idle + args.locked:
                    time.sleep(args.step)
                    now = cache_files(data)
                    if now != last:
                        changes += 1
                        print(f"  +{time.monotonic() - t0:6.0f} s: {now}")
                        last = now
                    if locked_at is None and node_unlocked_until(bindir, node_dir, env) == 0:
                        locked_at = time.monotonic() - typed
                        print(f"  locked by the idle lock {locked_at:.0f} s after the last key")
                end = cache_files(data)
                idle_lines = log_lines(log)[lines_at:]
                print(f"history cache at the end ({time.monotonic() - t0:.0f} s later): {end}")
                print(f"history cache files {'unchanged' if end == start and changes == 0 else 'CHANGED'} "
                      f"({changes} changes seen); the debug log gained {len(idle_lines)} lines meanwhile")
                for line in idle_lines[:20]:
                    print("    " + line)
            finally:
                proc.send_signal(signal.SIGTERM)
                try:
                    code = proc.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    code = "no exit within 30 s"
                print(f"program exit after SIGTERM: {code}")
    finally:
        xvfb.kill()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("program")
    p.add_argument("--settle", type=float, default=60)
    p.add_argument("--seconds", type=float, default=120)
    p.add_argument("--idle", type=int, default=600)
    p.add_argument("--locked", type=float, default=600)
    p.add_argument("--step", type=float, default=10)
    p.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    args = p.parse_args()
    if args.inner:
        inner(args)
        return
    sandbox = os.path.join(os.path.dirname(os.path.abspath(args.program)), "quorvex-test-sandbox")
    cmd = [sandbox, "--own-network", "--", sys.executable, os.path.abspath(__file__), "--inner"] + sys.argv[1:]
    sys.exit(subprocess.call(cmd))


if __name__ == "__main__":
    main()
