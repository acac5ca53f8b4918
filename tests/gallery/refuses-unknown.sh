#!/usr/bin/env bash
# The gallery refuses a page or a language it does not have, as the program
# has no such page or language: status 2 and a message naming those it has;
# so does the label check asked for such a page.
#   refuses-unknown.sh <parlowe_gallery>
set -u
gallery=$1
status=0
refused() {
    local what=$1
    shift
    local message code
    message=$("$gallery" "$@" --check-labels 2>&1 >/dev/null)
    code=$?
    if [[ $code -ne 2 || $message != *"no $what"*"the ${what}s: "* ]]; then
        echo "refuses-unknown.sh: \"$*\" ended with $code: $message" >&2
        status=1
    fi
}
refused language --language xx
refused language --language ''
refused page --page nope
# The label check asked for such a page fails, naming it, rather than checking another.
message=$(LABEL_CHECK_LANGUAGES=en "$(dirname "$0")/check-labels.sh" "$gallery" nope 2>&1 >/dev/null)
if [[ $? -eq 0 || $message != *'no page "nope"'* ]]; then
    echo "refuses-unknown.sh: the label check took the page \"nope\": $message" >&2
    status=1
fi
if ! "$gallery" --page controls --language de --check-labels >/dev/null 2>&1; then
    echo "refuses-unknown.sh: German was refused" >&2
    status=1
fi
exit $status
