#!/usr/bin/env bash
# Makes hostile attachments into the folder given: small files that declare
# huge pictures, and valid heads that go on with zeros. Tests and the media
# bench read them; the zero tails are sparse, ZERO_SIZE long (256M unless given).
set -euo pipefail

size=${2:-256M}
stamp=".complete-v3-$size"
make=(python3 "$(cd "$(dirname "$0")" && pwd)/make-hostile-media.py")
mkdir -p "$1"
cd "$1"
[[ -f "$stamp" ]] && exit 0
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# HEIC tile grids of one 64 x 64 tile: one tile declared 16384 x 16384 (once
# more with the tile as its stored thumbnail), and the tile repeated 255 x 256 times.
ff -f lavfi -i testsrc=size=64x64:rate=1 -frames:v 1 tile.png
heif-enc -q 30 -o tile.heic tile.png >/dev/null
"${make[@]}" grid tile.heic 1 1 16384 16384 grid-huge.heic
"${make[@]}" grid tile.heic 1 1 16384 16384 grid-huge-thumbnail.heic thumbnail
"${make[@]}" grid tile.heic 255 256 16384 16320 grid-many.heic
rm tile.png tile.heic

# A 23000 x 23000 JPEG, alone and as a song's cover, a 16000 x 16000 PNG, and a
# 12000 x 9000 JPEG (beyond what decoders make whole, within what they make scaled).
ff -f lavfi -i sine=frequency=330:sample_rate=44100:duration=2 -c:a libmp3lame -b:a 32k -id3v2_version 0 tone.mp3
"${make[@]}" jpeg 23000 23000 picture-huge.jpg
"${make[@]}" cover picture-huge.jpg image/jpeg tone.mp3 cover-huge.mp3
"${make[@]}" png 16000 16000 picture-huge.png
"${make[@]}" jpeg 12000 9000 picture-large.jpg

# Valid heads followed by zeros.
cp tone.mp3 zeros.mp3
truncate -s "$size" zeros.mp3
ff -f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1 zeros.jpg
truncate -s "$size" zeros.jpg
rm tone.mp3

touch "$stamp"
