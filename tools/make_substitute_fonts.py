#!/usr/bin/python3
"""Makes the two built-in substitute fonts, data/fonts/ZelvoSerif.ttf and
data/fonts/ZelvoSans.ttf: variable fonts with a weight axis first and a width
axis second, derived from Liberation Serif and Liberation Sans (SIL Open Font
License 1.1; renamed, as the licence asks of a modified version, since
"Liberation" is a reserved font name).

The axes take design units as a multiple-master font's do, so they carry
foundry tags ('WGHT', 'WDTH') rather than the registered ones: the weight
axis is in weight units (the serif's in four fifths of them: the font mapper
hands the serif substitute weight * 4 / 5), the width axis in ten-thousandths
of the regular width, fine enough that a whole coordinate sets an advance to
within a thousandth of an em. The fonts have 1000 units per em, so advances
are whole thousandths.

Masters, all point-compatible with the regular font they come from:
- weight: every point of every contour moved along the outline's outward
  normal (a miter offset of the two edges at the point), so strokes grow or
  shrink on both sides and no point is added or lost; the glyph keeps its side
  bearings (it moves right by the offset and its advance grows by twice it);
- width: every x coordinate, advance and component offset scaled, so that a
  glyph's advance is proportional to the width coordinate and
  interpolates linearly over the whole axis.
The repertoire is the Windows-1252 one; hinting and layout tables are left
out.

Usage: make_substitute_fonts.py [OUTPUT_FOLDER] (default data/fonts beside
this script). Needs python3-fonttools and fonts-liberation2. The output is the
same byte for byte on every run.
"""

import io
import math
import os
import sys

from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor
from fontTools.subset import Options, Subsetter
from fontTools.ttLib import TTFont
from fontTools.ttLib.scaleUpem import scale_upem
from fontTools import varLib

SOURCE_FOLDER = "/usr/share/fonts/truetype/liberation2"

# family, PostScript name, source file, weight axis (minimum, default,
# maximum), offset per side in font units at each end of the weight axis.
FONTS = [
    ("Zelvo Serif", "ZelvoSerif", "LiberationSerif-Regular.ttf", (240, 320, 720), (-9, 44)),
    ("Zelvo Sans", "ZelvoSans", "LiberationSans-Regular.ttf", (300, 400, 900), (-9, 44)),
]
WIDTH_AXIS = (5000, 10000, 20000)  # ten-thousandths of the regular width
UNITS_PER_EM = 1000


def windows_1252_unicodes():
    unicodes = set()
    for byte in range(0x20, 0x100):
        try:
            unicodes.add(ord(bytes([byte]).decode("cp1252")))
        except UnicodeDecodeError:
            pass  # the five bytes that code page leaves undefined
    return sorted(unicodes)


def copy_font(font):
    data = io.BytesIO()
    font.save(data)
    data.seek(0)
    return TTFont(data, recalcTimestamp=False)


def subset(path):
    font = TTFont(path, recalcTimestamp=False)
    options = Options()
    options.layout_features = []
    options.hinting = False
    options.notdef_outline = True
    options.recalc_timestamp = False
    options.name_IDs = [0, 13, 14]
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "kern", "FFTM", "gasp", "DSIG"]
    subsetter = Subsetter(options)
    subsetter.populate(unicodes=windows_1252_unicodes())
    subsetter.subset(font)
    scale_upem(font, UNITS_PER_EM)
    return copy_font(font)


def contour_ranges(glyph):
    start = 0
    for end in glyph.endPtsOfContours:
        yield start, end + 1
        start = end + 1


def signed_area(coordinates, glyph):
    area = 0.0
    for start, end in contour_ranges(glyph):
        for i in range(start, end):
            x0, y0 = coordinates[i]
            x1, y1 = coordinates[start + (i + 1 - start) % (end - start)]
            area += x0 * y1 - x1 * y0
    return area / 2


def unit(dx, dy):
    length = math.hypot(dx, dy)
    return (dx / length, dy / length) if length else (0.0, 0.0)


def offset_outline(glyph, dx, dy):
    """Moves every point by the miter offset of its two edges: dx across
    vertical strokes, dy across horizontal ones. Positive grows the fill."""
    coordinates = list(glyph.coordinates)
    # Outer contours run clockwise in TrueType (negative area): the fill is on
    # the right, outward is the left normal. The other way round otherwise.
    side = 1.0 if signed_area(coordinates, glyph) < 0 else -1.0
    moved = []
    for start, end in contour_ranges(glyph):
        count = end - start
        for i in range(start, end):
            px, py = coordinates[i]
            prev = next_ = None
            for k in range(1, count):
                qx, qy = coordinates[start + (i - start - k) % count]
                if (qx, qy) != (px, py):
                    prev = (qx, qy)
                    break
            for k in range(1, count):
                qx, qy = coordinates[start + (i - start + k) % count]
                if (qx, qy) != (px, py):
                    next_ = (qx, qy)
                    break
            if prev is None or next_ is None:
                moved.append((px, py))
                continue
            u1 = unit(px - prev[0], py - prev[1])
            u2 = unit(next_[0] - px, next_[1] - py)
            n1 = (-u1[1] * side, u1[0] * side)
            n2 = (-u2[1] * side, u2[0] * side)
            denominator = 1.0 + n1[0] * n2[0] + n1[1] * n2[1]
            mx, my = n1[0] + n2[0], n1[1] + n2[1]
            if denominator < 0.25:  # a spike: limit the miter to twice the offset
                mx, my = unit(mx, my)
                mx, my = mx * 2, my * 2
            else:
                mx, my = mx / denominator, my / denominator
            moved.append((px + mx * dx, py + my * dy))
    return moved


def make_weight_master(regular, offset):
    font = copy_font(regular)
    glyf, hmtx = font["glyf"], font["hmtx"]
    dy = offset / 2
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        advance, _ = hmtx[name]
        if glyph.isComposite():
            pass  # its components move with their own glyphs
        elif glyph.numberOfContours > 0:
            moved = offset_outline(glyph, offset, dy)
            glyph.coordinates = type(glyph.coordinates)(
                [(round(x + offset), round(y)) for x, y in moved])
        if advance:
            advance += 2 * offset
        hmtx[name] = (advance, 0)
    return finish_master(font)


def make_width_master(regular, width):
    font = copy_font(regular)
    glyf, hmtx = font["glyf"], font["hmtx"]
    scale = width / WIDTH_AXIS[1]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        advance, _ = hmtx[name]
        if glyph.isComposite():
            for component in glyph.components:
                component.x = round(component.x * scale)
        elif glyph.numberOfContours > 0:
            glyph.coordinates = type(glyph.coordinates)(
                [(round(x * scale), y) for x, y in glyph.coordinates])
        hmtx[name] = (round(advance * scale), 0)
    return finish_master(font)


def finish_master(font):
    """Side bearings equal to each glyph's left edge, as TrueType expects."""
    glyf, hmtx = font["glyf"], font["hmtx"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        advance, _ = hmtx[name]
        hmtx[name] = (advance, getattr(glyph, "xMin", 0) if glyph.numberOfContours else 0)
    return copy_font(font)


def rename(font, family, postscript):
    names = font["name"]
    kept = {record.nameID: record.toUnicode() for record in names.names if record.nameID in (0, 13, 14)}
    names.names = []
    texts = {
        0: kept.get(0, ""),
        1: family,
        2: "Regular",
        3: "Zelvo: " + postscript + " 1.0",
        4: family,
        5: "Version 1.0",
        6: postscript,
        10: ("Variable weight and width substitute derived from the Liberation fonts 2.1 "
             "by tools/make_substitute_fonts.py; not the original font software."),
        13: kept.get(13, ""),
        14: kept.get(14, ""),
    }
    for name_id, text in texts.items():
        if text:
            names.setName(text, name_id, 3, 1, 0x409)
            names.setName(text, name_id, 1, 0, 0)
    return names


def build(family, postscript, source, weight_axis, offsets):
    regular = subset(os.path.join(SOURCE_FOLDER, source))
    light, heavy = offsets
    masters = [
        ("regular", regular, weight_axis[1], WIDTH_AXIS[1]),
        ("light", make_weight_master(regular, light), weight_axis[0], WIDTH_AXIS[1]),
        ("heavy", make_weight_master(regular, heavy), weight_axis[2], WIDTH_AXIS[1]),
        ("narrow", make_width_master(regular, WIDTH_AXIS[0]), weight_axis[1], WIDTH_AXIS[0]),
        ("wide", make_width_master(regular, WIDTH_AXIS[2]), weight_axis[1], WIDTH_AXIS[2]),
    ]
    document = DesignSpaceDocument()
    for tag, name, (minimum, default, maximum) in (("WGHT", "Weight", weight_axis), ("WDTH", "Width", WIDTH_AXIS)):
        axis = AxisDescriptor()
        axis.tag, axis.name = tag, name
        axis.minimum, axis.default, axis.maximum = minimum, default, maximum
        axis.labelNames = {"en": name}
        document.addAxis(axis)
    for master_name, font, weight, width in masters:
        source_descriptor = SourceDescriptor()
        source_descriptor.font = font
        source_descriptor.name = master_name
        source_descriptor.location = {"Weight": weight, "Width": width}
        document.addSource(source_descriptor)
    font, _, _ = varLib.build(document, exclude=["STAT"], optimize=True)
    font.recalcTimestamp = False
    rename(font, family, postscript)
    # Axis names and the default instance point at name records of our own.
    names = font["name"]
    for axis in font["fvar"].axes:
        axis.axisNameID = names.addName(axis.axisTag == "WGHT" and "Weight" or "Width", minNameID=256)
    for instance in font["fvar"].instances:
        instance.subfamilyNameID = 2
    font["OS/2"].achVendID = "ZLVO"
    return font


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "fonts")
    os.makedirs(folder, exist_ok=True)
    for family, postscript, source, weight_axis, offsets in FONTS:
        font = build(family, postscript, source, weight_axis, offsets)
        data = io.BytesIO()
        font.save(data)
        with open(os.path.join(folder, postscript + ".ttf"), "wb") as out:
            out.write(data.getvalue())


if __name__ == "__main__":
    main()
