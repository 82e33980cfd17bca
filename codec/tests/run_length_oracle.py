"""An independent RunLength and ASCII85 check for the codec tests.

For each <dir>/in_N.bin: decodes our RunLength output rl_N.bin and compares it
with the input; compares our ASCII85 text a85_N.txt (line breaks and "~>"
removed) with Python's base64.a85encode; writes py_rl_N.bin, the input in
RunLength as a plain greedy encoder writes it, for the C++ side to decode.
Prints "ok N" or the first mismatch, and exits non-zero on a mismatch.
"""
import base64
import glob
import os
import sys


def rl_decode(data):
    """The decoded bytes, and whether the end marker is the last byte."""
    out = bytearray()
    i = 0
    while i < len(data):
        n = data[i]
        if n == 128:
            return bytes(out), i == len(data) - 1
        if n < 128:
            out += data[i + 1:i + 2 + n]
            i += n + 2
        else:
            out += data[i + 1:i + 2] * (257 - n)
            i += 2
    return bytes(out), False


def rl_encode(data):
    out = bytearray()
    i = 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 128 and data[i + run] == data[i]:
            run += 1
        if run >= 3:
            out += bytes([257 - run, data[i]])
            i += run
            continue
        start = i
        while i < len(data) and i - start < 128:
            if i + 2 < len(data) and data[i] == data[i + 1] == data[i + 2]:
                break
            i += 1
        out += bytes([i - start - 1]) + data[start:i]
    out.append(128)
    return bytes(out)


def main(folder):
    count = 0
    for path in sorted(glob.glob(os.path.join(folder, "in_*.bin"))):
        n = path[len(os.path.join(folder, "in_")):-4]
        data = open(path, "rb").read()
        ours = open(os.path.join(folder, "rl_%s.bin" % n), "rb").read()
        decoded, ended = rl_decode(ours)
        if decoded != data or not ended:
            print("RunLength mismatch in case %s" % n)
            return 1
        text = open(os.path.join(folder, "a85_%s.txt" % n), "rb").read()
        if not text.endswith(b"~>"):
            print("ASCII85 case %s lacks ~>" % n)
            return 1
        if text[:-2].replace(b"\r\n", b"") != base64.a85encode(data):
            print("ASCII85 mismatch in case %s" % n)
            return 1
        if any(len(line) > 80 for line in text.split(b"\r\n")):
            print("ASCII85 line too long in case %s" % n)
            return 1
        open(os.path.join(folder, "py_rl_%s.bin" % n), "wb").write(rl_encode(data))
        count += 1
    print("ok %d" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
