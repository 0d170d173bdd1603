#!/usr/bin/python3
"""Pictures smaller than the icon are enlarged by taking, for each icon pixel, the picture pixel
under its centre. Pillow's nearest-neighbour resize samples pixel centres the same way and is an
independent model: every icon pixel icogen-convert writes must equal Pillow's.

Usage: enlarge_matches_pillow.py ICOGEN_CONVERT WORK_FOLDER
"""
import os
import random
import struct
import subprocess
import sys

from PIL import Image

convert, work = sys.argv[1], sys.argv[2]
os.makedirs(work, exist_ok=True)


def icon_images(data):
    """(side, rows top-down as lists of (r, g, b)) for each image of a 24-bit icon file."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert (reserved, kind) == (0, 1), "not an icon file"
    images = []
    for i in range(count):
        w, h, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        side = w or 256
        header_size, bw, bh, _, bits = struct.unpack_from("<IiiHH", data, offset)
        assert bw == side and bh == 2 * side and bits == 24
        pixels = offset + header_size
        rows = []
        for y in range(side):
            start = pixels + (side - 1 - y) * side * 3  # rows are stored bottom-up
            rows.append([(data[start + 3 * x + 2], data[start + 3 * x + 1], data[start + 3 * x])
                         for x in range(side)])
        images.append((side, rows))
    return images


rng = random.Random(20261212)
cases = [(3, 3), (3, 1), (1, 7), (5, 2), (7, 13), (13, 31), (16, 9), (2, 16), (11, 11), (31, 30)]
checked = 0
for n, (w, h) in enumerate(cases):
    picture = Image.new("RGB", (w, h))
    picture.putdata([(rng.randrange(256), rng.randrange(256), rng.randrange(256))
                     for _ in range(w * h)])
    for ext in ("bmp", "png"):
        path = os.path.join(work, f"small{n}.{ext}")
        picture.save(path)
        icon = os.path.join(work, f"small{n}-{ext}.ico")
        subprocess.run([convert, "--force", "--size", "16,32", "-o", icon, path], check=True)
        with open(icon, "rb") as f:
            images = icon_images(f.read())
        for side, rows in images:
            if w > side or h > side:
                continue  # that axis shrinks by area averaging, another model's business
            model = picture.resize((side, side), Image.NEAREST)
            for y in range(side):
                for x in range(side):
                    want = model.getpixel((x, y))
                    if rows[y][x] != want:
                        sys.exit(f"{w}x{h} {ext} at {side}: pixel {x},{y} is {rows[y][x]}, "
                                 f"Pillow's nearest gives {want}")
            checked += 1
if checked < len(cases) * 2:
    sys.exit(f"only {checked} images were compared")
print(f"{checked} enlarged images equal Pillow's nearest on pixel centres")
