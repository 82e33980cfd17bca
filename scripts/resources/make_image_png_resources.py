#!/usr/bin/env python3
"""Writes pagewright/shell/image_png_resources.cc: the image editor's PNG
resources (its ribbon category, classic toolbar, menu items and the filter
gallery's previews), drawn here and encoded as make_png_resources.py does.
Run it again after changing a picture."""
import math
import os

from make_png_resources import ellipse, overlay, stroke, write_resources

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "pagewright", "shell", "image_png_resources.cc")

INK = (0x20, 0x50, 0x90, 255)
ACCENT = (0xC0, 0x30, 0x30, 255)
GREEN = (0x10, 0x90, 0x30, 255)
GREY = (0x80, 0x80, 0x80, 255)
CLEAR = (0, 0, 0, 0)


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)]


def thick(line, width):
    """A polyline drawn `width` half-units thick, as parallel copies."""
    return [[(x + d * 0.35, y + d * 0.35) for x, y in line] for d in range(width)]


def arrow(x0, y, x1):
    """A horizontal arrow from x0 to x1 with its head at x1."""
    head = 3 if x1 > x0 else -3
    return [[(x0, y), (x1, y)], [(x1 - head, y - 3), (x1, y), (x1 - head, y + 3)]]


def filled(side, polygon, color, scale):
    """The polygon filled (even-odd, sampled at pixel centres)."""
    rows = [[CLEAR] * side for _ in range(side)]
    for py in range(side):
        for px in range(side):
            x, y = (px + 0.5) / scale, (py + 0.5) / scale
            inside = False
            for (xa, ya), (xb, yb) in zip(polygon, polygon[1:] + polygon[:1]):
                if (ya > y) != (yb > y) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
                    inside = not inside
            if inside:
                rows[py][px] = color
    return rows


PICTURE = rect(3, 4, 21, 20)
MOUNTAIN = [(4, 19), (10, 11), (14, 15), (17, 12), (20, 19)]
BRUSH = [[(20, 3), (11, 12)], [(21, 4), (12, 13)], [(11, 12), (6, 14), (4, 20), (10, 18), (12, 13)]]

# Each picture: (ink polylines, accent polylines) on a 24-unit canvas.
ICONS = {
    "save": ([rect(3, 3, 21, 21), rect(7, 3, 17, 9), rect(6, 13, 18, 21)], [[(14, 4), (14, 8)]]),
    "copy": ([rect(3, 3, 14, 16), rect(9, 8, 20, 21)], [[(11, 12), (18, 12)], [(11, 15), (18, 15)], [(11, 18), (16, 18)]]),
    "paste": ([rect(4, 5, 20, 22)], [rect(9, 2, 15, 6), [(7, 11), (17, 11)], [(7, 15), (17, 15)], [(7, 19), (13, 19)]]),
    "select": ([[(x, 4), (x + 2, 4)] for x in range(3, 20, 4)] + [[(x, 20), (x + 2, 20)] for x in range(3, 20, 4)] +
               [[(3, y), (3, y + 2)] for y in range(4, 19, 4)] + [[(21, y), (21, y + 2)] for y in range(4, 19, 4)], []),
    "magic": (thick([(3, 21), (14, 10)], 3), [[(18, 2), (18, 10)], [(14, 6), (22, 6)], [(15, 3), (21, 9)], [(21, 3), (15, 9)]]),
    "pipette": (thick([(4, 20), (15, 9)], 3), [ellipse(18, 6, 3, 3)]),
    "brush": (BRUSH, []),
    "bandaid": ([[(4, 16), (16, 4), (20, 8), (8, 20), (4, 16)]], [[(11, 11), (13, 13)], [(13, 11), (11, 13)]]),
    "burn": ([ellipse(12, 10, 7, 7), ellipse(12, 10, 4, 4), [(12, 17), (12, 22)]], [ellipse(12, 10, 2, 2)]),
    "dodge": ([ellipse(14, 8, 5, 5), [(11, 12), (4, 21)], [(12, 13), (5, 22)]], []),
    "eraser": ([[(3, 16), (13, 6), (21, 14), (11, 22), (3, 16)], [(8, 11), (16, 19)]], []),
    "lasso": ([ellipse(12, 9, 8, 5)], [[(8, 14), (6, 19), (9, 22)]]),
    "polygonal": ([[(4, 14), (10, 4), (20, 8), (17, 17), (8, 17), (4, 14)]], [[(8, 17), (6, 21)]]),
    "slice": ([[(9, 16), (18, 3)], [(15, 16), (6, 3)]], [ellipse(7, 18, 3, 3), ellipse(17, 18, 3, 3)]),
    "bucket": ([[(5, 10), (12, 3), (20, 11), (13, 18), (5, 10)], [(8, 8), (16, 8)]], [[(20, 13), (20, 19)], [(19, 19), (21, 19)]]),
    "stamp": ([ellipse(12, 5, 3, 3), [(11, 8), (11, 13)], [(13, 8), (13, 13)], rect(5, 13, 19, 17)], [[(4, 20), (20, 20)]]),
    "colour": ([rect(3, 3, 21, 21)], []),
    "brush attribute": (BRUSH, [ellipse(17, 17, 4, 4)]),
    "replace": (arrow(4, 8, 18), arrow(20, 16, 6)),
    "flip horizontal": ([[(10, 6), (10, 18), (3, 18), (10, 6)], [(14, 6), (14, 18), (21, 18), (14, 6)]],
                        [[(12, y), (12, y + 1)] for y in range(2, 22, 3)]),
    "flip vertical": ([[(6, 10), (18, 10), (18, 3), (6, 10)], [(6, 14), (18, 14), (18, 21), (6, 14)]],
                      [[(x, 12), (x + 1, 12)] for x in range(2, 22, 3)]),
    "pencil": ([[(4, 20), (6, 14), (17, 3), (21, 7), (10, 18), (4, 20)], [(15, 5), (19, 9)]], []),
    "panel left": ([rect(3, 4, 21, 20), [(16, 4), (16, 20)]], arrow(13, 12, 5)),
    "panel right": ([rect(3, 4, 21, 20), [(16, 4), (16, 20)]], arrow(5, 12, 13)),
    "apply": ([], thick([(4, 12), (10, 18), (20, 5)], 4)),
    "close": ([], thick([(5, 5), (19, 19)], 4) + thick([(19, 5), (5, 19)], 4)),
    "image": ([PICTURE, MOUNTAIN], [ellipse(16, 8, 2, 2)]),
    "filter": ([[(3, 4), (21, 4), (14, 13), (14, 20), (10, 22), (10, 13), (3, 4)]], []),
    "view": ([ellipse(12, 12, 9, 5)], [ellipse(12, 12, 2, 2)]),
}
PLUS = [[(18, 13), (18, 23)], [(13, 18), (23, 18)]]
FOLDER = [[(2, 8), (2, 21), (22, 21), (22, 8), (11, 8), (9, 5), (2, 5), (2, 8)]]


def icon(name, side, extra=None, extra_color=GREEN):
    scale = side / 24.0
    ink, accent = ICONS[name]
    rows = stroke(side, side, ink, INK, scale)
    if name == "colour":
        rows = overlay(rows, filled(side, rect(4, 4, 20, 20)[:-1], ACCENT, scale))
    if name == "burn":
        rows = overlay(filled(side, ellipse(12, 10, 7, 7, 24)[:-1], GREY, scale), rows)
    rows = overlay(rows, stroke(side, side, accent, ACCENT, scale))
    if extra is not None:
        rows = overlay(rows, stroke(side, side, extra, extra_color, scale))
    return rows


def image_from_file(side):
    scale = side / 24.0
    return overlay(stroke(side, side, FOLDER, INK, scale),
                   stroke(side, side, [[(6, 19), (10, 13), (13, 16), (16, 12), (19, 19)]], GREEN, scale))


# ---- The filter gallery's previews: one sample picture (sky, sun, hill,
# field), each filter applied to it, 64 x 64.
def sample_scene(size=64):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if (x - 44) ** 2 + (y - 16) ** 2 <= 64:
                pixel = (250, 210, 60)
            elif y > 40 + 8 * math.sin(x / 9.0):
                pixel = (60 + y, 140, 40)
            elif y > 44:
                pixel = (130, 90, 50)
            else:
                pixel = (90 + y * 2, 150 + y, 235)
            row.append(pixel)
        rows.append(row)
    return rows


def grey(p):
    return int(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2])


def clamp(v):
    return max(0, min(255, int(round(v))))


def per_pixel(rows, f):
    return [[tuple(clamp(c) for c in f(p)) for p in row] for row in rows]


def box_blur(rows, radius):
    size = len(rows)
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            acc, n = [0, 0, 0], 0
            for yy in range(max(0, y - radius), min(size, y + radius + 1)):
                for xx in range(max(0, x - radius), min(size, x + radius + 1)):
                    for c in range(3):
                        acc[c] += rows[yy][xx][c]
                    n += 1
            row.append(tuple(a / n for a in acc))
        out.append(row)
    return out


def warp(rows, power):
    """Radial distortion about the centre: power < 1 bulges, > 1 pinches."""
    size = len(rows)
    centre = (size - 1) / 2.0
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = (x - centre) / centre, (y - centre) / centre
            r = math.hypot(dx, dy)
            if 0 < r < 1:
                f = r ** power / r
                sx, sy = int(round(centre + dx * f * centre)), int(round(centre + dy * f * centre))
            else:
                sx, sy = x, y
            row.append(rows[sy][sx])
        out.append(row)
    return out


def filtered(kind):
    scene = sample_scene()
    if kind == "dodge":
        return per_pixel(scene, lambda p: [c + (255 - c) * 0.4 for c in p])
    if kind == "vivify":
        return per_pixel(scene, lambda p: [grey(p) + (c - grey(p)) * 1.8 for c in p])
    if kind == "greyen":
        return per_pixel(scene, lambda p: [grey(p)] * 3)
    if kind == "softness":
        return per_pixel(box_blur(scene, 2), lambda p: p)
    if kind == "sharpen":
        soft = box_blur(scene, 1)
        return [[tuple(clamp(2 * a - b) for a, b in zip(p, q)) for p, q in zip(r, s)] for r, s in zip(scene, soft)]
    if kind == "binarize":
        return per_pixel(scene, lambda p: [255 if grey(p) >= 128 else 0] * 3)
    if kind == "convex":
        return warp(scene, 1.6)
    if kind == "concave":
        return warp(scene, 0.6)
    if kind == "opposite":
        return per_pixel(scene, lambda p: [255 - c for c in p])
    if kind == "deceptive":
        return per_pixel(scene, lambda p: [p[1], p[2], p[0]])
    raise ValueError(kind)


def opaque(rows):
    return [[(r, g, b, 255) for r, g, b in row] for row in rows]


def gallery(kind):
    return opaque(filtered(kind))


PICTURES = [
    # The ribbon category: large (32 x 32) and small (16 x 16) pictures and
    # the panels' own.
    (1040, 16, 16, icon("stamp", 16), "ribbon: Clone Stamp"),
    (1041, 32, 32, icon("apply", 32), "ribbon: Save and Exit, large"),
    (1042, 16, 16, icon("bandaid", 16), "ribbon: Spot Healing Brush"),
    (1043, 16, 16, icon("brush", 16), "ribbon: Brush"),
    (1044, 32, 32, icon("brush attribute", 32), "ribbon: brush attributes, large"),
    (1045, 32, 32, icon("close", 32), "ribbon: Exit without Saving, large"),
    (1046, 16, 16, icon("bucket", 16), "ribbon: Paint Bucket"),
    (1047, 16, 16, icon("burn", 16), "ribbon: Burn"),
    (1048, 16, 16, icon("dodge", 16), "ribbon: Dodge"),
    (1049, 16, 16, icon("eraser", 16), "ribbon: Eraser"),
    (1050, 16, 16, icon("flip horizontal", 16), "ribbon: Flip Horizontally and the Images panel"),
    (1051, 16, 16, icon("flip vertical", 16), "ribbon: Flip Vertically"),
    (1052, 16, 16, icon("pencil", 16), "ribbon: Pencil (loaded, shown by no element)"),
    (1054, 16, 16, icon("slice", 16), "ribbon: Cut Out"),
    (1055, 16, 16, icon("magic", 16), "ribbon: Magic Wand and the Tools panel"),
    (1056, 16, 16, icon("pipette", 16), "ribbon: Eyedropper"),
    (1057, 16, 16, icon("polygonal", 16), "ribbon: Polygonal Lasso"),
    (1058, 16, 16, icon("replace", 16), "ribbon: Replace"),
    (1059, 16, 16, icon("lasso", 16), "ribbon: Lasso"),
    (1060, 32, 32, icon("select", 32), "ribbon: Rectangular Marquee and Color, large"),
    (1074, 16, 16, icon("paste", 16), "ribbon: Paste"),
    (1075, 16, 16, icon("copy", 16), "ribbon: Copy and the Clipboard panel"),
    (1077, 64, 64, gallery("vivify"), "filter gallery: Vivify"),
    (1078, 64, 64, gallery("binarize"), "filter gallery: Binarize"),
    (1079, 64, 64, gallery("concave"), "filter gallery: Concave"),
    (1080, 64, 64, gallery("convex"), "filter gallery: Convex"),
    (1081, 64, 64, gallery("deceptive"), "filter gallery: Deceptive Color"),
    (1082, 64, 64, gallery("dodge"), "filter gallery: Dodge"),
    (1083, 64, 64, gallery("greyen"), "filter gallery: Greyen"),
    (1084, 64, 64, gallery("opposite"), "filter gallery: Opposite"),
    (1085, 64, 64, gallery("sharpen"), "filter gallery: Sharpen"),
    (1086, 64, 64, gallery("softness"), "filter gallery: Softness"),
    (1135, 16, 16, icon("save", 16), "ribbon: Save to File"),
    (1136, 32, 32, icon("panel left", 32), "ribbon: the function panel's toggle, arrow to the left"),
    (1137, 32, 32, icon("panel right", 32), "ribbon: the function panel's toggle, arrow to the right"),
    (1139, 16, 16, icon("image", 16, PLUS), "ribbon: New Image Object"),
    (1140, 16, 16, image_from_file(16), "ribbon: Image Object From File"),
    (1179, 16, 16, icon("image", 16, PLUS), "ribbon: Add Images"),
    (1189, 16, 16, icon("view", 16), "ribbon: the View panel"),
    (1190, 16, 16, icon("filter", 16), "ribbon: the Filter panel"),
    (1191, 16, 16, icon("close", 16), "ribbon: the Close panel"),
    # The classic toolbar "EditorImage" (24 x 24), the Edit > TouchUp items
    # (16 x 16) and the Edit toolbar's button.
    (1103, 24, 24, icon("lasso", 24), "EditorImage: Lasso (no button of its own)"),
    (1104, 24, 24, icon("apply", 24), "EditorImage: Save and Exit; the colour button's picture until its swatch"),
    (1105, 24, 24, icon("close", 24), "EditorImage: Exit without Saving"),
    (1106, 24, 24, icon("brush attribute", 24), "EditorImage: brush attributes"),
    (1107, 24, 24, icon("flip horizontal", 24), "EditorImage: Flip Horizontally"),
    (1108, 24, 24, icon("flip vertical", 24), "EditorImage: Flip Vertically"),
    (1109, 24, 24, icon("replace", 24), "EditorImage: Replace"),
    (1110, 24, 24, icon("bandaid", 24), "EditorImage: Spot Healing Brush"),
    (1111, 24, 24, icon("brush", 24), "EditorImage: Brush"),
    (1112, 24, 24, icon("stamp", 24), "EditorImage: Clone Stamp"),
    (1113, 24, 24, icon("bucket", 24), "EditorImage: Paint Bucket"),
    (1114, 24, 24, icon("burn", 24), "EditorImage: Burn"),
    (1115, 24, 24, icon("dodge", 24), "EditorImage: Dodge"),
    (1116, 24, 24, icon("magic", 24), "EditorImage: Magic Wand"),
    (1117, 24, 24, icon("pipette", 24), "EditorImage: Eyedropper"),
    (1118, 24, 24, icon("polygonal", 24), "EditorImage: Polygonal Lasso (no button of its own)"),
    (1119, 24, 24, icon("pencil", 24), "EditorImage: Pencil (no button of its own)"),
    (1120, 24, 24, icon("slice", 24), "EditorImage: Cut Out"),
    (1122, 24, 24, icon("select", 24), "EditorImage: Rectangular Marquee"),
    (1123, 24, 24, icon("save", 24), "EditorImage: Save to File"),
    (1125, 24, 24, icon("paste", 24), "EditorImage: Paste"),
    (1126, 24, 24, icon("copy", 24), "EditorImage: Copy"),
    (1134, 24, 24, icon("eraser", 24), "EditorImage: Eraser"),
    (1141, 24, 24, icon("panel left", 24), "EditorImage: Show Function Panel"),
    (1142, 16, 16, image_from_file(16), "Edit > TouchUp: Image Object From File"),
    (1143, 16, 16, icon("image", 16, PLUS), "Edit > TouchUp: New Image Object"),
    (1144, 24, 24, icon("filter", 24), "EditorImage: Filter"),
    (1145, 24, 24, icon("panel right", 24), "EditorImage: Hide Function Panel"),
    (1187, 24, 24, icon("image", 24, PLUS), "Edit toolbar: Add Images"),
]


def main():
    write_resources(OUT, "make_image_png_resources.py", ("image", "editor's PNG resources."), "kImagePngResources",
                    PICTURES)


if __name__ == "__main__":
    main()
