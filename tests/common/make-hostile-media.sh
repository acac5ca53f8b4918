#!/usr/bin/env bash
# Makes hostile attachments into the folder given: small files that declare
# huge pictures, and valid heads that go on with zeros. Tests and the media
# bench read them; the zero tails are sparse, ZERO_SIZE long (256M unless given).
set -euo pipefail

size=${2:-256M}
stamp=".complete-v16-$size"
# The interpreter found once: a version manager's shim costs a second at each start.
python=$(python3 -c 'import sys; print(sys.executable)')
make=("$python" "$(cd "$(dirname "$0")" && pwd)/make-hostile-media.py")
mkdir -p "$1"
cd "$1"
[[ -f "$stamp" ]] && exit 0
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# HEIC tile grids of one 64 x 64 tile: one tile declared 16384 x 16384 (once
# more with the tile as its stored thumbnail), and the tile repeated 255 x 256,
# 128 x 128 (8192 x 8192, at the pixel cap) and 32 x 32 times (2048 x 2048).
ff -f lavfi -i testsrc=size=64x64:rate=1 -frames:v 1 tile.png
heif-enc -q 30 -o tile.heic tile.png >/dev/null
"${make[@]}" grid tile.heic 1 1 16384 16384 grid-huge.heic
"${make[@]}" grid tile.heic 1 1 16384 16384 grid-huge-thumbnail.heic thumbnail
"${make[@]}" grid tile.heic 255 256 16384 16320 grid-many.heic
"${make[@]}" grid tile.heic 128 128 8192 8192 grid-tiles-128.heic
"${make[@]}" grid tile.heic 32 32 2048 2048 grid-tiles-32.heic
# Costs only the whole derivation shows: a grid's own size beyond its 'ispe',
# tiles whose streams code 8192 x 8192 (2 x 2, 16 x 16, and 2 x 2 with their
# 'ispe' saying 64 x 64), an 'iden' over grids of 128 x 128 and 32 x 32 tiles,
# a grid of 8 x 8 grids of 16 x 16 tiles, an overlay of a 128 x 128 grid, a
# cycle of a grid and an 'iden', chains of 8 and 9 'iden' items over the tile
# (the walk's depth bound lets 8 through), and an 'iden' of the tile among 100,000
# (and 3 million, 15 MB, which libheif would read whole before our walk) more item ids.
# Controls: what a phone writes, with a real picture's detail, so that the
# limits are measured on what a user's files cost. No hostile files but
# controls the bounds must let through, they lie in controls/. Their scene:
# the edge of the Mandelbrot set, fine detail beside smooth gradients, with
# sensor grain.
mkdir -p controls
ff -f lavfi -i "mandelbrot=s=2048x1536:rate=1:maxiter=1000:start_x=-0.7436447860:start_y=0.1318252536:start_scale=0.01" \
    -frames:v 1 scene.png
# A 48-megapixel photo as phones write it: 8064 x 6048 in 12 x 16 tiles of
# 512 x 512, each its own bytes (about 5 MB in all), and a stored thumbnail of
# 320 x 240, which its thumbnail is. The same photo without a stored
# thumbnail is the control of a thumbnail decoding every tile and of a whole
# decode (the HEIC export). The tiles are the intra pictures of one encoder
# run (full-range BT.601, as heif-enc's 'colr' says), their properties those
# of one tile heif-enc writes.
ff -i scene.png -vf "scale=8192:6144:flags=bicubic:out_range=full:out_color_matrix=bt601,format=yuv420p,noise=alls=8:allf=u,untile=16x12" \
    -frames:v 192 -color_range pc -colorspace smpte170m -c:v libx265 -preset ultrafast -crf 16 \
    -x265-params keyint=1:info=0:repeat-headers=0:log-level=error photo-tiles.hevc
ff -f lavfi -i color=c=gray:s=512x512 -frames:v 1 photo-tile.png
heif-enc -q 45 -p preset=fast -o photo-tile.heic photo-tile.png >/dev/null
ff -i scene.png -vf "scale=320:240,noise=alls=8:allf=u" thumbnail320.png
heif-enc -q 50 -o thumbnail320.heic thumbnail320.png >/dev/null
"${make[@]}" photo photo-tiles.hevc photo-tile.heic 12 16 8064 6048 controls/photo-48mp.heic thumbnail=thumbnail320.heic
"${make[@]}" photo photo-tiles.hevc photo-tile.heic 12 16 8064 6048 controls/photo-48mp-no-thumbnail.heic
rm photo-tiles.hevc photo-tile.png photo-tile.heic thumbnail320.png thumbnail320.heic
# Phone videos: 3 s of 4K panning over the scene with grain that changes every
# frame, as HDR HEVC of 10 bits and as H.264 (about 60 and 75 Mbit/s): a
# closed group of pictures of a second, encoded once and shown three times,
# key frames a second apart.
motion="scale=4096:3072:flags=bicubic,loop=loop=-1:size=1,scroll=horizontal=0.003:vertical=0.002,crop=3840:2160"
motion+=",noise=alls=6:allf=t+u,trim=end_frame=30,split[hevc][h264]"
ff -framerate 30 -i scene.png -filter_complex "[0]$motion" \
    -map "[hevc]" -r 30 -c:v libx265 -preset ultrafast -crf 26 -pix_fmt yuv420p10le \
    -x265-params keyint=30:min-keyint=30:open-gop=0:bframes=3:log-level=error -tag:v hvc1 second-hevc10.mov \
    -map "[h264]" -r 30 -c:v libx264 -preset ultrafast -crf 27 -g 30 -pix_fmt yuv420p second-h264.mp4
tone=(-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 -map 0:v -map 1:a -c:v copy -c:a aac)
ff -stream_loop 2 -i second-hevc10.mov "${tone[@]}" -tag:v hvc1 controls/video-4k-hevc10.mov
ff -stream_loop 2 -i second-h264.mp4 "${tone[@]}" controls/video-4k-h264.mp4
rm scene.png second-hevc10.mov second-h264.mp4
# Voice notes of an hour, mono, speech-like (a voice's harmonics and breath,
# syllables and pauses): Opus at 24 kbit/s and AAC at 32 kbit/s, a minute
# encoded once and repeated.
speech="(0.4*sin(2*PI*(140+30*sin(2*PI*0.7*t))*t)+0.2*sin(2*PI*290*t)+0.15*(random(0)-0.5))"
speech+="*abs(sin(2*PI*2.5*t))*gt(sin(2*PI*0.13*t)\\,-0.5)"
ff -f lavfi -i "aevalsrc='$speech':s=16000:d=60" -c:a libopus -b:a 24k -application voip minute.opus
ff -f lavfi -i "aevalsrc='$speech':s=16000:d=60" -c:a aac -b:a 32k minute.m4a
ff -stream_loop 59 -i minute.opus -c copy controls/voice-60min.opus
# Each minute starts with the encoder's priming: the hour ends at an hour all the same.
ff -stream_loop 59 -i minute.m4a -c copy -t 3600 controls/voice-60min.m4a
rm minute.opus minute.m4a
# Controls too: a grid of 3 x 4 tiles each of its own bytes, its output 250 x
# 180 cutting the last row and column, plain, rotated, and rotated and mirrored.
ff -f lavfi -i testsrc2=size=256x192:rate=1 -vf untile=4x3 -frames:v 12 -start_number 0 piece-%d.png
for piece in piece-*.png; do
    heif-enc -q 90 -o "${piece%.png}.heic" "$piece" >/dev/null
done
"${make[@]}" tiles piece 3 4 250 180 controls/grid-plain.heic
"${make[@]}" tiles piece 3 4 250 180 controls/grid-rotate-90.heic rotate-90
"${make[@]}" tiles piece 3 4 250 180 controls/grid-mirror-0.heic mirror-0
"${make[@]}" tiles piece 3 4 250 180 controls/grid-rotate-270-mirror-1.heic rotate-270 mirror-1
rm piece-*.png piece-*.heic
for kind in descriptor-huge big-tiles-2 big-tiles-16 big-tiles-lying iden-grid-128 iden-grid-32 grid-of-grids \
            overlay-grid cycle iden-chain-8 iden-chain-9 items-many items-huge; do
    "${make[@]}" heif tile.heic "$kind" "heif-$kind.heic"
done
# A HEIF file that is a movie too, whose one frame is a PNG of 8192 x 8192.
ff -f lavfi -i color=c=black:s=8192x8192:r=1 -frames:v 1 -c:v png -pix_fmt rgba -movflags +faststart big-frame.mp4
"${make[@]}" heif-movie tile.heic big-frame.mp4 heif-movie.heic
rm tile.png tile.heic big-frame.mp4

# An MP4 whose track declares 80 million 1-byte samples in one chunk.
ff -f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1 -c:v mpeg4 -movflags +use_metadata_tags index.mp4
"${make[@]}" index-bomb index.mp4 index-bomb.mp4
# 5 million samples in a file of 8 MB (sparse): each could have its byte, but
# no attachment has an index that long.
"${make[@]}" index-bomb index.mp4 index-long.mp4 5000000
truncate -s 8M index-long.mp4
# 3.9 million 1-byte samples, within the index bound but not within the 8 KB
# file; the same with the tables 8 containers deep, and after 65,537 boxes.
"${make[@]}" index-bomb index.mp4 index-unfit.mp4 3900000
"${make[@]}" index-bomb index.mp4 index-deep.mp4 3900000 deep
"${make[@]}" index-bomb index.mp4 index-crowded.mp4 3900000 crowded
truncate -s 8K index-unfit.mp4
# 2 million sample sizes declared in a box of 12 bytes: FFmpeg would read them
# from the bytes after it, 8 MB of zeros (sparse).
"${make[@]}" index-bomb index.mp4 index-short-table.mp4 2000000 short-stsz
truncate -s 24M index-short-table.mp4
rm index.mp4

# A subtitle track in Matroska, for playlists that name it.
printf '1\n00:00:00,000 --> 00:00:01,000\nHello\n\n' >subtitle.srt
ff -i subtitle.srt -c:s srt subtitle-track.mkv
rm subtitle.srt

# An MPEG-TS clip of 1.128 s whose clock starts at 1.4 s.
ff -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1.128 -c:a mp2 -output_ts_offset 1.4 ts-offset.ts

# PCM containers of 2 s of tone and 30 s of digital silence (44.1 kHz stereo:
# 5 MB of zeros); their zeros are samples.
for container in caf au mov w64 mkv; do
    ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -af "apad=whole_dur=32" -ac 2 \
       -c:a pcm_s16le "silence-32s.$container" 2>/dev/null \
        || ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -af "apad=whole_dur=32" -ac 2 \
              -c:a pcm_s16be "silence-32s.$container"
done

# A 23000 x 23000 JPEG, alone and as a song's cover, a 16000 x 16000 PNG, and a
# 12000 x 9000 JPEG (beyond what decoders make whole, within what they make scaled).
ff -f lavfi -i sine=frequency=330:sample_rate=44100:duration=2 -c:a libmp3lame -b:a 32k -id3v2_version 0 tone.mp3
"${make[@]}" jpeg 23000 23000 picture-huge.jpg
"${make[@]}" cover picture-huge.jpg image/jpeg tone.mp3 cover-huge.mp3
"${make[@]}" png 16000 16000 picture-huge.png
"${make[@]}" jpeg 12000 9000 picture-large.jpg

# Valid heads followed by zeros: a song with its length in an Info header and
# one without (its length then follows from its size), 0.5 s voice notes at
# 8 kHz and 44.1 kHz, a JPEG, and a WAV whose header says 74 hours.
cp tone.mp3 zeros.mp3
ff -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -c:a libmp3lame -b:a 64k -write_xing 0 \
   -id3v2_version 0 song-zeros.mp3
for rate in 8000 44100; do
    ff -f lavfi -i "sine=frequency=300:sample_rate=$rate:duration=0.5" -ac 1 -c:a libmp3lame -b:a 24k \
       -id3v2_version 0 "voice-$rate-zeros.mp3"
done
ff -f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1 zeros.jpg
"${make[@]}" cover zeros.jpg image/jpeg tone.mp3 cover-zeros-byte.mp3
"${make[@]}" wav wav-74-hours.wav
# The same heads with one byte of data after the zeros: the zeros end the media all the same.
for file in song-zeros voice-8000-zeros voice-44100-zeros; do cp "$file.mp3" "$file-byte.mp3"; done
cp zeros.jpg zeros-byte.jpg
truncate -s "$size" zeros.mp3 song-zeros.mp3 voice-8000-zeros.mp3 voice-44100-zeros.mp3 zeros.jpg wav-74-hours.wav
truncate -s "$size" song-zeros-byte.mp3 voice-8000-zeros-byte.mp3 voice-44100-zeros-byte.mp3 zeros-byte.jpg \
    cover-zeros-byte.mp3
truncate -s -1 song-zeros-byte.mp3 voice-8000-zeros-byte.mp3 voice-44100-zeros-byte.mp3 zeros-byte.jpg \
    cover-zeros-byte.mp3
for file in song-zeros-byte.mp3 voice-8000-zeros-byte.mp3 voice-44100-zeros-byte.mp3 zeros-byte.jpg \
            cover-zeros-byte.mp3; do
    printf 'x' >>"$file"
done
rm tone.mp3

# Small files declaring large costs, each a file's own kind: what readers
# allocate, walk or report for what a header, a table or a count says.
ff -f lavfi -i testsrc=size=64x64:rate=1 -frames:v 1 tile.png
heif-enc -q 30 -o tile.heic tile.png >/dev/null
heif-enc -A -q 30 -o tile.avif tile.png >/dev/null
for kind in heif-sps-second heif-sps-in-data heif-nal-empty; do "${make[@]}" declared "$kind" "declared-$kind.heic" tile.heic; done
"${make[@]}" declared heif-av01 declared-heif-av01.heic tile.avif
ff -f lavfi -i testsrc=size=64x48:rate=25 -t 10 -c:v mpeg4 -q:v 31 film.mp4
"${make[@]}" declared edit-list declared-edit-list.mp4 film.mp4
ff -f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1 -c:v mpeg4 film1.mp4
"${make[@]}" declared traks declared-traks.mp4 film1.mp4
ff -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.2 -ac 1 -c:a flac short.flac
ff -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.2 -ac 1 -c:a alac short.caf
ff -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.2 -ac 1 -c:a libmp3lame -id3v2_version 0 short.mp3
ff -f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1 short.jpg
for kind in png-iccp png-ztxt png-16bit; do "${make[@]}" declared "$kind" "declared-$kind.png"; done
for kind in flac-cover flac-comments; do "${make[@]}" declared "$kind" "declared-$kind.flac" short.flac; done
"${make[@]}" declared mkv-tags declared-mkv-tags.mkv
"${make[@]}" declared mp3-txxx declared-mp3-txxx.mp3 short.mp3
"${make[@]}" declared exif-blocks declared-exif-blocks.jpg short.jpg
for side in 30000 65500; do "${make[@]}" declared "jpeg-progressive-$side" "declared-jpeg-progressive-$side.jpg"; done
"${make[@]}" declared webp-lossless declared-webp-lossless.webp
"${make[@]}" declared gif-huge declared-gif-huge.gif
"${make[@]}" declared gif-frames declared-gif-frames.gif
"${make[@]}" declared opus-packets declared-opus-packets.opus
"${make[@]}" declared amr-no-data declared-amr-no-data.amr
"${make[@]}" declared caf-declared declared-caf.caf short.caf
rm tile.png tile.heic tile.avif film.mp4 film1.mp4 short.flac short.caf short.mp3 short.jpg

touch "$stamp"
