#include "Merger.h"

#include "FormatInput.h"
#include "TimeSpanWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ravel {

namespace {

bool sameExtradata(const AVCodecParameters* a, const AVCodecParameters* b)
{
    return a->extradata_size == b->extradata_size
        && (a->extradata_size == 0 || std::memcmp(a->extradata, b->extradata, a->extradata_size) == 0);
}

// Packets of a can go on after packets of b in one stream.
bool canFollow(const AVCodecParameters* a, const AVCodecParameters* b)
{
    if (a->codec_id != b->codec_id || !sameExtradata(a, b))
        return false;
    if (a->codec_type == AVMEDIA_TYPE_VIDEO)
        return a->width == b->width && a->height == b->height && a->format == b->format;
    return a->sample_rate == b->sample_rate && a->ch_layout.nb_channels == b->ch_layout.nb_channels;
}

} // namespace

struct Merger::Input
{
    std::unique_ptr<FormatInput> format;
    std::unique_ptr<PictureEffects> pictures; // a re-encoding merge's, from the input's param or the output's
    std::unique_ptr<SoundEffects> sounds;
    std::unique_ptr<SoundEffects> overSilence; // without sound of its own: its background sound at its slot's pace
    int video = -1;
    int audio = -1;
    CodecPtr videoDecoder;
    CodecPtr audioDecoder;
    int64_t start = 0;
    int64_t end = INT64_MAX;
    int64_t span = 0;
};

Merger::Merger(bool lossless) : m_lossless(lossless) {}

Merger::~Merger()
{
    stop();
    closeOutput();
}

void Merger::closeOutput()
{
    if (!m_output)
        return;
    if (m_output->pb && !(m_output->oformat->flags & AVFMT_NOFILE))
        avio_closep(&m_output->pb);
    avformat_free_context(m_output);
    m_output = nullptr;
    m_video.reset();
    m_audio.reset();
}

bool Merger::makeOutput()
{
    closeOutput();
    return avformat_alloc_output_context2(&m_output, nullptr, muxerName(m_format), m_path.c_str())
            >= 0
        && m_output;
}

int Merger::openOutput(const std::string& path, const std::string& format, const OutputParam* param)
{
    static const OutputParam noParam;
    const OutputParam& settings = param ? *param : noParam;
    if (!settings.firstRefused(m_lossless).empty())
        return kRefused;
    std::lock_guard<std::mutex> lock(m_control);
    if (m_tracksOpen || m_stopped || m_finished)
        return 0;
    m_path = path;
    m_format = format;
    if (!makeOutput())
        return 0;
    m_param = settings;
    return 1;
}

bool Merger::start()
{
    std::lock_guard<std::mutex> lock(m_control);
    if (!m_output || m_stopped || m_finished)
        return false;
    if (!m_worker.joinable()) {
        m_running = true;
        m_worker = std::thread(&Merger::work, this);
    }
    return true;
}

// The input's streams the output takes: those of the first input's kinds.
bool Merger::pickStreams(Input& input, int item) const
{
    AVFormatContext* context = input.format->context();
    const StreamChoice choice = chooseStreams(context, m_format, m_param.main(), item);
    if (!choice.found)
        return false;
    input.video = !m_tracksOpen || m_video ? choice.video : -1;
    input.audio = !m_tracksOpen || m_audio ? choice.audio : -1;
    if (m_lossless || (input.video < 0 && input.audio < 0))
        return input.video >= 0 || input.audio >= 0;
    if (input.video >= 0 && !(input.videoDecoder = openDecoder(context->streams[input.video])))
        return false;
    return input.audio < 0 || (input.audioDecoder = openDecoder(context->streams[input.audio])) != nullptr;
}

bool Merger::matchesFirst(const Input& input) const
{
    const AVFormatContext* context = input.format->context();
    return (input.video < 0
            || (canFollow(context->streams[input.video]->codecpar, m_firstVideo.get())
                && displayRotation(context->streams[input.video]) == m_firstRotation))
        && (input.audio < 0 || canFollow(context->streams[input.audio]->codecpar, m_firstAudio.get()));
}

bool Merger::openTracks(const Input& first)
{
    AVFormatContext* context = first.format->context();
    if (first.video >= 0)
        m_video = std::make_unique<OutputTrack>();
    if (first.audio >= 0)
        m_audio = std::make_unique<OutputTrack>();
    bool opened = false;
    if (m_lossless) {
        opened = (!m_video || m_video->openCopy(m_output, context->streams[first.video]))
            && (!m_audio || m_audio->openCopy(m_output, context->streams[first.audio]));
    } else {
        // The output's size rules every input, the first too.
        PictureEffects sized;
        readOutputSize(m_param.main(), &sized);
        if (first.pictures && sized.width > 0 && sized.height > 0) {
            first.pictures->width = sized.width;
            first.pictures->height = sized.height;
        }
        opened = (!m_video
                  || m_video->openVideo(m_output, first.videoDecoder.get(),
                                        av_guess_frame_rate(context, context->streams[first.video], nullptr),
                                        m_param.main(), first.pictures.get()))
            && (!m_audio
                || m_audio->openAudio(m_output, first.audioDecoder.get(), m_param.main(),
                                      first.sounds.get()));
    }
    if (!opened) {
        // The output keeps no half-made track; another input or container may follow.
        makeOutput();
        return false;
    }
    if (first.video >= 0) {
        m_firstRotation = displayRotation(context->streams[first.video]);
        m_firstVideo.reset(avcodec_parameters_alloc());
        avcodec_parameters_copy(m_firstVideo.get(), context->streams[first.video]->codecpar);
    }
    if (first.audio >= 0) {
        m_firstAudio.reset(avcodec_parameters_alloc());
        avcodec_parameters_copy(m_firstAudio.get(), context->streams[first.audio]->codecpar);
    }
    setTitleAndChapters(m_output, m_param.main(), m_param.chapters);
    return true;
}

int Merger::add(ReadStream* stream, int64_t start, int64_t length, const OutputParam* param, int item)
{
    if (!stream)
        return 0;
    // A copying merge writes the packets as they are: effects of its own are refused.
    if (param && !param->firstRefused(m_lossless).empty())
        return kRefused;
    auto input = std::make_unique<Input>();
    input->format = std::make_unique<FormatInput>(stream);
    if (!m_lossless) {
        OutputParam effects;
        {
            std::lock_guard<std::mutex> lock(m_control);
            effects = param ? *param : m_param;
        }
        input->pictures = std::make_unique<PictureEffects>();
        if (!readPictureEffects(effects, stream, input->pictures.get()))
            return 0;
        input->sounds = std::make_unique<SoundEffects>(readSoundEffects(effects));
        input->overSilence = std::make_unique<SoundEffects>(readSoundEffects(effects));
        input->overSilence->speed = 1;
        input->overSilence->pitch = 1;
    }
    std::lock_guard<std::mutex> lock(m_control);
    if (!m_output || m_finishRequested || m_stopped || m_finished || !input->format->open()
        || !pickStreams(*input, item))
        return 0;
    // Re-encoded, the pictures are turned upright as the input shows them, before the output's own turn.
    if (!m_lossless && input->video >= 0)
        input->pictures->rotation += displayRotation(input->format->context()->streams[input->video]);
    if (m_tracksOpen ? m_lossless && !matchesFirst(*input) : !openTracks(*input))
        return 0;
    m_tracksOpen = true;
    input->start = std::max<int64_t>(0, start);
    const int64_t duration = playingLength(input->format->context(), stream);
    input->end = length > 0 ? input->start + length : INT64_MAX;
    // A still picture has no length of its own: it lasts as long as asked, else one frame.
    const bool still = duration == 0 && input->audio < 0 && input->video >= 0;
    // One that cannot be decoded would leave its slot to the picture before.
    if (still && !m_lossless && !decodePicture(stream))
        return 0;
    const int64_t asked = still ? (length > 0 ? length : m_video->frameLength()) : std::min(duration, input->end) - input->start;
    // Its slot in the output is as long as the input plays: sped up, it is shorter.
    const double speed = m_lossless ? 1 : input->video >= 0 ? input->pictures->speed : input->sounds->speed;
    input->span = std::max<int64_t>(0, static_cast<int64_t>(asked / speed));
    if (!m_lossless) {
        input->sounds->setOutputLength(input->span);
        input->overSilence->setOutputLength(input->span);
    }
    m_total += input->span;
    m_queue.push_back(std::move(input));
    m_wake.notify_all();
    return 1;
}

void Merger::finish()
{
    std::lock_guard<std::mutex> lock(m_control);
    m_finishRequested = true;
    m_wake.notify_all();
}

void Merger::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_control);
        m_stopRequested = true;
        m_wake.notify_all();
    }
    {
        // The caller and a stop thread may both stop; one of them joins.
        std::lock_guard<std::mutex> joining(m_joining);
        if (m_worker.joinable())
            m_worker.join();
    }
    // A merger stopped before it ever ran stops as well.
    m_stopped = !m_finished;
}

void Merger::noteDone(int64_t done)
{
    m_done = std::max<int64_t>(m_done, std::min<int64_t>(done, m_total));
}

bool Merger::writeHeader()
{
    if (!(m_output->oformat->flags & AVFMT_NOFILE) && avio_open(&m_output->pb, m_path.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    m_fileOpened = true;
    AVDictionary* options = muxerOptions(m_param.main());
    m_headerWritten = avformat_write_header(m_output, &options) >= 0;
    av_dict_free(&options);
    return m_headerWritten;
}

bool Merger::writeInput(Input& input)
{
    if (input.videoDecoder
        && !m_video->usePictureEffects(m_output, input.pictures.get()))
        return false;
    if (m_audio && !m_lossless) {
        // The sound goes on where the pictures of the earlier inputs ended, after silence where they had
        // none, and stops at the end of the slot; an input without sound gives its background sound over silence.
        if (!m_audio->takeAudioFrom(input.audioDecoder.get())
            || !m_audio->useSoundEffects(m_output, input.audioDecoder ? input.sounds.get() : input.overSilence.get())
            || !m_audio->fillSilence(m_output, m_offset))
            return false;
        m_audio->limitSound(m_offset + input.span);
    }
    TimeSpanWriter writer(*input.format, m_output);
    if (input.video >= 0)
        writer.video = {input.video, input.videoDecoder.get(), m_video.get()};
    if (input.audio >= 0)
        writer.audio = {input.audio, input.audioDecoder.get(), m_audio.get()};
    writer.start = input.start;
    writer.end = input.end;
    writer.shift = m_offset;
    writer.goOn = [this] { return waitWhilePaused(); };
    writer.reached = [this, &input](int64_t time) { noteDone(m_offset + time - input.start); };
    // The pictures fill the input's slot, their last one shown to its end.
    const bool ok = writer.write() && (!input.videoDecoder || m_video->endPictures(m_output, m_offset + input.span))
        && (input.audioDecoder || !m_audio || m_lossless || m_audio->addSilence(m_output, input.span));
    m_offset += input.span;
    noteDone(m_offset);
    return ok;
}

void Merger::work()
{
    bool ok = true;
    for (;;) {
        std::unique_ptr<Input> input;
        {
            std::unique_lock<std::mutex> lock(m_control);
            m_wake.wait(lock, [this] { return m_stopRequested || m_finishRequested || !m_queue.empty(); });
            if (m_stopRequested || m_queue.empty())
                break;
            input = std::move(m_queue.front());
            m_queue.pop_front();
        }
        ok = ok && (m_headerWritten || writeHeader()) && writeInput(*input);
        m_written = std::move(input);
        if (!ok)
            break;
    }
    const bool stopped = m_stopRequested;
    // The sound lasts as long as the pictures, silence filling what the last inputs lacked.
    if (ok && !stopped && m_headerWritten && m_audio && !m_lossless)
        ok = m_audio->endSound(m_output, m_offset);
    for (OutputTrack* track : {m_audio.get(), m_video.get()}) {
        if (ok && !stopped && m_headerWritten && track && track->encoder)
            ok = track->finish(m_output);
    }
    if (m_headerWritten && !stopped && av_write_trailer(m_output) < 0)
        ok = false;
    // A file without a single picture or sound is no merge (inputs none of whose frames decode).
    if (ok && !stopped && (m_video ? m_video->packetsWritten : 0) + (m_audio ? m_audio->packetsWritten : 0) == 0)
        ok = false;
    if (m_output && m_output->pb && !(m_output->oformat->flags & AVFMT_NOFILE))
        avio_closep(&m_output->pb);
    // A stopped or failed merge leaves no partial file behind.
    if (m_fileOpened && (stopped || !ok || !m_headerWritten))
        std::remove(m_path.c_str());
    m_failed = !ok || !m_headerWritten;
    if (stopped) {
        m_stopped = true;
    } else {
        m_done = m_total.load();
        m_finished = true;
    }
    m_running = false;
}

} // namespace ravel
