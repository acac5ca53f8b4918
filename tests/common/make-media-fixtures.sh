#!/usr/bin/env bash
# Makes the small media files the codec and media tests read, into the folder
# given, from FFmpeg's generated test pictures and tones. Runs once per build
# folder: a finished set is marked by its stamp file.
set -euo pipefail

out=$1
stamp="$out/.complete-v1"
[[ -f "$stamp" ]] && exit 0
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# A 3 s full-HD clip and a 2 s small clip with sound.
ff -f lavfi -i testsrc=size=1920x1080:rate=5:duration=3 -c:v mpeg4 -q:v 12 -pix_fmt yuv420p clip1080.mp4
ff -f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 \
   -c:v mpeg4 -q:v 8 -pix_fmt yuv420p -c:a aac -b:a 64k -shortest sound2s.mp4

# Cover pictures: 64 x 48, and the same with EXIF orientation 6 (turn right),
# made by putting an APP1 segment after the JPEG's start marker.
ff -f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1 cover.jpg
{
    printf '\xff\xd8\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08'
    printf '\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00'
    tail -c +3 cover.jpg
} > cover-turned.jpg

tone=(-f lavfi -i sine=frequency=330:sample_rate=44100:duration=2)
ff "${tone[@]}" -i cover.jpg -map 0 -map 1 -c:a aac -b:a 48k -c:v copy -disposition:v:0 attached_pic song.m4a
ff "${tone[@]}" -i cover.jpg -map 0 -map 1 -c:a libmp3lame -b:a 32k -c:v copy -id3v2_version 3 \
   -metadata:s:v comment="Cover (front)" song.mp3
ff "${tone[@]}" -i cover-turned.jpg -map 0 -map 1 -c:a libmp3lame -b:a 32k -c:v copy -id3v2_version 3 \
   -metadata:s:v comment="Cover (front)" song-turned.mp3

# Motion JPEG as a bare stream.
ff -f lavfi -i testsrc=size=160x120:rate=5:duration=1 -c:v mjpeg -q:v 8 -f mjpeg clip.mjpeg

# A HEIC photo with a stored thumbnail.
ff -f lavfi -i testsrc=size=320x240:rate=1 -frames:v 1 photo.png
heif-enc -q 40 -t 64 -o photo.heic photo.png >/dev/null

# Bytes that are no media at all.
head -c 6000 /dev/zero | tr '\0' '\232' > garbage.bin

touch "$stamp"
