#!/usr/bin/env bash
# Checks the layer line app -> flows -> browser -> media -> shell -> views ->
# controls and engine -> foundation -> platform: a source file includes only
# headers of its own folder and of folders below it. Inside the codec library
# (platform/codec/src) its folders keep their own order the same way, and a
# folder of the program's side or of the worker's includes nothing of the
# other side. Prints every include that reaches up (or sideways between
# folders of one rank) and fails when there is one.
# Usage: check-layers.sh [source root]; CTest runs it as check_layers.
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

# The codec's folders, lowest first: plain records and byte input; decoded
# pictures and the worker's channel; container walks; demuxing and decoding;
# sound output and conversion; playback; the worker's two sides; the C API.
# The shared folders build into the program and the worker alike.
codec=$root/platform/codec/src
declare -A codec_rank=([records]=0 [io]=0 [pictures]=1 [worker-shared]=1 [containers]=2 [decoding]=3
                       [sound]=4 [conversion]=4 [playback]=5 [worker-client]=6 [worker-server]=6 [api]=7)
declare -A codec_side=([records]=shared [io]=shared [pictures]=shared [worker-shared]=shared
                       [containers]=shared [decoding]=shared [sound]=program [conversion]=program
                       [playback]=program [worker-client]=program [api]=program [worker-server]=worker)
declare -A codec_holders=()
if [[ -d $codec ]]; then
    for path in "$codec"/*/; do
        folder=$(basename "$path")
        if [[ -z "${codec_rank[$folder]:-}" ]]; then
            echo "platform/codec/src/$folder: a folder not in the codec's folder order (tools/check-layers.sh)"
            violations=$((violations + 1))
            continue
        fi
        while IFS= read -r header; do
            name=${header##*/}
            codec_holders[$name]="${codec_holders[$name]:-} $folder"
        done < <(find "$path" -type f -name '*.h')
    done
fi
for folder in "${!codec_rank[@]}"; do
    [[ -d "$codec/$folder" ]] || continue
    while IFS=: read -r file include; do
        include=${include#*\"}
        include=${include%%\"*}
        name=${include##*/}
        [[ -n "${codec_holders[$name]:-}" ]] || continue # another library's or a system header
        fault="not below $folder in the codec's folder order"
        for holder in ${codec_holders[$name]}; do
            if [[ $holder == "$folder" ]]; then
                fault=
            elif ((codec_rank[$holder] < codec_rank[$folder])); then
                if [[ ${codec_side[$holder]} == shared || ${codec_side[$holder]} == "${codec_side[$folder]}" ]]; then
                    fault=
                elif [[ -n $fault ]]; then
                    fault="of the ${codec_side[$holder]}'s side, which $folder (the ${codec_side[$folder]}'s) does not see"
                fi
            fi
        done
        if [[ -n $fault ]]; then
            echo "${file#"$root"/}: includes \"$include\" from${codec_holders[$name]}, $fault"
            violations=$((violations + 1))
        fi
    done < <(grep -rH --include='*.h' --include='*.cpp' \
                  -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$codec/$folder" || true)
done

if ((violations > 0)); then
    echo "$violations include(s) against the layer line"
    exit 1
fi
echo "layer line kept"
