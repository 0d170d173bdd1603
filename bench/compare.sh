#!/usr/bin/env bash
# Times icogen-convert against other tools, the tools taking turns, and reports medians and ratios:
#   startup  `icogen-convert --version`, and the whole classic run (--size 32) on the 6000x4000 JPEG
#            against libjpeg-turbo's `djpeg -scale 1/8` on the same file (target <= 1.2x);
#   classic  --size 16,32 on three large pictures against ImageMagick and Pillow;
#   modern   --sizes 16,24,32,48,64,128,256 on the JPEG and the PNG against ImageMagick's
#            icon:auto-resize and Pillow, the 400 Mpx PNG's peak memory, a logo SVG's time;
#   sets     --set all against `tauri icon` (npm @tauri-apps/cli, target >= 3x) and --set web
#            against the favicons package (target >= 2x) on a 1024x1024 PNG logo and an SVG logo,
#            and the sizes of the published PNGs (apple-touch 180, 192, 512) against favicons'.
#
#   bench/compare.sh [ICOGEN_CONVERT]      (default: build/bin/icogen-convert; use a Release build)
#
# Environment: RUNS (runs per tool and picture, default 5; the 20000x20000 picture gets
# max(3, RUNS/2)), BENCH_DIR (where the pictures are made and kept, default /tmp/icogen-bench),
# PARTS (which of "startup classic modern sets" to run, default all four).
# The peers are Debian packages (imagemagick, python3-pil, time, libjpeg-turbo-progs) installed
# here when missing, and for the sets npm packages installed into $BENCH_DIR/peers; none of them
# is needed by the tests or the program.
set -euo pipefail
cd "$(dirname "$0")/.."

icogen=$(realpath "${1:-build/bin/icogen-convert}")
runs=${RUNS:-5}
dir=${BENCH_DIR:-/tmp/icogen-bench}
parts=${PARTS:-startup classic modern sets}
part() { [[ " $parts " == *" $1 "* ]]; }
[ -x "$icogen" ] || { echo "no icogen-convert at $icogen: build it first (Release)" >&2; exit 2; }

# --- the peers -------------------------------------------------------------------------------
need=()
[ -x /usr/bin/convert ] || need+=(imagemagick)
[ -x /usr/bin/time ] || need+=(time)
/usr/bin/python3 -c 'import PIL' 2>/dev/null || need+=(python3-pil)
[ -x /usr/bin/djpeg ] || need+=(libjpeg-turbo-progs)
if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "compare.sh needs: ${need[*]}; install them as root: apt-get install ${need[*]}" >&2
        exit 2
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || true
    apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi
magick=/usr/bin/convert   # the packaged ImageMagick, whatever else is first on PATH
python=/usr/bin/python3

# Debian's ImageMagick policy refuses pictures wider than 16K pixels and holds at most 256 MiB
# in memory; give it room so that it can finish at all and does not page to disk.
mkdir -p "$dir/im-policy"
cat >"$dir/im-policy/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="16GiB"/>
  <policy domain="resource" name="map" value="16GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="32GiB"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH="$dir/im-policy"

# --- the pictures ----------------------------------------------------------------------------
jpeg=$dir/photo-6000x4000.jpg
png=$dir/photo-6000x4000.png
huge=$dir/huge-20000x20000.png
if [ ! -s "$jpeg" ]; then
    echo "making $jpeg" >&2
    "$magick" -size 6000x4000 -seed 7 plasma:fractal -quality 90 -interlace none \
        -sampling-factor 2x2 "$jpeg"
fi
if [ ! -s "$png" ]; then
    echo "making $png" >&2
    "$magick" "$jpeg" "$png"
fi
if [ ! -s "$huge" ]; then
    echo "making $huge" >&2
    "$python" bench/make_picture.py huge-png "$huge"
fi

# --- timing ----------------------------------------------------------------------------------
out=$dir/out
mkdir -p "$out"

# once NAME COMMAND...: runs the command once and appends "wall user system peak_kib" to
# $out/NAME.txt.
once() {
    local name=$1; shift
    rm -f "$out"/*.ico
    if ! /usr/bin/time -f "%e %U %S %M" -o "$out/time.txt" "$@" >/dev/null 2>"$out/err.txt"; then
        echo "$name failed:" >&2
        cat "$out/err.txt" >&2
        echo "nan nan nan nan" >>"$out/$name.txt"
        return
    fi
    cat "$out/time.txt" >>"$out/$name.txt"
}

pillow_jpeg='import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.draft("RGB", (32, 32)); im.save(sys.argv[2], sizes=[(16, 16), (32, 32)])'
# Pillow refuses pictures over 179 million pixels unless told otherwise.
pillow_png='import sys; from PIL import Image; Image.MAX_IMAGE_PIXELS = None; im = Image.open(sys.argv[1]); im.save(sys.argv[2], sizes=[(16, 16), (32, 32)])'

report=$dir/report.md
: >"$report"
status=0

# --- start-up, and the whole run against the bare JPEG decoder ----------------------------------
# Wall and CPU time of each run come from the Python harness (wait4), finer than /usr/bin/time.
if part startup; then
    echo "timing start-up and the JPEG against djpeg, taking turns" >&2
    c++ -O2 -o "$dir/spawn_time" bench/spawn_time.cpp
    version_ms=$("$dir/spawn_time" 200 "$icogen" --version)
    true_ms=$("$dir/spawn_time" 200 /bin/true)
    "$python" - "$report" "$icogen" "$jpeg" "$out" "$(( runs * 3 ))" "$version_ms" "$true_ms" <<'PY' || status=1
import os, statistics, subprocess, sys, time
report, icogen, jpeg, out, runs, version_ms, true_ms = sys.argv[1:]
runs, version_ms, true_ms = int(runs), float(version_ms), float(true_ms)
commands = {
    "djpeg -scale 1/8": ["/usr/bin/djpeg", "-scale", "1/8", "-outfile", f"{out}/djpeg.ppm", jpeg],
    "icogen-convert --size 32": [icogen, "--size", "32", "--force", "-o", f"{out}/startup.ico", jpeg],
}
times = {name: ([], []) for name in commands}
for _ in range(runs):
    for name, command in commands.items():
        start = time.perf_counter()
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
        _, code, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        if code != 0:
            sys.exit(f"{name} failed")
        times[name][0].append(wall * 1000)
        times[name][1].append((usage.ru_utime + usage.ru_stime) * 1000)
med = {name: (statistics.median(w), statistics.median(c)) for name, (w, c) in times.items()}
djpeg, ours = med["djpeg -scale 1/8"], med["icogen-convert --size 32"]
wall_ratio, cpu_ratio = ours[0] / djpeg[0], ours[1] / djpeg[1]
with open(report, "a") as f:
    f.write("| command | median wall time (ms) | median CPU time (ms) |\n|---|---|---|\n")
    for name, (w, c) in med.items():
        f.write(f"| `{name}` | {w:.1f} | {c:.1f} |\n")
    f.write(f"\nicogen-convert --size 32 / djpeg -scale 1/8: wall {wall_ratio:.2f}, "
            f"CPU {cpu_ratio:.2f} (target <= 1.2)\n\n`icogen-convert --version`: {version_ms:.2f} ms "
            f"(target <= 5; /bin/true: {true_ms:.2f} ms), median of 200 runs started with "
            f"posix_spawn\n\n")
ok = wall_ratio <= 1.2 and version_ms <= 5
print(f"start-up {version_ms:.2f} ms, JPEG wall ratio {wall_ratio:.2f}, CPU ratio {cpu_ratio:.2f}: "
      f"{'met' if ok else 'MISSED'}", file=sys.stderr)
sys.exit(0 if ok else 1)
PY
fi

# --- the classic icons against ImageMagick and Pillow -------------------------------------------
if part classic; then
{
    echo "| picture | file size | tool | median wall time (s) | median CPU time (s) | median peak RSS (MiB) | wall time / icogen-convert's |"
    echo "|---|---|---|---|---|---|---|"
} >>"$report"
for picture in "$jpeg" "$png" "$huge"; do
    n=$runs
    [ "$picture" = "$huge" ] && n=$(( runs / 2 > 3 ? runs / 2 : 3 ))
    size=$(stat -c %s "$picture")
    if [ "$picture" = "$jpeg" ]; then pillow=$pillow_jpeg; else pillow=$pillow_png; fi
    echo "timing $(basename "$picture"), $n runs of each tool, taking turns" >&2
    rm -f "$out"/{icogen,magick,pillow}.txt
    for ((i = 0; i < n; i++)); do
        once icogen "$icogen" --size 16,32 --force -o "$out/icogen.ico" "$picture"
        once magick "$magick" "$picture" -resize '32x32!' "$out/magick.ico"
        once pillow "$python" -c "$pillow" "$picture" "$out/pillow.ico"
    done
    "$python" - "$report" "$(basename "$picture")" "$size" "$out" \
        "$([ "$picture" = "$jpeg" ] && echo jpeg || echo png)" <<'PY' || status=1
import statistics, sys
report, name, size, out, kind = sys.argv[1:]
size = int(size)
def medians(tool):
    rows = [[float(v) for v in line.split()] for line in open(f"{out}/{tool}.txt")]
    return [statistics.median(r[0] for r in rows), statistics.median(r[1] + r[2] for r in rows),
            statistics.median(r[3] for r in rows)]
(ti, ci, mi), (tm, cm, mm), (tp, cp, mp) = (medians(t) for t in ("icogen", "magick", "pillow"))
mi, mm, mp = (m / 1024 for m in (mi, mm, mp))
rows = [("icogen-convert", ti, ci, mi), ("ImageMagick", tm, cm, mm), ("Pillow", tp, cp, mp)]
with open(report, "a") as f:
    for tool, t, c, m in rows:
        ratio = "1" if tool == "icogen-convert" else f"{t / ti:.2f}"
        f.write(f"| {name} | {size / 2**20:.1f} MiB | {tool} | {t:.3f} | {c:.3f} | {m:.1f} | {ratio} |\n")
need_im, need_pil = (5.0, 1.5) if kind == "jpeg" else (1.0, 1.0)
faster = (lambda r, need: r >= need) if kind == "jpeg" else (lambda r, need: r > need)
limit = size / 2**20 + 32
ok = faster(tm / ti, need_im) and faster(tp / ti, need_pil) and mi <= limit
print(f"{name}: ImageMagick/icogen {tm / ti:.2f} (target >= {need_im}), "
      f"Pillow/icogen {tp / ti:.2f} (target >= {need_pil}), "
      f"icogen peak {mi:.1f} MiB (target <= {limit:.1f}): {'met' if ok else 'MISSED'}",
      file=sys.stderr)
sys.exit(0 if ok else 1)
PY
done
fi

# --- modern icons: seven sizes against ImageMagick and Pillow, memory, SVG -----------------------
if part modern; then
    sizes=16,24,32,48,64,128,256
    {
        echo
        echo "| picture | tool | median wall time (s) | median CPU time (s) | median peak RSS (MiB) | wall time / icogen-convert's |"
        echo "|---|---|---|---|---|---|"
    } >>"$report"
    pillow_sizes='[(16, 16), (24, 24), (32, 32), (48, 48), (64, 64), (128, 128), (256, 256)]'
    for picture in "$jpeg" "$png"; do
        if [ "$picture" = "$jpeg" ]; then
            pillow="import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.draft('RGB', (256, 256)); im.save(sys.argv[2], sizes=$pillow_sizes)"
        else
            pillow="import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.save(sys.argv[2], sizes=$pillow_sizes)"
        fi
        echo "timing $(basename "$picture") to seven sizes, $runs runs of each tool, taking turns" >&2
        rm -f "$out"/{m-icogen,m-magick,m-pillow}.txt
        for ((i = 0; i < runs; i++)); do
            once m-icogen "$icogen" --sizes "$sizes" --force -o "$out/icogen.ico" "$picture"
            once m-magick "$magick" "$picture" -define icon:auto-resize=256,128,64,48,32,24,16 "$out/magick.ico"
            once m-pillow "$python" -c "$pillow" "$picture" "$out/pillow.ico"
        done
        "$python" - "$report" "$(basename "$picture")" "$out" <<'PY' || status=1
import statistics, sys
report, name, out = sys.argv[1:]
def medians(tool):
    rows = [[float(v) for v in line.split()] for line in open(f"{out}/{tool}.txt")]
    return (statistics.median(r[0] for r in rows), statistics.median(r[1] + r[2] for r in rows),
            statistics.median(r[3] for r in rows) / 1024)
ti, tm, tp = (medians(t) for t in ("m-icogen", "m-magick", "m-pillow"))
with open(report, "a") as f:
    for tool, (t, c, m) in (("icogen-convert", ti), ("ImageMagick", tm), ("Pillow", tp)):
        ratio = "1" if tool == "icogen-convert" else f"{t / ti[0]:.2f}"
        f.write(f"| {name} | {tool} | {t:.3f} | {c:.3f} | {m:.1f} | {ratio} |\n")
ok = tm[0] / ti[0] >= 5 and tp[0] / ti[0] >= 2
print(f"{name} seven sizes: ImageMagick/icogen {tm[0] / ti[0]:.2f} (target >= 5), "
      f"Pillow/icogen {tp[0] / ti[0]:.2f} (target >= 2): {'met' if ok else 'MISSED'}", file=sys.stderr)
sys.exit(0 if ok else 1)
PY
    done

    # The 400 Mpx PNG: icogen-convert alone, its peak memory against the file size.
    echo "timing $(basename "$huge") to seven sizes" >&2
    rm -f "$out/m-huge.txt"
    for ((i = 0; i < 3; i++)); do
        once m-huge "$icogen" --sizes "$sizes" --force -o "$out/icogen.ico" "$huge"
    done
    # A logo of a few KiB, drawn at each size from its vector data.
    logo=$dir/logo.svg
    "$python" - "$logo" <<'PY'
import math, sys
parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512">',
         '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">'
         '<stop offset="0" stop-color="#3a7bd5"/><stop offset="1" stop-color="#00d2ff"/>'
         '</linearGradient></defs>',
         '<rect x="16" y="16" width="480" height="480" rx="96" fill="url(#g)"/>']
for i in range(24):
    a = i * math.pi / 12
    parts.append(f'<circle cx="{256 + 150 * math.cos(a):.1f}" cy="{256 + 150 * math.sin(a):.1f}" '
                 f'r="{12 + i % 5 * 4}" fill="#fff" fill-opacity="{0.3 + i % 4 * 0.2:.1f}"/>')
parts.append('<path d="M160 352 L256 128 L352 352 Z" fill="none" stroke="#fff" stroke-width="28" '
             'stroke-linejoin="round"/>')
parts.append('<text x="256" y="470" font-size="48" text-anchor="middle" fill="#fff">icogen</text>')
parts.append('</svg>')
open(sys.argv[1], "w").write("\n".join(parts) + "\n")
PY
    rm -f "$out/m-svg.txt"
    for ((i = 0; i < runs; i++)); do
        once m-svg "$icogen" --sizes "$sizes" --force -o "$out/icogen.ico" "$logo"
    done
    "$python" - "$report" "$out" "$(stat -c %s "$huge")" "$(stat -c %s "$logo")" <<'PY' || status=1
import statistics, sys
report, out, huge_size, logo_size = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
def medians(tool):
    rows = [[float(v) for v in line.split()] for line in open(f"{out}/{tool}.txt")]
    return (statistics.median(r[0] for r in rows), statistics.median(r[3] for r in rows) / 1024)
(th, mh), (ts, ms) = medians("m-huge"), medians("m-svg")
limit = huge_size / 2**20 + 64
with open(report, "a") as f:
    f.write(f"\n20000x20000 PNG ({huge_size / 2**20:.1f} MiB) to seven sizes: {th:.2f} s, "
            f"peak {mh:.1f} MiB (target <= {limit:.1f})\n")
    f.write(f"logo SVG ({logo_size / 1024:.1f} KiB) to seven sizes: {ts:.3f} s (target <= 0.3), "
            f"peak {ms:.1f} MiB\n")
ok = mh <= limit and ts <= 0.3
print(f"400 Mpx PNG peak {mh:.1f} MiB (<= {limit:.1f}), SVG {ts:.3f} s (<= 0.3): "
      f"{'met' if ok else 'MISSED'}", file=sys.stderr)
sys.exit(0 if ok else 1)
PY
fi

# --- icon sets: every platform's icons, against tauri icon and the favicons package -----------
if part sets; then
    peers=$dir/peers
    if [ ! -x "$peers/node_modules/.bin/tauri" ] || [ ! -d "$peers/node_modules/favicons" ]; then
        echo "installing the peers with npm into $peers" >&2
        mkdir -p "$peers"
        (cd "$peers" && npm install --no-audit --no-fund --silent @tauri-apps/cli favicons >/dev/null)
    fi
    cat >"$peers/favicons.mjs" <<'JS'
// node favicons.mjs PICTURE FOLDER: the favicons package's web icons and files, written out.
import { favicons } from "favicons";
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
const [picture, folder] = process.argv.slice(2);
const made = await favicons(picture, {
    path: "/",
    icons: { android: true, appleIcon: true, appleStartup: false, favicons: true, windows: false, yandex: false },
});
await mkdir(folder, { recursive: true });
await Promise.all([...made.images, ...made.files].map((f) => writeFile(join(folder, f.name), f.contents)));
await writeFile(join(folder, "head.html"), made.html.join("\n"));
JS
    setlogo=$dir/set-logo.png
    setsvg=$dir/set-logo.svg
    "$python" - "$setlogo" "$setsvg" <<'PY'
import math, sys
from PIL import Image, ImageDraw
im = Image.new("RGBA", (1024, 1024), (0, 0, 0, 0))
d = ImageDraw.Draw(im)
d.rounded_rectangle((64, 64, 960, 960), radius=192, fill=(30, 140, 200, 255))
d.ellipse((240, 240, 784, 784), outline=(255, 255, 255, 255), width=64)
d.polygon([(340, 660), (512, 300), (684, 660)], fill=(255, 136, 0, 220))
im.save(sys.argv[1])
parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">',
         '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">'
         '<stop offset="0" stop-color="#3a7bd5"/><stop offset="1" stop-color="#00d2ff"/>'
         '</linearGradient></defs>',
         '<rect x="32" y="32" width="448" height="448" rx="96" fill="url(#g)"/>']
for i in range(24):
    a = i * math.pi / 12
    parts.append(f'<circle cx="{256 + 150 * math.cos(a):.1f}" cy="{256 + 150 * math.sin(a):.1f}" '
                 f'r="{12 + i % 5 * 4}" fill="#fff" fill-opacity="{0.3 + i % 4 * 0.2:.1f}"/>')
parts.append('<path d="M160 352 L256 128 L352 352 Z" fill="none" stroke="#fff" stroke-width="28" '
             'stroke-linejoin="round"/>')
parts.append('</svg>')
open(sys.argv[2], "w").write("\n".join(parts) + "\n")
PY
    tauri=$peers/node_modules/.bin/tauri
    {
        echo
        echo "| picture | command | median wall time (s) | median CPU time (s) | median peak RSS (MiB) | wall time / icogen-convert's |"
        echo "|---|---|---|---|---|---|"
    } >>"$report"
    for picture in "$setlogo" "$setsvg"; do
        echo "timing icon sets from $(basename "$picture"), $runs runs of each tool, taking turns" >&2
        rm -f "$out"/{s-icogen,s-tauri,w-icogen,w-favicons}.txt
        for ((i = 0; i < runs; i++)); do
            rm -rf "$out/set" "$out/tauri" "$out/web" "$out/favicons"
            once s-icogen "$icogen" --set all -o "$out/set" "$picture"
            once s-tauri "$tauri" icon "$picture" -o "$out/tauri"
            once w-icogen "$icogen" --set web -o "$out/web" "$picture"
            once w-favicons node "$peers/favicons.mjs" "$picture" "$out/favicons"
        done
        "$python" - "$report" "$(basename "$picture")" "$out" <<'PY' || status=1
import os, statistics, sys
report, name, out = sys.argv[1:]
def medians(tool):
    rows = [[float(v) for v in line.split()] for line in open(f"{out}/{tool}.txt")]
    return (statistics.median(r[0] for r in rows), statistics.median(r[1] + r[2] for r in rows),
            statistics.median(r[3] for r in rows) / 1024)
m = {t: medians(t) for t in ("s-icogen", "s-tauri", "w-icogen", "w-favicons")}
label = {"s-icogen": "icogen-convert --set all", "s-tauri": "tauri icon",
         "w-icogen": "icogen-convert --set web", "w-favicons": "favicons (web icons)"}
base = {"s-icogen": "s-icogen", "s-tauri": "s-icogen", "w-icogen": "w-icogen", "w-favicons": "w-icogen"}
with open(report, "a") as f:
    for tool, (t, c, r) in m.items():
        f.write(f"| {name} | {label[tool]} | {t:.3f} | {c:.3f} | {r:.1f} | {t / m[base[tool]][0]:.2f} |\n")
# The published PNGs against favicons' files of the same size.
pairs = [("apple-touch-icon.png", "apple-touch-icon.png"), ("icon-192.png", "android-chrome-192x192.png"),
         ("icon-512.png", "android-chrome-512x512.png")]
sizes_ok = True
with open(report, "a") as f:
    for ours, theirs in pairs:
        a, b = os.path.getsize(f"{out}/web/web/{ours}"), os.path.getsize(f"{out}/favicons/{theirs}")
        sizes_ok = sizes_ok and a <= b
        f.write(f"| {name} | {ours}: {a} bytes, favicons' {theirs}: {b} bytes | | | | {b / a:.2f} |\n")
all_ratio = m["s-tauri"][0] / m["s-icogen"][0]
web_ratio = m["w-favicons"][0] / m["w-icogen"][0]
ok = all_ratio >= 3 and web_ratio >= 2 and sizes_ok
print(f"{name}: tauri/icogen {all_ratio:.2f} (target >= 3), favicons/icogen {web_ratio:.2f} "
      f"(target >= 2), PNGs no larger than favicons': {sizes_ok}: {'met' if ok else 'MISSED'}",
      file=sys.stderr)
sys.exit(0 if ok else 1)
PY
    done
fi

cat "$report"
exit $status
