// The C calls of synthetic tracks, their frames and their player.

#include "ravel_codec.h"

#include "CodecTables.h"
#include "ColourConvert.h"
#include "PlayerHandle.h"
#include "TrackObject.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace {

// Only handles built from a SyntheticPlayer have synthetic set, so every call below answers 0 or
// null for a file player.
bool openedSynthetic(devcodec_player_t* player)
{
    return player && player->synthetic;
}

} // namespace

extern "C" {

void devcodec_track_set_refill_callback(devcodec_track_t* track, devcodec_refill_callback callback, void* context)
{
    if (!track)
        return;
    std::lock_guard<std::mutex> lock(track->mutex);
    // The callback and its context are set together under the track's mutex, so they change as one
    // pair for code holding that lock.
    track->refillCallback = callback;
    track->refillContext = context;
}

int devcodec_track_prepare(devcodec_track_t* track, int64_t start, int64_t end, int /*extend_end*/)
{
    // end only has to be at least start; for example, start 0 and end 0 are accepted. extend_end
    // is ignored, and only start reaches dropFrom.
    if (!track || start < 0 || end < start)
        return 0;
    track->dropFrom(start);
    return 1;
}

void* devcodec_video_frame_create(int format, int width, int height, int colour_space,
                                  const uint8_t* const planes[4], const int line_sizes[4])
{
    const AVPixelFormat pixelFormat = ravel::ffmpegPixelFormat(format);
    // Only format codes 0, 30 and 35 pass, and only when ffmpegPixelFormat maps them; each side
    // must be at most kMaxPictureSide, and the colour space must be one colourSpaceKnown accepts.
    if ((format != 0 && format != 30 && format != 35) || pixelFormat == AV_PIX_FMT_NONE || width <= 0
        || height <= 0 || width > ravel::kMaxPictureSide || height > ravel::kMaxPictureSide || !planes
        || !line_sizes || !ravel::colourSpaceKnown(colour_space))
        return nullptr;
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = pixelFormat;
    frame->width = width;
    frame->height = height;
    // The code is cast straight to AVColorSpace, so accepted values are read in FFmpeg's
    // numbering.
    frame->colorspace = static_cast<AVColorSpace>(colour_space);
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    // av_image_copy goes row by row from the caller's line sizes into the frame's own, so the
    // caller's strides may differ from the frame's; const_cast only adds const to fit the call.
    av_image_copy(frame->data, frame->linesize, const_cast<const uint8_t**>(planes), line_sizes, pixelFormat, width,
                  height);
    return frame;
}

void* devcodec_empty_frame_create(void)
{
    // An empty frame has no data; pushed on a track, only its time is kept.
    return av_frame_alloc();
}

void devcodec_frame_set_time(void* frame, int64_t time)
{
    // A null frame is ignored.
    if (frame)
        static_cast<AVFrame*>(frame)->pts = time;
}

int devcodec_colour_to_yuv(int colour_space, uint8_t red, uint8_t green, uint8_t blue, uint8_t* y, uint8_t* u,
                           uint8_t* v)
{
    // All three outputs are required; a null one gives 0 without converting.
    return y && u && v && ravel::colourToYuv(colour_space, red, green, blue, y, u, v) ? 1 : 0;
}

int devcodec_player_open_tracks(devcodec_player_t* player, devcodec_track_t* video, devcodec_track_t* audio,
                                int /*reserved1*/, int /*reserved2*/, int /*reserved3*/, int /*reserved4*/,
                                int /*reserved5*/)
{
    // The five reserved values are ignored.
    return openedSynthetic(player) && player->synthetic->openTracks(video, audio) ? 1 : 0;
}

int devcodec_player_set_frame_rate(devcodec_player_t* player, int numerator, int denominator)
{
    return openedSynthetic(player) && player->synthetic->setFrameRate(numerator, denominator) ? 1 : 0;
}

int devcodec_player_activate(devcodec_player_t* player, int value)
{
    // Only value 1 activates; any other value answers 0 without calling the player.
    return openedSynthetic(player) && value == 1 && player->synthetic->activate() ? 1 : 0;
}

int devcodec_player_set_option(devcodec_player_t* player, int option, int64_t value)
{
    if (!openedSynthetic(player))
        return 0;
    const bool onOff = value == 0 || value == 1;
    switch (option) {
    // A value other than 0 or 1 answers DEVCODEC_UNSUPPORTED rather than 0, so it can be told
    // apart from a call on a non-synthetic player.
    case DEVCODEC_OPTION_WATERMARK_ON:
        if (!onOff)
            return DEVCODEC_UNSUPPORTED;
        player->synthetic->setWatermarkShown(value == 1);
        return 1;
    case DEVCODEC_OPTION_BACKGROUND_ON:
        if (!onOff)
            return DEVCODEC_UNSUPPORTED;
        player->synthetic->setBackgroundShown(value == 1);
        return 1;
    case DEVCODEC_OPTION_BACKGROUND_LOOP:
        if (!onOff)
            return DEVCODEC_UNSUPPORTED;
        player->synthetic->setBackgroundLoop(value == 1);
        return 1;
    // The forms the player has: a still watermark, its frames as they come.
    case DEVCODEC_OPTION_WATERMARK_MOVING:
    // These options change nothing in the player: they only report whether the value asked is the
    // one form there is, 0 here and 1 for the format options.
    case DEVCODEC_OPTION_EXTRA:
        return value == 0 ? 1 : DEVCODEC_UNSUPPORTED;
    case DEVCODEC_OPTION_FORMAT_FIRST:
    case DEVCODEC_OPTION_FORMAT_SECOND:
        return value == 1 ? 1 : DEVCODEC_UNSUPPORTED;
    default:
        // Unknown options are unsupported whatever their value.
        return DEVCODEC_UNSUPPORTED;
    }
}

devcodec_watermark_t* devcodec_player_watermark(devcodec_player_t* player, int index)
{
    // Each player has one watermark and one background, at index 0; both are members of the handle
    // and end with devcodec_player_release.
    return openedSynthetic(player) && index == 0 ? &player->watermark : nullptr;
}

devcodec_audio_background_t* devcodec_player_audio_background(devcodec_player_t* player, int index)
{
    return openedSynthetic(player) && index == 0 ? &player->background : nullptr;
}

int devcodec_watermark_attach(devcodec_watermark_t* watermark, devcodec_stream_t* stream)
{
    if (!watermark || !stream)
        return 0;
    auto held = ravel::holdStream(reinterpret_cast<ravel::ReadStream*>(stream));
    // The hold is taken before changeWatermark and moved into the settings by the callback,
    // replacing any stream the settings held before.
    watermark->player->changeWatermark([&held](ravel::WatermarkSettings& settings) {
        settings.stream = std::move(held);
    });
    return 1;
}

int devcodec_watermark_attach_ex(devcodec_watermark_t* watermark, devcodec_stream_t* stream, int keep_aspect,
                                 int /*reserved*/)
{
    // keep_aspect is checked before the null checks, so a null watermark with keep_aspect 0
    // answers unsupported rather than 0.
    if (keep_aspect != 1)
        return DEVCODEC_UNSUPPORTED;
    return devcodec_watermark_attach(watermark, stream);
}

int devcodec_watermark_set_range(devcodec_watermark_t* watermark, int64_t start, int64_t length)
{
    // A negative start or length is refused, a zero length is accepted, and each call sets both
    // values.
    if (!watermark || start < 0 || length < 0)
        return 0;
    watermark->player->changeWatermark([start, length](ravel::WatermarkSettings& settings) {
        settings.start = start;
        settings.length = length;
    });
    return 1;
}

int devcodec_watermark_set_position(devcodec_watermark_t* watermark, double x, double y)
{
    // Both coordinates must lie in 0 to 1, ends included; set_size below uses the same bounds for
    // width and height.
    if (!watermark || x < 0.0 || x > 1.0 || y < 0.0 || y > 1.0)
        return 0;
    watermark->player->changeWatermark([x, y](ravel::WatermarkSettings& settings) {
        settings.x = x;
        settings.y = y;
    });
    return 1;
}

int devcodec_watermark_set_size(devcodec_watermark_t* watermark, double width, double height)
{
    if (!watermark || width < 0.0 || width > 1.0 || height < 0.0 || height > 1.0)
        return 0;
    watermark->player->changeWatermark([width, height](ravel::WatermarkSettings& settings) {
        settings.width = width;
        settings.height = height;
    });
    return 1;
}

int devcodec_audio_background_attach(devcodec_audio_background_t* background, devcodec_stream_t* stream)
{
    if (!background || !stream)
        return 0;
    auto held = ravel::holdStream(reinterpret_cast<ravel::ReadStream*>(stream));
    // As with the watermark, the hold is moved into the settings and replaces any earlier stream.
    background->player->changeBackground([&held](ravel::BackgroundSettings& settings) {
        settings.stream = std::move(held);
    });
    return 1;
}

// The sound as it is, from the start of the range (1, 0): the only form.
int devcodec_audio_background_attach_ex(devcodec_audio_background_t* background, devcodec_stream_t* stream,
                                        int first, int second)
{
    // Checked before the null checks, so a null background with other values answers unsupported.
    if (first != 1 || second != 0)
        return DEVCODEC_UNSUPPORTED;
    return devcodec_audio_background_attach(background, stream);
}

int devcodec_audio_background_set_range(devcodec_audio_background_t* background, int64_t start, int64_t length)
{
    // The same rule as the watermark range: neither value may be negative, and both are set
    // together.
    if (!background || start < 0 || length < 0)
        return 0;
    background->player->changeBackground([start, length](ravel::BackgroundSettings& settings) {
        settings.start = start;
        settings.length = length;
    });
    return 1;
}

} // extern "C"
