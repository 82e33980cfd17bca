#!/usr/bin/env python3
"""Packs the resources of a .res file (what windres -O res writes) into a
resource table: an index of 16-byte entries (identifier, type, payload offset,
payload length) and a payload area, bitmaps run-length coded, the rest zlib.

  pack_res.py RES INDEX PAYLOAD
"""
import struct
import sys
import zlib

from run_length import encode


def read_name(data, pos):
    """A numeric name (0xFFFF then the number) or a zero-terminated UTF-16 one."""
    if struct.unpack_from("<H", data, pos)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
    end = pos
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def resources(data):
    pos = 0
    while pos + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, pos)
        kind, at = read_name(data, pos + 8)
        name, at = read_name(data, at)
        body = data[pos + header:pos + header + size]
        pos = (pos + header + size + 3) & ~3
        if size and isinstance(kind, int) and isinstance(name, int):
            yield name, kind, body


def main(res, index_path, payload_path):
    index = bytearray()
    payload = bytearray()
    for name, kind, body in resources(open(res, "rb").read()):
        packed = encode(body) if kind == 2 else zlib.compress(body)
        index += struct.pack("<IIII", name, kind, len(payload), len(packed))
        payload += packed
    open(index_path, "wb").write(index)
    open(payload_path, "wb").write(payload)


if __name__ == "__main__":
    main(*sys.argv[1:4])
