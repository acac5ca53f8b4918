/*
 * Opens an input, either an animated WebP or anything FormatInput reads, chooses its streams and
 * builds a Plan. The Plan holds the output context, the copied or re-encoded tracks, and the
 * picture and sound effects. open does every check and initialises the output. start applies the
 * trim, writes the header and runs work on a thread. work feeds frames through writeAnimation or a
 * TimeSpanWriter, encodes pictures kept for reversing, pads stills and silence, finishes the
 * encoders and writes the trailer. m_control serialises open's hand-over, start, stop and close;
 * close joins the worker before it frees the Plan the worker reads.
 */
#include "Converter.h"

#include "Encoding.h"
#include "FormatInput.h"
#include "TimeSpanWriter.h"
#include "WebpAnimation.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <vector>

namespace ravel {

namespace {

// The format name that asks for the pictures backwards; its muxer is guessed from the output path
// instead of taken from muxerName.
const char* const kReverseFormat = "framedump";

bool isAnimation(ReadStream* input)
{
    // Only the first 32 bytes go to isAnimated; a read that returns nothing counts as no
    // animation.
    uint8_t head[32] = {};
    const int64_t length = input->readAt(0, head, sizeof head);
    return length > 0 && WebpAnimation::isAnimated(head, static_cast<size_t>(length));
}

// An animation's canvas as an encoder without transparency shows it: on
// white, as a JPEG copy of a sticker is.
FramePtr onWhite(const Picture& canvas)
{
    FramePtr frame = bgraFrame(canvas);
    for (int y = 0; frame && y < canvas.height; ++y) {
        uint8_t* pixel = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < canvas.width; ++x, pixel += 4) {
            const int alpha = pixel[3];
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = static_cast<uint8_t>((pixel[channel] * alpha + 255 * (255 - alpha) + 127) / 255);
            pixel[3] = 255;
        }
    }
    return frame;
}

} // namespace

// Everything one opened conversion owns; close frees it only after the worker has been joined.
struct Converter::Plan
{
    // An input stream and the output track it feeds.
    struct Track
    {
        int input = -1;
        CodecPtr decoder;
        OutputTrack out;
    };

    bool openOutput(const std::string& path, const std::string& format);
    bool addCopy(int index);
    bool addVideoEncoder(int index, const OutputParam::Scope& settings);
    bool addAnimationEncoder(const OutputParam::Scope& settings);
    // The animation's frames within the trim, each from its own time.
    bool writeAnimation(const std::function<bool(const AVFrame*, int64_t)>& take,
                        const std::function<bool()>& goOn, const std::function<void(int64_t)>& reached);
    bool addAudioEncoder(int index, const OutputParam::Scope& settings);

    ~Plan()
    {
        av_dict_free(&muxerOptions);
        if (output) {
            // When a writer supplies pb it owns it, so pb is cleared before the context is freed
            // rather than closed here.
            if (writer)
                output->pb = nullptr; // the writer's own
            else if (output->pb && !(output->oformat->flags & AVFMT_NOFILE))
                avio_closep(&output->pb);
            avformat_free_context(output);
        }
        // Removes a file this Plan created unless work cleared createdFile after a complete
        // conversion.
        discardOutput();
    }

    void discardOutput()
    {
        if (!createdFile.empty())
            std::remove(createdFile.c_str());
        createdFile.clear();
    }

    std::unique_ptr<FormatInput> input;
    std::unique_ptr<WebpAnimation> animation; // in place of input: an animated WebP
    AVFormatContext* output = nullptr;
    AVDictionary* muxerOptions = nullptr;
    std::unique_ptr<StreamWriter> writer;
    PictureEffects pictures;
    SoundEffects sounds;
    bool reverse = false;
    bool still = false; // one picture, shown for the trim length asked
    bool silent = false; // a sound track of background sound over silence
    int64_t stillLength = -1;
    std::string createdFile; // removed unless the conversion completes it
    Track video;
    Track audio;
    int64_t trimStart = 0;
    int64_t trimEnd = INT64_MAX;
};

bool Converter::Plan::openOutput(const std::string& path, const std::string& format)
{
    // A reversed output takes its muxer from the path's extension, or mp4 when the extension names
    // none.
    const char* name = reverse ? nullptr : muxerName(format);
    if (reverse && !av_guess_format(nullptr, path.c_str(), nullptr))
        name = "mp4";
    return avformat_alloc_output_context2(&output, nullptr, name, path.c_str()) >= 0 && output;
}

bool Converter::Plan::addCopy(int index)
{
    const AVStream* source = input->context()->streams[index];
    // A copied stream becomes the video or the audio track according to its codec type.
    Track& track = source->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? video : audio;
    track.input = index;
    return track.out.openCopy(output, source);
}

bool Converter::Plan::addVideoEncoder(int index, const OutputParam::Scope& settings)
{
    AVStream* source = input->context()->streams[index];
    video.decoder = openDecoder(source);
    video.input = index;
    return video.decoder
        && video.out.openVideo(output, video.decoder.get(), av_guess_frame_rate(input->context(), source, nullptr),
                               settings, &pictures);
}

bool Converter::Plan::addAnimationEncoder(const OutputParam::Scope& settings)
{
    // An animation has no decoder; a bare codec context carries the canvas size, BGRA format and
    // square pixels that openVideo reads.
    video.decoder.reset(avcodec_alloc_context3(nullptr));
    if (!video.decoder)
        return false;
    video.decoder->width = animation->width();
    video.decoder->height = animation->height();
    video.decoder->pix_fmt = AV_PIX_FMT_BGRA;
    video.decoder->sample_aspect_ratio = {1, 1};
    // A video's usual rate, or as often as its quickest frames change (at most 50 a second).
    AVRational rate{25, 1};
    // Example: a shortest frame of 20,000 µs is under 40,000, so the rate becomes 1,000,000/20,000
    // = 50/1; frames of 40,000 µs or longer keep 25/1.
    const int64_t shortest = std::max<int64_t>(1, animation->shortestFrame());
    if (shortest < AV_TIME_BASE / rate.num)
        av_reduce(&rate.num, &rate.den, AV_TIME_BASE, shortest, INT_MAX);
    return video.out.openVideo(output, video.decoder.get(), rate, settings, &pictures);
}

bool Converter::Plan::writeAnimation(const std::function<bool(const AVFrame*, int64_t)>& take,
                                     const std::function<bool()>& goOn, const std::function<void(int64_t)>& reached)
{
    if (!animation->rewind())
        return false;
    const int frames = animation->frameCount();
    // Stops after the last frame, at the first frame starting at or after trimEnd, or when a stop
    // is asked.
    for (int index = animation->nextIndex(); index < frames && animation->startOf(index) < trimEnd && goOn();
         index = animation->nextIndex()) {
        // Frames over before the trim's start are drawn, not written.
        const bool passed = animation->endOf(index) <= trimStart && index + 1 < frames;
        Picture canvas;
        if (!animation->next(passed ? nullptr : &canvas))
            return false;
        if (passed)
            continue;
        const FramePtr frame = onWhite(canvas);
        // Times are relative to the trim's start; a frame that began before it is placed at 0.
        if (!frame || !take(frame.get(), std::max(animation->startOf(index), trimStart) - trimStart))
            return false;
        reached(std::min(animation->endOf(index), trimEnd));
    }
    // The last frame shows to its own end, or the trim's.
    const int64_t end = std::min(animation->duration(), trimEnd) - trimStart;
    // Reversed and still outputs end their pictures elsewhere (in work). Example: duration 3 s, no
    // trim end, trimStart 1 s and speed 2 give an end of 1 s.
    return reverse || still || video.out.endPictures(output, static_cast<int64_t>(end / pictures.speed));
}

bool Converter::Plan::addAudioEncoder(int index, const OutputParam::Scope& settings)
{
    audio.decoder = openDecoder(input->context()->streams[index]);
    audio.input = index;
    return audio.decoder && audio.out.openAudio(output, audio.decoder.get(), settings, &sounds);
}

Converter::Converter(bool lossless) : m_lossless(lossless) {}

Converter::~Converter()
{
    close();
}

int Converter::open(ReadStream* input, const std::string& outputPath, ReadStream* outputStream,
                   const std::string& format, const OutputParam* param)
{
    // Any earlier task is closed first, joining its worker.
    close();
    if (!input)
        return 0;
    static const OutputParam noParam;
    const OutputParam& settingsParam = param ? *param : noParam;
    // What the conversion cannot do is refused here, never left out of the file.
    if (!settingsParam.firstRefused(m_lossless && format != kReverseFormat).empty())
        return kRefused;
    auto plan = std::make_unique<Plan>();
    plan->reverse = format == kReverseFormat;
    const OutputParam::Scope& settings = settingsParam.main();
    StreamChoice streams;
    AVFormatContext* context = nullptr;
    if (isAnimation(input)) {
        // Its frames are re-encoded: there are no packets a container takes as they are.
        plan->animation = std::make_unique<WebpAnimation>();
        // An animation is never copied losslessly (unless reversed) and has only one picture
        // stream, so any item above 0 fails.
        if ((m_lossless && !plan->reverse) || m_item > 0 || !plan->animation->open(input))
            return 0;
        // A picture track is made unless the format holds sound only or the video codec setting
        // asks for none.
        const bool pictures = !isAudioOnlyFormat(format)
            && static_cast<unsigned>(setting(settings, "codec_ids", 0, 0)) != kNoCodec;
        streams.video = pictures ? 0 : -1;
    } else {
        plan->input = std::make_unique<FormatInput>(input);
        if (!plan->input->open())
            return 0;
        context = plan->input->context();
        streams = chooseStreams(context, format, settings, m_item);
    }
    if (!streams.found || !plan->openOutput(outputPath, format)
        || !readPictureEffects(settingsParam, input, &plan->pictures))
        return 0;
    plan->sounds = readSoundEffects(settingsParam);
    // A reversed output has no sound track.
    if (plan->reverse)
        streams.audio = -1;
    // Re-encoded, the pictures are turned upright as the input shows them
    // (its display matrix, a photo's EXIF orientation), before the settings' own turn.
    if ((!m_lossless || plan->reverse) && streams.video >= 0 && context) {
        int exifTurn = 0;
        int exifMirror = 0;
        jpegOrientation(input, &exifTurn, &exifMirror);
        const int shown = displayRotation(context->streams[streams.video]) + exifTurn;
        // Mirrored first, the settings' turn goes the other way round.
        plan->pictures.rotation = exifMirror ? shown - plan->pictures.rotation : shown + plan->pictures.rotation;
        plan->pictures.flip ^= exifMirror;
    }
    // A background sound gives an input without sound a sound track, unless the settings leave it out.
    const bool backgroundOnly = streams.audio < 0 && !plan->reverse && !m_lossless && !plan->sounds.backgrounds.empty()
        && static_cast<unsigned>(setting(settings, "codec_ids", 1, 0)) != kNoCodec && plan->output->oformat->audio_codec
            != AV_CODEC_ID_NONE;
    if (streams.video < 0 && streams.audio < 0)
        return 0;
    if (m_lossless && !plan->reverse) {
        if ((streams.video >= 0 && !plan->addCopy(streams.video))
            || (streams.audio >= 0 && !plan->addCopy(streams.audio)))
            return 0;
    } else if ((streams.video >= 0
                && !(plan->animation ? plan->addAnimationEncoder(settings)
                                     : plan->addVideoEncoder(streams.video, settings)))
               || (streams.audio >= 0 && !plan->addAudioEncoder(streams.audio, settings))
               || (backgroundOnly && !plan->audio.out.openAudio(plan->output, nullptr, settings, &plan->sounds))) {
        return 0;
    }
    // Reversing needs a picture encoder; an input with sound only fails here.
    if (plan->reverse && !plan->video.out.encoder)
        return 0;
    const int64_t duration = plan->animation ? plan->animation->duration() : playingLength(context, input);
    // still holds when the input has no length, no sound and an encoded picture: one picture shown
    // for the asked trim length.
    plan->still = duration <= 0 && streams.audio < 0 && plan->video.out.encoder;
    plan->silent = backgroundOnly;
    setTitleAndChapters(plan->output, settings, settingsParam.chapters);
    plan->muxerOptions = muxerOptions(settings);
    if (outputStream) {
        // With an output stream, the StreamWriter supplies pb, so no file is opened and none is
        // removed.
        plan->writer = std::make_unique<StreamWriter>(outputStream, true);
        plan->writer->attach(plan->output);
    }
    // Only muxers that write to a file and have no pb yet get one; the path is recorded so that an
    // unfinished file is removed.
    if (!plan->output->pb && !(plan->output->oformat->flags & AVFMT_NOFILE)) {
        if (avio_open(&plan->output->pb, outputPath.c_str(), AVIO_FLAG_WRITE) < 0)
            return 0;
        plan->createdFile = outputPath;
    }
    // The container checks its tracks now (an MP3 file takes no AAC), so that the open fails, not the start.
    if (avformat_init_output(plan->output, &plan->muxerOptions) < 0)
        return 0;
    // The lock covers only the hand-over, so start always sees a complete Plan and reset flags.
    std::lock_guard<std::mutex> lock(m_control);
    m_plan = std::move(plan);
    m_finished = m_stopped = m_paused = m_failed = false;
    m_done = 0;
    // The total is the input's length in microseconds, at least 1.
    m_total = std::max<int64_t>(1, duration);
    return 1;
}

void Converter::setTrim(int64_t start, int64_t length)
{
    // Negative values become 0; a length of 0 means no end. Both take effect at the next start.
    m_trimStart = std::max<int64_t>(0, start);
    m_trimLength = std::max<int64_t>(0, length);
}

bool Converter::start()
{
    std::lock_guard<std::mutex> lock(m_control);
    // A worker that has finished but not yet been joined blocks a restart until stop, close or
    // open.
    if (!m_plan || m_running || m_worker.joinable())
        return false;
    m_plan->trimStart = m_trimStart;
    m_plan->trimEnd = m_trimLength > 0 ? m_trimStart + m_trimLength : INT64_MAX;
    const int64_t duration = m_total;
    // Example: duration 10 s, start 2 s and length 3 s give trimEnd 5 s and a total of 3 s; with
    // length 0 the total is 8 s.
    m_total = std::max<int64_t>(1, std::min(duration, m_plan->trimEnd) - m_trimStart);
    m_plan->stillLength = m_trimLength > 0 ? m_trimLength : -1;
    // Background sounds fade out at the output's length: the still's trim length, else the total
    // divided by the sound speed.
    m_plan->sounds.setOutputLength(m_plan->still && m_plan->stillLength > 0
                                       ? m_plan->stillLength
                                       : static_cast<int64_t>(m_total / m_plan->sounds.speed));
    m_stopRequested = false;
    // A refused header marks the conversion failed and removes the created file; no thread is
    // started.
    if (avformat_write_header(m_plan->output, &m_plan->muxerOptions) < 0) {
        m_failed = true;
        m_plan->discardOutput();
        return false;
    }
    m_running = true;
    m_worker = std::thread(&Converter::work, this);
    return true;
}

void Converter::joinWorker()
{
    // The flag is set before joining, so a paused or busy worker sees it through waitWhilePaused
    // and ends.
    m_stopRequested = true;
    if (m_worker.joinable())
        m_worker.join();
}

void Converter::stop()
{
    std::lock_guard<std::mutex> lock(m_control);
    joinWorker();
}

void Converter::close()
{
    std::lock_guard<std::mutex> lock(m_control);
    joinWorker();
    m_plan.reset();
}

void Converter::work()
{
    Plan& plan = *m_plan;
    std::vector<FramePtr> reversed;
    std::vector<int64_t> reversedTimes;
    // span is fixed when work starts, from the total that start computed.
    const int64_t span = m_total;

    const auto goOn = [this] { return waitWhilePaused(); };
    const auto reached = [&](int64_t time) {
        // When reversing, decoding counts as the first half of the progress and re-encoding as the
        // second.
        const int64_t done = plan.reverse ? (time - plan.trimStart) / 2 : time - plan.trimStart;
        m_done = std::max<int64_t>(m_done, std::min(done, span));
    };
    std::function<bool(const AVFrame*, int64_t)> takePicture;
    if (plan.reverse) {
        // When reversing, pictures are cloned into memory instead of encoded; a failed clone stops
        // the read.
        takePicture = [&reversed, &reversedTimes](const AVFrame* picture, int64_t time) {
            reversed.emplace_back(av_frame_clone(picture));
            reversedTimes.push_back(time);
            return reversed.back() != nullptr;
        };
    }
    bool ok = false;
    if (plan.animation) {
        ok = plan.writeAnimation(takePicture ? takePicture
                                             : [&plan](const AVFrame* picture, int64_t time) {
                                                   return plan.video.out.encodeVideo(plan.output, picture, time);
                                               },
                                 goOn, reached);
    } else {
        TimeSpanWriter writer(*plan.input, plan.output);
        for (Plan::Track* track : {&plan.video, &plan.audio}) {
            FeedTrack& feed = track == &plan.video ? writer.video : writer.audio;
            // Only tracks with an output stream feed the writer; the others keep the writer's
            // defaults.
            if (track->out.stream)
                feed = {track->input, track->decoder.get(), &track->out};
        }
        writer.start = plan.trimStart;
        writer.end = plan.trimEnd;
        writer.goOn = goOn;
        writer.reached = reached;
        writer.takePicture = takePicture;
        ok = writer.write();
    }
    const size_t count = reversed.size();
    // Each picture goes where its mirror in time was: a variable frame rate keeps its length.
    for (size_t i = 0; ok && i < count && waitWhilePaused(); ++i) {
        // Each time is the last time minus that of the mirrored picture. Example: times 0, 40 and
        // 100 become 0, 60 and 100, so the gaps 40 and 60 play as 60 and 40.
        const int64_t time = reversedTimes.back() - reversedTimes[count - 1 - i];
        ok = plan.video.out.encodeVideo(plan.output, reversed[count - 1 - i].get(), time);
        // Each picture is freed once encoded, so the memory held shrinks as reversing goes on.
        reversed[count - 1 - i].reset();
        // Example: span 100 and four pictures put progress at 62 after the first, 75 after the
        // second and 100 after the last.
        m_done = std::max<int64_t>(m_done, span / 2 + static_cast<int64_t>((i + 1) * (span - span / 2) / count));
    }
    if (ok && !m_stopRequested && plan.still)
        ok = plan.video.out.endPictures(plan.output, plan.stillLength);
    // As long as the pictures last, before the speed of the sound changes it.
    if (ok && !m_stopRequested && plan.silent) {
        // Silence lasts as long as the pictures: the still's trim or the encoder's frame length,
        // else span divided by the picture speed. That length is multiplied by the sound speed.
        const int64_t pictures = plan.still ? (plan.stillLength > 0 ? plan.stillLength : plan.video.out.frameLength())
                                            : static_cast<int64_t>(span / plan.pictures.speed);
        ok = plan.audio.out.addSilence(plan.output, static_cast<int64_t>(pictures * plan.sounds.speed));
    }
    // Sound is finished before pictures, and only while everything has succeeded without a stop.
    for (Plan::Track* track : {&plan.audio, &plan.video}) {
        if (ok && !m_stopRequested && track->out.encoder)
            ok = track->out.finish(plan.output);
    }
    // The trailer is written even after a failure or a stop, so the muxer closes what it began.
    if (av_write_trailer(plan.output) < 0)
        ok = false;
    // A file without a single picture or sound is no conversion (an input none of whose frames decode).
    if (ok && !m_stopRequested && plan.video.out.packetsWritten + plan.audio.out.packetsWritten == 0)
        ok = false;
    // A stopped or failed conversion leaves no partial file behind.
    if (ok && !m_stopRequested)
        plan.createdFile.clear();
    else
        plan.discardOutput();
    // All result flags are set before m_running turns false, so a caller that sees the worker has
    // stopped reads its final state.
    m_failed = !ok;
    if (m_stopRequested) {
        m_stopped = true;
    } else {
        m_done = span;
        m_finished = true;
    }
    m_running = false;
}

} // namespace ravel
