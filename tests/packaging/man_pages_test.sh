#!/usr/bin/env bash
# The manual pages: rendered by man and by groff without a single warning, with the NAME line
# whatis and lintian read, and (given the built program) naming every option its --help lists.
#   man_pages_test.sh MAN_DIR [ICOGEN_CONVERT]
set -uo pipefail
man_dir=$1
convert=${2:-}
failed=0
fail() {
    echo "FAIL: $1"
    failed=1
}

for page in "$man_dir"/icogen.1 "$man_dir"/icogen-convert.1; do
    name=$(basename "$page" .1)
    # As lintian renders them, and as plain groff with every warning on.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    warnings+=$(groff -ww -b -z -man -Tutf8 "$page" 2>&1)
    [[ -z $warnings ]] || fail "$name: warnings while rendering: $warnings"
    whatis=$(lexgrog "$page" 2>&1)
    [[ $whatis == *": \"$name - "* ]] || fail "$name: NAME line: $whatis"
    grep -q '[^[:print:][:space:]]' "$page" && fail "$name: not plain ASCII (use \\[uXXXX])"
    echo "ok: $name renders cleanly"
done

if [[ -n $convert ]]; then
    rendered=$(MANWIDTH=200 man -l "$man_dir/icogen-convert.1" 2>/dev/null | col -b)
    for option in $("$convert" --help | grep -oE '(^|[[:space:],])--?[a-z][a-z-]*' |
        tr -d ' ,' | sort -u); do
        grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" <<<"$rendered" ||
            fail "icogen-convert(1) does not name $option, which --help lists"
    done
    echo "ok: icogen-convert(1) names every option of --help"
fi
exit $failed
