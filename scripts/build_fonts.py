#!/usr/bin/env python3
"""Cuts the fonts the program carries out of the system's font packages.

Every font is subset to the code points the typography code merges from it,
so the embedded data holds nothing the interface could never draw. The
one-glyph pickaxe icon font is drawn here from its outline.

  build_fonts.py subset  --input F [--index N | --face-name NAME] --ranges R
                         [--fallback F2 [--fallback-exclude R2]] --output O
  build_fonts.py cjk     --input TTC --face-name NAME --ranges R --text-file F... --output O
  build_fonts.py pickaxe --output O

R is a comma-separated list of inclusive hexadecimal ranges ("20-FF,370-3FF").
Needs fontTools (python3-fonttools).
"""
import argparse
import os
import sys

from fontTools import subset
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont


def parse_ranges(text):
    ranges = []
    for part in text.split(","):
        part = part.strip()
        if not part:
            continue
        lo, _, hi = part.partition("-")
        lo = int(lo, 16)
        hi = int(hi, 16) if hi else lo
        if hi < lo:
            raise ValueError("range %s runs backwards" % part)
        ranges.append((lo, hi))
    return ranges


def in_ranges(cp, ranges):
    return any(lo <= cp <= hi for lo, hi in ranges)


def open_face(path, index=None, face_name=None):
    """One face of a font file or collection."""
    if path.lower().endswith((".ttc", ".otc")):
        collection = TTCollection(path, lazy=False)
        if face_name is not None:
            for font in collection.fonts:
                if font["name"].getDebugName(4) == face_name:
                    return font
            sys.exit("build_fonts: no face named %r in %s" % (face_name, path))
        return collection.fonts[index or 0]
    return TTFont(path, lazy=False)


def write_atomic(font, output):
    # Ninja must never see a half-written font: write beside it, then rename.
    # The head table keeps its dates so equal inputs give equal bytes.
    font.recalcTimestamp = False
    tmp = output + ".tmp"
    font.save(tmp)
    os.replace(tmp, output)


def subset_face(font, codepoints):
    options = subset.Options()
    options.layout_features = []   # the atlas neither shapes nor kerns
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.recalc_bounds = True
    options.hinting = False
    options.glyph_names = False
    # FontForge's timestamp table means nothing to a renderer.
    options.drop_tables = options.drop_tables + ["FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(codepoints))
    subsetter.subset(font)


def add_fallback_glyphs(font, fallback_path, ranges, exclude):
    """Copies into a TrueType font the glyphs it lacks within ranges (less
    exclude) from another one, outlines decomposed and scaled to its em."""
    fallback = TTFont(fallback_path, lazy=False)
    if "glyf" not in font or "glyf" not in fallback:
        sys.exit("build_fonts: fallback glyphs need TrueType outlines on both sides")
    scale = font["head"].unitsPerEm / fallback["head"].unitsPerEm
    have = font.getBestCmap()
    source_cmap = fallback.getBestCmap()
    wanted = sorted(cp for cp in source_cmap
                    if in_ranges(cp, ranges) and not in_ranges(cp, exclude) and cp not in have)
    glyph_set = fallback.getGlyphSet()
    order = list(font.getGlyphOrder())
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    copied = {}
    for cp in wanted:
        source = source_cmap[cp]
        name = copied.get(source)
        if name is None:
            name = "fallback.%d" % len(copied)
            recording = DecomposingRecordingPen(glyph_set)
            glyph_set[source].draw(recording)
            pen = TTGlyphPen(None)
            recording.replay(TransformPen(pen, (scale, 0, 0, scale, 0, 0)) if scale != 1 else pen)
            glyph = pen.glyph()
            glyph.recalcBounds(glyf)
            order.append(name)
            glyf.glyphs[name] = glyph
            advance = round(fallback["hmtx"][source][0] * scale)
            hmtx[name] = (advance, getattr(glyph, "xMin", 0))
            copied[source] = name
        for table in font["cmap"].tables:
            if table.isUnicode() and (cp <= 0xFFFF or table.format in (12, 13)):
                table.cmap[cp] = name
    font.setGlyphOrder(order)
    glyf.setGlyphOrder(order)


def cmd_subset(args):
    ranges = parse_ranges(args.ranges)
    font = open_face(args.input, args.index, args.face_name)
    present = [cp for cp in font.getBestCmap() if in_ranges(cp, ranges)]
    if not present:
        sys.exit("build_fonts: %s has no glyph in %s" % (args.input, args.ranges))
    subset_face(font, present)
    if args.fallback:
        add_fallback_glyphs(font, args.fallback, ranges, parse_ranges(args.fallback_exclude or ""))
    write_atomic(font, args.output)


def gb2312_characters():
    """Every character of GB2312, the everyday simplified Chinese set."""
    chars = set()
    for hi in range(0xA1, 0xF8):
        for lo in range(0xA1, 0xFF):
            try:
                chars.add(bytes((hi, lo)).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return chars


def cmd_cjk(args):
    ranges = parse_ranges(args.ranges)
    wanted = {ord(c) for c in gb2312_characters()}
    # Our own translations must always be readable, whatever GB2312 lacks.
    for path in args.text_file or []:
        with open(path, encoding="utf-8") as f:
            wanted.update(ord(c) for c in f.read())
    font = open_face(args.input, face_name=args.face_name)
    cmap = font.getBestCmap()
    keep = [cp for cp in wanted if in_ranges(cp, ranges) and cp in cmap]
    if not keep:
        sys.exit("build_fonts: no CJK glyph selected")
    subset_face(font, keep)
    write_atomic(font, args.output)


# The pickaxe, on a 24-unit grid with y pointing down (the way icon sets draw).
# A crescent head across the top of a diagonal handle.
PICKAXE_HEAD = ((9.5, 2.5), (22.5, 1.5), (21.5, 14.5), (18.9, 5.1))  # tip, outer ctl, tip, inner ctl
PICKAXE_HANDLE = ((2.5, 21.5), (16.8, 7.2))  # from the grip end to under the head
HANDLE_HALF_WIDTH = 1.2
GRID = 24.0
UNITS_PER_EM = 2400


def to_font(x, y):
    # Grid row 0 sits at the ascender, row 24 at the descender.
    scale = UNITS_PER_EM / GRID
    return (round(x * scale), round((GRID - y) * scale - 300))


def signed_area(points):
    area = 0.0
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        area += x0 * y1 - x1 * y0
    return area / 2.0


def draw_pickaxe(pen):
    # TrueType fills clockwise contours (negative signed area with y up); both
    # contours run clockwise so their overlap stays filled under any fill rule.
    tip1, outer, tip2, inner = PICKAXE_HEAD
    pen.moveTo(to_font(*tip1))
    pen.qCurveTo(to_font(*outer), to_font(*tip2))
    pen.qCurveTo(to_font(*inner), to_font(*tip1))
    pen.closePath()

    (x0, y0), (x1, y1) = PICKAXE_HANDLE
    dx, dy = x1 - x0, y1 - y0
    length = (dx * dx + dy * dy) ** 0.5
    nx, ny = -dy / length * HANDLE_HALF_WIDTH, dx / length * HANDLE_HALF_WIDTH
    corners = [to_font(x, y) for x, y in
               ((x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny))]
    if signed_area(corners) > 0:
        corners.reverse()
    pen.moveTo(corners[0])
    for c in corners[1:]:
        pen.lineTo(c)
    pen.closePath()


def cmd_pickaxe(args):
    ascent, descent = to_font(0, 0)[1], to_font(0, GRID)[1]
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder([".notdef", "pickaxe"])
    fb.setupCharacterMap({0xE001: "pickaxe"})

    notdef = TTGlyphPen(None)
    notdef.moveTo((200, 0))
    notdef.lineTo((200, 1800))
    notdef.lineTo((1600, 1800))
    notdef.lineTo((1600, 0))
    notdef.closePath()
    pen = TTGlyphPen(None)
    draw_pickaxe(pen)
    fb.setupGlyf({".notdef": notdef.glyph(), "pickaxe": pen.glyph()})
    glyf = fb.font["glyf"]
    # The left side bearing must equal each outline's xMin or renderers shift it.
    fb.setupHorizontalMetrics({".notdef": (1800, glyf[".notdef"].xMin),
                               "pickaxe": (UNITS_PER_EM, glyf["pickaxe"].xMin)})
    fb.setupHorizontalHeader(ascent=ascent, descent=descent)
    fb.setupNameTable({"familyName": "Quorvex Pickaxe", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ascent, sTypoDescender=descent, usWinAscent=ascent, usWinDescent=-descent)
    fb.setupPost()
    head = fb.font["head"]
    head.fontRevision = 1.0
    head.created = head.modified = 0
    write_atomic(fb.font, args.output)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)

    p = sub.add_parser("subset")
    p.add_argument("--input", required=True)
    p.add_argument("--index", type=int)
    p.add_argument("--face-name")
    p.add_argument("--ranges", required=True)
    p.add_argument("--fallback")
    p.add_argument("--fallback-exclude")
    p.add_argument("--output", required=True)
    p.set_defaults(func=cmd_subset)

    p = sub.add_parser("cjk")
    p.add_argument("--input", required=True)
    p.add_argument("--face-name", required=True)
    p.add_argument("--ranges", required=True)
    p.add_argument("--text-file", action="append")
    p.add_argument("--output", required=True)
    p.set_defaults(func=cmd_cjk)

    p = sub.add_parser("pickaxe")
    p.add_argument("--output", required=True)
    p.set_defaults(func=cmd_pickaxe)

    args = parser.parse_args()
    args.func(args)


if __name__ == "__main__":
    main()
