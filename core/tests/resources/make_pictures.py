#!/usr/bin/env python3
"""Writes the pictures the sample resources are made of: BMP files of 1, 4
and 8 bits with their colour tables, and PNG pictures for icotool."""
import struct
import sys
import zlib
from pathlib import Path

VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (128, 128, 128), (192, 192, 192), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
       (0, 255, 255), (255, 255, 255)]


def bmp(path, width, height, bits, palette, index_at, clr_used=0):
    pitch = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray(pitch)
        for x in range(width):
            i = index_at(x, y)
            bit = x * bits
            row[bit // 8] |= i << (8 - bits - bit % 8)
        rows.append(bytes(row))
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, pitch * height, 2835, 2835, clr_used, 0)
    bits_data = b"".join(rows)
    offset = 14 + len(info) + len(table)
    head = struct.pack("<2sIHHI", b"BM", offset + len(bits_data), 0, 0, offset)
    Path(path).write_bytes(head + info + table + bits_data)


def png(path, width, height, rgba_at):
    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *rgba_at(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def main(out):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    bmp(out / "mono.bmp", 13, 7, 1, [(10, 20, 30), (250, 240, 230)], lambda x, y: (x + y) % 2)
    bmp(out / "vga.bmp", 21, 9, 4, VGA, lambda x, y: (x + 3 * y) % 16)
    grey = [(i, 255 - i, (i * 7) % 256) for i in range(200)]
    bmp(out / "ramp.bmp", 37, 11, 8, grey, lambda x, y: (x * 5 + y * 3) % 200, clr_used=200)
    # A toolbar strip of four 16 x 15 buttons in the VGA colours, the greys
    # and white among them, which the toolbar maps to the button colours.
    bmp(out / "toolbar.bmp", 64, 15, 4, VGA, lambda x, y: [0, 7, 8, 15, 9, 12][(x // 3 + y) % 6])
    # Icon pictures: binary transparency for the paletted depths, graded alpha
    # for 32 bits.
    def disc(x, y, size):
        return (x - size / 2 + 0.5) ** 2 + (y - size / 2 + 0.5) ** 2 <= (size / 2 - 1) ** 2
    png(out / "icon1.png", 32, 32, lambda x, y: (255, 255, 255, 255) if disc(x, y, 32) and (x // 4 + y // 4) % 2
        else (0, 0, 0, 255) if disc(x, y, 32) else (0, 0, 0, 0))
    png(out / "icon4.png", 32, 32, lambda x, y: VGA[(x // 4 + y) % 15 + 1] + (255,) if disc(x, y, 32) else (0, 0, 0, 0))
    png(out / "icon8.png", 32, 32, lambda x, y: (x // 4 * 32, y // 4 * 32, ((x + y) % 4) * 60, 255) if disc(x, y, 32)
        else (0, 0, 0, 0))
    png(out / "icon24.png", 32, 32, lambda x, y: (x * 8, y * 8, 255 - x * 4, 255) if disc(x, y, 32) else (0, 0, 0, 0))
    for size in (16, 32, 48):
        png(out / f"icon32_{size}.png", size, size,
            lambda x, y, s=size: (x * 255 // s, y * 255 // s, 128, min(255, (x + y) * 255 // s)))
    png(out / "pointer.png", 32, 32, lambda x, y: (0, 0, 0, 255) if x <= y < 24 and x < 12
        else (255, 255, 255, 255) if x <= y + 1 < 26 and x < 13 else (0, 0, 0, 0))


if __name__ == "__main__":
    main(sys.argv[1])
