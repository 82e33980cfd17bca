"""Prints the outline of every glyph of a font as fontTools reads it, for the
glyph outline tests to compare with their own.

Usage: font_outlines.py FONT [FACE_INDEX [AXIS=VALUE,...]]
Output: "upem N", then one line per glyph index: the index, then "M x y",
"L x y" and "C x y" points in font units and "Z" after each closed figure.
Quadratic segments become cubics by the engine's rule (c1 = p0 + (c - p0) *
2 / 3, c2 = c + (e - c) / 3); a figure is closed by a line to its start as
FreeType closes it (a CFF figure only when it does not end there, a TrueType
figure ending on the curve always); figures of one point draw nothing and
are left out, as the engine drops them.
"""

import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont


class RulePen(BasePen):
    def __init__(self, glyph_set, keep_zero_lines):
        super().__init__(glyph_set)
        self.keep_zero_lines = keep_zero_lines
        self.items = []
        self.figure = []
        self.start = None

    def _moveTo(self, pt):
        self.flush()
        self.start = pt
        self.figure = [("M", pt)]

    def _lineTo(self, pt):
        if self.keep_zero_lines or pt != self._getCurrentPoint():
            self.figure.append(("L", pt))

    def _curveToOne(self, p1, p2, p3):
        self.figure += [("C", p1), ("C", p2), ("C", p3)]

    def _qCurveToOne(self, p1, p2):
        p0 = self._getCurrentPoint()
        c1 = (p0[0] + (p1[0] - p0[0]) * 2 / 3, p0[1] + (p1[1] - p0[1]) * 2 / 3)
        c2 = (p1[0] + (p2[0] - p1[0]) / 3, p1[1] + (p2[1] - p1[1]) / 3)
        self.figure += [("C", c1), ("C", c2), ("C", p2)]

    def _closePath(self):
        if self.figure and self.figure[-1][1] != self.start:
            self.figure.append(("L", self.start))
        self.flush()

    def _endPath(self):
        self._closePath()

    def flush(self):
        points = [point for _, point in self.figure]
        if len(points) in (2, 4) and all(point == points[0] for point in points):
            self.figure = []  # a figure of one point
        if len(self.figure) > 1:
            for kind, (x, y) in self.figure:
                self.items.append("%s %r %r" % (kind, float(x), float(y)))
            self.items.append("Z")
        self.figure = []


def draw_truetype(glyph, glyf, pen):
    """Draws a TrueType glyph (components placed, point matching included)
    from the start FreeType takes: point 0 when it is on the curve, else the
    last point when it is, else the midpoint of the two; the curves are the
    same from any start."""
    coordinates, ends, flags = glyph.getCoordinates(glyf)
    start = 0
    for end in ends:
        points = [tuple(p) for p in coordinates[start:end + 1]]
        on = [bool(f & 1) for f in flags[start:end + 1]]
        start = end + 1
        if not on[0]:
            if on[-1]:
                points, on = points[-1:] + points[:-1], on[-1:] + on[:-1]
            else:
                middle = ((points[-1][0] + points[0][0]) / 2, (points[-1][1] + points[0][1]) / 2)
                points, on = [middle] + points, [True] + on
        pen.moveTo(points[0])
        off = []
        for point, is_on in zip(points[1:], on[1:]):
            if not is_on:
                off.append(point)
            elif off:
                pen.qCurveTo(*off, point)
                off = []
            else:
                pen.lineTo(point)
        if off:
            pen.qCurveTo(*off, points[0])
        else:
            pen.lineTo(points[0])  # FreeType closes with a line, also one of no length
        pen.closePath()


def main():
    path = sys.argv[1]
    index = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    font = TTFont(path, fontNumber=index, lazy=True)
    if len(sys.argv) > 3:
        from fontTools.varLib.instancer import instantiateVariableFont
        location = {}
        for item in sys.argv[3].split(","):
            tag, value = item.split("=")
            location[tag] = float(value)
        font = instantiateVariableFont(font, location)
    glyph_set = font.getGlyphSet()
    out = ["upem %d" % font["head"].unitsPerEm]
    for gid, name in enumerate(font.getGlyphOrder()):
        # FreeType's CFF engine skips lines of no length; its TrueType loader
        # keeps them.
        pen = RulePen(glyph_set, "glyf" in font)
        if "glyf" in font:
            draw_truetype(font["glyf"][name], font["glyf"], pen)
        else:
            glyph_set[name].draw(pen)
        pen.flush()
        out.append(" ".join([str(gid)] + pen.items))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
