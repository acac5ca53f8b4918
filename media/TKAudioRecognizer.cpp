/*
 * Wraps the codec library's recognizer so that one audio track at a time can be opened, fed and
 * read for tags. Each Create entry point calls reset first, then builds or opens a track from a
 * format, a read stream or a file path, and starts the recognizer. A successful start sets
 * m_started, which lets RecognizerAudioFrane push frames. Pushing stops when the library reports
 * completion or when the track's queue reaches kQueueLimit; both are latched in flags that only
 * reset clears. Tags are read straight from the recognizer each time they are asked for.
 */
#include "TKAudioRecognizer.h"

#include "MMLog.h"
#include "ravel_codec.h"

namespace {

// "AFRM" in memory order.
constexpr int64_t kAudioFrameMediaTag = 0x4D524641;

} // namespace

// The recognizer lives as long as the object, while tracks come and go with each Create call.
TKAudioRecognizer::TKAudioRecognizer(QObject* parent)
    : QObject(parent)
    , m_recognizer(devcodec_recognizer_create(-1))
{
}

TKAudioRecognizer::~TKAudioRecognizer()
{
    // reset stops the recognizer and releases the track before the recognizer itself is released.
    reset();
    devcodec_recognizer_release(m_recognizer);
}

int TKAudioRecognizer::getBitDepth(unsigned int sampleFormat)
{
    // Indexed by sampleFormat: 1 gives 16 and 3 (float) gives 32, while 5 or more falls outside
    // the table and gives 0.
    static constexpr int kDepths[] = {8, 16, 32, 32, 64};
    return sampleFormat < sizeof(kDepths) / sizeof(kDepths[0]) ? kDepths[sampleFormat] : 0;
}

void TKAudioRecognizer::reset()
{
    if (m_recognizer) {
        devcodec_recognizer_stop(m_recognizer);
        devcodec_recognizer_close_track(m_recognizer);
    }
    if (m_track) {
        devcodec_track_release(m_track);
        m_track = nullptr;
    }
    m_format = TKRecognizerAudioFormat();
    m_tags.clear();
    // Clearing m_started makes RecognizerAudioFrane ignore frames until a new track has started.
    m_started = m_completed = m_queueOverflow = false;
}

void TKAudioRecognizer::CreateAudioRecognizer(TKRecognizerAudioFormat format)
{
    reset();
    m_format = format;
    m_track = devcodec_track_create(2);
    devcodec_track_set_param(m_track, DEVCODEC_TRACK_MEDIA_TAG, kAudioFrameMediaTag);
    devcodec_track_set_param(m_track, DEVCODEC_TRACK_SAMPLE_RATE, format.sampleRate);
    devcodec_track_set_param(m_track, DEVCODEC_TRACK_CHANNELS, format.channels);
    devcodec_track_set_param(m_track, DEVCODEC_TRACK_SAMPLE_FORMAT, format.sampleFormat);
    devcodec_track_set_param(m_track, DEVCODEC_TRACK_BIT_DEPTH,
                             getBitDepth(static_cast<unsigned int>(format.sampleFormat)));
    // With a zero extra the frame-sample parameter is not set on the track at all.
    if (format.extra != 0)
        devcodec_track_set_param(m_track, DEVCODEC_TRACK_FRAME_SAMPLES, format.extra);
    openAndStart();
}

void TKAudioRecognizer::CreateAudioRecognizer(void* source)
{
    reset();
    m_track = devcodec_track_from_stream(static_cast<devcodec_stream_t*>(source));
    openAndStart();
}

void TKAudioRecognizer::CreateAudioRecognizerFromFilepath(QString path)
{
    reset();
    if (!devcodec_recognizer_open_file(m_recognizer, path.toUtf8().constData())) {
        MMLog("[UI] Recognizer_OpenTrack   Failure!");
        return;
    }
    MMLog("[UI] Recognizer_OpenTrack   Success!");
    start();
    // Frames are not fed on this path: the recognizer reads the file itself.
    m_started = false;
}

void TKAudioRecognizer::openAndStart()
{
    if (!devcodec_recognizer_open_track(m_recognizer, 0, m_track, 0)) {
        MMLog("[UI] Recognizer_OpenTrack   Failure!");
        return;
    }
    MMLog("[UI] Recognizer_OpenTrack   Success!");
    start();
}

void TKAudioRecognizer::start()
{
    m_started = devcodec_recognizer_start(m_recognizer) == 1;
    MMLog(m_started ? "[UI] Recognizer_Start   Success!" : "[UI] Recognizer_Start   Failure!");
}

void TKAudioRecognizer::RecognizerAudioFrane(void* frame)
{
    // Frames are dropped before a successful start, on the file path, and once completion has been
    // seen.
    if (!frame || !m_started || m_completed)
        return;
    // Completion is asked of the library before each push and latched in m_completed, so later
    // frames return at the first check.
    if (devcodec_recognizer_is_completed(m_recognizer) == 1) {
        m_completed = true;
        MMLog("[UI] Recognizer_IsCompleted Completed!");
        return;
    }
    // Once the queue reaches kQueueLimit the flag stays set until reset, so no frame is pushed
    // again even after the queue drains, and the frame that hits the limit is dropped too.
    if (devcodec_track_queue_size(m_track) >= kQueueLimit) {
        MMLog("[UI] Track_GetQueueSize Overflow!");
        m_queueOverflow = true;
    }
    if (!m_queueOverflow)
        devcodec_track_push_frame(m_track, frame);
}

bool TKAudioRecognizer::GetRecognizerCompleted() const
{
    // This asks the library rather than m_completed, so completion also shows on the file path,
    // where no frames are fed.
    return m_recognizer && devcodec_recognizer_is_completed(m_recognizer) == 1;
}

int64_t TKAudioRecognizer::queuedBytes() const
{
    return devcodec_track_queue_size(m_track);
}

void TKAudioRecognizer::StopRecognizer()
{
    if (m_recognizer)
        devcodec_recognizer_stop(m_recognizer);
}

void TKAudioRecognizer::ReleaseAudioRecognizer()
{
    reset();
}

TKAudioTagInfo TKAudioRecognizer::GetAudioTagInfo() const
{
    return getRecognizerTagInfo();
}

TKAudioTagInfo TKAudioRecognizer::getRecognizerTagInfo() const
{
    TKAudioTagInfo tags;
    if (!m_recognizer)
        return tags;
    // Each library key is paired with the member it fills, and a key the library has no text for
    // leaves that member empty.
    const std::pair<const char*, QByteArray TKAudioTagInfo::*> textKeys[] = {
        {"title", &TKAudioTagInfo::title},         {"artist", &TKAudioTagInfo::artist},
        {"album", &TKAudioTagInfo::album},         {"album_artist", &TKAudioTagInfo::albumArtist},
        {"comment", &TKAudioTagInfo::comment},     {"composer", &TKAudioTagInfo::composer},
        {"copyright", &TKAudioTagInfo::copyright}, {"date", &TKAudioTagInfo::date},
        {"disc", &TKAudioTagInfo::disc},           {"dvd_clip", &TKAudioTagInfo::dvdClip},
        {"dvd_size", &TKAudioTagInfo::dvdSize},    {"genre", &TKAudioTagInfo::genre},
        {"grouping", &TKAudioTagInfo::grouping},   {"lyrics", &TKAudioTagInfo::lyrics},
        {"track", &TKAudioTagInfo::track},         {"year", &TKAudioTagInfo::year},
    };
    for (const auto& key : textKeys) {
        if (const char* text = devcodec_recognizer_metadata_text(m_recognizer, key.first))
            tags.*key.second = QByteArray(text);
    }
    // The cover is copied byte for byte, and coverImageSize repeats its length.
    if (const devcodec_metadata_t* cover = devcodec_recognizer_metadata(m_recognizer, "cover_image")) {
        const int64_t length = devcodec_metadata_length(cover);
        tags.coverImage = QByteArray(reinterpret_cast<const char*>(devcodec_metadata_bytes(cover)),
                                     static_cast<int>(length));
        tags.coverImageSize = static_cast<int32_t>(length);
    }
    return tags;
}
