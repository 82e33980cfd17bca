#!/usr/bin/env python3
"""Enciphers (or deciphers) the standard input with RC4 under the key given
as text, to the standard output, as the host editor's language files are
stored. A second RC4, apart from the project's, for demonstrations and tests.
Usage: rc4.py KEY < IN > OUT"""
import sys


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


sys.stdout.buffer.write(rc4(sys.argv[1].encode("utf-8"), sys.stdin.buffer.read()))
