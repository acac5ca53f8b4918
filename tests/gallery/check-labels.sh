#!/usr/bin/env bash
# Every page of the gallery in every language: no label's nor combo box's text is cut.
#   check-labels.sh <parlowe_gallery> [page...]
# Four runs at a time (LABEL_CHECK_JOBS sets another number); LABEL_CHECK_LANGUAGES
# names the languages to check, every listed one when unset.
set -uo pipefail
gallery=$1
shift
pages=("$@")
if [[ ${#pages[@]} -eq 0 ]]; then
    # The gallery names its pages when it refuses one; one that took it
    # instead checks a page and ends, naming none.
    list=$(timeout -k 10 120 "$gallery" --page '?' --check-labels 2>&1 >/dev/null | sed -n 's/.*the pages: //p')
    IFS=', ' read -r -a pages <<<"$list"
    if [[ ${#pages[@]} -eq 0 ]]; then
        echo "check-labels.sh: the gallery named no pages when asked for an unknown one" >&2
        exit 1
    fi
fi
# And its languages, those of the language list, when it refuses one.
list=$(timeout -k 10 120 "$gallery" --language '?' --check-labels 2>&1 >/dev/null | sed -n 's/.*the languages: //p')
IFS=', ' read -r -a languages <<<"$list"
if [[ ${#languages[@]} -eq 0 ]]; then
    echo "check-labels.sh: $gallery names no languages" >&2
    exit 2
fi
if [[ -n "${LABEL_CHECK_LANGUAGES:-}" ]]; then
    read -r -a languages <<<"$LABEL_CHECK_LANGUAGES"
fi
for page in "${pages[@]}"; do
    for language in "${languages[@]}"; do
        printf '%s\0%s\0' "$page" "$language"
    done
done | xargs -0 -n 2 -P "${LABEL_CHECK_JOBS:-4}" sh -c '"$0" --page "$1" --language "$2" --check-labels' "$gallery"
