#!/usr/bin/python3
"""Modern icons checked by readers that are not icogen's: Pillow opens every size, `icotool -l`
lists them all, ImageMagick's `identify` reads them all, and each image matches an independent
model of the scaling (a premultiplied area average of the decoded picture written here in plain
Python, the pixel under each centre when enlarging) within a mean of 3 levels a channel, both over mid-grey. Transparent
corners of a logo must stay alpha 0 with their AND-mask bit set.

    check_readers.py MODERN_ICON_TOOL WORK_FOLDER CORPUS_FOLDER

Source pictures are drawn here with Pillow, plus a few from the shared corpus.
"""
import io
import math
import os
import shutil
import struct
import subprocess
import sys

from PIL import Image, ImageDraw

TOOL, WORK, CORPUS = sys.argv[1], sys.argv[2], sys.argv[3]
APP_SIZES = [16, 24, 32, 48, 64, 128, 256]
MAX_MEAN_ERROR = 3.0
failures = []
worst = [0.0, ""]


def fail(message):
    failures.append(message)
    print("FAIL:", message)


# --- Pictures ---------------------------------------------------------------------------------

def make_sources():
    sources = {}
    # A logo: a green disc with a half-transparent red bar, on transparent corners, 300 x 200.
    logo = Image.new("RGBA", (300, 200), (0, 0, 0, 0))
    draw = ImageDraw.Draw(logo)
    draw.ellipse((60, 10, 240, 190), fill=(20, 200, 60, 255))
    draw.rectangle((0, 90, 299, 110), fill=(255, 0, 0, 128))
    sources["logo.png"] = logo
    # A photo-like opaque picture with fine detail, 640 x 480.
    photo = Image.new("RGB", (640, 480))
    photo.putdata([((x * 255) // 639, (y * 255) // 479, ((x // 8 + y // 8) % 2) * 255)
                   for y in range(480) for x in range(640)])
    sources["photo.jpg"] = photo
    # A GIF with a transparent colour, 120 x 80 (wide).
    gif = Image.new("P", (120, 80), 0)
    gif.putpalette([0, 0, 0, 255, 255, 0, 0, 0, 255] + [0] * (256 * 3 - 9))
    gd = ImageDraw.Draw(gif)
    gd.rectangle((20, 10, 99, 69), fill=1)
    gd.ellipse((40, 20, 79, 59), fill=2)
    sources["trans.gif"] = gif
    paths = {}
    for name, im in sources.items():
        path = os.path.join(WORK, name)
        if name.endswith(".gif"):
            im.save(path, transparency=0)
        else:
            im.save(path)
        paths[name] = path
    svg = os.path.join(WORK, "logo.svg")
    with open(svg, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 200">'
                '<circle cx="150" cy="100" r="90" fill="#14c83c"/>'
                '<rect x="0" y="90" width="300" height="20" fill="#f00" fill-opacity="0.5"/>'
                '</svg>')
    paths["logo.svg"] = svg
    for name in ["pngsuite/png/basn6a08.png", "pillow/bmp/q/rgba32.bmp", "gdk-pixbuf/aero.gif",
                 "image-rs/images/jpg/progressive/test.jpg", "image-rs/images/jpg/portrait_2.jpg",
                 "image-rs/images/ico/images/bmp-32bpp-alpha.ico"]:
        path = os.path.join(CORPUS, name)
        if os.path.exists(path):
            paths["corpus:" + name] = path
        else:
            fail("corpus picture missing: " + path)
    return paths


# --- The independent model --------------------------------------------------------------------

def contain_placement(w, h, side):
    longer, shorter = max(w, h), min(w, h)
    other = max(1, (2 * shorter * side + longer) // (2 * longer))
    other = min(other, side)
    if w >= h:
        return 0, (side - other) // 2, side, other
    return (side - other) // 2, 0, other, side


def axis_taps(n_src, begin, length, n_dst):
    """For each destination pixel along one axis: (source index, weight) pairs. Shrinking: the
    exact length of the destination pixel's span each source pixel covers. Growing: the one
    source pixel under the destination pixel's centre."""
    taps = []
    if n_dst > length:
        for i in range(n_dst):
            centre = begin + (i + 0.5) * length / n_dst
            taps.append([(min(max(int(math.floor(centre)), 0), n_src - 1), 1.0)])
        return taps
    scale = length / n_dst
    for i in range(n_dst):
        a, b = begin + i * scale, begin + (i + 1) * scale
        row = []
        for s in range(int(math.floor(a)), min(int(math.ceil(b)), n_src)):
            covered = min(b, s + 1) - max(a, s)
            if covered > 1e-12:
                row.append((s, covered))
        taps.append(row)
    return taps


_premultiplied = {}


def premultiplied(im):
    """Rows of (r*a, g*a, b*a, a) a pixel, a in 0..1; kept for the next size of the picture."""
    if id(im) not in _premultiplied:
        w, h = im.size
        raw = im.tobytes()
        rows = []
        for y in range(h):
            row = []
            for i in range(4 * y * w, 4 * (y + 1) * w, 4):
                a = raw[i + 3] / 255.0
                row.append((raw[i] * a, raw[i + 1] * a, raw[i + 2] * a, a))
            rows.append(row)
        _premultiplied.clear()
        _premultiplied[id(im)] = (im, rows)
    return _premultiplied[id(im)][1]


def resample(im, size, box):
    """Box (x0, y0, x1, y1) of an RGBA picture scaled to size: colours premultiplied by alpha,
    averaged over the exact area each destination pixel covers (or the pixel under its centre
    where an axis grows), then divided by the averaged alpha again."""
    x0, y0, x1, y1 = box
    dw, dh = size
    w, h = im.size
    pre = premultiplied(im)
    xt = axis_taps(w, x0, x1 - x0, dw)
    yt = axis_taps(h, y0, y1 - y0, dh)
    needed = sorted({s for taps in yt for s, _ in taps})
    horizontal = {}
    for y in needed:
        src = pre[y]
        out = []
        for taps in xt:
            total = sum(wt for _, wt in taps)
            acc = [0.0, 0.0, 0.0, 0.0]
            for s, wt in taps:
                p = src[s]
                for k in range(4):
                    acc[k] += p[k] * wt
            out.append([v / total for v in acc])
        horizontal[y] = out
    result = bytearray()
    for taps in yt:
        total = sum(wt for _, wt in taps)
        for x in range(dw):
            acc = [0.0, 0.0, 0.0, 0.0]
            for s, wt in taps:
                p = horizontal[s][x]
                for k in range(4):
                    acc[k] += p[k] * wt
            a = acc[3] / total
            colour = [min(255, max(0, round(acc[k] / acc[3]))) if acc[3] > 0 else 0
                      for k in range(3)]
            result += bytes(colour + [min(255, max(0, round(a * 255)))])
    return Image.frombytes("RGBA", (dw, dh), bytes(result))


def model(decoded, declared, side, fit):
    w, h = declared
    sx, sy = decoded.width / w, decoded.height / h
    if fit == "stretch":
        return resample(decoded, (side, side), (0, 0, decoded.width, decoded.height))
    if fit == "cover":
        if w >= h:
            box = ((w - h) / 2 * sx, 0, (w + h) / 2 * sx, decoded.height)
        else:
            box = (0, (h - w) / 2 * sy, decoded.width, (h + w) / 2 * sy)
        return resample(decoded, (side, side), box)
    x, y, pw, ph = contain_placement(w, h, side)
    out = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    out.paste(resample(decoded, (pw, ph), (0, 0, decoded.width, decoded.height)), (x, y))
    return out


def over_grey(im):
    grey = Image.new("RGBA", im.size, (128, 128, 128, 255))
    return Image.alpha_composite(grey, im.convert("RGBA")).convert("RGB")


def mean_error(a, b):
    pa, pb = over_grey(a).tobytes(), over_grey(b).tobytes()
    return sum(abs(x - y) for x, y in zip(pa, pb)) / len(pa)


# --- Reading the icon --------------------------------------------------------------------------

def directory(data):
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    entries = []
    for i in range(count):
        w, h, colours, reserved, planes, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        entries.append(dict(side=w or 256, height=h or 256, colours=colours, reserved=reserved,
                            planes=planes, bits=bits, size=size, offset=offset,
                            png=data[offset:offset + 4] == b"\x89PNG"))
    return entries


def mask_bit(data, entry, x, y):
    s = entry["side"]
    stride = (s + 31) // 32 * 4
    row = entry["offset"] + 40 + s * s * 4 + (s - 1 - y) * stride
    return (data[row + x // 8] >> (7 - x % 8)) & 1


def check_icon(label, ico, sizes, fit, decoded, declared, logo_corners):
    with open(ico, "rb") as f:
        data = f.read()
    entries = directory(data)
    if [e["side"] for e in entries] != sorted(sizes):
        fail(f"{label}: directory sides {[e['side'] for e in entries]}")
        return
    # Pillow.
    im = Image.open(ico)
    if im.info.get("sizes") != {(s, s) for s in sizes}:
        fail(f"{label}: Pillow sees sizes {sorted(im.info.get('sizes'))}")
    for e in entries:
        s = e["side"]
        try:
            frame = im.ico.getimage((s, s)).convert("RGBA")
        except Exception as error:  # noqa: BLE001 - any failure to read is the finding
            fail(f"{label} {s}: Pillow cannot read it: {error}")
            continue
        if frame.size != (s, s):
            fail(f"{label} {s}: Pillow reads {frame.size}")
            continue
        if decoded is not None:
            err = mean_error(frame, model(decoded, declared, s, fit))
            if os.environ.get("SHOW_ERRORS"):
                print(f"{err:.2f} {label} {s}")
            if err > worst[0]:
                worst[:] = [err, f"{label} {s}"]
            if err > MAX_MEAN_ERROR:
                fail(f"{label} {s}: mean error {err:.2f} against the model")
        if logo_corners and s >= 16:
            for x, y in [(0, 0), (s - 1, 0), (0, s - 1), (s - 1, s - 1)]:
                if frame.getpixel((x, y))[3] != 0:
                    fail(f"{label} {s}: corner {x},{y} is not transparent")
                if not e["png"] and not mask_bit(data, e, x, y):
                    fail(f"{label} {s}: corner {x},{y} has no mask bit")
    # icotool.
    listed = subprocess.run(["icotool", "-l", ico], capture_output=True, text=True)
    lines = [l for l in listed.stdout.splitlines() if l.startswith("--icon")]
    if listed.returncode != 0 or len(lines) != len(sizes):
        fail(f"{label}: icotool -l gave {listed.returncode}: {listed.stdout}{listed.stderr}")
    for line, e in zip(lines, entries):
        want = f"--width={e['side']} --height={e['side']} --bit-depth=32"
        if want not in line:
            fail(f"{label}: icotool lists '{line}', expected {want}")
    # ImageMagick.
    identified = subprocess.run(["identify", "-format", "%w %h\n", ico], capture_output=True,
                                text=True)
    seen = sorted(tuple(map(int, l.split())) for l in identified.stdout.split("\n") if l)
    if identified.returncode != 0 or seen != sorted((s, s) for s in sizes):
        fail(f"{label}: identify gave {identified.returncode}: {seen} {identified.stderr}")


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    sources = make_sources()
    configs = [(APP_SIZES, "contain", False), ([16, 32, 48], "cover", False),
               ([1, 7, 16, 33, 100], "stretch", True), ([20, 256], "contain", True)]
    count = 0
    for name, path in sorted(sources.items()):
        for sizes, fit, png in configs:
            label = f"{name} {fit}{' png' if png else ''} {sizes}"
            ico = os.path.join(WORK, f"out-{count}.ico")
            decoded_path = os.path.join(WORK, f"decoded-{count}.png")
            count += 1
            args = [TOOL, path, ico, ",".join(map(str, sizes)), "--fit", fit]
            if png:
                args.append("--png")
            # The model needs the picture the conversion starts from; an icon source picks a
            # different image for each size, so it is only read back.
            with_model = not path.endswith(".ico")
            if with_model:
                args += ["--decoded", decoded_path]
            run = subprocess.run(args, capture_output=True, text=True)
            if run.returncode != 0:
                fail(f"{label}: the tool failed: {run.stderr}")
                continue
            decoded, declared = None, None
            if with_model:
                decoded = Image.open(decoded_path).convert("RGBA")
                declared = tuple(map(int, run.stdout.split()))
            check_icon(label, ico, sizes, fit, decoded, declared,
                       logo_corners=name in ("logo.png", "logo.svg"))
    print(f"{count} icons checked, {len(failures)} problems; largest mean error against the "
          f"model {worst[0]:.2f} ({worst[1]})")
    return 1 if failures else 0


sys.exit(main())
