#ifndef RAVEL_CODEC_H
#define RAVEL_CODEC_H

/*
 * libRavelCodec: media probing. A prober opens a media file and tells its
 * container format and whether it has sound and a picture (a video track or
 * a still image). HEIF/HEIC pictures are recognised too; their format name
 * is "HEIC".
 *
 * Calls returning int give non-zero for yes or success. Texts returned are
 * owned by the prober and live until it is closed.
 */

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

typedef struct devcodec_prober devcodec_prober_t;

/* kind: -1 for files. */
devcodec_prober_t* devcodec_prober_create(int kind);
/* Opens path (UTF-8); 0 when it is no media file the library can read. */
int devcodec_prober_open_file(devcodec_prober_t* prober, const char* path);
/* The container's short name, e.g. "png_pipe", "mov,mp4,m4a,3gp,3g2,mj2",
 * "HEIC"; "" when not open. */
const char* devcodec_prober_format_name(const devcodec_prober_t* prober);
int devcodec_prober_has_audio(const devcodec_prober_t* prober);
/* A video track or a picture; a cover picture of a song does not count. */
int devcodec_prober_has_picture(const devcodec_prober_t* prober);
void devcodec_prober_close(devcodec_prober_t* prober);
void devcodec_prober_release(devcodec_prober_t* prober);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif /* RAVEL_CODEC_H */
