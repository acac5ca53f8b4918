#!/usr/bin/env bash
# Lists interface texts of the code that have no item in
# resources/data/Language/Translate.xml, and items that lack a language.
# The same check runs in CTest as tst_translationtable.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-"$root/build"}
cmake -S "$root" -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target tst_translationtable --parallel 4 >/dev/null
"$build_dir/bin/tst_translationtable" 2>&1 | grep -E "QWARN|FAIL|Totals" || true
"$build_dir/bin/tst_translationtable" >/dev/null 2>&1
