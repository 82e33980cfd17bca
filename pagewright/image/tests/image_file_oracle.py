#!/usr/bin/python3
"""What an opened image file must give, from Pillow and the file's own bytes.

image_file_oracle.py FILE REFERENCE OUT prints "WIDTH HEIGHT XDPI YDPI" and
writes REFERENCE's pixels to OUT as RGBA. The dots per inch follow the
editor's rule: no or a unitless resolution gives 96 x 96, per-centimetre
values are divided by 0.3937 and per-metre ones by 39.37 (truncated), and a
result below 1 becomes 96.
"""
import struct
import sys

from PIL import Image


def dpi(x, y, unit):
    """unit: 0 none, 1 inch, 2 centimetre, 3 metre."""
    if unit == 0:
        return 96, 96
    if unit == 2:
        x, y = int(x / 0.3937), int(y / 0.3937)
    elif unit == 3:
        x, y = int(x / 39.37), int(y / 39.37)
    return (x if x >= 1 else 96), (y if y >= 1 else 96)


def png_resolution(data):
    at = data.find(b"pHYs")
    if at < 0:
        return 0, 0, 0
    x, y, unit = struct.unpack(">IIB", data[at + 4:at + 13])
    return x, y, 3 if unit == 1 else 0


def resolution(path, image):
    data = open(path, "rb").read()
    if data[:2] == b"BM":
        x, y = struct.unpack("<ii", data[38:46])
        return dpi(x, y, 3) if x >= 2 and y >= 2 else (96, 96)
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        x, y, unit = png_resolution(data)
        return dpi(x, y, unit) if x >= 2 and y >= 2 else (96, 96)
    if data[:3] == b"\xff\xd8\xff":
        unit = image.info.get("jfif_unit", 0)
        x, y = image.info.get("jfif_density", (0, 0))
        return dpi(x, y, unit) if x >= 2 and y >= 2 else (96, 96)
    if data[:2] in (b"II", b"MM"):
        tags = image.tag_v2
        if 282 not in tags or 283 not in tags:
            return 96, 96
        x, y = float(tags[282]), float(tags[283])
        unit = {1: 0, 2: 1, 3: 2}.get(tags.get(296, 2), 0)
        rx, ry = int(x + 0.5), int(y + 0.5)
        if rx >= 2 and ry >= 2:
            return dpi(rx, ry, unit)
        tx, ty = int(x), int(y)
        return dpi(tx, ty, unit if tx >= 1 and ty >= 1 else 0)
    return 96, 96


def main():
    path, reference, out = sys.argv[1:4]
    image = Image.open(path)
    x, y = resolution(path, image)
    pixels = Image.open(reference)
    pixels.seek(0)
    rgba = pixels.convert("RGBA")
    open(out, "wb").write(rgba.tobytes())
    print(rgba.width, rgba.height, x, y)


main()
