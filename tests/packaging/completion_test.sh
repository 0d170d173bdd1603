#!/usr/bin/env bash
# The bash completion of icogen-convert: sourced into a plain bash (no bash-completion package),
# driven through COMP_WORDS / COMP_CWORD as bash would, in a folder of sample files.
#   completion_test.sh COMPLETION_FILE [ICOGEN_CONVERT]
set -uo pipefail
completion=$(realpath "$1")
convert=${2:+$(realpath "$2")}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch a.png b.SVG c.svgz d.txt e.ico f.JPG g.Ico.bak
mkdir sub

# shellcheck source=/dev/null
source "$completion"
complete -p icogen-convert | grep -q -- '-F _icogen_convert' || {
    echo "FAIL: icogen-convert has no completion function"
    exit 1
}

failed=0
# check NAME "EXPECTED (sorted, space-separated)" WORD... (the last word is the one completed)
check() {
    local name=$1 expected=$2
    shift 2
    COMP_WORDS=(icogen-convert "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _icogen_convert
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort -u | tr '\n' ' ')
    got=${got% }
    if [[ $got == "$expected" ]]; then
        echo "ok: $name"
    else
        echo "FAIL: $name: words [$*]: expected [$expected], got [$got]"
        failed=1
    fi
}

pictures="a.png b.SVG c.svgz e.ico f.JPG sub"

check "options starting --si" "--size --sizes" --si
check "--set targets" "all android ios linux macos web windows" --set ""
check "--set extends the typed list" "web,android web,ios web,linux web,macos web,windows" \
    --set web,
check "--set= targets starting w" "web windows" a.png --set = w
check "--padding values" "0 10 15 20 5" --padding ""
check "nothing offered for --name" "" --name ""
check "options starting --f" "--favicon --fit --force" --f
check "options after a picture" "--extract" a.png --ex
check "--size values" "16 16,32 32" --size ""
check "--size= values" "16 16,32 32" --size =
check "--size=1" "16 16,32" --size = 1
check "--sizes common lists" "16,24,32,48,256 16,24,32,48,64,128,256 16,32 16,32,48 16,32,48,256" \
    --sizes ""
check "--sizes 16,32,4" "16,32,40 16,32,48 16,32,48,256" --sizes 16,32,4
check "--sizes extends the typed list upwards" \
    "16,24,128 16,24,256 16,24,32 16,24,32,48,256 16,24,32,48,64,128,256 16,24,40 16,24,48 16,24,64 16,24,96" \
    --sizes 16,24,
check "--sizes=16,3" "16,32 16,32,48 16,32,48,256" a.png --sizes = 16,3
check "--fit values" "contain cover" --fit c
check "--fit= values" "contain cover stretch" --fit =
check "--source sizes from --sizes" "16= 256= 32=" --sizes 16,32,256 --source ""
check "--source sizes from --favicon" "48=" --favicon --source 4
check "--source picture after SIZE=" "$pictures" --favicon --source 16 =
check "--source picture after SIZE=a" "a.png" --favicon --source 16 = a
check "pictures by extension, any case, and folders" "$pictures" ""
check "pictures after options" "$pictures" --favicon --fit cover ""
check "pictures starting with c" "c.svgz" c
check "icons for --list" "e.ico sub" --list ""
check "icons for --extract --force" "e.ico sub" --extract -f ""
check "any file for -o" "a.png b.SVG c.svgz d.txt e.ico f.JPG g.Ico.bak sub" a.png -o ""
check "no options after --" "" -- --si
check "pictures after --" "$pictures" -- ""

# Every option the program's --help lists is offered.
if [[ -n $convert ]]; then
    COMP_WORDS=(icogen-convert -)
    COMP_CWORD=1
    _icogen_convert
    for option in $("$convert" --help | grep -oE '(^|[[:space:],])--?[a-z][a-z-]*' |
        tr -d ' ,' | sort -u); do
        printf '%s\n' "${COMPREPLY[@]}" | grep -qx -- "$option" || {
            echo "FAIL: $option, which --help lists, is not offered"
            failed=1
        }
    done
    echo "ok: every option of --help is offered"
fi
exit $failed
