#!/usr/bin/env bash
# Builds a fuzz target and runs it:
#   fuzz/run.sh <seconds> [format] [libFuzzer options...]
# With a format (bmp jpeg png gif ico cur pcx svg) decode_fuzzer starts from that kind's corpus
# files; without, or with "all", from all of them. The format jpeg-dc runs jpeg_dc_fuzzer (the
# DC-only JPEG decoder) instead, from progressive JPEGs. New inputs are kept in
# build-fuzz/corpus/<format or all>/, crashes, timeouts and out-of-memory inputs in
# build-fuzz/artifacts/<format or all>/. Options after the format go to libFuzzer as they are
# (-jobs=1, -max_len=..., a later one wins over the defaults here).
set -euo pipefail

seconds=${1:?usage: fuzz/run.sh <seconds> [format] [libFuzzer options...]}
format=${2:-}
shift $(($# < 2 ? $# : 2))
[ "$format" = all ] && format=
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=${ICOGEN_FUZZ_BUILD:-$repo/build-fuzz}
target=decode_fuzzer
[ "$format" = jpeg-dc ] && target=jpeg_dc_fuzzer

cmake -S "$here" -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j2 --target "$target"

seeds=$build/seeds
"$here/seed-corpus.sh" "$seeds" $format >/dev/null

name=${format:-all}
work=$build/corpus/$name
artifacts=$build/artifacts/$name
mkdir -p "$work" "$artifacts"
if [ -n "$format" ]; then
    inputs=("$seeds/$format")
else
    # Every kind but jpeg-dc, whose seeds lack the leading byte decode_fuzzer reads.
    inputs=()
    for dir in "$seeds"/*; do [ "${dir##*/}" = jpeg-dc ] || inputs+=("$dir"); done
fi

# With -jobs, libFuzzer writes each job's log (fuzz-<n>.log) into the current folder.
cd "$build"
# Leaks inside fontconfig and libxml2 (through librsvg) are not icogen's: suppressed by name.
export LSAN_OPTIONS=suppressions=$repo/tests/lsan-suppressions.txt
exec "$build/$target" "$work" "${inputs[@]}" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$@"
