#!/usr/bin/env bash
# Copies the test pictures into per-kind seed folders for the fuzz target:
#   fuzz/seed-corpus.sh <destination> [format]
# The pictures come from tests/data/corpus and, when it is there, from the wider collection: the
# folder ICOGEN_TESTDATA names, else ../shared/testdata beside the source tree.
# <destination>/<format>/ gets every file of that kind the manifests list (well-formed,
# malformed and questionable alike), each behind one leading byte that picks the size hint
# (the target's first byte), cycling through the four choices. The corpus has no SVG: svg/
# gets the documents in fuzz/svg-seeds/ (plain and gzip-compressed), each with every hint.
# jpeg-dc/ is for jpeg_dc_fuzzer, whose input is the file alone (no leading byte): every JPEG
# with a progressive frame header (SOF2) the manifests list, and when jpegtran is installed
# (Debian: libjpeg-turbo-progs) a progressive copy of every JPEG, with and without restart
# markers.
set -euo pipefail

dest=${1:?usage: seed-corpus.sh <destination> [format]}
only=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
collections=("$here/../tests/data/corpus")
wider=${ICOGEN_TESTDATA:-$here/../../shared/testdata}
if [ -f "$wider/MANIFEST.tsv" ]; then
    collections+=("$wider")
elif [ -n "${ICOGEN_TESTDATA:-}" ]; then
    echo "ICOGEN_TESTDATA names $wider, which holds no MANIFEST.tsv" >&2
    exit 1
else
    echo "no wider picture collection at $wider: seeding from tests/data/corpus only" >&2
fi

formats=(bmp jpeg png gif ico cur pcx svg jpeg-dc)
if [ -n "$only" ]; then
    case " ${formats[*]} " in *" $only "*) formats=("$only") ;;
        *) echo "unknown format '$only' (one of ${formats[*]})" >&2; exit 1 ;; esac
fi

# The JPEGs of every collection, one path a line.
jpegsListed() {
    local testdata path kind
    for testdata in "${collections[@]}"; do
        while IFS=$'\t' read -r path kind _; do
            [ "$kind" = jpeg ] && echo "$testdata/$path"
        done < <(tail -n +2 "$testdata/MANIFEST.tsv")
    done
}

# Copies the progressive JPEGs into $1 as they are, and progressive copies of the others.
seedProgressive() {
    local out=$1 n=0 made=0 file name
    local scratch
    scratch=$(mktemp)
    while IFS= read -r file; do
        if LC_ALL=C grep -qaP '\xFF\xC2' "$file"; then
            name=$(sha1sum < "$file" | cut -c1-16)
            [ -e "$out/$name" ] || { cp "$file" "$out/$name"; n=$((n + 1)); }
        fi
        command -v jpegtran >/dev/null || continue
        for restart in "" 2B; do
            jpegtran -progressive ${restart:+-restart $restart} "$file" > "$scratch" 2>/dev/null ||
                continue
            [ -s "$scratch" ] || continue
            name=$(sha1sum < "$scratch" | cut -c1-16)
            [ -e "$out/$name" ] || { cp "$scratch" "$out/$name"; made=$((made + 1)); }
        done
    done < <(jpegsListed)
    rm -f "$scratch"
    command -v jpegtran >/dev/null ||
        echo "jpegtran is not installed: no progressive copies of baseline JPEGs" >&2
    echo "jpeg-dc: $n progressive JPEGs and $made progressive copies in $out"
}

for format in "${formats[@]}"; do
    mkdir -p "$dest/$format"
    if [ "$format" = svg ]; then
        n=0
        for seed in "$here"/svg-seeds/*; do
            name=$(sha1sum < "$seed" | cut -c1-16)
            for hint in 0 1 2 3; do
                printf "\\x0$hint" | cat - "$seed" > "$dest/svg/$name-$hint"
                n=$((n + 1))
            done
        done
        echo "svg: $n seeds in $dest/svg"
        continue
    fi
    if [ "$format" = jpeg-dc ]; then
        seedProgressive "$dest/jpeg-dc"
        continue
    fi
    n=0
    for testdata in "${collections[@]}"; do
        while IFS=$'\t' read -r path kind _; do
            [ "$kind" = "$format" ] || continue
            # The name is the file's hash, so that odd characters in file names do not matter
            # and a file both collections hold is seeded once.
            name=$(sha1sum < "$testdata/$path" | cut -c1-16)
            [ -e "$dest/$format/$name" ] && continue
            printf "\\x$(printf %02x $((n % 4)))" | cat - "$testdata/$path" > "$dest/$format/$name"
            n=$((n + 1))
        done < <(tail -n +2 "$testdata/MANIFEST.tsv")
    done
    echo "$format: $n seeds in $dest/$format"
done
