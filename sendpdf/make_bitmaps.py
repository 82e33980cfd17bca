#!/usr/bin/env python3
"""Writes the menu images of the Windows image as 24-bit BMP files, from the
pictures that resources_posix.cc draws as rows of characters (one source for
both builds). Usage: make_bitmaps.py SOURCE ARRAY=OUT.bmp..."""
import re
import struct
import sys


def read_source(path):
    text = open(path, encoding="utf-8").read()
    palette = {key: int(argb, 16) for key, argb in
               re.findall(r"\{'(.)',\s*0x([0-9A-Fa-f]{8})\}", text)}
    return text, palette


def rows_of(text, name):
    found = re.search(r"\b" + name + r"\[\]\s*=\s*\{(.*?)\};", text, re.S)
    if not found:
        sys.exit("make_bitmaps: no array " + name)
    return re.findall(r'"([^"]*)"', found.group(1))


def bmp(rows, palette):
    height = len(rows)
    width = len(rows[0])
    if any(len(row) != width for row in rows):
        sys.exit("make_bitmaps: rows differ in length")
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for key in row:
            argb = palette.get(key, 0xFFF0F0F0)
            line += bytes((argb & 0xFF, (argb >> 8) & 0xFF, (argb >> 16) & 0xFF))
        pixels += line + bytes(stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def main():
    text, palette = read_source(sys.argv[1])
    for job in sys.argv[2:]:
        name, out = job.split("=", 1)
        with open(out, "wb") as f:
            f.write(bmp(rows_of(text, name), palette))


main()
