#!/usr/bin/env python3
"""Writes the large pictures the benchmarks use, streaming, so that making them needs little
memory.

  make_picture.py huge-png PATH   20000x20000 RGB PNG (400 Mpx, about 69 MiB): a colour ramp in
                                  steps of 16 pixels, shifted from row to row, so that it
                                  compresses about as well as a large chart or screenshot would
  make_picture.py big-bmp PATH    24-bit BMP, 18000 pixels wide, with as many rows as fit under
                                  1 GiB (19884 rows, 1 GiB less 5,770 bytes): the largest
                                  picture file the program reads
"""
import os
import struct
import sys
import zlib


def huge_png(path):
    w = h = 20000

    def chunk(f, kind, data):
        f.write(struct.pack(">I", len(data)) + kind + data)
        f.write(struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    ramp = bytearray()
    for x in range(2 * w):
        step = x // 16
        ramp += bytes(((step * 7) & 255, (step * 3 + 40) & 255, (x // 1280 * 9) & 255))
    ramp = bytes(ramp)
    with open(path + ".part", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        chunk(f, b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
        z = zlib.compressobj(6)
        pending = bytearray()
        for y in range(h):
            s = (y * 5) % w
            pending += b"\x00" + ramp[s * 3:(s + w) * 3]
            if len(pending) > (8 << 20):
                out = z.compress(bytes(pending))
                pending.clear()
                if out:
                    chunk(f, b"IDAT", out)
        out = z.compress(bytes(pending)) + z.flush()
        chunk(f, b"IDAT", out)
        chunk(f, b"IEND", b"")
    os.replace(path + ".part", path)


def big_bmp(path):
    limit = 1 << 30  # the program's read limit
    w = 18000
    stride = (w * 3 + 3) & ~3
    h = (limit - 54) // stride
    size = 54 + stride * h
    assert size < limit
    # Rows of blue-green-red ramps; a handful of distinct rows, repeated in bands.
    rows = []
    for k in range(16):
        row = bytearray()
        for x in range(w):
            row += bytes(((x // 64 + k * 9) & 255, (x // 32) & 255, (k * 16) & 255))
        row += b"\0" * (stride - 3 * w)
        rows.append(bytes(row))
    with open(path + ".part", "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", size, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, stride * h, 2835, 2835, 0, 0))
        band = 64
        for y in range(0, h, band):
            k = (y // band) % 16
            f.write(rows[k] * min(band, h - y))
    os.replace(path + ".part", path)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("huge-png", "big-bmp"):
        sys.exit(__doc__)
    {"huge-png": huge_png, "big-bmp": big_bmp}[sys.argv[1]](sys.argv[2])
