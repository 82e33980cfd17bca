#!/usr/bin/env python3
"""Run-length coding of packed bitmap payloads, written apart from the
manager's decoder so that the tests have a second opinion.

  run_length.py encode IN OUT   runs of literals and repeats, ended by 128
  run_length.py decode IN OUT...  the decoded bytes of each IN into its OUT;
                                  prints the bytes used, one line each
"""
import sys


def encode(data):
    out = bytearray()
    i = 0
    while i < len(data):
        j = i
        while j < len(data) and j - i < 128 and data[j] == data[i]:
            j += 1
        if j - i >= 2:
            out += bytes([257 - (j - i), data[i]])
            i = j
            continue
        j = i
        while j < len(data) and j - i < 128 and not (j + 1 < len(data) and data[j] == data[j + 1]):
            j += 1
        out += bytes([j - i - 1]) + data[i:j]
        i = j
    return bytes(out + b"\x80")


def decode(data):
    """Literal runs cut short are zero-filled, a repeat without its byte
    repeats 0; answers (bytes, input bytes used)."""
    out = bytearray()
    pos = 0
    while pos < len(data) and data[pos] != 128:
        n = data[pos]
        if n < 128:
            chunk = data[pos + 1:pos + 2 + n]
            out += chunk + bytes(n + 1 - len(chunk))
            pos += n + 2
        else:
            out += bytes([data[pos + 1] if pos + 1 < len(data) else 0]) * (257 - n)
            pos += 2
    return bytes(out), min(pos + 1, len(data))


if __name__ == "__main__":
    command, files = sys.argv[1], sys.argv[2:]
    for source, target in zip(files[::2], files[1::2]):
        data = open(source, "rb").read()
        if command == "encode":
            open(target, "wb").write(encode(data))
        else:
            decoded, used = decode(data)
            open(target, "wb").write(decoded)
            print(used)
