#!/usr/bin/env python3
"""Whether two 8-bit PNG files hold the same image: size, palette and rows, however each was
compressed. Usage: same_pixels.py A.png B.png (status 0 when they do)."""
import struct
import sys
import zlib


def image(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    chunks, at = {}, 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, []).append(data[at + 8:at + 8 + length])
        at += 12 + length
    header = chunks[b"IHDR"][0]
    return header, b"".join(chunks.get(b"PLTE", [])), zlib.decompress(b"".join(chunks[b"IDAT"]))


a, b = image(sys.argv[1]), image(sys.argv[2])
sys.exit(0 if a == b else f"{sys.argv[1]} and {sys.argv[2]} differ")
