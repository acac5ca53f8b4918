#!/usr/bin/env bash
# Checks the layer line app -> flows -> browser -> media -> shell -> views ->
# controls and engine -> foundation -> platform: a source file includes only
# headers of its own folder and of folders below it. Prints every include that
# reaches up (or sideways between controls and engine) and fails when there is
# one. Usage: check-layers.sh [source root]; CTest runs it as check_layers.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

declare -A rank=([app]=0 [flows]=1 [browser]=2 [media]=3 [shell]=4 [views]=5
                 [controls]=6 [engine]=6 [foundation]=7 [platform]=8)

# Header name -> the layer folders that hold a header of that name.
declare -A holders=()
for folder in "${!rank[@]}"; do
    [[ -d "$root/$folder" ]] || continue
    while IFS= read -r header; do
        name=${header##*/}
        holders[$name]="${holders[$name]:-} $folder"
    done < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.hpp' \))
done

violations=0
for folder in "${!rank[@]}"; do
    [[ -d "$root/$folder" ]] || continue
    while IFS=: read -r file include; do
        include=${include#*\"}
        include=${include%%\"*}
        name=${include##*/}
        [[ -n "${holders[$name]:-}" ]] || continue # a system or generated header
        allowed=false
        for holder in ${holders[$name]}; do
            if [[ $holder == "$folder" ]] || ((rank[$holder] > rank[$folder])); then
                allowed=true
            fi
        done
        if ! $allowed; then
            echo "${file#"$root"/}: includes \"$include\" from${holders[$name]}, not below $folder"
            violations=$((violations + 1))
        fi
    done < <(grep -rH --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' \
                  -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$folder" || true)
done

if ((violations > 0)); then
    echo "$violations include(s) against the layer line"
    exit 1
fi
echo "layer line kept"
