#!/usr/bin/env python3
"""Writes res/themes/ui.toml and the nine shipped theme files.

Everything the files hold is in the tables of this script, so the files are
never edited by hand: change a table here and run the script again.

    python3 scripts/gen_themes.py            # (re)write the files that differ
    python3 scripts/gen_themes.py --check    # exit 1 when a file is stale
    python3 scripts/gen_themes.py --out DIR  # write into another folder

Output is plain UTF-8 with line feeds and no time stamps, so the same tables
always give the same bytes (the program compares the files by size).
Python 3 standard library only.
"""

import argparse
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_OUT = ROOT / "res" / "themes"

# Author of every shipped theme; the skin catalogue shows it for the base
# theme too.
TEAM_AUTHOR = "Corvalune Developers"
# Author line of the built-in schema itself.
BASE_AUTHOR = "Tamsin Corvell"


# --- small TOML writer ------------------------------------------------------

BARE_KEY = re.compile(r"^[A-Za-z0-9_-]+$")


def key(k):
    return k if BARE_KEY.match(k) else '"' + k + '"'


def num(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    text = repr(float(v))
    if "e" in text or "E" in text:
        text = ("%.10f" % v).rstrip("0")
        if text.endswith("."):
            text += "0"
    return text


def value(v):
    if isinstance(v, (bool, int, float)):
        return num(v)
    if isinstance(v, str):
        return '"' + v.replace("\\", "\\\\").replace('"', '\\"') + '"'
    if isinstance(v, (list, tuple)):
        return "[" + ", ".join(value(x) for x in v) + "]"
    if isinstance(v, dict):
        if not v:
            return "{}"
        return "{ " + ", ".join(key(k) + " = " + value(x) for k, x in v.items()) + " }"
    raise TypeError(repr(v))


def size(x):
    return {"size": float(x)}


# --- element shapes ---------------------------------------------------------

class Inner:
    """An element written as its own header whose keys are inner elements,
    each an inline table (plain numbers become { size = n })."""

    def __init__(self, items):
        self.items = items


class Header:
    """An element written as its own header with free-form keys."""

    def __init__(self, items, arrays=None):
        self.items = items
        self.arrays = arrays or []


def element_value(v):
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return value(size(v))
    return value(v)


def emit_group(out, path, items, scalars=None, comment=None):
    """A nested-section group: [path], its elements and sub-headers."""
    out.append("")
    if comment:
        out.append("# " + comment)
    out.append("[" + path + "]")
    for k, v in (scalars or []):
        out.append(key(k) + " = " + value(v))
    later = []
    for name, v in items:
        if isinstance(v, (Inner, Header)):
            later.append((name, v))
        else:
            out.append(key(name) + " = " + element_value(v))
    for name, v in later:
        out.append("")
        out.append("[" + path + "." + key(name) + "]")
        if isinstance(v, Inner):
            for k, x in v.items:
                out.append(key(k) + " = " + element_value(x))
        else:
            for k, x in v.items:
                out.append(key(k) + " = " + value(x))
            for array_name, entries in v.arrays:
                for entry in entries:
                    out.append("")
                    out.append("[[" + path + "." + key(name) + "." + key(array_name) + "]]")
                    for k, x in entry.items():
                        out.append(key(k) + " = " + value(x))


def emit_flat(out, name, items, comment=None):
    out.append("")
    if comment:
        out.append("# " + comment)
    out.append("[" + name + "]")
    for k, v in items:
        if isinstance(v, tuple) and v and v[0] == "#":
            out.append("# " + v[1])
            continue
        out.append(key(k) + " = " + value(v))


# --- colour helpers ---------------------------------------------------------

def hex_to_rgb(h):
    h = h.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16))


def rgb_to_hex(c):
    return "#%02X%02X%02X" % tuple(max(0, min(255, int(round(x)))) for x in c)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def rgba(c, a):
    r, g, b = (max(0, min(255, int(round(x)))) for x in c)
    return "rgba(%d,%d,%d,%s)" % (r, g, b, alpha_text(a))


def alpha_text(a):
    if a >= 1.0:
        return "1.0"
    text = "%.2f" % a
    if text.endswith("0") and not text.endswith(".0"):
        text = text[:-1]
    return text


def luma(c):
    return (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255.0


WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


# --- the built-in palette (written as given) --------------------------------

BASE_PALETTE = [
    ("--primary", "#D32F2F"),
    ("--primary-variant", "#B71C1C"),
    ("--primary-light", "#EF5350"),
    ("--secondary", "#FF6D00"),
    ("--secondary-variant", "#E65100"),
    ("--secondary-light", "#FF9E40"),
    ("--background", "#0C0606"),
    ("--surface", "#120A08"),
    ("--surface-variant", "#281C16"),
    ("--on-primary", "#FFFFFF"),
    ("--on-secondary", "#000000"),
    ("--on-background", "#F0E0D8"),
    ("--on-surface", "#F0E0D8"),
    ("--on-surface-medium", "rgba(240,224,216,0.85)"),
    ("--on-surface-disabled", "rgba(240,224,216,0.58)"),
    ("--error", "#FF5252"),
    ("--on-error", "#000000"),
    ("--success", "#81C784"),
    ("--on-success", "#000000"),
    ("--warning", "#FFD54F"),
    ("--on-warning", "#000000"),
    ("--divider", "rgba(255,180,140,0.13)"),
    ("--outline", "rgba(255,180,140,0.15)"),
    ("--scrim", "rgba(0,0,0,0.55)"),
    ("--surface-hover", "rgba(255,180,140,0.07)"),
    ("--surface-alt", "rgba(255,180,140,0.05)"),
    ("--surface-active", "rgba(255,180,140,0.10)"),
    ("--glass-button", "rgba(255,180,140,0.06)"),
    ("--glass-button-hover", "rgba(255,180,140,0.12)"),
    ("--card-border", "rgba(255,180,140,0.14)"),
    ("--text-shadow", "rgba(0,0,0,0.50)"),
    ("--input-overlay-text", "rgba(240,224,216,0.30)"),
    ("--slider-text", "rgba(240,224,216,0.86)"),
    ("--thumb-fill", "rgba(255,180,140,0.15)"),
    ("--thumb-border", "rgba(255,180,140,0.50)"),
    ("--disabled-label", "rgba(255,180,140,0.18)"),
    ("--chart-grid", "rgba(255,180,140,0.05)"),
    ("--chart-crosshair", "rgba(255,180,140,0.15)"),
    ("--chart-hover-ring", "rgba(255,180,140,0.30)"),
    ("--tooltip-bg", "rgba(12,8,6,0.92)"),
    ("--tooltip-border", "rgba(255,180,140,0.12)"),
    ("--glass-fill", "rgba(255,180,140,0.08)"),
    ("--glass-border", "rgba(211,47,47,0.26)"),
    ("--glass-noise-tint", "rgba(255,180,140,0.03)"),
    ("--tactile-top", "rgba(255,180,140,0.06)"),
    ("--tactile-bottom", "rgba(255,180,140,0.0)"),
    ("--hover-overlay", "rgba(255,180,140,0.05)"),
    ("--active-overlay", "rgba(255,180,140,0.10)"),
    ("--rim-light", "rgba(255,180,140,0.14)"),
    ("--status-divider", "rgba(255,180,140,0.08)"),
    ("--sidebar-hover", "rgba(255,180,140,0.10)"),
    ("--sidebar-icon", "rgba(255,180,140,0.36)"),
    ("--sidebar-badge", "rgba(240,224,216,1.0)"),
    ("--sidebar-divider", "rgba(255,180,140,0.06)"),
    ("--chart-line", "rgba(255,180,140,0.10)"),
    ("--window-control", "rgba(240,224,216,0.78)"),
    ("--window-control-hover", "rgba(255,180,140,0.12)"),
    ("--window-close-hover", "rgba(232,17,35,0.78)"),
    ("--spinner-track", "rgba(255,180,140,0.10)"),
    ("--spinner-active", "rgba(255,109,0,0.85)"),
    ("--shutdown-panel-bg", "rgba(10,6,4,0.88)"),
    ("--shutdown-panel-border", "rgba(255,180,140,0.07)"),
    ("--ram-bar-app", "#EF5350"),
    ("--ram-bar-system", "rgba(255,255,255,0.18)"),
    ("--accent-total", "#EF5350"),
    ("--accent-shielded", "#81C784"),
    ("--accent-transparent", "#FFD54F"),
    ("--accent-action", "#D32F2F"),
    ("--accent-market", "#81C784"),
    ("--accent-portfolio", "#FF6D00"),
    ("--toast-info-accent", "#D32F2F"),
    ("--toast-info-text", "#EF5350"),
    ("--toast-success-accent", "rgba(50,180,80,1.0)"),
    ("--toast-success-text", "rgba(180,255,180,1.0)"),
    ("--toast-warning-accent", "rgba(255,158,64,1.0)"),
    ("--toast-warning-text", "rgba(255,230,170,1.0)"),
    ("--toast-error-accent", "rgba(211,47,47,1.0)"),
    ("--toast-error-text", "rgba(255,138,128,1.0)"),
    ("--snackbar-bg", "rgba(45,30,25,0.95)"),
    ("--snackbar-text", "rgba(240,224,216,0.87)"),
    ("--snackbar-action", "rgba(255,109,0,1.0)"),
    ("--snackbar-action-hover", "rgba(255,158,64,1.0)"),
    ("--switch-track-off", "rgba(255,180,140,0.12)"),
    ("--switch-track-on", "rgba(211,47,47,0.45)"),
    ("--switch-thumb-off", "#C0A8A0"),
    ("--switch-thumb-on", "#F0E0D8"),
    ("--control-shadow", "rgba(0,0,0,0.28)"),
    ("--checkbox-check", "#000000"),
    ("--app-bar-shadow", "rgba(0,0,0,0.22)"),
]

BASE_ELEVATION = ["#120A08", "#1A0F0C", "#281C16", "#30241C", "#382C22"]


def derive_palette(t):
    """The 89 variables of a shipped theme, in the base file's order and form
    (the same names are hexadecimal or functional as in the base)."""
    dark = t["dark"]
    p = hex_to_rgb(t["primary"])
    s = hex_to_rgb(t["secondary"])
    bg = hex_to_rgb(t["background"])
    sf = hex_to_rgb(t["surface"])
    on = hex_to_rgb(t["on_surface"])
    tint = t["tint"]  # the overlay colour of hover fills, dividers, glass
    k = 1.0 if dark else 0.75  # light themes need less of a dark tint
    err, ok, warn = (t["error"], t["success"], t["warning"])

    def on_colour(c):
        return "#FFFFFF" if luma(c) < 0.62 else "#000000"

    pv = rgb_to_hex(mix(p, BLACK, 0.18))
    pl = rgb_to_hex(mix(p, WHITE, 0.22))
    sl = mix(s, WHITE, 0.25)
    values = {
        "--primary": t["primary"],
        "--primary-variant": pv,
        "--primary-light": pl,
        "--secondary": t["secondary"],
        "--secondary-variant": rgb_to_hex(mix(s, BLACK, 0.15)),
        "--secondary-light": rgb_to_hex(sl),
        "--background": t["background"],
        "--surface": t["surface"],
        "--surface-variant": rgb_to_hex(mix(sf, on, 0.10 if dark else 0.06)),
        "--on-primary": on_colour(p),
        "--on-secondary": on_colour(s),
        "--on-background": t["on_surface"],
        "--on-surface": t["on_surface"],
        "--on-surface-medium": rgba(on, 0.85 if dark else 0.74),
        "--on-surface-disabled": rgba(on, 0.58 if dark else 0.50),
        "--error": err,
        "--on-error": "#000000" if dark else "#FFFFFF",
        "--success": ok,
        "--on-success": "#000000" if dark else "#FFFFFF",
        "--warning": warn,
        "--on-warning": "#000000",
        "--divider": rgba(tint, 0.13 * k),
        "--outline": rgba(tint, 0.15 * k if dark else 0.16),
        "--scrim": rgba(BLACK, 0.55 if dark else 0.32),
        "--surface-hover": rgba(tint, 0.07 * k),
        "--surface-alt": rgba(tint, 0.05 * k),
        "--surface-active": rgba(tint, 0.10 * k),
        "--glass-button": rgba(tint, 0.06 * k),
        "--glass-button-hover": rgba(tint, 0.12 * k),
        "--card-border": rgba(tint, 0.14 * k),
        "--text-shadow": rgba(BLACK, 0.50) if dark else rgba(WHITE, 0.45),
        "--input-overlay-text": rgba(on, 0.30),
        "--slider-text": rgba(on, 0.86),
        "--thumb-fill": rgba(tint, 0.15 * k),
        "--thumb-border": rgba(tint, 0.50 * k),
        "--disabled-label": rgba(tint, 0.18 * k),
        "--chart-grid": rgba(tint, 0.05 * k if dark else 0.06),
        "--chart-crosshair": rgba(tint, 0.15 * k),
        "--chart-hover-ring": rgba(tint, 0.30 * k),
        "--tooltip-bg": rgba(mix(bg, BLACK, 0.3) if dark else mix(sf, WHITE, 0.5), 0.92 if dark else 0.96),
        "--tooltip-border": rgba(tint, 0.12 * k if dark else 0.14),
        "--glass-fill": rgba(tint, 0.08) if dark else rgba(WHITE, 0.55),
        "--glass-border": rgba(p, 0.26 if dark else 0.22),
        "--glass-noise-tint": rgba(tint, 0.03),
        "--tactile-top": rgba(tint, 0.06) if dark else rgba(WHITE, 0.60),
        "--tactile-bottom": rgba(tint, 0.0) if dark else rgba(WHITE, 0.0),
        "--hover-overlay": rgba(tint, 0.05 * k if dark else 0.05),
        "--active-overlay": rgba(tint, 0.10 * k if dark else 0.09),
        "--rim-light": rgba(tint, 0.14) if dark else rgba(BLACK, 0.20),
        "--status-divider": rgba(tint, 0.08 * k if dark else 0.10),
        "--sidebar-hover": rgba(tint, 0.10 * k if dark else 0.08),
        "--sidebar-icon": rgba(tint, 0.36) if dark else rgba(on, 0.45),
        "--sidebar-badge": rgba(on, 1.0) if dark else rgba(p, 1.0),
        "--sidebar-divider": rgba(tint, 0.06 * k if dark else 0.08),
        "--chart-line": rgba(tint, 0.10 * k if dark else 0.12),
        "--window-control": rgba(on, 0.78),
        "--window-control-hover": rgba(tint, 0.12 * k if dark else 0.08),
        "--window-close-hover": "rgba(232,17,35,0.78)",
        "--spinner-track": rgba(tint, 0.10 * k if dark else 0.12),
        "--spinner-active": rgba(s, 0.85),
        "--shutdown-panel-bg": rgba(mix(bg, BLACK, 0.25), 0.88) if dark else rgba(mix(sf, WHITE, 0.3), 0.92),
        "--shutdown-panel-border": rgba(tint, 0.07 * k if dark else 0.10),
        "--ram-bar-app": pl if dark else t["primary"],
        "--ram-bar-system": rgba(WHITE, 0.18) if dark else rgba(BLACK, 0.14),
        "--accent-total": pl if dark else t["primary"],
        "--accent-shielded": ok,
        "--accent-transparent": warn,
        "--accent-action": t["primary"],
        "--accent-market": ok,
        "--accent-portfolio": t["secondary"],
        "--toast-info-accent": t["primary"],
        "--toast-info-text": pl if dark else pv,
        "--toast-success-accent": "rgba(50,180,80,1.0)",
        "--toast-success-text": "rgba(180,255,180,1.0)" if dark else "rgba(30,110,50,1.0)",
        "--toast-warning-accent": "rgba(255,158,64,1.0)" if dark else "rgba(230,130,20,1.0)",
        "--toast-warning-text": "rgba(255,230,170,1.0)" if dark else "rgba(140,80,0,1.0)",
        "--toast-error-accent": "rgba(211,47,47,1.0)",
        "--toast-error-text": "rgba(255,138,128,1.0)" if dark else "rgba(170,30,30,1.0)",
        "--snackbar-bg": rgba(mix(sf, WHITE, 0.12), 0.95) if dark else rgba(mix(on, BLACK, 0.2), 0.95),
        "--snackbar-text": rgba(on, 0.87) if dark else rgba(WHITE, 0.92),
        "--snackbar-action": rgba(s, 1.0) if dark else rgba(sl, 1.0),
        "--snackbar-action-hover": rgba(sl, 1.0) if dark else rgba(mix(sl, WHITE, 0.3), 1.0),
        "--switch-track-off": rgba(tint, 0.12 * k if dark else 0.14),
        "--switch-track-on": rgba(p, 0.45),
        "--switch-thumb-off": rgb_to_hex(mix(on, sf, 0.25) if dark else mix(sf, on, 0.25)),
        "--switch-thumb-on": t["on_surface"] if dark else t["primary"],
        "--control-shadow": rgba(BLACK, 0.28 if dark else 0.12),
        "--checkbox-check": on_colour(p),
        "--app-bar-shadow": rgba(BLACK, 0.22 if dark else 0.08),
    }
    palette = []
    for name, base in BASE_PALETTE:
        v = values[name]
        # Keep each variable in the base's form: hexadecimal stays hexadecimal.
        assert v.startswith("#") == base.startswith("#"), name
        palette.append((name, v))
    return palette


def derive_elevation(t):
    sf = hex_to_rgb(t["surface"])
    on = hex_to_rgb(t["on_surface"])
    steps = [0.0, 0.04, 0.10, 0.13, 0.16] if t["dark"] else [0.0, 0.03, 0.05, 0.08, 0.11]
    return [rgb_to_hex(mix(sf, on, x)) for x in steps]


# --- the nine shipped themes ------------------------------------------------

DARK_STATUS = dict(error="#FF5252", success="#81C784", warning="#FFD54F")
LIGHT_STATUS = dict(error="#D32F2F", success="#2E7D32", warning="#ED8B00")

THEMES = [
    dict(id="color-pop-dark", name="Color Pop Dark", dark=True,
         background_image="backgrounds/texture/pop-dark_bg.png",
         logo="logos/logo_Corvalune_dark.png",
         primary="#7C6CFF", secondary="#FF6EC7", background="#0E0E14", surface="#161620",
         on_surface="#E8E6F0", tint=(196, 188, 255),
         backdrop_top="rgba(16,16,24,210)", backdrop_bottom="rgba(10,10,16,210)", tint_alpha=100,
         on=["hue-cycle", "rainbow-border", "viewport-wash", "viewport-vignette"],
         stops=["#7C6CFF", "#FF6EC7", "#4DD0E1"], glow="#7C6CFF", ember="#FF6EC7",
         wash=("#3A2F8F", "#8F2F6E", "#1E1E3A", "#5C4DFF"), vignette="#05050A",
         **DARK_STATUS),
    dict(id="color-pop-light", name="Color Pop Light", dark=False,
         background_image="backgrounds/texture/pop-light_bg.png",
         logo="logos/logo_Corvalune_light.png",
         primary="#6040E0", secondary="#E040A0", background="#F8F8FE", surface="#FFFFFF",
         on_surface="#1E1E2A", tint=(40, 32, 90),
         backdrop_top="rgba(252,252,255,255)", backdrop_bottom="rgba(244,244,252,255)", tint_alpha=80,
         on=["hue-cycle", "rainbow-border", "viewport-wash", "viewport-vignette"],
         stops=["#6040E0", "#E040A0", "#00A0C0"], glow="#6040E0", ember="#E040A0",
         wash=("#D8D0FF", "#FFD0EC", "#E8E8FF", "#C8C0FF"), vignette="#8070C0",
         **LIGHT_STATUS),
    dict(id="dark", name="Dark", dark=True,
         background_image="backgrounds/texture/dark_bg.png",
         logo="logos/logo_Corvalune_dark.png",
         primary="#9AAFC8", secondary="#7DABA3", background="#141416", surface="#1A1A1C",
         on_surface="#D0D0D4", tint=(200, 210, 225),
         backdrop_top="rgba(20,22,28,200)", backdrop_bottom="rgba(10,11,16,200)", tint_alpha=120,
         on=["glow-pulse", "viewport-vignette"],
         stops=["#9AAFC8", "#7DABA3", "#C8D0DC"], glow="#9AAFC8", ember="#C8D0DC",
         wash=("#2A3240", "#1E2A2A", "#16181C", "#30384A"), vignette="#000000",
         **DARK_STATUS),
    dict(id="dune", name="Dune", dark=False,
         background_image="backgrounds/texture/dune_bg.png",
         logo="logos/logo_Corvalune_light.png",
         primary="#B07840", secondary="#8A9A6C", background="#FAF5ED", surface="#FFFFF8",
         on_surface="#3A2E22", tint=(90, 60, 30),
         backdrop_top="rgba(253,248,240,255)", backdrop_bottom="rgba(240,228,208,255)", tint_alpha=100,
         on=["shimmer", "glow-pulse", "sandstorm", "viewport-wash", "viewport-vignette"],
         stops=["#B07840", "#D8B070", "#8A9A6C"], glow="#C89050", ember="#C8A060",
         wash=("#F0D8B0", "#E8C898", "#F8E8D0", "#D8B080"), vignette="#8A6A40",
         shimmer_color="#FFF4DC", sand_color="#C8A060",
         **LIGHT_STATUS),
    dict(id="iridescent", name="Iridescent", dark=False,
         background_image="backgrounds/texture/iridescent_bg.png",
         logo="logos/logo_Corvalune_light.png",
         primary="#8E6BAF", secondary="#4DB6AC", background="#FAF8FF", surface="#FFFFFF",
         on_surface="#1C1525", tint=(60, 40, 90),
         backdrop_top="rgba(253,248,255,255)", backdrop_bottom="rgba(240,232,252,255)", tint_alpha=90,
         on=["hue-cycle", "rainbow-border", "shimmer", "positional-hue", "viewport-wash", "viewport-vignette"],
         stops=["#FF9ECD", "#B39DDB", "#80DEEA", "#A5D6A7"], glow="#8E6BAF", ember="#B39DDB",
         wash=("#F8D0F0", "#D0E8FF", "#E0D0FF", "#C8F0E8"), vignette="#9080B0",
         positional=("#C8A8E8", "#80D8D0"), shimmer_color="#FFFFFF",
         **LIGHT_STATUS),
    dict(id="jade", name="Jade", dark=True,
         background_image="backgrounds/texture/jade_bg.png",
         logo="logos/logo_Corvalune_dark.png",
         primary="#2FA07A", secondary="#C9A24E", background="#071210", surface="#0C1A16",
         on_surface="#DCEDE4", tint=(150, 230, 200),
         backdrop_top="rgba(14,32,26,210)", backdrop_bottom="rgba(6,18,14,210)", tint_alpha=120,
         on=["gradient-border", "ember-rise", "viewport-wash", "viewport-vignette"],
         stops=["#2FA07A", "#C9A24E", "#7FD8B8"], glow="#2FA07A", ember="#E0C070",
         wash=("#0E4A38", "#4A3A12", "#06201A", "#2FA07A"), vignette="#010806",
         gradient=("#2FA07A", "#C9A24E"),
         **DARK_STATUS),
    dict(id="light", name="Light", dark=False,
         background_image="backgrounds/texture/light_bg.png",
         logo="logos/logo_Corvalune_light.png",
         primary="#5A6A7A", secondary="#607870", background="#F6F7F8", surface="#FAFAFA",
         on_surface="#2A2C30", tint=(30, 40, 55),
         backdrop_top="rgba(250,250,252,255)", backdrop_bottom="rgba(240,241,245,255)", tint_alpha=80,
         on=["glow-pulse", "viewport-vignette"],
         stops=["#5A6A7A", "#607870", "#8A9AAA"], glow="#5A6A7A", ember="#8A9AAA",
         wash=("#E8ECF0", "#E4ECE8", "#F0F2F4", "#DDE3EA"), vignette="#707880",
         **LIGHT_STATUS),
    dict(id="marble", name="Marble", dark=False,
         background_image="backgrounds/texture/marble_bg.png",
         logo="logos/logo_Corvalune_light.png",
         primary="#6E7580", secondary="#8A7D6C", background="#F8F6F4", surface="#FEFEFE",
         on_surface="#2C2A28", tint=(50, 45, 40),
         backdrop_top="rgba(250,250,248,255)", backdrop_bottom="rgba(238,234,228,255)", tint_alpha=85,
         on=["shimmer", "glow-pulse", "viewport-vignette"],
         stops=["#6E7580", "#8A7D6C", "#B0A898"], glow="#8A7D6C", ember="#B0A898",
         wash=("#EEEAE4", "#E8E4DC", "#F4F2EE", "#E0DCD4"), vignette="#6A6258",
         shimmer_color="#FFFFFF",
         **LIGHT_STATUS),
    dict(id="corva", name="Corva", dark=True,
         background_image="backgrounds/texture/corva_bg.png",
         logo="logos/logo_Corvalune_dark.png",
         primary="#9A6BA8", secondary="#A898D8", background="#0A0810", surface="#110E18",
         on_surface="#E8E0F0", tint=(210, 190, 240),
         backdrop_top="rgba(22,14,40,210)", backdrop_bottom="rgba(10,6,22,210)", tint_alpha=130,
         on=["specular-glare", "gradient-border", "viewport-wash", "viewport-vignette"],
         stops=["#9A6BA8", "#A898D8", "#E0C8F0"], glow="#A898D8", ember="#C8A8E0",
         wash=("#3A1E5A", "#2A1A4A", "#140A24", "#5A3A8A"), vignette="#040208",
         gradient=("#CE93D8", "#3A2470"),
         **DARK_STATUS),
]

BASE_SWITCHES = ["hue-cycle", "rainbow-border", "shimmer", "positional-hue", "glow-pulse",
                 "edge-trace", "ember-rise", "viewport-wash", "viewport-vignette"]


# --- sections shared by every file ------------------------------------------

LEADING_INLINE = [
    ("spacing", {"section": 16.0, "item": 8.0, "label-value": 4.0, "separator": 20.0}),
    ("input", {"min-width": 150.0, "width-md": 200.0, "width-lg": 300.0, "search-width-ratio": 0.3}),
    ("spacing-tokens", {"xs": 2.0, "sm": 4.0, "md": 8.0, "lg": 12.0, "xl": 16.0, "xxl": 24.0}),
]

FONTS = [("scale", 1.0), ("h1", 20.0), ("h2", 18.0), ("h3", 16.0), ("h4", 16.0), ("h5", 14.0),
         ("h6", 14.0), ("subtitle1", 16.0), ("subtitle2", 14.0), ("body1", 14.0), ("body2", 15.0),
         ("button", 12.0), ("button-sm", 10.0), ("button-lg", 14.0), ("caption", 12.0),
         ("overline", 14.0)]

TYPOGRAPHY = [
    ("h1", -1.0, 1.167, "none"), ("h2", -0.5, 1.2, "none"), ("h3", 0.0, 1.167, "none"),
    ("h4", 0.25, 1.235, "none"), ("h5", 0.0, 1.334, "none"), ("h6", 0.15, 1.6, "none"),
    ("subtitle1", 0.15, 1.75, "none"), ("subtitle2", 0.1, 1.57, "none"),
    ("body1", 0.5, 1.5, "none"), ("body2", 0.25, 1.43, "none"),
    ("button", 1.25, 1.75, "uppercase"), ("caption", 0.4, 1.66, "none"),
    ("overline", 1.5, 2.66, "uppercase"),
]

BALANCE_LAYOUTS = [
    ("classic", "Classic", True), ("donut", "Donut Chart", False),
    ("consolidated", "Consolidated Card", True), ("dashboard", "Dashboard Tiles", True),
    ("vertical-stack", "Vertical Stack", True), ("vertical-2x2", "Vertical 2\u00d72", True),
    ("shield", "Privacy Shield", False), ("timeline", "Balance Timeline", True),
    ("two-row", "Two-Row Compact", True), ("minimal", "Minimal", True),
]


def tabs_groups():
    g = []
    g.append(("tabs.balance", "Balance page and its ten layouts", [("address-trunc-len", 32)], [
        ("address-button", {"width": 160.0, "gap": 8.0, "font": "button-sm"}),
        ("action-button", {"width": 140.0, "font": "button"}),
        ("search-input", {"width-ratio": 0.3, "max-width": 250.0}),
        ("balance-label", {"font": "h2", "color": "var(--on-surface)"}),
        ("sync-bar", {"height": 3.0, "color": "var(--primary)"}),
        ("balance-lerp-speed", 8.0), ("hero-pad-top", 0.0), ("hero-pad-bottom", 8.0),
        ("card-min-height", 72.0), ("recent-tx-row-height", 22.0),
        ("button-row-right-margin", 16.0), ("connection-status", {"height": 24.0}),
        ("sparkline-min-height", 20.0), ("sparkline-height", 30.0),
        ("min-buttons-position", 160.0), ("buttons-position", 200.0),
        ("recent-tx-row-min-height", 18.0), ("address-icon-min-size", 3.5),
        ("address-icon-size", 5.0), ("recent-tx-icon-min-size", 3.5),
        ("recent-tx-icon-size", 5.0), ("amount-right-min-margin", 50.0),
        ("amount-right-margin", 70.0), ("recent-tx-header-height", 24.0),
        ("row-hover-rounding", 4.0), ("status-pill-rounding", 3.0),
        ("recent-tx-reserve-ratio", 0.18), ("addr-list-min-height", 120.0),
        ("recent-tx-addr-offset", 65.0), ("recent-tx-addr-trunc", 20.0),
        ("recent-tx-time-margin", 4.0), ("overline-value-gap", 6.0),
        ("value-caption-gap", 4.0), ("card-stat-min-height", 40.0),
        ("accent-inset-ratio", 0.2), ("accent-left-offset", 0.0), ("accent-width", 4.0),
        ("accent-rounding", 2.0), ("hover-glow-alpha", 40.0), ("hover-glow-thickness", 1.5),
        ("compact-hero-pad", 8.0), ("empty-state-btn-width", 160.0),
        ("empty-state-btn-height", 36.0),
        ("layouts", Header([("selected", "classic"), ("default", "classic")],
                           [("options", [{"id": i, "name": n, "enabled": e}
                                         for i, n, e in BALANCE_LAYOUTS])])),
        ("window", {"padding": [12.0, 8.0]}),
        ("address-table", {"columns": {
            "address": {"truncate": 32},
            "balance": {"width": 140.0, "align": "right"},
            "label": {"width": 120.0, "font": "body2"},
        }}),
        ("classic", Inner([
            ("top-margin", 0.0), ("card-padding", -1.0), ("address-table-height", 340.0),
            ("card-height", 80.0), ("card-min-height", 72.0), ("sparkline-gap", 12.0),
            ("logo-opacity", 180.0), ("mining-dot-radius", 3.0),
            ("unconfirmed-badge-padding", 4.0), ("unconfirmed-badge-rounding", 4.0),
            ("ticker-gap", 4.0), ("card-num-cols", 4.0), ("card-compact-cols", 2.0),
            ("card-narrow-cols", 1.0), ("card-narrow-width", 400.0)])),
        ("donut", Inner([
            ("top-margin", -1.0), ("card-padding", -1.0), ("address-table-height", -1.0),
            ("card-height", -1.0), ("hero-pad-ratio", 8.0), ("panel-min-height", 80.0),
            ("panel-height-ratio", 0.2), ("outer-radius-ratio", 0.4),
            ("inner-radius-ratio", 0.6), ("max-radius-ratio", 0.12),
            ("legend-dot-radius", 4.0), ("legend-x-offset", 14.0), ("legend-line-gap", 6.0),
            ("legend-section-gap", 10.0)])),
        ("consolidated", Inner([
            ("top-margin", -1.0), ("card-padding", -1.0), ("address-table-height", 298.0),
            ("card-height", 120.0), ("card-min-height", 80.0), ("card-height-ratio", 0.22),
            ("divider-y-ratio", 0.55), ("bar-min-height", 5.0), ("bar-base-height", 10.0),
            ("divider-alpha", 20.0), ("divider-thickness", 1.0)])),
        ("dashboard", Inner([
            ("top-margin", -1.0), ("card-padding", -1.0), ("address-table-height", 318.0),
            ("card-height", 60.0), ("hero-height", -1.0), ("compact-cutoff", 500.0),
            ("tile-min-height", 70.0), ("tile-height-ratio", 0.16), ("tile-num-cols", 4.0),
            ("tile-compact-cols", 2.0)])),
        ("vertical-stack", Inner([
            ("top-margin", -1.0), ("card-padding", -1.0), ("address-table-height", 262.0),
            ("card-height", 120.0), ("stack-min-height", 72.0), ("stack-height-ratio", 0.16),
            ("row-gap", 0.0), ("row-min-height", 20.0), ("row-bg-alpha", 8.0),
            ("bar-width-ratio", 0.15), ("bar-min-height", 3.0), ("bar-height-ratio", 0.15),
            ("accent-inset", 2.0), ("sparkline-gap", 12.0), ("sparkline-pad", 4.0)])),
        ("vertical-2x2", Inner([
            ("top-margin", -1.0), ("card-padding", -1.0), ("address-table-height", 336.0),
            ("card-height", -1.0), ("stack-min-height", 54.0), ("stack-height-ratio", 0.12),
            ("row-gap", 2.0), ("col-gap", 8.0), ("row-min-height", 24.0),
            ("row-bg-alpha", 8.0), ("bar-width-ratio", 0.12), ("bar-min-height", 3.0),
            ("bar-height-ratio", 0.15), ("accent-inset", 2.0), ("sparkline-gap", 12.0),
            ("sparkline-pad", 4.0)])),
        ("shield", Inner([
            ("top-margin", -1.0), ("card-padding", -1.0), ("address-table-height", -1.0),
            ("card-height", -1.0), ("gauge-min-height", 72.0), ("gauge-height-ratio", 0.18),
            ("gauge-radius-ratio", 0.55), ("gauge-max-radius-ratio", 0.15),
            ("gauge-inner-ratio", 0.7), ("gauge-center-y-ratio", 0.7),
            ("needle-thickness", 2.0), ("good-threshold", 80.0), ("medium-threshold", 50.0),
            ("gauge-bg-alpha", 20.0)])),
        ("timeline", Inner([
            ("top-margin", -1.0), ("card-padding", -1.0), ("address-table-height", 157.0),
            ("chart-height", 100.0), ("chart-min-height", 72.0), ("chart-height-ratio", 0.2),
            ("summary-card-height", 46.0), ("summary-min-height", 40.0),
            ("summary-height-ratio", 0.08), ("sparkline-alpha", 120.0)])),
        ("two-row", Inner([
            ("top-margin", -1.0), ("card-padding", -1.0), ("address-table-height", 348.0),
            ("card-height", -1.0), ("mini-min-height", 28.0), ("mini-base-height", 36.0),
            ("action-btn-width", 80.0), ("mini-rounding-ratio", 0.5),
            ("mini-rounding-min", 4.0), ("indicator-radius", 3.0), ("sync-gap", 2.0),
            ("balance-decimals", 4.0), ("sparkline-gap", 6.0), ("sparkline-pad", 4.0)])),
        ("minimal", Inner([
            ("top-margin", -1.0), ("address-table-height", 370.0), ("dash-length", 6.0),
            ("dash-gap", 4.0), ("separator-alpha", 25.0), ("separator-thickness", 1.0)])),
    ]))
    g.append(("tabs.send", "Send page, confirmation popup and status card",
              [("address-input-right-pad", 8.0), ("fee-input-width", 150.0)], [
        ("address-input", {"width": -1.0}),
        ("paste-button", {"width": 70.0, "font": "button-sm"}),
        ("amount-input", {"width": 200.0}),
        ("usd-equiv-label", {"position": 120.0}),
        ("memo-input", {"lines": 3, "height": 60.0}),
        ("fee-input", {"width": 150.0}),
        ("total-label", {"position": 120.0}),
        ("clear-button", {"width": 100.0, "height": 30.0, "font": "button", "background": "transparent"}),
        ("confirm-button", {"width": 140.0, "font": "button", "background": "var(--primary)",
                            "color": "var(--on-primary)"}),
        ("cancel-button", {"width": 100.0, "font": "button", "background": "transparent",
                           "color": "var(--on-surface)"}),
        ("address-label", {"truncate": 40}), ("from-combo", {"truncate": 32}),
        ("confirm-label", {"truncate": 48}),
        ("suggestion-row-height", 22.0), ("suggestion-max-height", 114.0),
        ("suggestion-trunc-len", 50.0), ("fee-rounding", 10.0),
        ("amount-bar-max-btn-width", 80.0), ("amount-bar-height", 22.0),
        ("confirm-popup-max-width", 560.0), ("confirm-addr-card-height", 28.0),
        ("confirm-amount-card-height", 96.0), ("confirm-row-step", 24.0),
        ("confirm-val-col-x", 150.0), ("confirm-usd-col-x", 116.0),
        ("progress-card-height", 36.0), ("progress-card-height-txid", 52.0),
        ("progress-card-pad-x", 12.0), ("progress-card-pad-y", 8.0), ("cta-height", 80.0),
        ("cta-button-width", 150.0), ("cta-button-height", 30.0), ("action-btn-height", 30.0),
        ("cancel-btn-min-width", 80.0), ("clear-confirm-yes-width", 100.0),
        ("clear-confirm-keep-width", 80.0), ("toggle-currency-width", 80.0),
        ("memo-min-height", 22.0), ("memo-base-height", 41.0),
        ("confirm-btn-min-height", 28.0), ("confirm-btn-base-height", 36.0),
        ("sync-banner-min-height", 22.0), ("sync-banner-height", 28.0),
        ("progress-bar-min-width", 80.0), ("error-btn-min-height", 22.0),
        ("error-btn-height", 26.0), ("error-icon-inset", 20.0), ("error-btn-rounding", 4.0),
        ("progress-glass-rounding-ratio", 0.75), ("confirm-addr-card-min-height", 24.0),
        ("confirm-val-col-min-x", 112.0), ("confirm-usd-col-min-x", 92.0),
        ("confirm-amount-card-min-height", 82.0), ("confirm-row-step-min", 20.0),
        ("action-btn-min-height", 26.0), ("recent-icon-min-size", 3.5),
        ("recent-icon-size", 5.0), ("paste-btn-min-width", 70.0),
        ("paste-btn-width-ratio", 0.12), ("amount-input-min-width", 100.0),
        ("swap-icon-width", 12.0), ("swap-icon-gap", 4.0), ("row-hover-rounding", 4.0),
        ("status-pill-rounding", 3.0), ("fee-row-padding", 4.0),
        ("right-col-width-ratio", 0.35),
        ("sync-banner-bg-color", {"color": "rgba(153,102,0,0.15)"}),
        ("addr-preview-trunc-min", 20.0), ("addr-preview-trunc-divisor", 16.0),
        ("addr-dropdown-trunc-min", 15.0), ("addr-dropdown-trunc-divisor", 14.0),
        ("default-addr-trunc-len", 32.0), ("max-suggestions", 5.0),
        ("suggestion-bg-color", {"color": "rgba(26,26,38,0.9)"}),
        ("suggestion-list-padding", 4.0), ("suggestion-trunc-fallback", 50.0),
        ("fee-tier-gap", 4.0), ("fee-tier-active-bg-alpha", 25.0),
        ("amount-bar-track-alpha", 15.0), ("progress-threshold-ok", 0.6),
        ("progress-threshold-warn", 0.9), ("progress-fill-alpha", 180.0),
        ("progress-pct-text-alpha", 220.0), ("thumb-fill-alpha", 40.0),
        ("thumb-border-alpha", 130.0), ("thumb-border-thickness", 1.5),
        ("tx-success-timeout", 10.0), ("error-accent-bar-width", 3.0),
        ("error-icon-x-offset", 2.0), ("error-text-x-offset", 24.0),
        ("error-btn-area-padding", 8.0), ("error-btn-bg-alpha", 15.0),
        ("error-btn-hover-alpha", 30.0), ("progress-icon-text-gap", 6.0),
        ("txid-y-offset", 4.0), ("txid-display-threshold", 32.0), ("txid-trunc-len", 14.0),
        ("txid-label-x-offset", 20.0), ("txid-copy-btn-right-offset", 50.0),
        ("txid-copy-btn-y-offset", 2.0), ("confirm-popup-width-ratio", 0.92),
        ("confirm-glass-rounding-ratio", 0.75), ("confirm-addr-trunc-len", 48.0),
        ("confirm-divider-thickness", 1.0), ("confirm-usd-y-offset", 2.0),
        ("cancel-btn-width-ratio", 0.28), ("disabled-btn-bg-alpha", 20.0),
        ("cancel-btn-hover-alpha", 15.0), ("cancel-btn-border-size", 1.0),
        ("undo-btn-bg-alpha", 40.0), ("undo-btn-hover-alpha", 80.0),
        ("divider-thickness", 1.0), ("paste-preview-alpha", 0.3),
        ("paste-preview-max-chars", 80.0), ("input-overlay-text-alpha", 80.0),
        ("right-col-min-height", 200.0), ("memo-label-gap", 2.0), ("max-recent-sends", 3.0),
        ("recent-green-alpha", 200.0), ("row-hover-alpha", 15.0), ("row-divider-alpha", 15.0),
        ("recent-addr-trunc-len", 20.0), ("text-shadow-offset-x", 1.0),
        ("text-shadow-offset-y", 1.0), ("text-shadow-alpha", 120.0),
        ("status-min-x-ratio", 0.6), ("status-pill-bg-alpha", 30.0),
        ("status-pill-y-offset", 1.0), ("confirmed-threshold", 10.0),
        ("send-button", Header([("width", 160.0), ("height", 40.0), ("font", "button-lg"),
                                ("background", "var(--primary)"), ("color", "var(--on-primary)"),
                                ("@compact", {"width": 140.0, "height": 36.0})])),
    ]))
    g.append(("tabs.receive", "Receive page and address picker", None, [
        ("left-panel", {"width-ratio": 0.4, "min-width": 280.0, "max-width": 450.0}),
        ("copy-button", {"width": 75.0, "font": "button"}),
        ("explorer-button", {"width": 90.0, "font": "button"}),
        ("qr-code", 200.0), ("label-column", {"position": 100.0}),
        ("amount-input", {"width": 150.0}), ("address-label", {"truncate": 40}),
        ("toggle-gap", 2.0), ("toggle-rounding", 12.0), ("qr-col-width-ratio", 0.35),
        ("currency-icon-width", 12.0), ("currency-icon-gap", 4.0), ("chip-rounding", 12.0),
        ("chip-gap", 4.0), ("chip-height", 26.0), ("sync-banner-min-height", 22.0),
        ("sync-banner-height", 28.0), ("toggle-btn-min-width", 30.0),
        ("toggle-btn-width", 36.0), ("copy-btn-min-width", 60.0), ("copy-btn-width", 75.0),
        ("new-btn-min-width", 60.0), ("new-btn-width", 75.0), ("recent-icon-min-size", 3.5),
        ("recent-icon-size", 5.0), ("empty-state-min-height", 54.0),
        ("empty-state-height", 120.0), ("memo-input-min-height", 24.0),
        ("memo-input-height", 50.0), ("action-btn-min-height", 26.0),
        ("action-btn-height", 30.0), ("row-hover-rounding", 4.0),
        ("status-pill-rounding", 3.0), ("skeleton-rounding", 4.0),
        ("sync-banner-bg-color", {"color": "rgba(153,102,0,0.15)"}),
        ("default-addr-trunc-len", 32.0), ("toggle-active-text-alpha", 255.0),
        ("toggle-inactive-bg-alpha", 20.0), ("addr-preview-trunc-min", 20.0),
        ("addr-preview-trunc-divisor", 16.0), ("addr-dropdown-trunc-min", 15.0),
        ("addr-dropdown-trunc-divisor", 14.0), ("new-badge-timeout", 10.0),
        ("currency-toggle-width", 70.0), ("amount-input-min-width", 100.0),
        ("input-overlay-text-alpha", 80.0), ("swap-icon-arrow-gap", 2.5),
        ("swap-icon-arrow-length-ratio", 0.85), ("swap-icon-arrowhead-size", 2.5),
        ("swap-icon-line-thickness", 1.5), ("chip-active-bg-alpha", 25.0),
        ("memo-label-gap", 2.0), ("memo-max-display-chars", 64.0),
        ("clear-btn-hover-alpha", 15.0), ("qr-max-size", 280.0), ("qr-min-size", 100.0),
        ("qr-glass-rounding-ratio", 0.75), ("qr-glass-fill-alpha", 12.0),
        ("qr-glass-border-alpha", 25.0), ("qr-unavailable-text-offset", 50.0),
        ("action-btn-min-width", 90.0), ("action-btn-width-ratio", 0.3),
        ("btn-hover-alpha", 15.0), ("explorer-btn-border-size", 1.0),
        ("divider-thickness", 1.0), ("empty-state-subtitle-gap", 8.0),
        ("skeleton-height", 100.0), ("skeleton-bar1-height", 16.0),
        ("skeleton-bar1-width-ratio", 0.6), ("skeleton-bar2-top", 24.0),
        ("skeleton-bar2-bottom", 36.0), ("skeleton-bar2-width-ratio", 0.4),
        ("skeleton-text-bottom-offset", 24.0), ("max-recent-receives", 3.0),
        ("recent-green-alpha", 200.0), ("row-hover-alpha", 15.0), ("row-divider-alpha", 15.0),
        ("recent-addr-trunc-len", 20.0), ("text-shadow-offset-x", 1.0),
        ("text-shadow-offset-y", 1.0), ("text-shadow-alpha", 120.0),
        ("status-min-x-ratio", 0.6), ("status-pill-bg-alpha", 30.0),
        ("status-pill-y-offset", 1.0), ("confirmed-threshold", 10.0),
    ]))
    g.append(("tabs.transactions", "Transactions page",
              [("search-max-width", 300.0), ("search-width-ratio", 0.3),
               ("type-combo-width", 120.0), ("table-bottom-reserve", 30.0),
               ("type-column-width", 70.0), ("address-column-width", 260.0),
               ("amount-column-width", 140.0), ("date-column-width", 130.0),
               ("status-column-width", 90.0), ("address-trunc-len", 20), ("txid-trunc-len", 16)], [
        ("search-input", {"max-width": 300.0, "width-ratio": 0.3}),
        ("filter-combo", {"width": 120.0}), ("filter-gap", 20.0),
        ("address-label", {"truncate": 20}), ("txid-label", {"truncate": 16}),
        ("summary-icon-size", 6.0), ("row-icon-size", 5.0), ("row-accent-width", 3.0),
        ("detail-btn-rounding", 4.0), ("bottom-reserve-min", 20.0),
        ("bottom-reserve-base", 30.0), ("list-min-height", 60.0),
        ("list-base-height", 80.0), ("row-hover-rounding", 4.0),
        ("status-pill-rounding", 3.0), ("accent-bar-rounding", 2.0),
        ("rows-per-page", 50.0),
        ("transaction-table", {"bottom-reserve": 30.0, "columns": {
            "type": {"width": 70.0},
            "address": {"width": 260.0, "truncate": 20},
            "amount": {"width": 140.0, "align": "right"},
            "date": {"width": 130.0},
            "status": {"width": 90.0},
        }}),
    ]))
    g.append(("tabs.mining", "Mining page", None, [
        ("thread-slider", {"width": 200.0}),
        ("start-button", {"width": 140.0, "height": 40.0, "font": "button-lg"}),
        ("label-column", {"position": 120.0}), ("btn-max-width-ratio", 0.35),
        ("cell-size", 26.0), ("cell-min-size", 18.0), ("cell-max-size", 42.0),
        ("cell-rounding", 4.0), ("active-dot-radius", 3.0), ("stats-left-width-ratio", 0.5),
        ("stats-min-line-height", 18.0), ("recent-row-height", 24.0),
        ("recent-row-min-height", 18.0), ("card-budget-min", 200.0),
        ("button-max-width-clamp", 120.0), ("cell-gap-min", 2.0), ("cell-gap-ratio", 0.2),
        ("control-card-min-height", 60.0), ("active-cell-border-thickness", 1.5),
        ("cell-border-thickness", 1.0), ("button-icon-y-ratio", 0.42),
        ("button-label-y-ratio", 0.72), ("chart-line-thickness", 1.5),
        ("details-card-min-height", 50.0),
        ("ram-bar", {"height": 6.0, "rounding": 3.0, "opacity": 1.0}),
        ("stats-col1-value-x-ratio", 0.12), ("stats-col2-x-ratio", 0.5),
        ("mode-toggle-width", 80.0), ("mode-toggle-height", 32.0),
        ("mode-toggle-rounding", 6.0),
        ("pool-url-input", {"width": 300.0, "height": 28.0}),
        ("pool-worker-input", {"width": 300.0, "height": 28.0}),
        ("log-panel-height", 120.0), ("log-panel-min", 60.0), ("idle-row-height", 28.0),
        ("idle-combo-width", 64.0),
    ]))
    g.append(("tabs.peers", "Network page", None, [
        ("refresh-button", 100.0), ("stats-card-min-height", 60.0),
        ("stats-card-base-height", 80.0), ("row-accent-width", 3.0),
        ("peer-panel-height-ratio", 0.5), ("peer-panel-height-ratio-bans", 0.4),
        ("peer-panel-min-height", 60.0), ("row-selection-rounding", 4.0),
        ("row-accent-rounding", 2.0), ("ping-dot-radius-base", 2.5),
        ("ping-dot-radius-scale", 1.0), ("ping-dot-x-offset", 4.0),
        ("address-x-offset", 14.0), ("dir-pill-padding", 4.0), ("dir-pill-y-offset", 1.0),
        ("dir-pill-y-bottom", 3.0), ("dir-pill-rounding", 3.0), ("seed-badge-padding", 4.0),
        ("tls-badge-min-width", 20.0), ("tls-badge-width", 28.0),
        ("tls-badge-rounding", 3.0), ("banned-panel-min-height", 60.0),
        ("banned-row-height-padding", 12.0), ("banned-row-rounding", 4.0),
        ("banned-accent-rounding", 2.0), ("ban-dot-radius-base", 2.0),
        ("ban-dot-radius-scale", 1.0), ("ban-dot-x-offset", 4.0),
        ("banned-address-x-offset", 14.0), ("unban-btn-right-offset-multiplier", 3.5),
        ("banned-row-btn-reserve", 70.0),
        ("peer-table", {"min-height": 150.0, "height-ratio": 0.5, "columns": {
            "address": {"width": 220.0},
            "ping": {"width": 70.0, "align": "right"},
            "version": {"width": 160.0},
            "height": {"width": 80.0, "align": "right"},
        }}),
        ("banned-table", {"min-height": 100.0, "bottom-reserve": 30.0, "columns": {
            "address": {"width": 220.0},
            "until": {"width": 160.0},
        }}),
    ]))
    g.append(("tabs.market", "Market page", None, [
        ("summary-panel", {"min-height": 200.0, "max-height": 350.0, "height-ratio": 0.8}),
        ("stats-card-min-height", 60.0), ("chart-line-thickness", 2.0),
        ("btc-price-label", {"position": 120.0}), ("change-24h-label", {"position": 120.0}),
        ("volume-label", {"position": 0.0}), ("volume-value-label", {"position": 120.0}),
        ("market-cap-label", {"position": 0.0}), ("market-cap-value-label", {"position": 120.0}),
        ("chart", {"height": 220.0}), ("portfolio-value-label", {"position": 0.0}),
        ("portfolio-btc-label", {"position": 120.0}), ("hero-card-min-height", 90.0),
        ("hero-card-height", 110.0), ("accent-stripe-inset-ratio", 0.2),
        ("accent-stripe-left-offset", 0.0), ("accent-stripe-width", 4.0),
        ("accent-stripe-rounding", 2.0), ("chart-y-axis-min-padding", 54.0),
        ("chart-y-axis-padding", 70.0), ("chart-dot-min-radius", 2.0),
        ("chart-dot-radius", 3.0), ("chart-hover-dot-min-radius", 3.0),
        ("chart-hover-dot-radius", 4.0), ("chart-hover-ring-min-radius", 4.5),
        ("chart-hover-ring-radius", 6.0), ("ratio-bar-min-height", 4.0),
        ("ratio-bar-height", 6.0), ("pair-bar-height", {"height": 36.0}),
        ("pair-chip-height", {"height": 24.0}), ("pair-chip-radius", {"radius": 12.0}),
        ("pair-chip-spacing", 6.0), ("pair-bar-fade-width", 24.0),
        ("pair-bar-arrow-size", 10.0), ("exchange-combo-width", 160.0),
        ("exchange-top-gap", 0.0),
    ]))
    g.append(("tabs.explorer", "Explorer page", None, [
        ("search-input-width", 400.0), ("search-button-width", 100.0),
        ("search-bar-height", 32.0), ("row-height", 32.0), ("row-rounding", 4.0),
        ("tx-row-height", 28.0), ("label-column", 160.0), ("detail-modal-width", 700.0),
        ("detail-max-height", 600.0), ("scroll-fade-zone", 24.0),
    ]))
    g.append(("tabs.console", "Console page", None, [
        ("bg-darken-alpha", 110.0), ("output", {"line-spacing": 1.0}),
        ("scroll-multiplier", 3.0), ("selection-extension", 2.0),
        ("input-cursor-offset", 0.0), ("output-min-height", 100.0),
        ("output-min-height-ratio", 0.3), ("status-dot-radius-base", 3.0),
        ("status-dot-radius-scale", 0.5), ("filter-max-width", 200.0),
        ("filter-width-ratio", 0.3), ("popup-max-width", 700.0), ("popup-width-ratio", 0.8),
        ("popup-max-height", 500.0), ("popup-height-ratio", 0.7),
        ("cmd-name-col-width", 180.0), ("cmd-params-col-width", 220.0),
        ("cmd-min-width", 120.0), ("scanline-speed", 40.0), ("scanline-height", 4.0),
        ("scanline-alpha", 8.0), ("scanline-gap", 2.0), ("scanline-line-alpha", 10.0),
        ("scanline-glow-spread", 6.0), ("scanline-glow-intensity", 0.3),
        ("scanline-glow-color", 0.0), ("zoom-step", 0.1), ("zoom-min", 0.5),
        ("zoom-max", 3.0), ("input-area", {"padding": [8.0, 6.0]}),
    ]))
    return g


def dialogs_groups():
    def win(w, h):
        return ("window", {"width": float(w), "height": float(h)})

    def btn(name, w, font="button"):
        return (name, {"width": float(w), "font": font})

    def trunc(name, n):
        return (name, {"truncate": n})

    def pos(name, p):
        return (name, {"position": float(p)})

    g = []
    g.append(("dialogs.about", "About", [
        ("width", 500.0), ("height", 450.0), ("title-font-scale", 1.2),
        ("label-column-position", 120.0), ("link-button-width", 100.0),
        ("close-button-width", 120.0), ("edition-label-right-offset", 120.0)], [
        win(500, 450), ("title-label", {"font": "h5", "color": "var(--on-surface)"}),
        ("version-label", {"font": "body2", "position": 120.0}), pos("edition-label", 120),
        btn("link-button", 100, "button-sm"),
        ("close-button", {"width": 120.0, "font": "button", "align": "center"}),
    ]))
    g.append(("dialogs.faq", "Help", None, [win(860, 660)]))
    g.append(("dialogs.settings", "Settings window", None, [
        win(600, 500), pos("label", 150), ("combo", {"width": 200.0}),
        pos("connection-label", 100), ("port-input", {"width": 100.0}),
        btn("wallet-button", 200),
        ("save-button", {"width": 100.0, "font": "button", "background": "var(--primary)"}),
        ("cancel-button", {"width": 100.0, "font": "button", "background": "var(--surface-variant)"}),
    ]))
    g.append(("dialogs.transaction-details", "Transaction details", [
        ("width", 550.0), ("height", 500.0), ("confirmations-right-offset", 150.0),
        ("label-column-position", 120.0), ("txid-input-right-pad", 80.0),
        ("copy-button-width", 70.0), ("address-multiline-right-pad", 80.0),
        ("address-multiline-height", 50.0), ("memo-height", 60.0),
        ("bottom-button-width", 130.0)], [
        win(550, 500), pos("label", 120), pos("confirmations-label", 150),
        ("txid-input", {"width": -80.0}), btn("copy-button", 70, "button-sm"),
        ("address-input", {"width": -80.0, "height": 50.0}), ("memo-input", {"height": 60.0}),
        btn("bottom-button", 130),
    ]))
    g.append(("dialogs.key-export", "Key export", None, [
        win(600, 400), ("warning-box", {"height": 60.0}), ("address-input", {"height": 40.0}),
        btn("reveal-button", 140), ("key-display", {"height": 80.0}),
        btn("toggle-button", 100, "button-sm"), btn("copy-button", 100, "button-sm"),
        btn("close-button", 100),
    ]))
    g.append(("dialogs.qr-popup", "QR popup (its action buttons take the button defaults)", None, [
        win(480, 560), ("qr-code", 280.0), ("address-input", {"height": 50.0}),
        ("action-button", {"width": 0.0, "font": "button"}),
    ]))
    g.append(("dialogs.validate-address", "Validate address", None, [
        win(500, 400), btn("validate-button", 100), btn("paste-button", 80, "button-sm"),
        pos("label", 100), btn("close-button", 100),
    ]))
    g.append(("dialogs.address-book", "Address book", [
        ("width", 650.0), ("height", 500.0), ("table-bottom-reserve", 30.0),
        ("label-column-width", 150.0), ("notes-column-width", 160.0),
        ("address-trunc-len", 40), ("address-front-len", 20), ("address-back-len", 17),
        ("input-width", 400.0), ("notes-height", 60.0), ("action-button-width", 100.0)], [
        win(650, 500), trunc("address-front-label", 20), trunc("address-back-label", 17),
        ("address-input", {"width": -1.0}), ("notes-input", {"height": 60.0}),
        btn("action-button", 100),
        ("address-table", {"bottom-reserve": 30.0, "columns": {
            "label": {"width": 150.0},
            "address": {"width": 300.0, "truncate": 40},
            "notes": {"width": 160.0},
        }}),
    ]))
    g.append(("dialogs.shield", "Shield, merge and consolidate", None, [
        win(500, 450), trunc("address-label", 50), trunc("address-front-label", 20),
        trunc("address-back-label", 20), ("fee-input", {"width": 150.0}),
        ("utxo-limit-input", {"width": 150.0}), btn("shield-button", 120),
        btn("cancel-button", 100),
    ]))
    g.append(("dialogs.request-payment", "Request payment", None, [
        win(500, 550), trunc("z-addr-label", 50), trunc("z-addr-front-label", 20),
        trunc("z-addr-back-label", 20), trunc("t-addr-label", 40),
        trunc("t-addr-front-label", 17), trunc("t-addr-back-label", 17),
        ("amount-input", {"width": 150.0}), ("memo-input", {"height": 60.0}),
        ("qr-code", 200.0), btn("action-button", 100),
    ]))
    g.append(("dialogs.block-info", "Block information", None, [
        win(550, 450), ("height-input", {"width": 150.0}), pos("label", 150),
        trunc("hash-label", 50), trunc("hash-front-label", 20), trunc("hash-back-label", 20),
        btn("close-button", 100),
    ]))
    g.append(("dialogs.export-all-keys", "Export all keys", None, [
        win(500, 300), btn("export-button", 120), btn("close-button", 100)]))
    g.append(("dialogs.export-transactions", "Export transactions", None, [
        win(500, 300), btn("export-button", 120), btn("close-button", 100)]))
    g.append(("dialogs.backup-wallet", "Backup wallet", None, [
        win(500, 300), btn("backup-button", 120), btn("close-button", 100)]))
    g.append(("dialogs.import-key", "Import key", None, [
        win(500, 350), ("key-input", {"height": 60.0}),
        ("rescan-height-input", {"width": 150.0}), btn("import-button", 120),
        btn("close-button", 100), ("paste-preview-alpha", 0.3),
        ("paste-preview-max-chars", 80.0),
    ]))
    return g


def components_groups():
    g = []
    g.append(("components.status-bar", "Status bar", None, [
        ("text-style", {"font": "body2", "opacity": 0.6}), ("icon-text-gap", 4.0),
        ("section-gap", 16.0), ("separator-gap", 8.0), ("right-content", {"position": 0.0}),
        ("version-label", {"position": 0.0}), ("connection-dot", {"opacity": 1.0}),
        ("window", {"height": 30.0, "padding": [8.0, 0.0]}),
    ]))
    g.append(("components.notifications", "Toasts",
              [("width", 360.0), ("height", 48.0), ("border-width", 1.0), ("border-radius", 12.0),
               ("padding", 12.0), ("progress-bar-y-offset", 0.0)], [
        ("pill-margin-y", 3.0), ("pill-rounding", 12.0), ("padding-x", 12.0),
        ("glass-fill-alpha", 18.0), ("glass-border-alpha", 35.0), ("progress-bar-height", 2.0),
        ("duration-info", 1.0), ("duration-success", 2.5), ("duration-warning", 3.5),
        ("duration-error", 4.0),
        ("window", {"width": 360.0, "height": 48.0, "border-radius": 12.0, "border-width": 1.0}),
        ("viewport-padding", 16.0), ("stack-gap", 8.0), ("menu-bar-offset", 0.0),
        ("notification-text", {"font": "body2", "color": "var(--on-surface)"}),
        ("notification-progress", {"color": "var(--primary)", "height": 2.0, "position": 0.0}),
    ]))
    g.append(("components.modal-scrim", "Scrim behind modal popups", None, [
        ("fill-alpha", 12.0), ("noise-alpha", 14.0)]))
    g.append(("components.overlay-dialog", "Overlay dialogs", None, [("confirm-btn-height", 40.0)]))
    g.append(("components.qr-code", "QR codes", None, [("module-scale", 4.0), ("border-modules", 2.0)]))
    g.append(("components.sidebar", "Navigation sidebar", None, [
        ("width", 140.0), ("collapsed-width", 64.0), ("collapse-anim-speed", 10.0),
        ("auto-collapse-threshold", 800.0), ("section-gap", 8.0),
        ("section-label-pad-left", 16.0), ("section-label-pad-bottom", 4.0),
        ("item-height", 36.0), ("item-pad-x", 8.0), ("min-height", 360.0),
        ("margin-top", 0.0), ("margin-bottom", 0.0), ("glass-margin-y", 6.0),
        ("glass-margin-left", 6.0), ("glass-margin-right", 2.0), ("strip-height", 20.0),
        ("nav-gap", 14.0), ("button-pad-collapsed", 8.0), ("button-pad-expanded", 14.0),
        ("icon-half-size", 7.0), ("icon-label-gap", 8.0), ("badge-radius-dot", 4.0),
        ("badge-radius-number", 8.0), ("button-spacing", 6.0), ("bottom-padding", 4.0),
        ("exit-icon-gap", 4.0), ("cutout-shadow-alpha", 55.0),
        ("cutout-highlight-alpha", 8.0), ("cutout-line-width", 0.75),
        ("cutout-glow-expand", 0.0), ("cutout-glow-alpha", 128.0),
        ("cutout-glow-line-width", 0.5), ("inset-shadow-threshold", 0.1),
        ("inset-shadow-inset", 0.0), ("inset-shadow-max-alpha", 48.0),
        ("inset-shadow-fade-ratio", 5.0),
    ]))
    g.append(("components.content-area", "Page area", None, [
        ("margin-top", 6.0), ("margin-bottom", -39.0), ("edge-fade-zone", 0.0),
        ("window", {"padding": [0.0, 12.0]}),
    ]))
    g.append(("components.main-window", "Main window frame", None, [
        ("padding-bottom", 0.0), ("page-fade-speed", 8.0), ("collapse-hysteresis", 60.0),
        ("header-icon", {"icon-dark": "logos/logo_Corvalune_dark.png",
                         "icon-light": "logos/logo_Corvalune_light.png"}),
        ("coin-icon", {"icon": "logos/logo_quorvex_128.png"}),
        ("header-title", {"font": "subtitle1", "size": 12.0, "pad-x": 8.0, "pad-y": 10.0,
                          "logo-gap": 4.0, "opacity": 0.7, "offset-y": -2.0}),
        ("window", {"padding": [12.0, 36.0]}),
    ]))
    g.append(("components.shutdown", "Shutdown overlay", None, [
        ("content-height", {"height": 200.0}), ("spinner-radius", 20.0),
        ("spinner-thickness", 3.0), ("spinner-speed", 2.5), ("panel-width-fraction", 0.7),
        ("panel-max-height", 160.0), ("panel-rounding", 6.0), ("panel-padding", 12.0),
        ("separator-pad-fraction", 0.25),
    ]))
    g.append(("components.settings-page", "Settings page", None, [
        ("top-margin", 4.0), ("appearance-card-height", 220.0), ("combo-row-gap", 8.0),
        ("combo-inline-label-width", 110.0), ("compact-breakpoint", 700.0),
        ("wallet-btn-columns-wide", 3.0), ("wallet-btn-columns-narrow", 2.0),
        ("section-divider-alpha", {"opacity": 0.3}), ("edge-fade-zone", 24.0),
        ("edge-fade-offset-top", 0.0), ("edge-fade-offset-bottom", 0.0),
        ("scroll-fade-color", {"color": "var(--background)"}), ("label-min-width", 100.0),
        ("label-width", 140.0), ("input-min-width", 120.0), ("refresh-btn-width", 90.0),
        ("theme-combo-min-width", 200.0), ("effects-input-min-width", 140.0),
        ("effects-input-offset", 0.0), ("save-btn-width", 120.0), ("reset-btn-width", 120.0),
        ("wallet-btn-min-height", 30.0), ("wallet-btn-height", 36.0),
        ("wallet-btn-min-width", 130.0), ("wallet-btn-padding", 24.0),
        ("rpc-label-min-width", 80.0), ("rpc-label-width", 100.0),
        ("security-combo-width", 120.0), ("node-grid-breakpoint", 600.0),
        ("port-input-min-width", 80.0), ("port-input-width-ratio", 0.25),
        ("idle-combo-width", 64.0), ("about-logo-size", 64.0),
    ]))
    g.append(("components.main-layout", "Overall layout", None, [
        ("app-bar-height", 48.0), ("status-bar-height", 30.0), ("drawer-width", 140.0),
        ("sync-bar-width", 200.0), ("sync-bar-height", 3.0), ("app-bar-button-size", 32.0),
        ("app-bar-btn-rounding", 6.0), ("title-font-height", 20.0),
    ]))
    return g


def screens_groups():
    return [
        ("screens.loading", "Loading overlay", None, [
            ("spinner-radius", 18.0), ("spinner-thickness", 2.5), ("spinner-speed", 2.5),
            ("title-font", {"font": "h5"}), ("status-font", {"font": "body2"}),
            ("progress-bar", {"height": 6.0, "radius": 3.0}), ("progress-width", 260.0),
            ("backdrop-alpha", {"opacity": 0.85}), ("vertical-gap", 8.0),
            ("stall-timeout-sec", 30.0),
        ]),
        ("screens.first-run", "First-run wizard", None, [
            ("card", {"width": 560.0, "height": 420.0}), ("logo", 56.0),
            ("title", {"font": "h5"}), ("subtitle", {"font": "body1"}),
            ("progress-bar", {"height": 6.0, "radius": 3.0}),
            ("primary-button", {"width": 150.0, "height": 40.0, "font": "button"}),
            ("skip-button", {"width": 80.0, "height": 40.0, "font": "button"}),
            ("trust-warning", {"font": "caption", "opacity": 0.7}),
            ("strength-bar", {"height": 4.0, "radius": 2.0}),
        ]),
        ("screens.lock-screen", "Lock screen", None, [
            ("card", {"width": 400.0, "height": 400.0}), ("logo", 64.0),
            ("title", {"font": "h5"}), ("input", {"width": 320.0, "height": 36.0}),
            ("unlock-button", {"width": 320.0, "height": 44.0, "font": "button"}),
            ("error-text", {"font": "caption"}), ("mode-toggle", {"font": "caption"}),
        ]),
    ]


STYLE = [
    ("shadow-multiplier", 0.6), ("shadow-multiplier-light", 2.5),
    ("window-padding-x", 10.0), ("window-padding-y", 10.0),
    ("frame-padding-x", 8.0), ("frame-padding-y", 4.0),
    ("item-spacing-x", 8.0), ("item-spacing-y", 6.0),
    ("item-inner-spacing-x", 6.0), ("item-inner-spacing-y", 4.0),
    ("indent-spacing", 20.0), ("scrollbar-size", 6.0), ("grab-min-size", 8.0),
    ("border-width", {"window": 1.0, "child": 1.0, "popup": 1.0, "frame": 0.0}),
]
STYLE_SUB = [
    ("border-radius", [("window", 6.0), ("child", 4.0), ("frame", 4.0), ("popup", 4.0),
                       ("scrollbar", 4.0), ("grab", 4.0), ("tab", 4.0)]),
    ("padding", [("window", [10.0, 10.0]), ("frame", [8.0, 4.0])]),
    ("spacing", [("item", [8.0, 6.0]), ("item-inner", [6.0, 4.0]), ("indent", 20.0)]),
]

PANELS = [
    ("summary", {"min-width": 280.0, "max-width": 400.0, "width-ratio": 0.32,
                 "min-height": 200.0, "max-height": 350.0, "height-ratio": 0.8}),
    ("side-panel", {"min-width": 280.0, "max-width": 450.0, "width-ratio": 0.4,
                    "min-height": 200.0, "max-height": 350.0, "height-ratio": 0.8}),
    ("table", {"min-height": 150.0, "height-ratio": 0.45, "min-remaining": 100.0,
               "default-reserve": 30.0}),
]

DIALOG = [("width-default", 480.0), ("width-lg", 600.0), ("width-xl", 660.0), ("min-width", 280.0),
          ("form-width", 400.0), ("action-width", 100.0), ("action-gap", 8.0),
          ("max-height-ratio", 0.94), ("compact-bottom-ratio", 0.64)]

BUTTON = [("min-width", 180.0), ("width", 140.0), ("width-lg", 160.0), ("height", 0.0),
          ("right-align-gap", 8.0), ("right-align-margin", 16.0), ("right-align-min-pos", 200.0)]

BUSINESS = [("block-reward", 1.5625), ("default-fee", 0.0001), ("memo-max-length", 512),
            ("utxo-limit", 50), ("ram-base-mb", 500.0), ("ram-dataset-mb", 2080.0),
            ("ram-cache-mb", 256.0), ("ram-per-thread-mb", 2.0)]

ANIMATIONS = [("pulse-speed-normal", 3.0), ("pulse-speed-slow", 2.0), ("pulse-speed-fast", 4.0),
              ("pulse-base-normal", 0.6), ("pulse-amp-normal", 0.4), ("pulse-base-glow", 0.5),
              ("pulse-amp-glow", 0.5), ("skeleton-base", 0.3), ("skeleton-amp", 0.15),
              ("heat-glow-speed", 2.5), ("heat-glow-phase-offset", 0.4)]

CONSOLE = [("color-command", {"color": "rgba(191,209,229,1.0)"}),
           ("color-result", {"color": "rgba(200,200,200,1.0)"}),
           ("color-error", {"color": "rgba(246,71,64,1.0)"}),
           ("color-daemon", {"color": "rgba(160,160,160,0.706)"}),
           ("color-info", {"color": "rgba(191,209,229,1.0)"})]

INLINE_DIALOGS = [
    ("about", {"width": 400.0, "height": 250.0, "close-button-width": 120.0, "button-font": 1}),
    ("import-key", {"width": 500.0, "height": 200.0, "button-width": 120.0, "button-font": 1}),
    ("backup", {"width": 500.0, "height": 200.0, "button-width": 120.0, "button-font": 1}),
]
INLINE_EXPORT_KEY = [("width", 600.0), ("height", 300.0), ("key-display-height", 60.0),
                     ("close-button-width", 120.0), ("button-font", 1), ("close-button-font", -1),
                     ("addr-front-len", 20), ("addr-back-len", 8)]

RESPONSIVE = [("glass-rounding", 8.0), ("card-inner-padding", 12.0), ("card-gap", 8.0),
              ("ref-width", 1200.0), ("ref-height", 650.0), ("min-h-scale", 0.5),
              ("max-h-scale", 1.5), ("min-v-scale", 0.5), ("max-v-scale", 1.4),
              ("min-density", 0.6), ("max-density", 1.2), ("compact-width", 500.0),
              ("compact-height", 400.0), ("expanded-width", 900.0), ("expanded-height", 700.0)]

SECURITY = [("auto-lock-timeout", 300.0), ("unlock-duration", 600.0),
            ("max-attempts-before-lockout", 5.0), ("lockout-base-delay", 2.0),
            ("pin-min-length", 4.0), ("pin-max-length", 8.0)]

BASE_BACKDROP = [
    ("gradient-top-r", 20), ("gradient-top-g", 8), ("gradient-top-b", 4), ("gradient-top-a", 85),
    ("gradient-bottom-r", 10), ("gradient-bottom-g", 4), ("gradient-bottom-b", 2),
    ("gradient-bottom-a", 65), ("background-alpha", 0.38), ("surface-alpha", 0.48),
    ("frame-alpha", 0.72), ("surface-inline-alpha", 0.52), ("background-inline-alpha", 0.28),
    ("base-color-top", "rgba(30,14,10,210)"), ("base-color-bottom", "rgba(12,6,4,210)"),
    ("texture-tint-alpha", 135), ("noise-opacity", 48.0), ("noise-tile-scale", 1.0),
    ("noise-texture-size", 256.0), ("noise-max-alpha", 6.0),
]


def S(x):
    return size(x)


def C(x):
    return {"color": x}


BASE_EFFECTS = [
    ("hue-cycle-enabled", S(1.0)), ("hue-cycle-speed", S(0.08)), ("hue-cycle-saturation", S(0.85)),
    ("hue-cycle-value", S(0.85)), ("hue-cycle-range", S(0.15)), ("hue-cycle-offset", S(0.0)),
    ("rainbow-border-enabled", S(1.0)), ("rainbow-border-speed", S(0.03)),
    ("rainbow-border-alpha", S(0.08)), ("rainbow-border-stop-0", C("#D32F2F")),
    ("rainbow-border-stop-1", C("#FF6D00")), ("rainbow-border-stop-2", C("#FFD54F")),
    ("shimmer-enabled", S(0.0)),
    ("positional-hue-enabled", S(1.0)), ("positional-hue-top", C("#B71C1C")),
    ("positional-hue-bottom", C("#FF9E40")), ("positional-hue-strength", S(0.15)),
    ("glow-pulse-enabled", S(1.0)), ("glow-pulse-speed", S(0.35)),
    ("glow-pulse-min-alpha", S(0.15)), ("glow-pulse-max-alpha", S(0.45)),
    ("glow-pulse-radius", S(3.0)), ("glow-pulse-color", C("#E53935")),
    ("edge-trace-enabled", S(0.0)),
    ("ember-rise-enabled", S(1.0)), ("ember-rise-count", S(7.0)), ("ember-rise-speed", S(0.35)),
    ("ember-rise-particle-size", S(1.4)), ("ember-rise-alpha", S(0.45)),
    ("ember-rise-color", C("#FF6A00")),
    ("viewport-wash-enabled", S(1.0)), ("viewport-wash-alpha", S(0.04)),
    ("viewport-wash-tl", C("#B71C1C")), ("viewport-wash-tr", C("#FF6A00")),
    ("viewport-wash-bl", C("#3E2723")), ("viewport-wash-br", C("#FF8F00")),
    ("viewport-wash-rotate", S(0.0)), ("viewport-wash-pulse", S(0.15)),
    ("viewport-wash-pulse-depth", S(0.3)),
    ("viewport-vignette-enabled", S(1.0)), ("viewport-vignette-color", C("#1A0800")),
    ("viewport-vignette-radius", S(0.2)), ("viewport-vignette-alpha", S(0.15)),
]


def theme_backdrop(t):
    top = [int(x) for x in re.findall(r"\d+", t["backdrop_top"])[:3]]
    bottom = [int(x) for x in re.findall(r"\d+", t["backdrop_bottom"])[:3]]
    dark = t["dark"]
    gt = [int(round(x * (0.66 if dark else 1.0))) for x in top]
    gb = [int(round(x * (0.66 if dark else 1.0))) for x in bottom]
    return [
        ("gradient-top-r", gt[0]), ("gradient-top-g", gt[1]), ("gradient-top-b", gt[2]),
        ("gradient-top-a", 85 if dark else 120),
        ("gradient-bottom-r", gb[0]), ("gradient-bottom-g", gb[1]), ("gradient-bottom-b", gb[2]),
        ("gradient-bottom-a", 65 if dark else 100),
        ("background-alpha", 0.38 if dark else 0.55), ("surface-alpha", 0.48 if dark else 0.62),
        ("frame-alpha", 0.72 if dark else 0.80), ("surface-inline-alpha", 0.52 if dark else 0.66),
        ("background-inline-alpha", 0.28 if dark else 0.42),
        ("base-color-top", t["backdrop_top"]), ("base-color-bottom", t["backdrop_bottom"]),
        ("texture-tint-alpha", t["tint_alpha"]), ("noise-opacity", 48.0 if dark else 36.0),
        ("noise-tile-scale", 1.0), ("noise-texture-size", 256.0),
        ("noise-max-alpha", 6.0 if dark else 4.0),
    ]


def theme_effects(t):
    on = set(t["on"])
    dark = t["dark"]
    p = hex_to_rgb(t["primary"])

    def flag(n):
        return S(1.0 if n in on else 0.0)

    fx = [("hue-cycle-enabled", flag("hue-cycle")), ("hue-cycle-speed", S(0.06)),
          ("hue-cycle-saturation", S(0.55 if not dark else 0.7)),
          ("hue-cycle-value", S(0.9 if not dark else 0.85)), ("hue-cycle-range", S(0.2)),
          ("hue-cycle-offset", S(0.0))]
    fx += [("rainbow-border-enabled", flag("rainbow-border")),
           ("rainbow-border-speed", S(0.03)),
           ("rainbow-border-alpha", S(0.10 if dark else 0.16))]
    for i, stop in enumerate(t["stops"]):
        fx.append(("rainbow-border-stop-%d" % i, C(stop)))
    fx.append(("shimmer-enabled", flag("shimmer")))
    if "shimmer" in on:
        fx += [("shimmer-speed", S(0.08)), ("shimmer-width", S(90.0)),
               ("shimmer-alpha", S(0.10 if not dark else 0.06)), ("shimmer-angle", S(30.0)),
               ("shimmer-color", C(t.get("shimmer_color", "#FFFFFF")))]
    top, bottom = t.get("positional", (rgb_to_hex(mix(p, BLACK, 0.2)), rgb_to_hex(mix(p, WHITE, 0.3))))
    fx += [("positional-hue-enabled", flag("positional-hue")), ("positional-hue-top", C(top)),
           ("positional-hue-bottom", C(bottom)), ("positional-hue-strength", S(0.12))]
    fx += [("glow-pulse-enabled", flag("glow-pulse")), ("glow-pulse-speed", S(0.35)),
           ("glow-pulse-min-alpha", S(0.10)), ("glow-pulse-max-alpha", S(0.35)),
           ("glow-pulse-radius", S(3.0)), ("glow-pulse-color", C(t["glow"]))]
    fx.append(("edge-trace-enabled", flag("edge-trace")))
    fx += [("ember-rise-enabled", flag("ember-rise")), ("ember-rise-count", S(6.0)),
           ("ember-rise-speed", S(0.3)), ("ember-rise-particle-size", S(1.3)),
           ("ember-rise-alpha", S(0.40)), ("ember-rise-color", C(t["ember"]))]
    if "gradient-border" in on:
        a, b = t["gradient"]
        fx += [("gradient-border-enabled", S(1.0)), ("gradient-border-panels", S(1.0)),
               ("gradient-border-speed", S(0.12)), ("gradient-border-thickness", S(1.2)),
               ("gradient-border-alpha", S(0.45)), ("gradient-border-color-a", C(a)),
               ("gradient-border-color-b", C(b))]
    if "specular-glare" in on:
        fx += [("specular-glare-enabled", S(1.0)), ("specular-glare-speed", S(0.02)),
               ("specular-glare-intensity", S(0.05)), ("specular-glare-radius", S(0.5)),
               ("specular-glare-count", S(2.0)), ("specular-glare-color", C("#F0E6FF"))]
    if "sandstorm" in on:
        fx += [("sandstorm-enabled", S(1.0)), ("sandstorm-count", S(70.0)),
               ("sandstorm-speed", S(0.3)), ("sandstorm-wind-angle", S(15.0)),
               ("sandstorm-particle-size", S(1.4)), ("sandstorm-alpha", S(0.30)),
               ("sandstorm-gust-speed", S(0.07)), ("sandstorm-gust-strength", S(0.4)),
               ("sandstorm-streak-length", S(3.0)), ("sandstorm-color", C(t["sand_color"]))]
    tl, tr, bl, br = t["wash"]
    fx += [("viewport-wash-enabled", flag("viewport-wash")),
           ("viewport-wash-alpha", S(0.04 if dark else 0.06)),
           ("viewport-wash-tl", C(tl)), ("viewport-wash-tr", C(tr)),
           ("viewport-wash-bl", C(bl)), ("viewport-wash-br", C(br)),
           ("viewport-wash-rotate", S(0.0)), ("viewport-wash-pulse", S(0.1)),
           ("viewport-wash-pulse-depth", S(0.25))]
    fx += [("viewport-vignette-enabled", flag("viewport-vignette")),
           ("viewport-vignette-color", C(t["vignette"])),
           ("viewport-vignette-radius", S(0.2 if dark else 0.25)),
           ("viewport-vignette-alpha", S(0.15 if dark else 0.08))]
    known = set(BASE_SWITCHES) | {"gradient-border", "specular-glare", "sandstorm"}
    assert on <= known, on
    return fx


# --- whole files --------------------------------------------------------------

BASE_HEADER = """# === Quorvex Wallet Theme File ===
#
# This file is the base of every theme and, on its own, the default dark
# theme "Quorvex". A theme only has to name what it changes.
#
# Making a theme: copy a folder holding a theme.toml into the "themes" folder
# of the program data folder; the folder's name becomes the theme id.
# Images live in the folder's "img" subfolder. The defaults are
#   backgrounds/gradient/dark_gradient.png   background gradient overlay
#   logos/logo_Corvalune_dark.png            sidebar logo (128 x 128 recommended)
#
# Colours are written "#RRGGBB", "#RRGGBBAA" or "rgba(r,g,b,a)" (alpha 0.0 to
# 1.0). Palette variables from [theme.palette] are used elsewhere as
# "var(--name)".
"""


def theme_header(t):
    mode = "dark" if t["dark"] else "light"
    return ("# === Corvalune Theme: %s ===\n"
            "#\n"
            "# A %s theme that ships with the wallet. It carries the whole UI\n"
            "# schema, so it also serves as a starting point for your own theme:\n"
            "# copy it into the \"themes\" folder as <id>/theme.toml and edit it.\n"
            "# Colours: \"#RRGGBB\", \"#RRGGBBAA\" or \"rgba(r,g,b,a)\"; palette\n"
            "# variables are used elsewhere as \"var(--name)\".\n") % (t["name"], mode)


def render(theme=None):
    out = []
    header = BASE_HEADER if theme is None else theme_header(theme)
    out.extend(header.rstrip("\n").split("\n"))
    out.append("")
    out.append("# Shared spacing, input widths and the spacing scale.")
    for name, v in LEADING_INLINE:
        out.append(key(name) + " = " + value(v))

    # [theme]
    out.append("")
    out.append("[theme]")
    if theme is None:
        out.append('name = "Quorvex"')
        out.append('author = "%s"' % BASE_AUTHOR)
        out.append("dark = true")
        elevation = BASE_ELEVATION
        images = {"background_image": "backgrounds/texture/qrvx_bg.png",
                  "logo": "logos/logo_Corvalune_dark.png"}
        palette = BASE_PALETTE
    else:
        out.append('name = "%s"' % theme["name"])
        out.append('author = "%s"' % TEAM_AUTHOR)
        out.append("dark = " + ("true" if theme["dark"] else "false"))
        elevation = derive_elevation(theme)
        images = {"background_image": theme["background_image"], "logo": theme["logo"]}
        palette = derive_palette(theme)
    out.append("elevation = " + value({"--elevation-%d" % i: c for i, c in enumerate(elevation)}))
    out.append("images = " + value(images))
    out.append("")
    out.append("[theme.palette]")
    for name, v in palette:
        out.append(key(name) + " = " + value(v))

    # [fonts] and [typography]
    emit_flat(out, "fonts", FONTS, "Type scale: pixel sizes before scaling, and a factor.")
    emit_flat(out, "typography",
              [(n, {"letter-spacing": ls, "line-height": lh, "text-transform": tt})
               for n, ls, lh, tt in TYPOGRAPHY])

    # [breakpoints] and [globals]
    emit_flat(out, "breakpoints", [
        ("compact", {"max-width": 500.0, "max-height": 400.0}),
        ("expanded", {"min-width": 900.0, "min-height": 700.0}),
    ], "Window-size classes of the main viewport.")
    emit_flat(out, "globals", [
        ("label", {"font": "body2", "color": "var(--on-surface)"}),
        ("checkbox", {"font": "body2", "check-color": "var(--primary)"}),
        ("table", {"header-font": "caption", "cell-font": "body2",
                   "border-color": "var(--divider)", "row-height": 22.0}),
        ("menu", {"font": "body2"}),
    ], "Defaults of the typed element kinds.")
    emit_flat(out, "globals.button", [
        ("font", "button"), ("padding", [10.0, 6.0]), ("color", "var(--on-primary)"),
        ("background", "var(--primary)"), ("border-radius", 8.0), ("opacity", 1.0),
        ("min-width", 0.0)])
    emit_flat(out, "globals.input", [
        ("font", "body1"), ("padding", [10.0, 6.0]), ("color", "var(--on-surface)"),
        ("background", "var(--surface-variant)"), ("border-radius", 8.0), ("border-width", 1.0),
        ("border-color", "var(--outline)"), ("border-color-focus", "var(--primary)"),
        ("placeholder-color", "var(--on-surface-disabled)")])
    emit_flat(out, "globals.separator", [
        ("color", "var(--divider)"), ("thickness", 1.0), ("margin", [0.0, 8.0])])
    emit_flat(out, "globals.window", [
        ("background", "var(--surface)"), ("border-radius", 6.0), ("padding", [12.0, 12.0])])

    # nested sections: tabs, the node banner, dialogs, components
    for path, comment, scalars, items in tabs_groups():
        emit_group(out, path, items, scalars, comment)
    emit_group(out, "banners.node-status", [("min-height", 26.0), ("height", 30.0)],
               None, "Node status banner")
    for path, comment, scalars, items in dialogs_groups():
        emit_group(out, path, items, scalars, "Dialog: " + comment)
    for path, comment, scalars, items in components_groups():
        emit_group(out, path, items, scalars, comment)

    # flat sections
    emit_flat(out, "style", STYLE, "Dear ImGui style sizes.")
    for name, items in STYLE_SUB:
        emit_flat(out, "style." + name, items)
    emit_flat(out, "panels", PANELS)
    emit_flat(out, "dialog", DIALOG)
    emit_flat(out, "button", BUTTON)
    emit_flat(out, "business", BUSINESS, "Business constants shown in the interface.")
    emit_flat(out, "animations", ANIMATIONS)
    emit_flat(out, "console", CONSOLE, "Console line colours on dark backgrounds.")
    emit_flat(out, "inline-dialogs", INLINE_DIALOGS)
    emit_flat(out, "inline-dialogs.export-key", INLINE_EXPORT_KEY)
    backdrop = BASE_BACKDROP if theme is None else theme_backdrop(theme)
    emit_flat(out, "backdrop", backdrop, "Window backdrop behind the glass surfaces.")
    emit_flat(out, "responsive", RESPONSIVE, "Layout reference values.")

    for path, comment, scalars, items in screens_groups():
        emit_group(out, path, items, scalars, comment)

    emit_flat(out, "security", SECURITY)
    effects = BASE_EFFECTS if theme is None else theme_effects(theme)
    emit_flat(out, "effects", effects, "Animated theme effects; switches are 1.0 (on) or 0.0 (off).")
    return "\n".join(out) + "\n"


def outputs():
    files = [("ui.toml", render())]
    for t in THEMES:
        files.append((t["id"] + ".toml", render(t)))
    return files


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="report stale files, write nothing")
    ap.add_argument("--out", type=Path, default=DEFAULT_OUT, help="output folder")
    args = ap.parse_args(argv)

    stale = []
    for name, text in outputs():
        data = text.encode("utf-8")
        path = args.out / name
        current = path.read_bytes() if path.exists() else None
        if current == data:
            continue
        stale.append(name)
        if not args.check:
            args.out.mkdir(parents=True, exist_ok=True)
            tmp = path.with_name(path.name + ".tmp")
            tmp.write_bytes(data)
            tmp.replace(path)
    if args.check:
        for name in stale:
            print("stale: " + str(args.out / name))
        return 1 if stale else 0
    for name in stale:
        print("wrote " + str(args.out / name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
