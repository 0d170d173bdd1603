#!/usr/bin/python3
""".icns files checked against readers and writers that are not icogen's.

The writer: `icns2png -l` (icnsutils) lists every entry, and Pillow opens every size from 16 to
1024 (each entry it reads: run-length with mask, PNG) with exactly the pixels given to the writer.
The decoder: files written by Pillow (PNG entries) and by png2icns (run-length entries with
masks, and JPEG 2000 ones) decode to exactly the pixels Pillow reads from them, JPEG 2000 entries
are listed as unsupported, and the picture shown is the largest readable image.

    check_icns.py ICNS_TOOL WORK_FOLDER CORPUS_FOLDER
"""
import os
import re
import shutil
import subprocess
import sys

from PIL import Image, ImageDraw

TOOL, WORK, CORPUS = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []
checked = [0]

# Pillow's name for each entry the writer makes: (side, scale), and the pixel side it holds.
WRITER_ENTRIES = {
    "is32": ((16, 16, 1), 16), "il32": ((32, 32, 1), 32), "ic11": ((16, 16, 2), 32),
    "ic12": ((32, 32, 2), 64), "ic07": ((128, 128, 1), 128), "ic13": ((128, 128, 2), 256),
    "ic08": ((256, 256, 1), 256), "ic14": ((256, 256, 2), 512), "ic09": ((512, 512, 1), 512),
    "ic10": ((512, 512, 2), 1024),
}
# The entries Pillow reads for a (side, scale), in its order of preference.
PILLOW_KEY = {
    "is32": (16, 16, 1), "il32": (32, 32, 1), "ih32": (48, 48, 1), "it32": (128, 128, 1),
    "ic11": (16, 16, 2), "ic12": (32, 32, 2), "ic07": (128, 128, 1), "ic13": (128, 128, 2),
    "ic08": (256, 256, 1), "ic14": (256, 256, 2), "ic09": (512, 512, 1), "ic10": (512, 512, 2),
    "icp4": (16, 16, 1), "icp5": (32, 32, 1), "icp6": (64, 64, 1),
}


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def pillow_image(path, key):
    """The image Pillow reads for one (side, side, scale), as RGBA."""
    im = Image.open(path)
    im.size = key
    im.load()
    return im.convert("RGBA")


def same_pixels(label, ours, theirs):
    checked[0] += 1
    if ours.size != theirs.size:
        fail(f"{label}: sizes {ours.size} and {theirs.size}")
        return
    a, b = ours.tobytes(), theirs.tobytes()
    if a != b:
        differing = sum(1 for i in range(0, len(a), 4) if a[i:i + 4] != b[i:i + 4])
        fail(f"{label}: {differing} of {len(a) // 4} pixels differ")


def entry_types(data):
    """The entry types of an .icns file, in file order."""
    types, at = [], 8
    while at + 8 <= len(data):
        length = int.from_bytes(data[at + 4:at + 8], "big")
        types.append(data[at:at + 4].decode("latin-1"))
        if length < 8:
            break
        at += length
    return types


def check_writer(label, picture):
    folder = os.path.join(WORK, label)
    os.makedirs(folder)
    icns = os.path.join(folder, "out.icns")
    run = subprocess.run([TOOL, "write", picture, icns, folder], capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"{label}: the tool failed: {run.stderr}")
        return
    with open(icns, "rb") as f:
        data = f.read()
    types = entry_types(data)
    want = ["TOC ", "is32", "s8mk", "il32", "l8mk", "ic11", "ic12", "ic07", "ic13", "ic08",
            "ic14", "ic09", "ic10"]
    if types != want:
        fail(f"{label}: entries {types}")

    listed = subprocess.run(["icns2png", "-l", icns], capture_output=True, text=True)
    seen = re.findall(r"^\s*'(.{4})'", listed.stdout, re.M)
    if listed.returncode != 0 or seen != want:
        fail(f"{label}: icns2png -l gave {listed.returncode}, entries {seen}: {listed.stdout}")
    # The run-length entries as icns2png understands them: their size and depth.
    for line in ["'is32' 16x16 32-bit icon", "'il32' 32x32 32-bit icon",
                 "'s8mk' 16x16 8-bit mask", "'l8mk' 32x32 8-bit mask"]:
        if line not in listed.stdout:
            fail(f"{label}: icns2png -l does not say {line}")

    keys = {key for key, _ in WRITER_ENTRIES.values()}
    sizes = set(Image.open(icns).info.get("sizes", []))
    if sizes != keys:
        fail(f"{label}: Pillow sees sizes {sorted(sizes)}")
    for entry, (key, side) in WRITER_ENTRIES.items():
        given = Image.open(os.path.join(folder, f"{side}.png")).convert("RGBA")
        try:
            theirs = pillow_image(icns, key)
        except Exception as error:  # noqa: BLE001 - any failure to read is the finding
            fail(f"{label} {entry}: Pillow cannot read it: {error}")
            continue
        same_pixels(f"{label} {entry} read by Pillow", given, theirs)


def check_decoder(label, icns, readable, unsupported, shown):
    """Our decoding of a file another writer made, against Pillow's reading of it."""
    folder = os.path.join(WORK, label)
    os.makedirs(folder, exist_ok=True)
    run = subprocess.run([TOOL, "read", icns, folder], capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"{label}: the tool failed: {run.stdout}{run.stderr}")
        return
    lines = run.stdout.splitlines()
    entries = [line.split() for line in lines if not line.startswith("shown ")]
    ok = [e[0] for e in entries if e[4] == "ok"]
    if sorted(ok) != sorted(readable):
        fail(f"{label}: readable entries {ok}, expected {readable}")
    refused = [e[0] for e in entries if e[4] != "ok"]
    if sorted(refused) != sorted(unsupported):
        fail(f"{label}: refused entries {refused}, expected {unsupported}")
    for e in entries:
        if e[0] in unsupported and e[3:] != ["jpeg2000", "unsupported", "variant"]:
            fail(f"{label} {e[0]}: listed as {e[3]} {e[4]}")
    if f"shown {shown}" not in lines:
        fail(f"{label}: shows {lines[-1]}, expected {shown}")
    for index, e in enumerate(entries):
        if e[4] != "ok":
            continue
        ours = Image.open(os.path.join(folder, f"{index}.png")).convert("RGBA")
        same_pixels(f"{label} {e[0]}", ours, pillow_image(icns, PILLOW_KEY[e[0]]))


def logo(side):
    """A disc with a half-transparent bar and transparent corners, drawn at one side."""
    im = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    draw.ellipse((side // 8, side // 8, side - side // 8, side - side // 8),
                 fill=(20, 200, 60, 255))
    draw.rectangle((0, side // 2 - side // 10, side - 1, side // 2 + side // 10),
                   fill=(255, 0, 0, 128))
    for i in range(side):
        draw.point((i, (i * 7) % side), fill=(i % 256, 255 - i % 256, 90, 200))
    return im


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)

    # The writer, from a transparent logo and from pictures of the corpus.
    logo_path = os.path.join(WORK, "logo.png")
    wide = Image.new("RGBA", (300, 200), (0, 0, 0, 0))
    wide.paste(logo(200), (50, 0))
    wide.save(logo_path)
    check_writer("logo", logo_path)
    for name in ["pngsuite/png/basn6a08.png", "image-rs/images/jpg/progressive/test.jpg"]:
        path = os.path.join(CORPUS, name)
        if not os.path.exists(path):
            fail("corpus picture missing: " + path)
            continue
        check_writer(os.path.basename(name), path)

    # Pillow's own writer: PNG entries, from a corpus picture.
    pillow_icns = os.path.join(WORK, "pillow.icns")
    Image.open(os.path.join(CORPUS, "pngsuite/png/basn6a08.png")).convert("RGBA").save(pillow_icns)
    check_decoder("pillow-written", pillow_icns,
                  readable=["ic07", "ic08", "ic09", "ic10", "ic11", "ic12", "ic13", "ic14"],
                  unsupported=[], shown=1024)

    # png2icns: run-length entries with masks, and JPEG 2000 for 256 and 512.
    pngs = []
    for side in (16, 32, 48, 128, 256, 512):
        path = os.path.join(WORK, f"logo-{side}.png")
        logo(side).save(path)
        pngs.append(path)
    png2icns_icns = os.path.join(WORK, "png2icns.icns")
    made = subprocess.run(["png2icns", png2icns_icns] + pngs, capture_output=True, text=True)
    if made.returncode != 0:
        fail(f"png2icns failed: {made.stdout}{made.stderr}")
    else:
        check_decoder("png2icns-written", png2icns_icns,
                      readable=["is32", "il32", "ih32", "it32"],
                      unsupported=["ic08", "ic09"], shown=128)

    print(f"{checked[0]} images compared, {len(failures)} problems")
    return 1 if failures else 0


sys.exit(main())
