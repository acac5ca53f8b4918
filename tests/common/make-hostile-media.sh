#!/usr/bin/env bash
# Makes hostile attachments into the folder given: small files that declare
# huge pictures, and valid heads that go on with zeros. Tests and the media
# bench read them; the zero tails are sparse, ZERO_SIZE long (256M unless given).
set -euo pipefail

size=${2:-256M}
stamp=".complete-v18-$size"
# The interpreter found once: a version manager's shim costs a second at each start.
python=$(python3 -c 'import sys; print(sys.executable)')
make=("$python" "$(cd "$(dirname "$0")" && pwd)/make-hostile-media.py")
mkdir -p "$1"
cd "$1"
[[ -f "$stamp" ]] && exit 0
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# Each start of ffmpeg, heif-enc or the interpreter costs a good part of a
# second of CPU: the small inputs are made by one ffmpeg run of many outputs,
# the files of their own kinds by one interpreter run (make-hostile-media.py
# batch), and the scene of the controls is drawn once.

# Controls: what a phone writes, with a real picture's detail, so that the
# limits are measured on what a user's files cost. No hostile files but
# controls the bounds must let through, they lie in controls/. Their scene:
# the edge of the Mandelbrot set, fine detail beside smooth gradients, with
# sensor grain.
# A 48-megapixel photo as phones write it: 8064 x 6048 in 12 x 16 tiles of
# 512 x 512, each its own bytes (about 5 MB in all), and a stored thumbnail of
# 320 x 240, which its thumbnail is. The same photo without a stored
# thumbnail is the control of a thumbnail decoding every tile and of a whole
# decode (the HEIC export). The tiles are the intra pictures of one encoder
# run (full-range BT.601, as heif-enc's 'colr' says), their properties those
# of one tile heif-enc writes.
# Phone videos: 3 s of 4K panning over the scene with grain that changes every
# frame, as HDR HEVC of 10 bits and as H.264 at 30 frames a second: a closed
# group of ten pictures, encoded once and shown nine times, key frames a third
# of a second apart. A thumbnail decodes the key frame nearest a third of the
# way in, and an open the first: what each decodes is a phone's 4K frame
# whatever the group's length, and an encoder's 4K frame costs half a second.
# The photo and the videos are made at once, beside the small inputs: on a
# machine busy many times over each process has its share of the cores.
photo="scale=8192:6144:flags=bicubic:out_range=full:out_color_matrix=bt601,format=yuv420p"
photo+=",noise=alls=8:allf=u,untile=16x12"
motion="scale=4096:3072:flags=bicubic,loop=loop=-1:size=1,fps=30"
motion+=",scroll=horizontal=0.003:vertical=0.002,crop=3840:2160,noise=alls=6:allf=t+u,trim=end_frame=10"
motion+=",split[hevc][h264]"
make_controls() {
    ff -f lavfi -i "mandelbrot=s=2048x1536:rate=1:maxiter=1000:start_x=-0.7436447860:start_y=0.1318252536:start_scale=0.01" \
        -frames:v 1 scene.png
    ff -i scene.png -vf "$photo" -frames:v 192 -color_range pc -colorspace smpte170m \
        -c:v libx265 -preset ultrafast -crf 16 -x265-params keyint=1:info=0:repeat-headers=0:log-level=error photo-tiles.hevc \
        -vf scale=320:240,noise=alls=8:allf=u -frames:v 1 thumbnail320.png &
    local photo_made=$!
    ff -i scene.png -filter_complex "[0]$motion" \
        -map "[hevc]" -r 30 -c:v libx265 -preset ultrafast -crf 26 -pix_fmt yuv420p10le -tag:v hvc1 \
        -x265-params keyint=10:min-keyint=10:open-gop=0:bframes=3:log-level=error group-hevc10.mov \
        -map "[h264]" -r 30 -c:v libx264 -preset ultrafast -crf 27 -g 10 -pix_fmt yuv420p group-h264.mp4
    wait "$photo_made"
    heif-enc -q 50 -o thumbnail320.heic thumbnail320.png >/dev/null
}
make_controls &
controls_made=$!

# Inputs: a 64 x 64 tile (and a movie of it as a PNG frame), a 64 x 48 picture as JPEG and as a one-frame film,
# 10 s of film, a 3 x 4 grid's twelve 64 x 64 pieces, a gray 512 x 512
# tile, a minute of speech-like voice (a voice's harmonics and breath,
# syllables and pauses), tones, a subtitle, PCM containers of 2 s of tone and
# 30 s of digital silence (44.1 kHz stereo: 5 MB of zeros, which are
# samples), an MPEG-TS clip of 1.128 s whose clock starts at 1.4 s, songs and
# voice notes at 8 kHz and 44.1 kHz (with and without an Info header) whose
# heads later go on with zeros.
mkdir -p controls
printf '1\n00:00:00,000 --> 00:00:01,000\nHello\n\n' >subtitle.srt
speech="(0.4*sin(2*PI*(140+30*sin(2*PI*0.7*t))*t)+0.2*sin(2*PI*290*t)+0.15*(random(0)-0.5))"
speech+="*abs(sin(2*PI*2.5*t))*gt(sin(2*PI*0.13*t)\\,-0.5)"
# Each source ends by itself: ffmpeg waits on a source none of its outputs still reads.
sources=(testsrc=size=64x64:rate=1:duration=1 testsrc=size=64x48:rate=1:duration=1
         testsrc=size=64x48:rate=25:duration=10 testsrc2=size=256x192:rate=1:duration=1
         color=c=gray:s=512x512:rate=1:duration=1 "aevalsrc='$speech':s=16000:d=60"
         sine=frequency=440:sample_rate=48000:duration=1.128 sine=frequency=440:sample_rate=44100:duration=2
         sine=frequency=330:sample_rate=44100:duration=2 sine=frequency=440:sample_rate=44100:duration=1
         sine=frequency=300:sample_rate=8000:duration=0.5 sine=frequency=300:sample_rate=44100:duration=0.5
         sine=frequency=440:sample_rate=8000:duration=0.2)
inputs=()
for source in "${sources[@]}"; do inputs+=(-f lavfi -i "$source"); done
silence=(-map 7 -af apad=whole_dur=32 -ac 2)
mp3=(-c:a libmp3lame -id3v2_version 0)
ff "${inputs[@]}" -i subtitle.srt \
    -map 0 -frames:v 1 tile.png -map 0 -frames:v 1 -c:v png -pix_fmt rgba -movflags +faststart frame.mp4 \
    -map 1 -frames:v 1 -c:v mpeg4 -movflags +use_metadata_tags index.mp4 \
    -map 1 -frames:v 1 zeros.jpg -map 1 -frames:v 1 -c:v mpeg4 film1.mp4 -map 1 -frames:v 1 short.jpg \
    -map 2 -c:v mpeg4 -q:v 31 film.mp4 \
    -map 3 -vf untile=4x3 -frames:v 12 -start_number 0 piece-%d.png \
    -map 4 -frames:v 1 photo-tile.png \
    -map 5 -c:a libopus -b:a 24k -application voip minute.opus -map 5 -c:a aac -b:a 32k minute.m4a \
    -map 6 -c:a mp2 -output_ts_offset 1.4 ts-offset.ts \
    "${silence[@]}" -c:a pcm_s16le silence-32s.caf "${silence[@]}" -c:a pcm_s16be silence-32s.au \
    "${silence[@]}" -c:a pcm_s16le silence-32s.mov "${silence[@]}" -c:a pcm_s16le silence-32s.w64 \
    "${silence[@]}" -c:a pcm_s16le silence-32s.mkv \
    -map 8 "${mp3[@]}" -b:a 32k tone.mp3 \
    -map 9 "${mp3[@]}" -b:a 64k -write_xing 0 song-zeros.mp3 \
    -map 10 -ac 1 "${mp3[@]}" -b:a 24k voice-8000-zeros.mp3 -map 11 -ac 1 "${mp3[@]}" -b:a 24k voice-44100-zeros.mp3 \
    -map 12 -ac 1 -c:a flac short.flac -map 12 -ac 1 -c:a alac short.caf -map 12 -ac 1 "${mp3[@]}" short.mp3 \
    -map 13 -c:s srt subtitle-track.mkv
rm subtitle.srt

heif-enc -q 30 -o tile.heic tile.png >/dev/null
heif-enc -A -q 30 -o tile.avif tile.png >/dev/null
heif-enc -q 45 -p preset=fast -o photo-tile.heic photo-tile.png >/dev/null
for piece in piece-*.png; do
    heif-enc -q 90 -o "${piece%.png}.heic" "$piece" >/dev/null
done

"${make[@]}" batch <<'MAKE'
# HEIC tile grids of one 64 x 64 tile: one tile declared 16384 x 16384 (once
# more with the tile as its stored thumbnail), and the tile repeated 255 x 256,
# 128 x 128 (8192 x 8192, at the pixel cap) and 32 x 32 times (2048 x 2048).
grid tile.heic 1 1 16384 16384 grid-huge.heic
grid tile.heic 1 1 16384 16384 grid-huge-thumbnail.heic thumbnail
grid tile.heic 255 256 16384 16320 grid-many.heic
grid tile.heic 128 128 8192 8192 grid-tiles-128.heic
grid tile.heic 32 32 2048 2048 grid-tiles-32.heic
# Costs only the whole derivation shows: a grid's own size beyond its 'ispe',
# tiles whose streams code 8192 x 8192 (2 x 2, 16 x 16, and 2 x 2 with their
# 'ispe' saying 64 x 64), an 'iden' over grids of 128 x 128 and 32 x 32 tiles,
# a grid of 8 x 8 grids of 16 x 16 tiles, an overlay of a 128 x 128 grid, a
# cycle of a grid and an 'iden', chains of 8 and 9 'iden' items over the tile
# (the walk's depth bound lets 8 through), and an 'iden' of the tile among 100,000
# (and 3 million, 15 MB, which libheif would read whole before our walk) more item ids.
heif tile.heic descriptor-huge heif-descriptor-huge.heic
heif tile.heic big-tiles-2 heif-big-tiles-2.heic
heif tile.heic big-tiles-16 heif-big-tiles-16.heic
heif tile.heic big-tiles-lying heif-big-tiles-lying.heic
heif tile.heic iden-grid-128 heif-iden-grid-128.heic
heif tile.heic iden-grid-32 heif-iden-grid-32.heic
heif tile.heic grid-of-grids heif-grid-of-grids.heic
heif tile.heic overlay-grid heif-overlay-grid.heic
heif tile.heic cycle heif-cycle.heic
heif tile.heic iden-chain-8 heif-iden-chain-8.heic
heif tile.heic iden-chain-9 heif-iden-chain-9.heic
heif tile.heic items-many heif-items-many.heic
heif tile.heic items-huge heif-items-huge.heic
# Controls too: a grid of 3 x 4 tiles each of its own bytes, its output 250 x
# 180 cutting the last row and column, plain, rotated, and rotated and mirrored.
tiles piece 3 4 250 180 controls/grid-plain.heic
tiles piece 3 4 250 180 controls/grid-rotate-90.heic rotate-90
tiles piece 3 4 250 180 controls/grid-mirror-0.heic mirror-0
tiles piece 3 4 250 180 controls/grid-rotate-270-mirror-1.heic rotate-270 mirror-1
# A HEIF file that is a movie too, whose one frame is a PNG of 8192 x 8192
# (256 MB decoded).
png 8192 8192 big-frame.png rgba
heif-movie tile.heic frame.mp4 heif-movie.heic big-frame.png
# An MP4 whose track declares 80 million 1-byte samples in one chunk; 5
# million samples in a file of 8 MB (sparse): each could have its byte, but
# no attachment has an index that long; 3.9 million 1-byte samples, within
# the index bound but not within the 8 KB file; the same with the tables 8
# containers deep, and after 65,537 boxes; 2 million sample sizes declared in
# a box of 12 bytes: FFmpeg would read them from the bytes after it, 8 MB of
# zeros (sparse).
index-bomb index.mp4 index-bomb.mp4
index-bomb index.mp4 index-long.mp4 5000000
index-bomb index.mp4 index-unfit.mp4 3900000
index-bomb index.mp4 index-deep.mp4 3900000 deep
index-bomb index.mp4 index-crowded.mp4 3900000 crowded
index-bomb index.mp4 index-short-table.mp4 2000000 short-stsz
# A 23000 x 23000 JPEG, alone and as a song's cover, a 16000 x 16000 PNG, and a
# 12000 x 9000 JPEG (beyond what decoders make whole, within what they make scaled).
jpeg 23000 23000 picture-huge.jpg
cover picture-huge.jpg image/jpeg tone.mp3 cover-huge.mp3
png 16000 16000 picture-huge.png
jpeg 12000 9000 picture-large.jpg
# A song's cover before zeros, and a WAV whose header says 74 hours.
cover zeros.jpg image/jpeg tone.mp3 cover-zeros-byte.mp3
wav wav-74-hours.wav
# Small files declaring large costs, each a file's own kind: what readers
# allocate, walk or report for what a header, a table or a count says.
declared heif-sps-second declared-heif-sps-second.heic tile.heic
declared heif-sps-in-data declared-heif-sps-in-data.heic tile.heic
declared heif-sps-long-in-data declared-heif-sps-long-in-data.heic tile.heic
declared heif-nal-empty declared-heif-nal-empty.heic tile.heic
declared heif-av01 declared-heif-av01.heic tile.avif
declared edit-list declared-edit-list.mp4 film.mp4
declared traks declared-traks.mp4 film1.mp4
declared png-iccp declared-png-iccp.png
declared png-ztxt declared-png-ztxt.png
declared png-16bit declared-png-16bit.png
declared flac-cover declared-flac-cover.flac short.flac
declared flac-comments declared-flac-comments.flac short.flac
declared mkv-tags declared-mkv-tags.mkv
declared mp3-txxx declared-mp3-txxx.mp3 short.mp3
declared exif-blocks declared-exif-blocks.jpg short.jpg
declared jpeg-progressive-30000 declared-jpeg-progressive-30000.jpg
declared jpeg-progressive-65500 declared-jpeg-progressive-65500.jpg
declared webp-lossless declared-webp-lossless.webp
declared gif-huge declared-gif-huge.gif
declared gif-frames declared-gif-frames.gif
declared opus-packets declared-opus-packets.opus
declared amr-no-data declared-amr-no-data.amr
declared caf-declared declared-caf.caf short.caf
MAKE
wait "$controls_made"
# The controls' photo, with its stored thumbnail and without.
"${make[@]}" batch <<'MAKE'
photo photo-tiles.hevc photo-tile.heic 12 16 8064 6048 controls/photo-48mp.heic thumbnail=thumbnail320.heic
photo photo-tiles.hevc photo-tile.heic 12 16 8064 6048 controls/photo-48mp-no-thumbnail.heic
MAKE
truncate -s 8M index-long.mp4
truncate -s 8K index-unfit.mp4
truncate -s 24M index-short-table.mp4

# The videos' groups of pictures shown nine times, with 3 s of tone; voice notes of an
# hour, Opus at 24 kbit/s and AAC at 32 kbit/s, the minute repeated without
# encoding it again (each minute starts with the encoder's priming: the hour
# ends at an hour all the same).
ff -stream_loop 8 -i group-hevc10.mov -stream_loop 8 -i group-h264.mp4 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 \
    -stream_loop 59 -i minute.opus -stream_loop 59 -i minute.m4a \
    -map 0:v -map 2:a -c:v copy -c:a aac -tag:v hvc1 controls/video-4k-hevc10.mov \
    -map 1:v -map 2:a -c:v copy -c:a aac controls/video-4k-h264.mp4 \
    -map 3 -c copy controls/voice-60min.opus \
    -map 4 -c copy -t 3600 controls/voice-60min.m4a

# Valid heads followed by zeros: a song with its length in an Info header and
# one without (its length then follows from its size), 0.5 s voice notes at
# 8 kHz and 44.1 kHz, a JPEG, and the WAV of 74 hours.
cp tone.mp3 zeros.mp3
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

rm tile.png tile.heic tile.avif index.mp4 film.mp4 film1.mp4 short.jpg short.flac short.caf short.mp3 tone.mp3 \
   piece-*.png piece-*.heic photo-tile.png photo-tile.heic thumbnail320.png thumbnail320.heic photo-tiles.hevc scene.png \
   group-hevc10.mov group-h264.mp4 minute.opus minute.m4a big-frame.png frame.mp4
touch "$stamp"
