#!/usr/bin/python3
"""Icon sets checked by readers that are not icogen's, and their layouts measured.

    check_icon_set.py ICOGEN_CONVERT WORK_FOLDER SVG_LOGO

`icogen-convert --set all` runs on four pictures drawn here (a transparent square logo, an opaque
non-square photo-like JPEG, a transparent non-square PNG) and an SVG logo. Then:
- Pillow opens every PNG at the size its path names, every .ico size and every .icns size from
  16 to 1024; `pngcheck` passes every PNG; `icotool -l` lists every .ico size; `icns2png -l` lists
  every .icns entry; `xmllint --noout` passes the Android XML; the JSON files parse and name
  files that exist at the sizes they declare; head.html's addresses start with --web-path.
- Layouts: the iOS and apple-touch PNGs have no alpha channel (colour type 2); no visible pixel
  (more than 8 levels from the background) lies outside the maskable or Android safe circle, and
  the farthest lies within a pixel of it; the macOS content box is 824/1024 of the side within a
  pixel.
"""
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys

from PIL import Image, ImageDraw, IcoImagePlugin, IcnsImagePlugin  # noqa: F401

TOOL, WORK, SVG_LOGO = sys.argv[1], sys.argv[2], sys.argv[3]
BACKGROUND = (0x20, 0x40, 0x60)
WEB_PATH = "/static/icons/"
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def make_pictures():
    pictures = {}
    # A transparent logo: a green disc and a half-transparent red bar, with a wide margin.
    logo = Image.new("RGBA", (1024, 1024), (0, 0, 0, 0))
    d = ImageDraw.Draw(logo)
    d.ellipse((212, 262, 812, 862), fill=(20, 160, 60, 255))
    d.rectangle((150, 500, 700, 600), fill=(220, 30, 30, 160))
    pictures["logo.png"] = logo
    # Opaque and not square: a gradient with a frame.
    photo = Image.new("RGB", (640, 400))
    pixels = photo.load()
    for y in range(400):
        for x in range(640):
            pixels[x, y] = (x * 255 // 639, y * 255 // 399, 128)
    ImageDraw.Draw(photo).rectangle((0, 0, 639, 399), outline=(255, 255, 0), width=12)
    pictures["photo.jpg"] = photo
    # Transparent and not square, its content off centre.
    wide = Image.new("RGBA", (400, 200), (0, 0, 0, 0))
    ImageDraw.Draw(wide).polygon([(30, 20), (250, 60), (120, 180)], fill=(0, 0, 255, 255))
    pictures["wide.png"] = wide
    os.makedirs(WORK, exist_ok=True)
    paths = []
    for name, image in pictures.items():
        path = os.path.join(WORK, name)
        image.save(path, quality=95) if name.endswith(".jpg") else image.save(path)
        paths.append(path)
    svg = os.path.join(WORK, "vector.svg")
    shutil.copyfile(SVG_LOGO, svg)
    paths.append(svg)
    return paths


def run(*args):
    return subprocess.run(args, capture_output=True, text=True)


def side_from_path(path):
    m = re.search(r"/(\d+)x(\d+)/apps/", path)
    if m:
        return int(m.group(1))
    m = re.search(r"icon_(\d+)x\d+(@2x)?\.png$", path)
    if m:
        return int(m.group(1)) * (2 if m.group(2) else 1)
    fixed = {"apple-touch-icon.png": 180, "icon-192.png": 192, "icon-512.png": 512,
             "icon-mask.png": 512, "AppIcon-1024.png": 1024}
    name = os.path.basename(path)
    if name in fixed:
        return fixed[name]
    m = re.search(r"mipmap-(\w+)/ic_launcher(_round|_foreground)?\.png$", path)
    if m:
        launcher = {"mdpi": 48, "hdpi": 72, "xhdpi": 96, "xxhdpi": 144, "xxxhdpi": 192}
        side = launcher[m.group(1)]
        return side * 108 // 48 if m.group(2) == "_foreground" else side
    return None


def png_colour_type(path):
    with open(path, "rb") as f:
        head = f.read(33)
    return head[25]


def visible(pixel, background):
    """More than 8 levels from the background in some channel (alpha counts for RGBA)."""
    if len(pixel) == 4:
        if background is None:
            return pixel[3] > 8
        r, g, b, a = pixel
        pixel = tuple(round(c * a / 255 + bg * (255 - a) / 255) for c, bg in zip((r, g, b), background))
    return any(abs(c - bg) > 8 for c, bg in zip(pixel[:3], background))


def circle_check(path, radius_fraction, background, label):
    image = Image.open(path)
    image = image.convert("RGBA") if background is None else image.convert("RGB")
    w, h = image.size
    px = image.load()
    r = radius_fraction * w
    farthest = 0.0
    for y in range(h):
        for x in range(w):
            if visible(px[x, y], background):
                # the pixel's farthest corner
                dx = max(abs(x - w / 2), abs(x + 1 - w / 2))
                dy = max(abs(y - h / 2), abs(y + 1 - h / 2))
                farthest = max(farthest, math.hypot(dx, dy))
    if farthest > r + 1.0:
        fail(f"{label}: a visible pixel reaches {farthest:.2f} px, beyond the safe circle {r:.2f}")
    if farthest < r - 1.5:
        fail(f"{label}: the farthest visible pixel reaches only {farthest:.2f} px of {r:.2f}")


def content_box(path):
    image = Image.open(path).convert("RGBA")
    return image.getchannel("A").point(lambda a: 255 if a >= 8 else 0).getbbox(), image.size


def declared_sizes_hold(label, listing, folder, entries, file_key, size_key):
    """Each file a JSON listing names exists at the size it declares ("WxH")."""
    for entry in entries:
        w, h = (int(v) for v in entry[size_key].split("x"))
        with Image.open(os.path.join(folder, entry[file_key])) as im:
            if im.size != (w, h):
                fail(f"{label}: {listing} says {entry[file_key]} is {w}x{h}, it is {im.size}")


def check_set(picture, folder, opaque):
    label = os.path.basename(picture)
    files = sorted(os.path.join(root, f) for root, _, names in os.walk(folder) for f in names)
    if any(os.path.basename(f).startswith(".icogen-") for f in files):
        fail(f"{label}: temporary files left")
    for path in files:
        rel = os.path.relpath(path, folder)
        if path.endswith(".png"):
            side = side_from_path(path)
            try:
                with Image.open(path) as im:
                    im.load()
                    if side is not None and im.size != (side, side):
                        fail(f"{label}: {rel} is {im.size}, not {side}x{side}")
            except Exception as e:  # noqa: BLE001
                fail(f"{label}: Pillow cannot open {rel}: {e}")
            r = run("pngcheck", "-q", path)
            if r.returncode != 0:
                fail(f"{label}: pngcheck refuses {rel}: {r.stdout.strip()} {r.stderr.strip()}")
        elif path.endswith(".ico"):
            expected = [16, 20, 24, 32, 40, 48, 64, 256] if "/windows/" in path else [16, 32, 48]
            listed = run("icotool", "-l", path)
            sides = sorted(int(m) for m in re.findall(r"--width=(\d+)", listed.stdout))
            if listed.returncode != 0 or sides != expected:
                fail(f"{label}: icotool lists {sides} in {rel}, not {expected}")
            with Image.open(path) as im:
                pillow_sides = sorted(s[0] for s in im.info["sizes"])
                if pillow_sides != expected:
                    fail(f"{label}: Pillow finds {pillow_sides} in {rel}")
                for s in expected:
                    im.size = (s, s)
                    im.load()
                    if im.size != (s, s):
                        fail(f"{label}: Pillow reads {im.size} for {s} in {rel}")
        elif path.endswith(".icns"):
            listed = run("icns2png", "-l", path)
            types = re.findall(r"'(\w{3,4})'", listed.stdout)
            want = {"is32", "s8mk", "il32", "l8mk", "ic11", "ic12", "ic07", "ic13", "ic08",
                    "ic14", "ic09", "ic10"}
            if listed.returncode != 0 or not want <= set(types):
                fail(f"{label}: icns2png lists {types} in {rel}")
            with Image.open(path) as im:
                entries = im.info["sizes"]
            read = set()
            for entry in entries:
                try:
                    with Image.open(path) as im:
                        im.size = entry
                        im.load()
                        want = (entry[0] * entry[2], entry[1] * entry[2])
                        if im.size != want:
                            fail(f"{label}: Pillow reads {im.size} for {entry} in {rel}")
                        read.add(im.size[0])
                except Exception as e:  # noqa: BLE001
                    fail(f"{label}: Pillow cannot read {entry} from {rel}: {e}")
            if read != {16, 32, 64, 128, 256, 512, 1024}:
                fail(f"{label}: Pillow reads the sides {sorted(read)} from {rel}")
        elif path.endswith(".xml"):
            r = run("xmllint", "--noout", path)
            if r.returncode != 0:
                fail(f"{label}: xmllint refuses {rel}: {r.stderr.strip()}")

    web = os.path.join(folder, "web")
    manifest = json.load(open(os.path.join(web, "manifest.webmanifest")))
    declared_sizes_hold(label, "manifest.webmanifest", web, manifest["icons"], "src", "sizes")
    if sorted(i["purpose"] for i in manifest["icons"]) != ["any", "any", "maskable"]:
        fail(f"{label}: manifest purposes {[i['purpose'] for i in manifest['icons']]}")
    if manifest["start_url"] != WEB_PATH or manifest["background_color"] != "#204060":
        fail(f"{label}: manifest start_url or colour wrong: {manifest}")
    head = open(os.path.join(web, "head.html")).read()
    hrefs = re.findall(r'href="([^"]*)"', head)
    if not hrefs or any(not h.startswith(WEB_PATH) for h in hrefs):
        fail(f"{label}: head.html addresses {hrefs}")
    for h in hrefs:
        if not os.path.exists(os.path.join(web, h[len(WEB_PATH):])):
            fail(f"{label}: head.html names {h}, which was not written")
    ios = os.path.join(folder, "ios", "AppIcon.appiconset")
    contents = json.load(open(os.path.join(ios, "Contents.json")))
    declared_sizes_hold(label, "Contents.json", ios, contents["images"], "filename", "size")

    # Layouts.
    for rel in ("web/apple-touch-icon.png", "ios/AppIcon.appiconset/AppIcon-1024.png",
                "web/icon-mask.png"):
        if png_colour_type(os.path.join(folder, rel)) not in (0, 2, 3):
            fail(f"{label}: {rel} has an alpha channel")
    if not opaque:
        circle_check(os.path.join(web, "icon-mask.png"), 0.40, BACKGROUND, label + " maskable")
        circle_check(os.path.join(folder, "android/res/mipmap-xxxhdpi/ic_launcher_foreground.png"),
                     33 / 108, None, label + " android foreground")
    box, size = content_box(os.path.join(folder, "macos", os.path.splitext(label)[0] + ".iconset",
                                         "icon_512x512@2x.png"))
    longest = max(box[2] - box[0], box[3] - box[1])
    if abs(longest - 824) > 1 or abs((box[0] + box[2]) / 2 - 512) > 1 or abs((box[1] + box[3]) / 2 - 512) > 1:
        fail(f"{label}: macOS content box {box}, not 824 wide and centred")


def main():
    if os.path.exists(WORK):
        shutil.rmtree(WORK)
    for picture in make_pictures():
        stem = os.path.splitext(os.path.basename(picture))[0]
        folder = os.path.join(WORK, stem + "-icons")
        r = run(TOOL, "--set", "all", "--background", "#204060", "--web-path", WEB_PATH, picture)
        if r.returncode != 0:
            fail(f"{picture}: exit {r.returncode}: {r.stderr.strip()}")
            continue
        lines = r.stdout.splitlines()
        if [line.split(":")[0] for line in lines] != ["windows", "macos", "linux", "web", "android", "ios"]:
            fail(f"{picture}: lines {lines}")
        check_set(picture, folder, opaque=picture.endswith(".jpg"))
    print(f"{len(failures)} failed" if failures else "every reader agreed")
    sys.exit(1 if failures else 0)


main()
