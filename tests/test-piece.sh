#!/usr/bin/env bash
# A piece of a Qt Test, for a long test that CTest runs in pieces side by side.
#   test-piece.sh run <test> <word>...     runs the piece
#   test-piece.sh check <test> <word>...   given the words of every piece
# A word is a test function, or function~pattern: the rows of the function
# whose data tag matches the extended regular expression pattern. check fails
# when a test function, or a row of a function given by patterns, is in no
# piece or in two, and when a word names no function or a pattern no row.
set -uo pipefail
mode=$1
test=$2
shift 2

datatags=$("$test" -datatags) || { echo "$test -datatags failed" >&2; exit 1; }
# The data tags of a function, one a line ("Class function tag" in -datatags).
rows_of() {
    while read -r _ function tag; do
        [[ $function == "$1" && -n $tag ]] && printf '%s\n' "$tag"
    done <<<"$datatags"
}

# Qt Test's arguments for a word: the function, or function:tag for each row it takes.
arguments_of() {
    local word=$1
    if [[ $word != *~* ]]; then
        printf '%s\n' "$word"
        return
    fi
    local function=${word%%~*} pattern=${word#*~} tag found=false
    while IFS= read -r tag; do
        if [[ $tag =~ $pattern ]]; then
            printf '%s:%s\n' "$function" "$tag"
            found=true
        fi
    done < <(rows_of "$function")
    $found
}

if [[ $mode == run ]]; then
    (($# > 0)) || { echo "a piece of $test without functions" >&2; exit 1; }
    arguments=()
    for word in "$@"; do
        lines=$(arguments_of "$word") || { echo "$word: matches no row of $test" >&2; exit 1; }
        mapfile -t -O "${#arguments[@]}" arguments <<<"$lines"
    done
    exec "$test" "${arguments[@]}"
fi

[[ $mode == check ]] || { echo "usage: test-piece.sh run|check <test> <word>..." >&2; exit 2; }
functions=$("$test" -functions | sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\)()$/\1/p')
faults=()
declare -A taken=()
for word in "$@"; do
    grep -qxF -- "${word%%~*}" <<<"$functions" || faults+=("$word: no such test function")
    lines=$(arguments_of "$word") || { faults+=("$word: matches no row"); continue; }
    while IFS= read -r argument; do
        [[ -n ${taken[$argument]:-} ]] && faults+=("$argument: in two pieces")
        taken[$argument]=1
    done <<<"$lines"
done
for function in $functions; do
    [[ -n ${taken[$function]:-} ]] && continue
    rows=$(rows_of "$function")
    if [[ -z $rows ]]; then
        faults+=("$function: in no piece")
        continue
    fi
    while IFS= read -r tag; do
        [[ -n ${taken[$function:$tag]:-} ]] || faults+=("$function:$tag: in no piece")
    done <<<"$rows"
done
if ((${#faults[@]} > 0)); then
    printf '%s\n' "${faults[@]}" >&2
    exit 1
fi
echo "$test: each test function and row is in one piece"
