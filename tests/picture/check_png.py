#!/usr/bin/env python3
"""A second PNG reader, independent of Qt and libpng: checks a PNG file's chunks and their
CRC-32s, inflates its IDAT data with zlib, undoes each row's filter and compares the pixels
with the bytes expected (rows of red, green, blue and, with alpha, alpha).
Usage: check_png.py FILE.png EXPECTED.raw [FILE.png EXPECTED.raw ...]; exit 0 when every file
matches, 1 (each failure named, with its reason) if not."""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def pixels(png):
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, header, idat = 8, None, b""
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        data = png[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", png[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + data) != crc:
            raise ValueError(f"bad CRC in {kind!r}")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", data)
        elif kind == b"IDAT":
            idat += data
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour, compression, filtering, interlace = header
    if depth != 8 or colour not in (2, 6) or (compression, filtering, interlace) != (0, 0, 0):
        raise ValueError(f"unexpected header {header}")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    out, prior = bytearray(), bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            predicted = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            row[i] = (row[i] + predicted) & 0xFF
        out += row
        prior = row
    return bytes(out)


def check(png_path, raw_path):
    with open(png_path, "rb") as f:
        got = pixels(f.read())
    with open(raw_path, "rb") as f:
        want = f.read()
    if got != want:
        raise ValueError(f"pixels differ: {len(got)} bytes read, {len(want)} expected")


def main(args):
    failed = 0
    for png_path, raw_path in zip(args[0::2], args[1::2]):
        try:
            check(png_path, raw_path)
        except (ValueError, IndexError, zlib.error, struct.error) as e:
            print(f"{png_path}: {e}")
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
