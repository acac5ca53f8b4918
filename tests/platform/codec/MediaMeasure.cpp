/*
 * Probes media files with libav for tests, and drives the devcodec converter and merger.
 * decodeFile opens a file, decodes its best picture and sound streams, and hands each frame (and
 * optionally each packet) to callbacks. measure, pictureAt and samples build on it to report track
 * timing, formats, rotation, pictures and audio values. Pure image helpers then compare or locate
 * pixels in the returned pictures. convert and merge start a devcodec job, poll it until it stops
 * or EventWait::kDeadlineMs passes, and report success.
 */
#include "MediaMeasure.h"

#include "CodecObjects.h"
#include "EventWait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTransform>
#include <QProcess>
#include <QThread>

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}


ParamPtr h264Param()
{
    ParamPtr param(devcodec_param_create());
    devcodec_param_set_pair(param.get(), "codec_ids", kH264, kAac);
    return param;
}

int setDoubles(devcodec_param_t* param, const char* name, std::initializer_list<double> values)
{
    // The vector supplies the data pointer and the int count the setter takes. An empty list
    // passes a count of 0.
    const std::vector<double> list(values);
    return devcodec_param_set_doubles(param, name, list.data(), static_cast<int>(list.size()));
}

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    // -nostdin keeps ffmpeg from waiting on the terminal, and -y lets it overwrite an existing
    // output.
    process.start("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
    // The call succeeds only if ffmpeg finishes within the deadline, exits normally and returns
    // code 0. A timeout counts as a failure.
    return process.waitForFinished(EventWait::kDeadlineMs) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}


namespace {

struct FormatClose
{
    // The close call takes a pointer to a pointer, so it is given the address of this local copy.
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatClose>;
using ravel::CodecPtr;
using ravel::FramePtr;
using ravel::PacketPtr;

// Decodes every frame of the best picture and sound streams of path and hands each to its taker.
bool decodeFile(const QString& path, const std::function<void(const AVStream*, const AVFrame*)>& take,
                const std::function<void(const AVFormatContext*, const AVPacket*)>& packetTaken = {})
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return false;
    // The context is owned from here on, so every later early return closes the input.
    FormatPtr context(opened);
    if (avformat_find_stream_info(context.get(), nullptr) < 0)
        return false;
    CodecPtr decoders[2];
    // A file without a stream of a given kind gets a negative index, and that decoder stays empty.
    int indexes[2] = {av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
                      av_find_best_stream(context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)};
    for (int i = 0; i < 2; ++i) {
        if (indexes[i] < 0)
            continue;
        const AVStream* stream = context->streams[indexes[i]];
        decoders[i].reset(avcodec_alloc_context3(avcodec_find_decoder(stream->codecpar->codec_id)));
        avcodec_parameters_to_context(decoders[i].get(), stream->codecpar);
        // The packet time base lets the decoder report best_effort_timestamp in the stream's own
        // units, which callers convert with stream->time_base.
        decoders[i]->pkt_timebase = stream->time_base;
        if (avcodec_open2(decoders[i].get(), nullptr, nullptr) < 0)
            return false;
    }
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    // Frames are received until the decoder wants more input. Each frame is unreferenced so the
    // next receive reuses the same frame.
    auto drain = [&](int i) {
        while (avcodec_receive_frame(decoders[i].get(), frame.get()) >= 0) {
            take(context->streams[indexes[i]], frame.get());
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(context.get(), packet.get()) >= 0) {
        // packetTaken sees every packet, including packets of streams that have no decoder here.
        if (packetTaken)
            packetTaken(context.get(), packet.get());
        for (int i = 0; i < 2; ++i) {
            // A packet the decoder refuses is skipped rather than ending the decode.
            if (decoders[i] && packet->stream_index == indexes[i] && avcodec_send_packet(decoders[i].get(), packet.get()) >= 0)
                drain(i);
        }
        av_packet_unref(packet.get());
    }
    for (int i = 0; i < 2; ++i) {
        // Sending a null packet flushes the decoder, so frames it still holds (such as reordered
        // pictures) reach take.
        if (decoders[i] && avcodec_send_packet(decoders[i].get(), nullptr) >= 0)
            drain(i);
    }
    // The result is true even when the file has neither stream and no frame was delivered.
    return true;
}

} // namespace

FileMeasure measure(const QString& path)
{
    FileMeasure result;
    result.opened = decodeFile(path, [&result](const AVStream* stream, const AVFrame* frame) {
        const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        TrackMeasure& track = video ? result.video : result.audio;
        // A frame without a timestamp counts as starting at 0.
        const double at = frame->best_effort_timestamp == AV_NOPTS_VALUE
            ? 0
            : frame->best_effort_timestamp * av_q2d(stream->time_base);
        // The first frame sets start, and later frames can only lower it.
        track.start = track.frames == 0 ? at : std::min(track.start, at);
        ++track.frames;
        // Video length comes from the packet duration, and audio length from samples over rate.
        // For example, 1024 samples at 48000 Hz last about 0.0213 s.
        const double length = video ? frame->pkt_duration * av_q2d(stream->time_base)
                                    : double(frame->nb_samples) / frame->sample_rate;
        track.end = std::max(track.end, at + length);
        track.codec = avcodec_get_name(stream->codecpar->codec_id);
        if (!video) {
            track.channels = frame->ch_layout.nb_channels;
            track.sampleRate = frame->sample_rate;
            track.sampleFormat = av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format));
        }
        if (video) {
            track.pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
            track.size = QSize(frame->width, frame->height);
            const auto* matrix = reinterpret_cast<const int32_t*>(
                av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
            const double turn = matrix ? -av_display_rotation_get(matrix) : 0;
            // The counterclockwise angle is negated to clockwise, rounded to a quarter turn and
            // folded into 0 to 359. For example, -90 gives (-90 % 360 + 360) % 360 = 270. A
            // degenerate matrix gives NaN, which is treated as 0.
            track.rotation = std::isnan(turn) ? 0 : (static_cast<int>(std::lround(turn / 90)) * 90 % 360 + 360) % 360;
            const char* profile = avcodec_profile_name(stream->codecpar->codec_id, stream->codecpar->profile);
            // An unknown profile yields a null name, which is stored as an empty string.
            track.profile = profile ? profile : "";
            track.transfer = av_color_transfer_name(stream->codecpar->color_trc);
            track.primaries = av_color_primaries_name(stream->codecpar->color_primaries);
        }
    }, [&result](const AVFormatContext* context, const AVPacket* packet) {
        const AVDictionaryEntry* title = av_dict_get(context->metadata, "title", nullptr, 0);
        result.title = title ? QString::fromUtf8(title->value) : QString();
        const bool video = context->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        const bool audio = context->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        // Bytes are counted per media type, so packets of a second picture or sound stream are
        // added too.
        if (video || audio)
            (video ? result.video : result.audio).bytes += packet->size;
    });
    return result;
}

// The picture shown at a time (seconds), as RGB.
QImage pictureAt(const QString& path, double time)
{
    QImage image;
    // Frames later than time are ignored, and each accepted frame overwrites image. The result is
    // the last picture at or before time, with 1e-6 s of slack for rounding. It stays null if none
    // qualifies.
    decodeFile(path, [&image, time](const AVStream* stream, const AVFrame* frame) {
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO
            || frame->best_effort_timestamp * av_q2d(stream->time_base) > time + 1e-6)
            return;
        // swscale writes whole vectors past a row's end: into a frame padded as libav allocates, then copied.
        FramePtr rgb(av_frame_alloc());
        rgb->format = AV_PIX_FMT_RGB24;
        rgb->width = frame->width;
        rgb->height = frame->height;
        // If no buffer can be had, this frame is skipped and any earlier picture is kept.
        if (av_frame_get_buffer(rgb.get(), 64) < 0)
            return;
        // Source and target sizes match, so SWS_POINT only converts the pixel format.
        SwsContext* scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                            frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr,
                                            nullptr, nullptr);
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rgb->data, rgb->linesize);
        sws_freeContext(scaler);
        image = QImage(frame->width, frame->height, QImage::Format_RGB888);
        // Rows are copied one by one because linesize can be wider than width * 3.
        for (int y = 0; y < frame->height; ++y)
            std::memcpy(image.scanLine(y), rgb->data[0] + static_cast<ptrdiff_t>(y) * rgb->linesize[0],
                        static_cast<size_t>(frame->width) * 3);
    });
    return image;
}

double firstTime(const QString& path)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return 0;
    FormatPtr context(opened);
    avformat_find_stream_info(context.get(), nullptr);
    // start_time is in AV_TIME_BASE units. For example, 1400000 becomes 1.4 s.
    return context->start_time == AV_NOPTS_VALUE ? 0 : context->start_time / double(AV_TIME_BASE);
}

QImage shownPictureAt(const QString& path, double time)
{
    // time is taken from the file's first timestamp. The stored picture is then turned clockwise
    // by the measured rotation.
    const QImage stored = pictureAt(path, firstTime(path) + time);
    const int turn = measure(path).video.rotation;
    return turn == 0 ? stored : stored.transformed(QTransform().rotate(turn));
}

namespace {

// Each sample of the first channel from one time to another (seconds), full scale 32768.
void samples(const QString& path, double from, double to, const std::function<void(double)>& take)
{
    decodeFile(path, [&](const AVStream* stream, const AVFrame* frame) {
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            return;
        const double start = frame->best_effort_timestamp * av_q2d(stream->time_base);
        for (int i = 0; i < frame->nb_samples; ++i) {
            const double at = start + double(i) / frame->sample_rate;
            // Only samples in the half-open range [from, to) are passed on.
            if (at < from || at >= to)
                continue;
            double value = 0;
            switch (frame->format) {
            case AV_SAMPLE_FMT_FLTP:
            case AV_SAMPLE_FMT_FLT:
                value = reinterpret_cast<const float*>(frame->extended_data[0])[i] * 32768.0;
                break;
            case AV_SAMPLE_FMT_S16P:
                value = reinterpret_cast<const int16_t*>(frame->extended_data[0])[i];
                break;
            case AV_SAMPLE_FMT_S16:
                // Interleaved 16-bit samples step by the channel count to stay on the first
                // channel. Planar formats read plane 0 directly.
                value = reinterpret_cast<const int16_t*>(frame->extended_data[0])[i * frame->ch_layout.nb_channels];
                break;
            default:
                // Any other format ends this frame without delivering a sample.
                return;
            }
            take(value);
        }
    });
}

} // namespace

double level(const QString& path, double from, double to)
{
    double sum = 0;
    qint64 count = 0;
    samples(path, from, to, [&](double value) {
        sum += value * value;
        ++count;
    });
    // The result is the root mean square, and 0 when no sample fell in the range. A full-scale
    // sine gives about 32768 / sqrt(2), about 23170.
    return count > 0 ? std::sqrt(sum / count) : 0;
}

double pitch(const QString& path, double from, double to)
{
    double previous = 0;
    int rises = 0;
    samples(path, from, to, [&](double value) {
        // Each rise from negative to zero or above counts once, so a 440 Hz tone gives about 440
        // rises per second.
        rises += previous < 0 && value >= 0 ? 1 : 0;
        previous = value;
    });
    return rises / (to - from);
}

// The box around the pixels brighter than grey.
QRect litBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 100)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QRect redBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) > 100 && qGreen(pixel) < 80 && qBlue(pixel) < 80)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The mean difference of two pictures of one size, per pixel over the three colours.
double difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1000;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (a.width() * a.height());
}

int litCount(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 100 ? 1 : 0;
    }
    return lit;
}

// Which of red, green, blue and yellow the middle of the picture shows; '?' for none.
char colourAt(const QImage& image)
{
    if (image.isNull())
        return '?';
    const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
    const bool red = qRed(pixel) > 160;
    // Green uses a lower threshold than red and blue.
    const bool green = qGreen(pixel) > 100;
    const bool blue = qBlue(pixel) > 160;
    if (red && green && !blue)
        return 'y';
    if (red && !green && !blue)
        return 'r';
    if (green && !red && !blue)
        return 'g';
    if (blue && !red && !green)
        return 'b';
    return '?';
}

void waitWhileRunning(const std::function<bool()>& running)
{
    QElapsedTimer waited;
    waited.start();
    // Polling every 10 ms returns either when running reports false or at the deadline. Callers
    // must check the final state themselves.
    while (running() && waited.elapsed() < EventWait::kDeadlineMs)
        QThread::msleep(10);
}

// Converts to the end: 1 when it succeeded, else the open's answer or 0.
int convert(const QString& input, const QString& output, const char* format, devcodec_param_t* param,
            int64_t trimLength)
{
    devcodec_converter_t* converter = devcodec_converter_create(-1);
    int result = devcodec_converter_open_file(converter, QFile::encodeName(input).constData(),
                                              QFile::encodeName(output).constData(), format, param);
    // Only an open that returns 1 goes on to run. Any other answer is returned unchanged.
    if (result == 1) {
        devcodec_converter_set_trim(converter, 0, trimLength);
        result = devcodec_converter_start(converter);
        waitWhileRunning([converter] { return devcodec_converter_is_running(converter) != 0; });
        // result is reduced to 0 or 1 here, 1 only when the job started, finished and succeeded.
        result = result && devcodec_converter_is_finished(converter) && devcodec_converter_succeeded(converter);
    }
    // The converter is released on every path.
    devcodec_converter_release(converter);
    return result;
}


bool merge(const QList<MergeInput>& inputs, const QString& output, devcodec_param_t* param)
{
    devcodec_merger_t* merger = devcodec_merger_create(-1);
    bool ok = devcodec_merger_open_output(merger, QFile::encodeName(output).constData(), "mp4", param) == 1
        && devcodec_merger_start(merger);
    // Once any step fails, && stops adding further files.
    for (const MergeInput& input : inputs)
        ok = ok
            && devcodec_merger_add_file(merger, QFile::encodeName(input.path).constData(), input.start, input.length,
                                        input.param)
                == 1;
    // finish, the wait and release happen even after a failure, before ok is decided.
    devcodec_merger_finish(merger);
    waitWhileRunning([merger] { return devcodec_merger_is_running(merger) != 0; });
    ok = ok && devcodec_merger_is_finished(merger) && devcodec_merger_succeeded(merger);
    devcodec_merger_release(merger);
    return ok;
}

