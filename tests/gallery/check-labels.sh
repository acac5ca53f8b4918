#!/usr/bin/env bash
# Every page of the gallery in every language: no label's text is cut.
#   check-labels.sh <parlowe_gallery> [page...]
# Four runs at a time (LABEL_CHECK_JOBS sets another number); LABEL_CHECK_LANGUAGES
# names the languages to check, all six when unset.
set -uo pipefail
gallery=$1
shift
pages=("$@")
if [[ ${#pages[@]} -eq 0 ]]; then
    # The gallery names its pages when it refuses one.
    list=$("$gallery" --page '?' 2>&1 >/dev/null | sed -n 's/.*the pages: //p')
    IFS=', ' read -r -a pages <<<"$list"
fi
for page in "${pages[@]}"; do
    for language in ${LABEL_CHECK_LANGUAGES:-en de es fr jp zh}; do
        printf '%s\0%s\0' "$page" "$language"
    done
done | xargs -0 -n 2 -P "${LABEL_CHECK_JOBS:-4}" sh -c '"$0" --page "$1" --language "$2" --check-labels' "$gallery"
