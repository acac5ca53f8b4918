#ifndef RAVEL_CODEC_H
#define RAVEL_CODEC_H

/*
 * libRavelCodec: read streams, probers and pictures of media files.
 *
 * A read stream is a reference-counted source of bytes (a file or a block of
 * memory); whoever opens one releases it, and a prober or player opened on it
 * keeps its own hold. A prober opens a stream and tells its container format,
 * whether it has sound and a picture (a video track or a still image), its
 * metadata, and decodes single frames as BMP files in memory. HEIF/HEIC
 * pictures are read too; their format name is "HEIC".
 *
 * Calls returning int give non-zero for yes or success. Texts and metadata
 * entries returned are owned by the prober and live until it is closed.
 * Times are microseconds. Every call is safe from any thread per handle.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

typedef struct devcodec_stream devcodec_stream_t;
typedef struct devcodec_prober devcodec_prober_t;
typedef struct devcodec_metadata devcodec_metadata_t;

/* ---- read streams ---- */

/* Opens path (UTF-8) for reading; flags 0. Null when it cannot be read. */
devcodec_stream_t* devcodec_stream_open_file(const char* path, int flags);
/* A stream over length bytes; copy 1 takes a copy, 0 reads them in place
 * (they must then outlive the stream). */
devcodec_stream_t* devcodec_stream_open_memory(const void* bytes, int64_t length, int copy);
/* Gives back the caller's hold; the stream closes with its last hold. */
void devcodec_stream_release(devcodec_stream_t* stream);
/* The whole size in bytes; -1 for a null stream. */
int64_t devcodec_stream_size(devcodec_stream_t* stream);
/* Reads up to count bytes from the stream's own position on; the bytes read,
 * 0 at the end, -1 on a failure. */
int64_t devcodec_stream_read(devcodec_stream_t* stream, void* buffer, int64_t count);
/* Tags the stream with a named text (a later call with the same name
 * replaces it); devcodec_stream_key reads it back, null when unset. */
int devcodec_stream_set_key(devcodec_stream_t* stream, const char* name, const char* value);
const char* devcodec_stream_key(devcodec_stream_t* stream, const char* name);

/* ---- probers ---- */

/* kind: -1 for files and streams. */
devcodec_prober_t* devcodec_prober_create(int kind);
/* Opens path (UTF-8); 0 when it is no media file the library can read. */
int devcodec_prober_open_file(devcodec_prober_t* prober, const char* path);
/* Opens a stream; the prober holds it until closed. */
int devcodec_prober_open_stream(devcodec_prober_t* prober, devcodec_stream_t* stream);
/* The container's short name, e.g. "png_pipe", "mov,mp4,m4a,3gp,3g2,mj2",
 * "mjpeg", "HEIC"; "" when not open. */
const char* devcodec_prober_format_name(const devcodec_prober_t* prober);
int devcodec_prober_has_audio(const devcodec_prober_t* prober);
/* A video track or a picture; a cover picture of a song does not count. */
int devcodec_prober_has_picture(const devcodec_prober_t* prober);
/* The codec ids of the picture and of the sound, 0 when there is none or the
 * library has no id for it: the library's own numbers (28 H.264, 8 Motion
 * JPEG, 13 MPEG-4 part 2, 169 VP9, 0x48323635 "H265" for HEVC and HEIC,
 * 86017 MP3, 86018 AAC, 65536 16-bit PCM, ...), not FFmpeg's. */
unsigned devcodec_prober_video_codec(const devcodec_prober_t* prober);
unsigned devcodec_prober_audio_codec(const devcodec_prober_t* prober);
/* Metadata by key, null when absent. Keys besides the container's own tags:
 * "cover_image" (the attached picture's encoded bytes) and, for a HEIC file
 * whose main picture is not its first, "thumbnail_index" (the main
 * picture's position counted from 1, as text). */
const devcodec_metadata_t* devcodec_prober_metadata(devcodec_prober_t* prober, const char* key);
const unsigned char* devcodec_metadata_bytes(const devcodec_metadata_t* entry);
int64_t devcodec_metadata_length(const devcodec_metadata_t* entry);
/* Chooses the picture of a HEIC file by its position (from 0); 0 when there
 * is no such picture. Other formats have only picture 0. */
int devcodec_prober_select_image(devcodec_prober_t* prober, int index);
/* The picture's displayed size (orientation applied); 0 without picture. */
int devcodec_prober_width(const devcodec_prober_t* prober);
int devcodec_prober_height(const devcodec_prober_t* prober);
/* Orientation pair: clockwise rotation in degrees (0, 90, 180, 270) and
 * 1 for a picture mirrored left to right, applied after the rotation.
 * HEIC pictures come upright and report (0, 0). */
void devcodec_prober_get_orientation(const devcodec_prober_t* prober, int* rotation, int* mirror);
void devcodec_prober_set_orientation(devcodec_prober_t* prober, int rotation, int mirror);
/* Duration; 0 for pictures and unknown durations. */
int64_t devcodec_prober_duration(const devcodec_prober_t* prober);
/* Non-zero when frames past the start can be reached by seeking. */
int devcodec_prober_can_seek(const devcodec_prober_t* prober);
/* Decodes the picture at time (flags 1, reserved 0) at width x height, or at
 * its displayed size for 0 x 0: a 32-bit BMP file in memory whose length is
 * the unsigned 32-bit value at bytes 2 to 5. Null on failure; give it back
 * with devcodec_prober_free_frame. */
unsigned char* devcodec_prober_decode_frame(devcodec_prober_t* prober, int64_t time, int flags,
                                            int width, int height, int reserved);
void devcodec_prober_free_frame(unsigned char* frame);
void devcodec_prober_close(devcodec_prober_t* prober);
void devcodec_prober_release(devcodec_prober_t* prober);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif /* RAVEL_CODEC_H */
