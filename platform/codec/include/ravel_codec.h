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
typedef struct devcodec_player devcodec_player_t;
typedef struct devcodec_interrupt devcodec_interrupt_t;
/* Called on the library's threads with a frame valid during the call only. */
typedef void (*devcodec_frame_callback)(void* context, void* frame);

/* ---- read streams ---- */

/* Opens path (UTF-8) for reading; flags 0. Null when it cannot be read or
 * names no regular file: a link, a FIFO or a device is refused before any
 * read, and never waited on. */
devcodec_stream_t* devcodec_stream_open_file(const char* path, int flags);
/* As devcodec_stream_open_file; its reads fail once interrupt is set. */
devcodec_stream_t* devcodec_stream_open_file_interruptible(const char* path, int flags,
                                                           devcodec_interrupt_t* interrupt);
/* A stream over length bytes; copy 1 takes a copy, 0 reads them in place
 * (they must then outlive the stream). */
devcodec_stream_t* devcodec_stream_open_memory(const void* bytes, int64_t length, int copy);
/* Gives back the caller's hold; the stream closes with its last hold. */
void devcodec_stream_release(devcodec_stream_t* stream);
/* Takes one more hold, given back by devcodec_stream_release. */
void devcodec_stream_retain(devcodec_stream_t* stream);
/* The whole size in bytes; -1 for a null stream. */
int64_t devcodec_stream_size(devcodec_stream_t* stream);
/* Reads up to count bytes from the stream's own position on; the bytes read,
 * 0 at the end, -1 on a failure. */
int64_t devcodec_stream_read(devcodec_stream_t* stream, void* buffer, int64_t count);
/* Tags the stream with a named text (a later call with the same name
 * replaces it); devcodec_stream_key reads it back, null when unset. */
int devcodec_stream_set_key(devcodec_stream_t* stream, const char* name, const char* value);
const char* devcodec_stream_key(devcodec_stream_t* stream, const char* name);

/* ---- written and keyed streams ----
 * A stream over a new file can be written as well as read. A sub-stream
 * sees its base from an offset on (it keeps its own hold on the base). A
 * scramble key turns every byte read and written by its position in the
 * stream: a file-format obfuscation, no protection. */

/* A new file at path (UTF-8; flags 0), private to the user; an existing
 * regular file of the user's own is replaced by it. Null for a link, a
 * special file or another user's file at the name, and on a failure. */
devcodec_stream_t* devcodec_stream_create_file(const char* path, int flags);
/* The base from offset on; written through when the base can be written. */
devcodec_stream_t* devcodec_stream_open_sub(devcodec_stream_t* base, int64_t offset);
/* Writes count bytes at the stream's own position; -1 when the stream cannot
 * be written or the write failed. */
int64_t devcodec_stream_write(devcodec_stream_t* stream, const void* buffer, int64_t count);
/* Moves the stream's own position (reads and writes). */
int devcodec_stream_seek(devcodec_stream_t* stream, int64_t position);
/* 0 leaves the bytes as they are. */
int devcodec_stream_set_scramble_key(devcodec_stream_t* stream, uint32_t key);

/* ---- streams over web addresses ----
 * An http:// or https:// address read through FFmpeg: no other scheme, also
 * not after a redirect; certificates are checked against the system's
 * authorities; the open gives up after 20 seconds and a read after 15
 * seconds without data. Once interrupt is set, the open and every read fail
 * at once. Its size is -1 when the server does not tell it. */
devcodec_stream_t* devcodec_stream_open_url_interruptible(const char* url, int flags,
                                                          devcodec_interrupt_t* interrupt);
/* Keeps what is fetched, so that each part is asked of the server once: in
 * memory, or in a new private file at path (flags 0; never through a link,
 * unlinked at once, so nothing stays behind). The stream with one more hold,
 * which the caller gives back; null for a stream of no web address or a
 * file that cannot be made. */
devcodec_stream_t* devcodec_stream_cache_in_memory(devcodec_stream_t* stream);
devcodec_stream_t* devcodec_stream_cache_in_file(devcodec_stream_t* stream, const char* path, int flags);
/* Buffer sizes of a web stream, in bytes (1 to 64 MiB): fetched ahead on a
 * cache miss (2 MiB by default), the cache's block (128 KiB), and the forward
 * gap that is read through instead of a new request (256 KiB). 0 for another
 * stream or a size out of range. */
#define DEVCODEC_BUFFER_READ_AHEAD 0
#define DEVCODEC_BUFFER_CACHE_BLOCK 1
#define DEVCODEC_BUFFER_SHORT_SEEK 2
int devcodec_stream_set_buffer(devcodec_stream_t* stream, int which, int64_t bytes);

/* ---- the media worker ----
 * Probers, players, audio readers and conversions over a file open it first
 * in a media worker: a process of the helper parlowe-media-worker beside this
 * library, given the file's descriptor only, limited in address space and CPU
 * time by the set of limits of its kind (the one table of their values is
 * kLimitSets in src/worker-shared/WorkerLimits.cpp), without core dumps or
 * new privileges, and cut off from the file system and the network. A worker whose CPU time
 * stops advancing for a few seconds, or that runs past its set's generous cap
 * on wall clock, is killed; its clocks start when its job does, never while it
 * waits its turn (one job a core at once). A file the worker does not open
 * within its limits is refused; the worker's crash costs the caller nothing
 * else. */

/* 1 when a worker job of the calling thread was refused for want of time (it
 * made no progress, ran past its cap, was not answered, or no worker could
 * start), not for its content, since the thread's last call of this; the
 * file is worth asking again later. */
int devcodec_worker_refused_for_time(void);

/* A cancel over the worker jobs of the threads that join it. Once triggered,
 * from any thread, a joined thread's job under way ends at once (its process
 * is killed) and the call that ran it fails; its later jobs fail at once. The
 * trigger never waits for a job. Each create and join is given back with a
 * release; a joined thread holds its own reference. */
typedef struct devcodec_cancel devcodec_cancel_t;
devcodec_cancel_t* devcodec_cancel_create(void);
/* The calling thread's jobs run under cancel from now on; null: under none. */
void devcodec_cancel_join(devcodec_cancel_t* cancel);
void devcodec_cancel_trigger(devcodec_cancel_t* cancel);
void devcodec_cancel_release(devcodec_cancel_t* cancel);

/* ---- pictures decoded in the worker ----
 * A picture file in any format Qt's image plug-ins read (SVG among them) is
 * decoded in a media worker under the picture reader's set of limits (see the
 * media worker above), and no more result than the pixels asked. A file the
 * worker cannot decode within them is refused. */
typedef struct devcodec_image devcodec_image_t;
#define DEVCODEC_IMAGE_RGB32 0                 /* 0xffRRGGBB, as QImage::Format_RGB32 */
#define DEVCODEC_IMAGE_ARGB32_PREMULTIPLIED 1  /* as QImage::Format_ARGB32_Premultiplied */
/* The picture of the file open at descriptor, read from its start (the caller
 * keeps the descriptor), fitted within width x height (its own size for
 * 0 x 0, never enlarged) and within max_pixels. A picture of more pixels is
 * decoded scaled where its format can (JPEG), else refused. The worker may
 * write, and this process maps or reads, no more than the box's pixels (4
 * bytes each; max_pixels' for 0 x 0): a larger answer is refused before a
 * byte of it is copied. Null when the file is refused or unreadable. */
devcodec_image_t* devcodec_image_decode(int descriptor, int width, int height, int64_t max_pixels);
int devcodec_image_width(const devcodec_image_t* image);
int devcodec_image_height(const devcodec_image_t* image);
/* Bytes from one row to the next. */
int devcodec_image_stride(const devcodec_image_t* image);
int devcodec_image_format(const devcodec_image_t* image);
const unsigned char* devcodec_image_bits(const devcodec_image_t* image);
void devcodec_image_release(devcodec_image_t* image);
/* The HEIC photo of the file open at descriptor, read from its start (the
 * caller keeps the descriptor), as a JPEG file: decoded at its own size
 * (at most max_pixels, and no more than the library's bound), turned as it
 * shows, any transparency over white, and encoded in a media worker under
 * the whole picture's set of limits, so that the caller never holds the
 * picture. A descriptor to read the JPEG's bytes from, at their start
 * (memory the worker wrote, nothing on a disk); close it after. -1 when the
 * file is no HEIC photo, is refused or stopped the worker. */
int devcodec_image_jpeg(int descriptor, int64_t max_pixels);
/* The kind of photo the worker reads beyond Qt's image plug-ins, told by a
 * file's first length bytes (32 suffice): "webp" for a still WebP without
 * transparency, "avif" for an AVIF still picture; NULL for any other file,
 * stickers and animations among them. */
const char* devcodec_image_photo_kind(const unsigned char* head, int64_t length);

/* ---- global state ----
 * Set once before any other call. FFmpeg needs no global start (the init
 * answers 1); a resource path and global values have no FFmpeg counterpart
 * and answer DEVCODEC_UNSUPPORTED. */
int devcodec_global_init(int first, int second);
int devcodec_global_set_path(const char* path);
int devcodec_global_set_values(const int32_t* values, int count);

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
/* The picture the prober decoded last (the first one before any) at width x
 * height, as devcodec_prober_decode_frame; format DEVCODEC_PICTURE_BMP32 is
 * the only layout, null for any other. */
#define DEVCODEC_PICTURE_BMP32 288
unsigned char* devcodec_prober_current_picture(devcodec_prober_t* prober, int width, int height, int format);
/* The container's next packet in reading order: presentation and decoding
 * times (INT64_MIN when unset) and duration. 0 at the end, and for pictures
 * read without FFmpeg (HEIC). */
int devcodec_prober_read_packet(devcodec_prober_t* prober, int64_t* presentation, int64_t* decoding,
                                int64_t* duration);
/* Non-zero when the packets stopped at the library's reading bound (128 MB
 * in all, or one packet past its own bound) rather than at the end. */
int devcodec_prober_packets_cut(const devcodec_prober_t* prober);
/* The duration the container states exactly, for sound whose samples all
 * take the same bytes (PCM in WAV, AIFF, CAF); 0 for anything else. */
int64_t devcodec_prober_stated_duration(const devcodec_prober_t* prober);
void devcodec_prober_close(devcodec_prober_t* prober);
void devcodec_prober_release(devcodec_prober_t* prober);

/* ---- players ----
 * A player decodes on its own threads and hands pictures to the frame
 * callbacks when its clock reaches them. The clock is a steady wall clock;
 * sound plays through the desktop's PulseAudio server, or through a null sink
 * (silently, on the clock alone) when there is none or PARLOWE_AUDIO=null. */

/* kind: -1 for files and streams, 3 for URLs (opened as streams too). */
devcodec_player_t* devcodec_player_create(int kind);
/* Opens a stream (the player keeps its own hold); previews come at width x
 * height, or at the picture's size for 0 x 0. The first picture is shown at
 * once; the player is then paused at 0. */
int devcodec_player_open_stream(devcodec_player_t* player, devcodec_stream_t* stream, int width, int height,
                                int reserved1, int reserved2);
/* Returns at once: no callback runs once it returns, and a decode under way
 * ends in the background (at the latest at the program's exit). */
void devcodec_player_release(devcodec_player_t* player);
int devcodec_player_play(devcodec_player_t* player);
int devcodec_player_pause(devcodec_player_t* player);
/* Pauses and goes back to 0. */
void devcodec_player_stop(devcodec_player_t* player);
/* 1 while playing, 0 otherwise. */
int devcodec_player_play_state(devcodec_player_t* player);
int64_t devcodec_player_duration(devcodec_player_t* player);
/* The clock, within 0 and the duration; 0 when nothing is open. */
int64_t devcodec_player_current_time(devcodec_player_t* player);
/* The time of the picture shown last; INT64_MIN before the first. */
int64_t devcodec_player_video_time(devcodec_player_t* player);
/* Non-zero once playing reached the end; play starts again from 0. */
int devcodec_player_is_end(devcodec_player_t* player);
/* Moves to time; the first picture from there is shown even when paused. */
int devcodec_player_seek(devcodec_player_t* player, int64_t time);
/* Between begin and end (a slider being dragged) seeks show the nearest key
 * frame; end seeks to the last time exactly. window is not used. */
void devcodec_player_seek_begin(devcodec_player_t* player, int64_t window);
void devcodec_player_seek_end(devcodec_player_t* player);
/* Pauses and shows the next (+1) or previous (-1) picture; 0 when there is none. */
int devcodec_player_frame_step(devcodec_player_t* player, int direction);
/* 0 to 200 (more is taken as 200); 100 keeps the sound as recorded. Between
 * devcodec_player_volume_update(1) and (0) a change waits for the (0). */
void devcodec_player_set_volume(devcodec_player_t* player, unsigned volume);
void devcodec_player_volume_update(devcodec_player_t* player, int holding);
/* The current picture goes to the callbacks again. */
void devcodec_player_refresh_frame(devcodec_player_t* player);
/* The time a PCM block covers, in microseconds (50000 by default). */
void devcodec_player_set_param(devcodec_player_t* player, int64_t value);
/* 1 switches the pictures off, 2 the sound, 3 both; 0 (refused) for other
 * values and when nothing would be left to play. */
int devcodec_player_apply_open_param(devcodec_player_t* player, uint32_t value);
int devcodec_player_has_video(devcodec_player_t* player);
int devcodec_player_has_audio(devcodec_player_t* player);
int devcodec_player_video_width(devcodec_player_t* player);
int devcodec_player_video_height(devcodec_player_t* player);
/* The display aspect ratio, reduced (e.g. 16, 9); (0, 0) without picture. */
void devcodec_player_display_aspect(devcodec_player_t* player, int* numerator, int* denominator);
void devcodec_player_set_preview_callback(devcodec_player_t* player, devcodec_frame_callback callback, void* context);
void devcodec_player_set_original_callback(devcodec_player_t* player, devcodec_frame_callback callback,
                                           void* context);
/* The sound of the last PCM window up to the clock (which 1): a 44-byte WAV
 * header (mono, 16 bits, sample rate at bytes 24 to 27, data byte count at 40
 * to 43) and the samples' magnitudes scaled by the volume, as unsigned 16-bit
 * values. Null without sound or samples. */
unsigned char* devcodec_player_pcm_block(devcodec_player_t* player, int which);
void devcodec_player_free_pcm_block(unsigned char* block);
/* The samples the player handed to its sound output so far (the null sink
 * too), and how many of them were not silence; either pointer may be null. */
void devcodec_player_sound_written(devcodec_player_t* player, int64_t* samples, int64_t* audible);
/* The current picture at width x height (0 x 0 its own size) as a BMP file;
 * its length in *length. Null before the first picture. */
unsigned char* devcodec_player_snapshot(devcodec_player_t* player, int width, int height, int reserved,
                                        int* length);
void devcodec_player_free_snapshot(unsigned char* image);
/* 1 once a picture or sound took longer to decode than the decode watchdog
 * allows (10 s a packet): the player decodes nothing more and plays to its end. */
int devcodec_player_decode_failed(devcodec_player_t* player);
/* The player's interrupt; devcodec_interrupt(handle, 1) makes the blocking
 * reads of its streams fail, 0 lets them run again. */
devcodec_interrupt_t* devcodec_player_interrupt_handle(devcodec_player_t* player);
void devcodec_interrupt(devcodec_interrupt_t* interrupt, int on);

/* ---- frames given to the callbacks ---- */

/* 0: planar YUV 4:2:0, three planes; 30: packed BGRA, one plane. */
int devcodec_frame_format(const void* frame);
int devcodec_frame_width(const void* frame);
int devcodec_frame_height(const void* frame);
const uint8_t* devcodec_frame_data(const void* frame, int plane);
int devcodec_frame_line_size(const void* frame, int plane);

/* ---- output parameters ----
 * The settings of a conversion, by name. A setter keeps every value it is
 * given (the getters read it back) and answers 1 when the value is in the
 * setting's range below and the converters do what it asks,
 * DEVCODEC_UNSUPPORTED when it is not: an unknown name, a value of the
 * wrong type or count, NaN or an infinity, a value outside its range (a
 * negative size, scale, speed or count, a flag bit not listed, a start
 * after its end, a rectangle without width or height), or one of the few
 * they do not do; 0 for a null param or name. Nothing is clamped. A
 * converter or merger opened with a param that still holds a refused value
 * answers DEVCODEC_UNSUPPORTED as well, so nothing asked is left out of a
 * file. Setting a name again, with any setter, replaces what it held, so a
 * value of the wrong type can be cleared. Whole-number settings may be
 * given as doubles: they count as the nearest integers; number settings
 * given as integers count as those numbers. Settings made after
 * devcodec_param_select_watermark or devcodec_param_select_audio belong to
 * that overlay slot. The costs of a conversion are bounded by these ranges:
 * pictures of at most 4096 pixels a side and 3840 x 2160 pixels in all, and
 * subtitles and text no larger than the ranges below.
 *
 * Main settings: "codec_ids" (the picture's and the sound's codec ids;
 * 0xFFFFFFFF leaves that track out; an id without an encoder fails the
 * open), "video_size" (width, height; 0, 0 follows the picture),
 * "frame_rate" (numerator and denominator, each 1 to 1000000, 1 to 240
 * frames a second: the pictures are dropped or repeated to it, lasting as
 * long as the sound), "video_bitrate" (0 to 500000) and "audio_bitrate" (0
 * to 1024; kbit/s, 0 the encoder's own), "video_quality" and
 * "audio_quality" (0 to 100 percent, 100 the best: a constant rate factor,
 * or the fixed quantiser of MPEG-4, MJPEG, AAC and the like; a
 * "video_bitrate" given as well caps it), "video_profile" (a value of the
 * caller's, then the codec's profile number: H.264 Baseline 66,
 * Constrained Baseline 578, Main 77, High 100, High 10 110, High 4:2:2 122
 * and High 4:4:4 244; HEVC Main 1, Main 10 2 and Main Still Picture 3;
 * MPEG-4 Simple 0; MJPEG baseline 192; 10-bit profiles write 10-bit
 * pictures; a profile the encoder cannot write makes the open fail),
 * "multithread" (0: one thread, 1: several), "fast_start" (1: the index
 * before the data), "channels" (1 to 8), "sample_rate" (8000 to 192000; a
 * rate the encoder cannot write fails the open), "sample_format" (0 the
 * codec's own, 1: 16-bit, 2: 32-bit samples where the codec has them),
 * "audio_encoder" (an FFmpeg audio encoder of the codec "codec_ids" asks
 * for, AAC by default; any other name is refused), "title"; "volume" (0 to
 * 1000 percent), "audio_speed" and "video_speed" (10 to 1000 percent),
 * "pitch" (25 to 400 percent) and "audio_effects" (0 leaves the sound as it
 * is, 1 applies those four); "crop_rect" (x, y, width, height in fractions
 * of the picture, inside it, width and height above 0), "crop_fill" (1
 * keeps the picture's shape on the ARGB colour, 0 stretches it),
 * "crop_output_size" (the size fitted into, as "video_size"; with
 * "video_size" as well, that result is scaled to "video_size"),
 * "crop_source_size" (0 to 65535 each: the size the rectangle was drawn
 * on, a record of the caller's, which changes nothing, as the fractions
 * need no more), "rotation" (-360 to 360 degrees clockwise), "flip" (0 to
 * 3: 1 left to right, 2 top to bottom); "video_effects" (contrast 0 to
 * 1000, brightness -100 to 100, saturation 0 to 300 and gamma 10 to 1000 in
 * percent of their neutral values 100, 0, 100 and 100, hue -360 to 360
 * degrees); "subtitle_file", "subtitle_stream" (-1 to 1000: the input's own
 * text subtitle stream to burn in, from 0; -1 none; a stream the input does
 * not have fails the open), "subtitle_burn_in" (1 without a stream or file:
 * the first), "subtitle_scale" (10 to 400 percent across and down),
 * "subtitle_delay" (microseconds, up to a day either way),
 * "subtitle_style" (0 to 15: 1 bold, 2 italic, 4 underlined, 8 struck out),
 * "subtitle_layout" (ten numbers: left, right and vertical margins 0 to
 * 4096, font size 0 to 400, alignment 0 to 9 as on a keypad, outline and
 * shadow 0 to 50, border style 0 to 3, angle -360 to 360, spacing -100 to
 * 100; 0 keeps the script's own size, alignment, outline, shadow and border
 * style); "watermark_count" and "audio_background_count" (0 to 64: only
 * the slots below the count are used); "subtitle_selection" (the caller's
 * item and second selection value: a record, which changes nothing; the
 * item-selecting opens take the item themselves).
 * Watermark slots: "image_source" and "mask_source" (the mask's luma is the
 * picture's alpha), "rect" (the part shown, as "crop_rect"), "size" (0 to
 * 4096 each; 0: its own), "flag_rotation" (0, then -360 to 360 degrees),
 * "text", "font_family" (a fontconfig pattern such as "DejaVu Serif" or
 * "DejaVu Serif:light"), "font_file" (used instead of the family),
 * "font_size" (1 to 400), "styles" (bold and italic, 0 or 1 each, and when
 * four are given underlined and struck out, which must be 0: the family's
 * own bold and italic faces); a text alone in its slot with a "size",
 * "rect", "scale", turn or mask is drawn as a picture as large as its
 * letters, which then takes them as a picture does; "flags" (the caller's
 * two flags, 0 or 1: a record); "colors" (ARGB text, shadow, border),
 * "values" (shadow x and y -100 to 100, border width 0 to 100, and a fourth
 * that must be 0 when given), "opacity" (0-255), "position" (in output
 * pixels, -4096 to 4096) moved by "offset" (as much), "anchor" (the point
 * of the watermark the place names, per side: 0 left or top, 1 the middle,
 * 2 right or bottom), "scale" (0 to 16: factors on the size; 0 none; a
 * watermark scaled past 4096 pixels a side fails the open), "range1"
 * (shown from, until in ms of the output; until 0: to the end, else after
 * from); a slot may carry a picture and a text at one place. Fields of the
 * caller's the converters do not draw take their neutral values only:
 * "blend" 0, "percents" 100, 100, 100, "edge_shadow" 0, 0, "size_mode" 17,
 * "origin" 0, 0, "range2" 0, 0, "flag4" 0 and "align" 0. Background sound
 * slots: "audio_source", "loop" (0 or 1), "mix" (1 only: mixed into the
 * sound), "volume" (0 to 1000 percent), "fade" (in and out, ms; the
 * fade-out ends at the window's end, or at the output's end when the window
 * has none), "window" (start and end in ms of the output; end 0: to its
 * end, else after start), "offset" (where the source starts, microseconds;
 * one value, or a pair whose second is 0), "eq_frequencies" (20 to 20000
 * Hz) and "eq_gains" (-30 to 30 dB), up to 10 bands each, one gain for
 * each frequency. A background sound gives an input without sound a sound
 * track, as long as its pictures. */
#define DEVCODEC_UNSUPPORTED (-2)
typedef struct devcodec_param devcodec_param_t;
devcodec_param_t* devcodec_param_create(void);
void devcodec_param_release(devcodec_param_t* param);
int devcodec_param_set_int(devcodec_param_t* param, const char* name, int64_t value);
int devcodec_param_set_pair(devcodec_param_t* param, const char* name, int64_t first, int64_t second);
int devcodec_param_set_text(devcodec_param_t* param, const char* name, const char* text);
int devcodec_param_set_doubles(devcodec_param_t* param, const char* name, const double* values, int count);
/* An overlay's picture or sound source, a stream (held by the param). */
int devcodec_param_set_source(devcodec_param_t* param, const char* name, devcodec_stream_t* stream);
/* Watermark and background-sound slots; -1 goes back to the main settings. */
int devcodec_param_select_watermark(devcodec_param_t* param, int slot);
int devcodec_param_select_audio(devcodec_param_t* param, int slot);
/* Written into the output before its header; times in microseconds. */
int devcodec_param_add_chapter(devcodec_param_t* param, int64_t start, int64_t length, const char* title);
/* Read back in the current slot; 0 when the name was never set. Doubles: up
 * to capacity values, the count set in *count. */
int devcodec_param_get_int(const devcodec_param_t* param, const char* name, int64_t* value);
int devcodec_param_get_pair(const devcodec_param_t* param, const char* name, int64_t* first, int64_t* second);
const char* devcodec_param_get_text(const devcodec_param_t* param, const char* name);
int devcodec_param_chapter_count(const devcodec_param_t* param);
int devcodec_param_chapter(const devcodec_param_t* param, int index, int64_t* start, int64_t* length,
                           const char** title);

/* The chapters of an open prober, in order; the title is "" when it has none. */
int devcodec_prober_chapter_count(const devcodec_prober_t* prober);
int devcodec_prober_chapter(const devcodec_prober_t* prober, int index, int64_t* start, int64_t* length,
                            const char** title);

/* ---- converters ----
 * A converter writes one input into a new file on its own thread. The
 * lossless kind (0) copies the packets into the new container; the
 * re-encoding kind (-1) decodes and encodes to the codec ids of the param's
 * "codec_ids" pair (all ones leaves that track out) with every setting and
 * effect of the param; the lossless kind takes only the choice of tracks,
 * the title, chapters and fast start. The container "framedump" writes the
 * pictures last to first (sound left out), into the container the output
 * name's extension gives (mp4 by default); "m4a" is MPEG-4 sound.
 * A single picture (a PNG, a JPEG, an item of a HEIC file) is shown for the
 * trim length, one frame without one. A conversion that writes not a single
 * picture or sound (an input none of whose frames decode) fails; a stopped
 * or failed conversion, or one opened and never started, removes the file
 * it made (a stream given to write into is left as it is). */
typedef struct devcodec_converter devcodec_converter_t;
devcodec_converter_t* devcodec_converter_create(int kind);
/* Stops a running conversion first. */
void devcodec_converter_release(devcodec_converter_t* converter);
/* Opens the input and the output path (UTF-8) as format ("mp4", "mov",
 * "mp3", ...) with param (null: the input's own settings); 0 when the input,
 * container, a codec or the output file cannot be used, DEVCODEC_UNSUPPORTED
 * when param asks for something the converter cannot do. */
int devcodec_converter_open_file(devcodec_converter_t* converter, const char* input, const char* output,
                                 const char* format, devcodec_param_t* param);
int devcodec_converter_open_stream(devcodec_converter_t* converter, devcodec_stream_t* input, const char* output,
                                   const char* format, devcodec_param_t* param);
/* The item-th picture (from 0) of a HEIC file, or the item-th picture
 * stream of any other container; 0 when there is none. */
int devcodec_converter_open_item(devcodec_converter_t* converter, const char* input, int item, const char* output,
                                 const char* format, devcodec_param_t* param);
/* Writes into a stream made by devcodec_stream_create_file (held while the
 * converter is open); format must be named. */
int devcodec_converter_open_to_stream(devcodec_converter_t* converter, devcodec_stream_t* input,
                                      devcodec_stream_t* output, const char* format, devcodec_param_t* param);
/* The item-th picture, as devcodec_converter_open_item, into a stream as
 * devcodec_converter_open_to_stream. */
int devcodec_converter_open_item_to_stream(devcodec_converter_t* converter, const char* input, int item,
                                           devcodec_stream_t* output, const char* format, devcodec_param_t* param);
/* Up to three sources (null: none) as one input: the picture of the first
 * that has one and the sound of the first other source that has sound (else
 * the picture's own); one source converts as it is. At most two sources give
 * tracks, so every source besides those two makes the open answer 0 (three
 * sources always do). Several are first joined, their packets copied, into
 * a private temporary file that is gone once the converter is closed; the
 * copy holds 128 MB of packets at most (more answers 0), the open takes that
 * long, and devcodec_converter_stop from another thread ends it (answering
 * 0). Written to output_stream when given (format must be named), else to
 * the output path. 0 when no source is given or a source gives no track,
 * and as devcodec_converter_open_file. */
int devcodec_converter_open_sources(devcodec_converter_t* converter, devcodec_stream_t* first,
                                    devcodec_stream_t* second, devcodec_stream_t* third, const char* output,
                                    devcodec_stream_t* output_stream, const char* format, devcodec_param_t* param);
/* The window to write, from start for length (0: to the end). */
int devcodec_converter_set_trim(devcodec_converter_t* converter, int64_t start, int64_t length);
int devcodec_converter_start(devcodec_converter_t* converter);
/* Asks the thread to stop and waits for it. */
int devcodec_converter_stop(devcodec_converter_t* converter);
/* Stops and forgets the open conversion. */
void devcodec_converter_close(devcodec_converter_t* converter);
int devcodec_converter_pause(devcodec_converter_t* converter);
int devcodec_converter_resume(devcodec_converter_t* converter);
/* Each 1 or 0. Finished means the output was completed; succeeded is 0
 * when writing it failed. */
int devcodec_converter_is_running(devcodec_converter_t* converter);
int devcodec_converter_is_paused(devcodec_converter_t* converter);
int devcodec_converter_is_finished(devcodec_converter_t* converter);
int devcodec_converter_is_stopped(devcodec_converter_t* converter);
int devcodec_converter_succeeded(devcodec_converter_t* converter);
/* Microseconds written of the total, the total never 0. */
void devcodec_converter_progress(devcodec_converter_t* converter, int64_t* done, int64_t* total);
/* Threads each encoder of later conversions may use; 0 (the default) lets
 * FFmpeg choose. */
void devcodec_set_thread_limit(int limit);
int devcodec_thread_limit(void);

/* ---- mergers ----
 * A merger joins inputs one after the other into one new file on its own
 * thread. The lossless kind (0) copies the packets, and takes only inputs
 * whose streams match the first one's (codec, its set-up, picture size or
 * sample rate and channels); the re-encoding kind (-1) decodes every input
 * and encodes to the settings of the output's param, as a converter does.
 * The output's tracks are those of the first input. Inputs may be added
 * while it runs; devcodec_merger_finish says no more come, and the file is
 * completed after the last. */
typedef struct devcodec_merger devcodec_merger_t;
devcodec_merger_t* devcodec_merger_create(int kind);
/* Stops a running merge first. */
void devcodec_merger_release(devcodec_merger_t* merger);
/* Sets the output path (UTF-8) and container with param (null: the first
 * input's own settings); the file is written from the first input on. 0 for
 * an unknown container, or once an input was added; DEVCODEC_UNSUPPORTED as
 * for converters. */
int devcodec_merger_open_output(devcodec_merger_t* merger, const char* output, const char* format,
                                devcodec_param_t* param);
int devcodec_merger_start(devcodec_merger_t* merger);
/* Appends the window from start for length (0: to the end) of an input. 0
 * when it cannot be read (a single picture that does not decode too) or
 * does not fit the output. The input's own param
 * (null: the output's) gives its effects, watermarks and background sound in
 * a re-encoding merge; the codecs and sizes stay the output's. A copying
 * merge answers DEVCODEC_UNSUPPORTED for a param that asks for effects.
 * Each input fills a slot as long as its window played at its speed (a
 * single picture: the length, one frame without one; the speed of its
 * pictures when it has any); its pictures are dropped or repeated to fill
 * the slot, its sound ends with the slot, and silence (with the input's
 * background sound) fills the sound where an input had none, up to the
 * output's end. A stopped or failed merge removes its file. */
int devcodec_merger_add_file(devcodec_merger_t* merger, const char* input, int64_t start, int64_t length,
                             devcodec_param_t* param);
/* Appends the item-th picture of a HEIC file or picture stream of a container. */
int devcodec_merger_add_item(devcodec_merger_t* merger, const char* input, int item, int64_t start, int64_t length,
                             devcodec_param_t* param);
/* No more inputs. */
int devcodec_merger_finish(devcodec_merger_t* merger);
/* Stops and waits; an unfinished output file is removed. */
int devcodec_merger_stop(devcodec_merger_t* merger);
int devcodec_merger_pause(devcodec_merger_t* merger);
int devcodec_merger_resume(devcodec_merger_t* merger);
/* Each 1 or 0, as for converters. */
int devcodec_merger_is_running(devcodec_merger_t* merger);
int devcodec_merger_is_paused(devcodec_merger_t* merger);
int devcodec_merger_is_finished(devcodec_merger_t* merger);
int devcodec_merger_is_stopped(devcodec_merger_t* merger);
int devcodec_merger_succeeded(devcodec_merger_t* merger);
/* Microseconds written of all inputs added so far, the total never 0. */
void devcodec_merger_progress(devcodec_merger_t* merger, int64_t* done, int64_t* total);

/* ---- audio readers ----
 * The sound of a stream, frame by frame, for level checks. */
typedef struct devcodec_audio_reader devcodec_audio_reader_t;
typedef struct devcodec_audio_frame devcodec_audio_frame_t;
/* kind: 2 (the only one). */
devcodec_audio_reader_t* devcodec_audio_reader_create(int kind);
void devcodec_audio_reader_release(devcodec_audio_reader_t* reader);
/* Decoder options by pair: DEVCODEC_UNSUPPORTED (FFmpeg decodes the whole
 * sound at its own rate and layout). */
int devcodec_audio_reader_set_option(devcodec_audio_reader_t* reader, int name, int value);
/* Opens the sound of a stream (held by the reader); the four reserved values
 * are not used. 0 when it has no sound the library can decode. */
int devcodec_audio_reader_open_stream(devcodec_audio_reader_t* reader, devcodec_stream_t* stream, int reserved1,
                                      int reserved2, int reserved3, int reserved4);
/* 1 while a sound is open. */
int devcodec_audio_reader_check(devcodec_audio_reader_t* reader);
int64_t devcodec_audio_reader_duration(devcodec_audio_reader_t* reader);
/* The next frame, null at the end; give it back with devcodec_audio_frame_release. */
devcodec_audio_frame_t* devcodec_audio_reader_read(devcodec_audio_reader_t* reader);
int devcodec_audio_reader_rewind(devcodec_audio_reader_t* reader);
int64_t devcodec_audio_frame_time(const devcodec_audio_frame_t* frame);
int64_t devcodec_audio_frame_duration(const devcodec_audio_frame_t* frame);
/* 1 when no sample of the frame reaches threshold (full scale 1.0). */
int devcodec_audio_frame_is_silent(const devcodec_audio_frame_t* frame, double threshold);
void devcodec_audio_frame_release(devcodec_audio_frame_t* frame);

/* ---- tag writers ----
 * Tags of a finished media file by slot: 0 title, 1 artist, 2 album, 3 album
 * artist, 4 genre, 5 composer, 6 date, 7 comment, 8 lyrics, 10 track, 11
 * disc, 12 copyright, 13 grouping; slot 9 is the picture. Texts and the path
 * are UTF-32 code points. Commit writes them all into the file. */
typedef struct devcodec_tag_writer devcodec_tag_writer_t;
devcodec_tag_writer_t* devcodec_tag_writer_create(void);
void devcodec_tag_writer_release(devcodec_tag_writer_t* writer);
/* 0 on success, non-zero when the file is no media file that can be read. */
int devcodec_tag_writer_open(devcodec_tag_writer_t* writer, const uint32_t* path, int length);
int devcodec_tag_writer_begin(devcodec_tag_writer_t* writer);
int devcodec_tag_writer_set_text(devcodec_tag_writer_t* writer, int slot, const uint32_t* text, int length);
/* A JPEG or PNG picture, copied. */
int devcodec_tag_writer_set_picture(devcodec_tag_writer_t* writer, const unsigned char* bytes, uint32_t length);
int devcodec_tag_writer_commit(devcodec_tag_writer_t* writer);
void devcodec_tag_writer_close(devcodec_tag_writer_t* writer);
/* ---- audio recognizers and tracks ----
 * A recognizer reads the descriptive tags of an audio track: of a file it
 * opens itself, or of a track object. FFmpeg has no recognition of the sound
 * itself, so a track built from a sample format (no container) has no tags
 * and never completes; its pushed frames only queue up. */

typedef struct devcodec_recognizer devcodec_recognizer_t;
typedef struct devcodec_track devcodec_track_t;

/* kind: -1. */
devcodec_recognizer_t* devcodec_recognizer_create(int kind);
void devcodec_recognizer_release(devcodec_recognizer_t* recognizer);
/* Opens the audio file at path (UTF-8); 0 when it is no media file. */
int devcodec_recognizer_open_file(devcodec_recognizer_t* recognizer, const char* path);
/* Opens a track (reserved values 0); the track must outlive the recognizer's
 * hold, which ends with devcodec_recognizer_close_track. 0 on failure. */
int devcodec_recognizer_open_track(devcodec_recognizer_t* recognizer, int reserved1, devcodec_track_t* track,
                                   int reserved2);
/* 1 when started; the tags of a container are read at once. */
int devcodec_recognizer_start(devcodec_recognizer_t* recognizer);
void devcodec_recognizer_stop(devcodec_recognizer_t* recognizer);
void devcodec_recognizer_close_track(devcodec_recognizer_t* recognizer);
/* 1 once the tags are read. */
int devcodec_recognizer_is_completed(devcodec_recognizer_t* recognizer);
/* A tag as UTF-8 text, null when absent; valid until the track closes. */
const char* devcodec_recognizer_metadata_text(devcodec_recognizer_t* recognizer, const char* key);
/* A tag as bytes ("cover_image": the picture's encoded bytes); read with
 * devcodec_metadata_bytes and devcodec_metadata_length. */
const devcodec_metadata_t* devcodec_recognizer_metadata(devcodec_recognizer_t* recognizer, const char* key);

/* Track parameter keys. */
#define DEVCODEC_TRACK_MEDIA_TAG 0
#define DEVCODEC_TRACK_SAMPLE_RATE 1
#define DEVCODEC_TRACK_CHANNELS 2
#define DEVCODEC_TRACK_SAMPLE_FORMAT 3
#define DEVCODEC_TRACK_BIT_DEPTH 4
#define DEVCODEC_TRACK_FRAME_SAMPLES 5

/* media_type DEVCODEC_TRACK_VIDEO or DEVCODEC_TRACK_AUDIO; null for any other. */
#define DEVCODEC_TRACK_VIDEO 1
#define DEVCODEC_TRACK_AUDIO 2
devcodec_track_t* devcodec_track_create(int media_type);
/* A track over a read stream (the track keeps its own hold); null when the
 * stream is null. */
devcodec_track_t* devcodec_track_from_stream(devcodec_stream_t* stream);
int devcodec_track_set_param(devcodec_track_t* track, int key, int64_t value);
/* 0 when unset. */
int64_t devcodec_track_param(devcodec_track_t* track, int key);
/* The sample bytes of the frames queued. */
int64_t devcodec_track_queue_size(devcodec_track_t* track);
/* Queues an audio frame (see devcodec_silent_frame_create) without copying
 * its samples; 0 for a null frame. */
int devcodec_track_push_frame(devcodec_track_t* track, void* frame);
void devcodec_track_release(devcodec_track_t* track);

/* An audio frame of silence: sample_format 0 unsigned 8-bit, 1 signed 16-bit,
 * 2 signed 32-bit, 3 float, 4 double (interleaved). Null on bad values.
 * devcodec_silent_frame_release gives back any frame made for tracks. */
void* devcodec_silent_frame_create(int sample_format, int sample_rate, int channels, int samples);
void devcodec_silent_frame_release(void* frame);

/* ---- synthetic tracks and their player ----
 * A synthetic track is a track object filled by its caller with ranges of
 * constant frames: each pushed frame holds from its time until the next
 * frame, and a frame without data (devcodec_empty_frame_create) closes the
 * range. The player of kind DEVCODEC_PLAYER_SYNTHETIC plays a picture track
 * and a sound track made so, lays a watermark picture over the pictures and
 * hands them to the frame callbacks as packed BGRA (format 30) on its own
 * thread; the ordinary player calls (play, pause, seek, ...) drive it. It
 * plays a background sound (devcodec_audio_background_attach) through the
 * same sound output as the file player, at 44100 Hz mono, over its range;
 * the sound tracks' silence adds nothing. */

/* Further track parameter keys of picture tracks (DEVCODEC_TRACK_MEDIA_TAG
 * and the sound keys above serve both kinds). */
#define DEVCODEC_TRACK_WIDTH 6
#define DEVCODEC_TRACK_HEIGHT 7
#define DEVCODEC_TRACK_PIXEL_FORMAT 8
/* 1: every frame has the format set on the track. */
#define DEVCODEC_TRACK_FIXED_FORMAT 9
/* The time the track starts at. */
#define DEVCODEC_TRACK_START_TIME 10
/* 1: a player seeking asks for frames through the refill callback. */
#define DEVCODEC_TRACK_REFILL_ON_SEEK 11

/* Called with the time from which frames are wanted; the answer is not used. */
typedef int (*devcodec_refill_callback)(void* context, int64_t time);
void devcodec_track_set_refill_callback(devcodec_track_t* track, devcodec_refill_callback callback, void* context);
/* Drops the frames from start on, to be pushed again up to end; extend_end
 * 1 says the last frame will hold one frame past end. */
int devcodec_track_prepare(devcodec_track_t* track, int64_t start, int64_t end, int extend_end);
/* A picture frame of format 0 (planar YUV 4:2:0), 35 (the same with an alpha
 * plane) or 30 (packed BGRA), with its planes copied; colour_space 1 (BT.709)
 * or 5 (BT.601) tells how its YUV values were made. Null on bad values. */
void* devcodec_video_frame_create(int format, int width, int height, int colour_space,
                                  const uint8_t* const planes[4], const int line_sizes[4]);
/* A frame without data, which closes a range. */
void* devcodec_empty_frame_create(void);
/* The time a frame is pushed at. */
void devcodec_frame_set_time(void* frame, int64_t time);
/* An RGB colour as Y, U and V values of colour_space 1 or 5 (limited range),
 * through libswscale; 0 for another colour space. */
int devcodec_colour_to_yuv(int colour_space, uint8_t red, uint8_t green, uint8_t blue, uint8_t* y, uint8_t* u,
                           uint8_t* v);

#define DEVCODEC_PLAYER_SYNTHETIC (-10241)
/* Opens a synthetic player on its tracks (either may be null, not both); the
 * tracks must outlive the player. The five reserved values are 0. */
int devcodec_player_open_tracks(devcodec_player_t* player, devcodec_track_t* video, devcodec_track_t* audio,
                                int reserved1, int reserved2, int reserved3, int reserved4, int reserved5);
int devcodec_player_set_frame_rate(devcodec_player_t* player, int numerator, int denominator);
/* 1 shows the first picture and leaves the player paused at 0. */
int devcodec_player_activate(devcodec_player_t* player, int value);
/* Player options: 1 draws the watermark (value 1) or not (0); 3 plays the
 * background sound (1) or not (0); 4 starts it again from the beginning
 * once it ends within its range (1) or leaves the rest silent (0). A
 * watermark that follows its own time (2) takes 0 only: a watermark is its
 * first picture. Other values answer DEVCODEC_UNSUPPORTED. */
#define DEVCODEC_OPTION_WATERMARK_ON 1
#define DEVCODEC_OPTION_WATERMARK_MOVING 2
#define DEVCODEC_OPTION_BACKGROUND_ON 3
#define DEVCODEC_OPTION_BACKGROUND_LOOP 4
/* Two format values and one more setting callers of other platforms hand
 * over: the player has one form of each, the values 1, 1 and 0; any other
 * value answers DEVCODEC_UNSUPPORTED. */
#define DEVCODEC_OPTION_FORMAT_FIRST 5
#define DEVCODEC_OPTION_FORMAT_SECOND 6
#define DEVCODEC_OPTION_EXTRA 7
int devcodec_player_set_option(devcodec_player_t* player, int option, int64_t value);

/* The player's watermark and background-sound objects by index (0 only);
 * they live as long as the player. */
typedef struct devcodec_watermark devcodec_watermark_t;
typedef struct devcodec_audio_background devcodec_audio_background_t;
devcodec_watermark_t* devcodec_player_watermark(devcodec_player_t* player, int index);
devcodec_audio_background_t* devcodec_player_audio_background(devcodec_player_t* player, int index);
/* The picture of a media stream (held by the object). The extended form's
 * first value 1 keeps the picture's proportions inside its box (the only
 * form; other values answer DEVCODEC_UNSUPPORTED); its second is reserved. */
int devcodec_watermark_attach(devcodec_watermark_t* watermark, devcodec_stream_t* stream);
int devcodec_watermark_attach_ex(devcodec_watermark_t* watermark, devcodec_stream_t* stream, int keep_aspect,
                                 int reserved);
/* Shown from start for length (0: to the end). */
int devcodec_watermark_set_range(devcodec_watermark_t* watermark, int64_t start, int64_t length);
/* The box's corner and size as fractions of the picture (0.0 to 1.0). */
int devcodec_watermark_set_position(devcodec_watermark_t* watermark, double x, double y);
int devcodec_watermark_set_size(devcodec_watermark_t* watermark, double width, double height);
/* A background sound: the sound of a media stream (held by the object),
 * decoded when playback first needs it, ten minutes at most. The extended
 * form takes (1, 0) only, the sound as it is from the start of its range;
 * other values answer DEVCODEC_UNSUPPORTED. It plays from start for length
 * of the clip (0: to the end), scaled by the player's volume. */
int devcodec_audio_background_attach(devcodec_audio_background_t* background, devcodec_stream_t* stream);
int devcodec_audio_background_attach_ex(devcodec_audio_background_t* background, devcodec_stream_t* stream,
                                        int first, int second);
int devcodec_audio_background_set_range(devcodec_audio_background_t* background, int64_t start, int64_t length);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif /* RAVEL_CODEC_H */
