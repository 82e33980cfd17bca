#!/usr/bin/env python3
"""Writes pagewright/shell/plugin_png_resources.cc: the plug-in's PNG
resources, drawn here as small pictures and encoded as PNG files (RGBA,
8 bits a channel, one IDAT chunk). Run it again after changing a picture."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "pagewright", "shell", "plugin_png_resources.cc")


def png(width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def from_rows(rows, palette):
    return [[palette.get(c, (0, 0, 0, 0)) for c in row] for row in rows]


# 1031: the rotation grip, a circular arrow (16 x 16).
ROTATE = [
    "................",
    ".....######.....",
    "...##......##...",
    "..#..........#..",
    ".#............#.",
    ".#............#.",
    "#..............#",
    "#..............#",
    "#..............#",
    "#.............#.",
    ".#..........#####",
    ".#...........###.",
    "..#...........#..",
    "...##...........",
    ".....######.....",
    "................",
]
ROTATE = [row[:16] for row in ROTATE]

# 1131: seven 90 x 8 previews of the dash styles, side by side.
DASHES = [[], [1, 1], [2, 1], [3, 1], [3, 1, 1, 1], [3, 2, 6, 2], [5, 2, 2, 2]]


def dash_strip():
    rows = [[(0, 0, 0, 0)] * (90 * len(DASHES)) for _ in range(8)]
    for index, pattern in enumerate(DASHES):
        for x in range(90):
            on = True
            if pattern:
                position = x % sum(pattern)
                for i, run in enumerate(pattern):
                    if position < run:
                        on = i % 2 == 0
                        break
                    position -= run
            if on:
                for y in (3, 4):
                    rows[y][90 * index + x] = (0, 0, 0, 255)
    return rows


# The path module's shape pictures, drawn with a few strokes on a 24 x 24
# canvas: each is a list of polylines in canvas coordinates.
def sample_curve(points, steps=16):
    """A cubic Bezier curve through four points, as a polyline."""
    (x0, y0), (x1, y1), (x2, y2), (x3, y3) = points
    out = []
    for i in range(steps + 1):
        t = i / steps
        a, b, c, d = (1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3
        out.append((a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3))
    return out


def ellipse(cx, cy, rx, ry, steps=32):
    return [(cx + rx * math.cos(2 * math.pi * i / steps), cy + ry * math.sin(2 * math.pi * i / steps))
            for i in range(steps + 1)]


def rounded_rectangle(x0, y0, x1, y1, r):
    out = []
    for cx, cy, start in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        for i in range(5):
            a = math.radians(start + 90 * i / 4)
            out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out + [out[0]]


SHAPES = {
    "line": [[(4, 19), (19, 4)]],
    "rectangle": [[(3, 5), (20, 5), (20, 18), (3, 18), (3, 5)]],
    "round rectangle": [rounded_rectangle(3, 5, 20, 18, 4)],
    "ellipse": [ellipse(11.5, 11.5, 8.5, 6.5)],
    "polyline": [[(3, 18), (8, 6), (14, 15), (20, 5)]],
    "polygon": [[(11.5, 3), (20, 10), (17, 20), (6, 20), (3, 10), (11.5, 3)]],
    "Bezier curve": [sample_curve([(3, 18), (6, 2), (16, 22), (20, 5)])],
    "closed curve": [sample_curve([(4, 14), (4, 0), (19, 4), (19, 14)]) + sample_curve([(19, 14), (19, 22), (4, 22), (4, 14)])],
    "free curve": [[(3, 14), (5, 10), (7, 12), (9, 8), (11, 13), (13, 9), (15, 14), (17, 7), (20, 11)]],
}
SHAPE_KIND_ORDER = ["line", "rectangle", "round rectangle", "ellipse", "polyline", "polygon", "Bezier curve",
                    "closed curve", "free curve"]


def stroke(width, height, polylines, color, scale=1.0):
    """Polylines drawn one pixel wide by sampling each segment densely."""
    rows = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for line in polylines:
        for (xa, ya), (xb, yb) in zip(line, line[1:]):
            steps = int(max(abs(xb - xa), abs(yb - ya)) * scale * 2) + 1
            for i in range(steps + 1):
                x = int(round((xa + (xb - xa) * i / steps) * scale))
                y = int(round((ya + (yb - ya) * i / steps) * scale))
                if 0 <= x < width and 0 <= y < height:
                    rows[y][x] = color
    return rows


SHAPE_COLOR = (0x20, 0x50, 0x90, 255)
PLUS_COLOR = (0x10, 0x90, 0x30, 255)


def shape_picture(name):
    return stroke(24, 24, SHAPES[name], SHAPE_COLOR)


def shape_strip():
    rows = [[] for _ in range(24)]
    for name in SHAPE_KIND_ORDER:
        picture = shape_picture(name)
        for y in range(24):
            rows[y] += picture[y]
    return rows


def add_shapes_picture(side):
    """An ellipse and a rectangle with a plus: the "Add Shapes" command."""
    scale = side / 24.0
    rows = stroke(side, side, [ellipse(8, 8, 6, 5), [(9, 11), (21, 11), (21, 21), (9, 21), (9, 11)]], SHAPE_COLOR,
                  scale)
    plus = stroke(side, side, [[(17, 2), (17, 8)], [(14, 5), (20, 5)]], PLUS_COLOR, scale)
    return [[p if p[3] else r for r, p in zip(row, plus_row)] for row, plus_row in zip(rows, plus)]


# The path editor's handles: a sub-path's mark (10 x 10), an end point's
# handle and a Bezier control point's handle (6 x 6 each).
SUB_PATH_MARK = [
    "##########",
    "#oooooooo#",
    "#oooooooo#",
    "#oo####oo#",
    "#oo#..#oo#",
    "#oo#..#oo#",
    "#oo####oo#",
    "#oooooooo#",
    "#oooooooo#",
    "##########",
]
ANCHOR_HANDLE = [
    "######",
    "#oooo#",
    "#oooo#",
    "#oooo#",
    "#oooo#",
    "######",
]
CONTROL_HANDLE = [
    "..##..",
    ".#oo#.",
    "#oooo#",
    "#oooo#",
    ".#oo#.",
    "..##..",
]
HANDLE_PALETTE = {"#": (0x1F, 0x4E, 0x8C, 255), "o": (0xFF, 0xFF, 0xFF, 255)}

def add_text_picture(size):
    """A serif-less capital T with a small plus: Add Text."""
    ink = (0x20, 0x20, 0x20, 255)
    rows = [[(0, 0, 0, 0)] * size for _ in range(size)]
    top, bar = size // 8, max(2, size // 8)
    left, right = size // 8, size - size // 4
    for y in range(top, top + bar):
        for x in range(left, right):
            rows[y][x] = ink
    stem = max(2, size // 8)
    middle = (left + right) // 2
    for y in range(top, size - size // 8):
        for x in range(middle - stem // 2, middle - stem // 2 + stem):
            rows[y][x] = ink
    scale = size / 24.0
    plus = stroke(size, size, [[(19, 14), (19, 22)], [(15, 18), (23, 18)]], PLUS_COLOR, scale)
    return [[p if p[3] else r for r, p in zip(row, plus_row)] for row, plus_row in zip(rows, plus)]



# The shell's ribbon and toolbar pictures, drawn on the same 24-unit canvas
# and scaled to their size.
def thick(line, width):
    """A polyline drawn `width` units thick, as parallel copies."""
    return [[(x, y + d * 0.5) for x, y in line] for d in range(width)]


def overlay(*layers):
    out = layers[0]
    for layer in layers[1:]:
        out = [[p if p[3] else q for q, p in zip(row, top)] for row, top in zip(out, layer)]
    return out


ACCENT = (0xC0, 0x30, 0x30, 255)
GREY = (0x80, 0x80, 0x80, 255)

ICONS = {
    "edit object": [[(5, 3), (5, 19), (9, 15), (12, 21), (14, 20), (11, 14), (17, 14), (5, 3)],
                    [(13, 4), (21, 4), (21, 11)]],
    "line width": thick([(3, 6), (21, 6)], 1) + thick([(3, 11), (21, 11)], 2) + thick([(3, 17), (21, 17)], 4),
    "dashes": [[(3, 6), (7, 6)], [(10, 6), (14, 6)], [(17, 6), (21, 6)], [(3, 12), (5, 12)], [(8, 12), (10, 12)],
               [(13, 12), (15, 12)], [(18, 12), (20, 12)], [(3, 18), (11, 18)], [(14, 18), (16, 18)]],
    "miter": thick([(4, 20), (12, 4), (20, 20)], 3),
    "cap": thick([(4, 12), (16, 12)], 6) + [ellipse(17, 13.5, 3, 3)],
    "join": thick([(4, 20), (4, 5), (20, 5)], 4),
    "shear": [[(7, 5), (21, 5), (17, 19), (3, 19), (7, 5)]],
    "rotate": [ellipse(12, 12, 8, 8, 24)[:20], [(20, 12), (17, 9)], [(20, 12), (22, 8)]],
    "back": [[(3, 3), (14, 3), (14, 14), (3, 14), (3, 3)]],
    "front": [[(9, 9), (21, 9), (21, 21), (9, 21), (9, 9)]],
    "clip": [ellipse(12, 12, 9, 6), [(6, 4), (18, 4), (18, 20), (6, 20), (6, 4)]],
}
ICON_ACCENTS = {
    "edit object": [],
    "back": [[(4 + i, 4), (4 + i, 13)] for i in range(10)],
    "front": [[(10 + i, 10), (10 + i, 20)] for i in range(11)],
    "clip": [[(20, 16), (23, 19)], [(23, 16), (20, 19)]],
}


def icon(name, side, accent=None):
    scale = side / 24.0
    rows = stroke(side, side, ICONS[name], SHAPE_COLOR, scale)
    if name in ICON_ACCENTS:
        rows = overlay(rows, stroke(side, side, ICON_ACCENTS[name], GREY if name == "back" else ACCENT, scale))
    if accent is not None:
        rows = overlay(rows, stroke(side, side, accent, ACCENT, scale))
    return rows


CLIP_ORDER = ["round rectangle", "ellipse", "rectangle", "polygon", "closed curve", "free curve"]


def clip_strip():
    rows = [[] for _ in range(24)]
    for name in CLIP_ORDER:
        picture = overlay(stroke(24, 24, SHAPES[name], SHAPE_COLOR),
                          stroke(24, 24, [[(14, 14), (22, 14), (22, 22), (14, 22), (14, 14)]], GREY))
        for y in range(24):
            rows[y] += picture[y]
    return rows


PENCIL = [[(14, 22), (22, 14)], [(15, 22), (22, 15)]]
CROSS = [[(15, 15), (22, 22)], [(22, 15), (15, 22)]]

PICTURES = [
    (1034, 10, 10, from_rows(SUB_PATH_MARK, HANDLE_PALETTE), "path editing: a sub-path's mark"),
    (1035, 6, 6, from_rows(ANCHOR_HANDLE, HANDLE_PALETTE), "path editing: an end point's handle"),
    (1061, 6, 6, from_rows(CONTROL_HANDLE, HANDLE_PALETTE), "path editing: a Bezier control point's handle"),
    (1031, 16, 16, from_rows(ROTATE, {"#": (0x20, 0x40, 0x80, 255)}), "rotation grip, a circular arrow"),
    (1131, 90 * len(DASHES), 8, dash_strip(), "the seven dash-style previews, 90 x 8 each"),
    (1063, 24, 24, shape_picture("Bezier curve"), "shape button: Bezier curve"),
    (1067, 24, 24, shape_picture("line"), "shape button: line"),
    (1068, 24, 24, shape_picture("ellipse"), "shape button: ellipse"),
    (1069, 24, 24, shape_picture("round rectangle"), "shape button: round rectangle"),
    (1070, 24, 24, shape_picture("polyline"), "shape button: polyline"),
    (1071, 24, 24, shape_picture("rectangle"), "shape button: rectangle"),
    (1073, 24 * 9, 24, shape_strip(), "the shapes gallery: the nine shape kinds in kind order, 24 x 24 each"),
    (1146, 24, 24, shape_picture("polygon"), "shape button: polygon"),
    (1163, 24, 24, add_text_picture(24), "Add Text, the Edit toolbar's button and the ribbon panel"),
    (1167, 16, 16, add_text_picture(16), "Add Text, small"),
    (1168, 24, 24, add_shapes_picture(24), "the Edit toolbar's Add Shapes button"),
    (1169, 16, 16, add_shapes_picture(16), "Add Shapes, small"),
    (1184, 24, 24, shape_picture("free curve"), "shape button: free curve"),
    (1185, 24, 24, shape_picture("closed curve"), "shape button: closed curve"),
    (1018, 32, 32, icon("edit object", 32), "ribbon: Edit Object, large"),
    (1170, 16, 16, icon("edit object", 16), "ribbon: Edit Object, small"),
    (1173, 24, 24, icon("edit object", 24), "Edit toolbar: Edit Object"),
    (1026, 24, 24, shape_picture("line"), "ribbon: append line"),
    (1027, 24, 24, shape_picture("rectangle"), "ribbon: append rectangle"),
    (1192, 24, 24, shape_picture("round rectangle"), "ribbon: append round rectangle"),
    (1022, 24, 24, shape_picture("ellipse"), "ribbon: append ellipse"),
    (1023, 24, 24, shape_picture("polyline"), "ribbon: append polyline"),
    (1025, 24, 24, shape_picture("polygon"), "ribbon: append polygon"),
    (1030, 24, 24, shape_picture("Bezier curve"), "ribbon: append Bezier curve"),
    (1197, 24, 24, shape_picture("closed curve"), "ribbon: append closed curve"),
    (1195, 24, 24, shape_picture("free curve"), "ribbon: append free drawing"),
    (1132, 24, 24, icon("line width", 24), "ribbon: line width"),
    (1090, 24, 24, icon("dashes", 24), "ribbon: dash pattern"),
    (1089, 24, 24, icon("miter", 24), "ribbon: miter limit"),
    (1087, 24, 24, icon("cap", 24), "ribbon: line cap"),
    (1088, 24, 24, icon("join", 24), "ribbon: line join"),
    (1153, 16, 16, icon("line width", 16), "ShapeFormat toolbar: line width"),
    (1148, 16, 16, icon("cap", 16), "ShapeFormat toolbar: line cap"),
    (1149, 16, 16, icon("join", 16), "ShapeFormat toolbar: line join"),
    (1152, 16, 16, icon("dashes", 16), "ShapeFormat toolbar: dash pattern"),
    (1150, 16, 16, icon("miter", 16), "ShapeFormat toolbar: miter limit"),
    (1164, 32, 32, icon("clip", 32), "ribbon: clipping effect, large"),
    (1121, 16, 16, icon("clip", 16), "ribbon: clipping effect, small"),
    (1165, 24 * 6, 24, clip_strip(), "the clipping shapes gallery: six clip shapes in item order, 24 x 24 each"),
    (1092, 24, 24, icon("clip", 24, PENCIL), "ribbon: edit clipping"),
    (1091, 24, 24, icon("clip", 24, CROSS), "ribbon: clear clipping"),
    (1127, 32, 32, icon("shear", 32), "ribbon: shear, large"),
    (1178, 16, 16, icon("shear", 16), "ribbon: shear, small"),
    (1129, 32, 32, icon("rotate", 32), "ribbon: rotate, large"),
    (1128, 16, 16, icon("rotate", 16), "ribbon: rotate, small"),
    (1175, 24, 24, overlay(icon("front", 24), icon("back", 24)), "ribbon: send to back"),
    (1177, 24, 24, overlay(icon("back", 24), icon("front", 24)), "ribbon: bring to front"),
]


def write_resources(path, script, what, table, pictures):
    """Writes the C++ source of a PNG resource table: each picture as bytes,
    then the table `table` of them and its count."""
    out = ["// Generated by scripts/resources/%s: the %s" % (script, what[0]),
           "// %s Do not edit by hand." % what[1],
           '#include "pagewright/shell/plugin_resources.h"', "", "namespace pagewright {", "namespace {", ""]
    for ident, width, height, pixels, caption in pictures:
        assert len(pixels) == height and all(len(row) == width for row in pixels), ident
        data = png(width, height, pixels)
        out.append("// %d: %s (%d x %d)." % (ident, caption, width, height))
        out.append("const unsigned char kPng%d[] = {" % ident)
        for i in range(0, len(data), 16):
            out.append("    " + " ".join("0x%02X," % b for b in data[i:i + 16]))
        out.append("};")
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const platform::BinaryResource %s[] = {" % table)
    for ident, *_ in pictures:
        out.append('    {"PNG", %d, kPng%d, sizeof kPng%d},' % (ident, ident, ident))
    out.append("};")
    out.append("const size_t %sCount = sizeof %s / sizeof %s[0];" % (table[:-1] if table.endswith("s") else table,
                                                                    table, table))
    out.append("")
    out.append("}  // namespace pagewright")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    write_resources(OUT, "make_png_resources.py", ("plug-in's PNG", "resources."), "kPngResources", PICTURES)


if __name__ == "__main__":
    main()
