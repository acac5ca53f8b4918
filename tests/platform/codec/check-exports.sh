#!/usr/bin/env bash
# The codec library exports its C API and nothing else: lists any other
# symbol it defines for others, and fails when there is one.
set -euo pipefail
library=$1
others=$(nm -D --defined-only "$library" | awk '$3 !~ /^devcodec_/ {print $3}')
api=$(nm -D --defined-only "$library" | awk '$3 ~ /^devcodec_/' | wc -l)
if [[ -n "$others" || "$api" -eq 0 ]]; then
    echo "exported besides the C API (or no C API at all):"
    echo "$others" | c++filt
    exit 1
fi
echo "$api entries of the C API exported, nothing else"
