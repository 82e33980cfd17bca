"""decode_image on bit-field BMPs made here, against ImageMagick's reading of
the same files: every mask layout with 8-, 6- and 5-bit fields, in each header
size that carries masks, written as PNG with the alpha kept where the header
has an alpha mask. A 1-bit alpha is 255 where set (ImageMagick gives 128).

Usage: decode_image_bmp_alpha.py DECODE_IMAGE SCRATCH_FOLDER"""
import os
import random
import struct
import subprocess
import sys

LAYOUTS = [  # name, bits, red, green, blue, alpha masks
    ("BGRA bytes", 32, (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)),
    ("RGBA bytes", 32, (0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000)),
    ("ABGR bytes", 32, (0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF)),
    ("RGB high", 32, (0xFF000000, 0x00FF0000, 0x0000FF00, 0)),
    ("5-6-5", 16, (0xF800, 0x07E0, 0x001F, 0)),
    ("1-5-5-5", 16, (0x7C00, 0x03E0, 0x001F, 0x8000)),
]
WIDTH, HEIGHT = 23, 4


def bmp(bits, header_size, masks, pixels):
    row_bytes = (bits * WIDTH + 31) // 32 * 4
    data = b""
    for y in range(HEIGHT):
        row = b"".join(struct.pack("<I" if bits == 32 else "<H", p) for p in pixels[y * WIDTH:(y + 1) * WIDTH])
        data += row + b"\0" * (row_bytes - len(row))
    header = struct.pack("<IiiHHIIiiII", header_size, WIDTH, HEIGHT, 1, bits, 3, len(data), 2835, 2835, 0, 0)
    if header_size == 40:
        extra = struct.pack("<III", *masks[:3])
    else:
        extra = b""
        header += struct.pack("<IIII", *masks)[:header_size - 40]
        header += b"\0" * (header_size - len(header))
    offset = 14 + len(header) + len(extra)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + extra + data


def rgba(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout


def main():
    decode_image, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(3)
    failures = 0
    for name, bits, masks in LAYOUTS:
        pixels = [rng.getrandbits(bits) for _ in range(WIDTH * HEIGHT)]
        pixels[:4] = masks
        for header_size in (40, 52, 56, 108, 124):
            alpha = header_size >= 56 and masks[3] != 0
            source = os.path.join(folder, "in.bmp")
            out = os.path.join(folder, "out.png")
            with open(source, "wb") as f:
                f.write(bmp(bits, header_size, masks if header_size >= 56 else masks[:3] + (0,), pixels))
            if os.path.exists(out):
                os.remove(out)
            subprocess.run([decode_image, source, out], check=True, capture_output=True)
            expected, got = bytearray(rgba(source)), rgba(out)
            for i in range(3, len(expected), 4):
                if not alpha:
                    expected[i] = 255
                elif masks[3] == 0x8000:
                    expected[i] = 255 if expected[i] else 0
            if bytes(expected) != got:
                failures += 1
                print("%s, %d-byte header: decode_image differs from ImageMagick" % (name, header_size))
    print("%d layouts and header sizes compared, %d differ" % (len(LAYOUTS) * 5, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
