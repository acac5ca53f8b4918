#!/usr/bin/env bash
# Makes the small media files the codec and media tests read, into the folder
# given, from FFmpeg's generated test pictures and tones. Runs once per build
# folder: a finished set is marked by its stamp file.
set -euo pipefail

out=$1
stamp="$out/.complete-v5"
[[ -f "$stamp" ]] && exit 0
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# A 3 s full-HD clip with a key frame every second (a thumbnail is the key
# frame nearest a third of the way in) and a 2 s small clip with sound.
ff -f lavfi -i testsrc=size=1920x1080:rate=5:duration=3 -c:v mpeg4 -q:v 12 -g 5 -pix_fmt yuv420p clip1080.mp4
ff -f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 \
   -c:v mpeg4 -q:v 8 -pix_fmt yuv420p -c:a aac -b:a 64k -shortest sound2s.mp4

# A 3 s clip whose AAC sound starts with the encoder's priming, which its edit list drops.
ff -f lavfi -i testsrc=size=96x64:rate=30:duration=3 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 \
   -c:v mpeg4 -c:a aac primed.mp4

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

# Stickers: a blue square on a transparent 64 x 64 canvas whose hidden colour
# is red, still (WebP, HEIC with alpha) and moving (a WebP animation: half a
# second blue, half a second yellow).
for colour in blue yellow; do
    ff -f lavfi -i "color=c=0xED0021@0.0:s=64x64,format=rgba" -f lavfi -i "color=c=$colour:s=32x32,format=rgba" \
       -filter_complex "[0][1]overlay=16:16:format=auto,format=rgba" -frames:v 1 "sticker-$colour.png"
done
ff -i sticker-blue.png -c:v libwebp -lossless 1 sticker.webp
heif-enc -q 90 -o sticker.heic sticker-blue.png >/dev/null
cp sticker-blue.png sticker-frame1.png
cp sticker-yellow.png sticker-frame2.png
ff -framerate 2 -i sticker-frame%d.png -c:v libwebp_anim -lossless 1 -loop 0 sticker-moving.webp
rm sticker-frame1.png sticker-frame2.png sticker-yellow.png

# A 10 s sound in three chapters (Matroska keeps one without title), the second without a title.
printf ';FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=4000\ntitle=Intro\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=4000\nEND=7000\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=7000\nEND=10000\ntitle=End\n' > chapters.txt
ff -f lavfi -i sine=frequency=220:sample_rate=44100:duration=10 -i chapters.txt -map_metadata 1 -map_chapters 1 \
   -c:a aac -b:a 32k chapters.mka
rm chapters.txt

# Tones at 0.3-1.3, 1.5-2.5, a blip at 4.0-4.1 and 5.0-5.9 s in 6 s of silence.
ff -f lavfi -i "aevalsrc='0.5*sin(2*PI*440*t)*(between(t,0.3,1.3)+between(t,1.5,2.5)+between(t,4.0,4.1)+between(t,5.0,5.9))':s=44100:d=6" \
   -c:a pcm_s16le tones.wav

# An MP3 whose sound goes from stereo to mono after 1 s: two encodes joined byte by byte.
for channels in 2 1; do
    ff -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac $channels -c:a libmp3lame -b:a 32k \
       -write_xing 0 -id3v2_version 0 part$channels.mp3
done
cat part2.mp3 part1.mp3 > stereo-then-mono.mp3
rm part2.mp3 part1.mp3

# Bytes that are no media at all.
head -c 6000 /dev/zero | tr '\0' '\232' > garbage.bin

touch "$stamp"
