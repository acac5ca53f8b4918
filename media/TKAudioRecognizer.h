#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>

typedef struct devcodec_recognizer devcodec_recognizer_t;
typedef struct devcodec_track devcodec_track_t;

// The tags of one track, as the codec library delivers them (UTF-8).
struct TKAudioTagInfo
{
    QByteArray title;
    QByteArray artist;
    QByteArray albumArtist;
    QByteArray composer;
    QByteArray album;
    QByteArray genre;
    QByteArray track;
    QByteArray year;
    QByteArray date;
    QByteArray grouping;
    QByteArray comment;
    QByteArray disc;
    QByteArray dvdSize;
    QByteArray dvdClip;
    QByteArray lyrics;
    QByteArray copyright;
    QByteArray coverImage; // the picture's encoded bytes
    int32_t coverImageSize = 0;

    void clear() { *this = TKAudioTagInfo(); }
};

// The sound of a track fed frame by frame. sampleFormat is 0 to 4 (8-, 16-,
// 32-bit integers, float, double); extra goes to the track only when non-zero.
struct TKRecognizerAudioFormat
{
    int32_t sampleFormat = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t extra = 0;
};
Q_DECLARE_METATYPE(TKRecognizerAudioFormat)

// Drives the codec library's recognizer over one audio track at a time and
// reads the track's tags. Failures are only logged and kept in the flags.
class TKAudioRecognizer : public QObject
{
    Q_OBJECT

public:
    // A queue of this many sample bytes or more stops the pushing.
    static constexpr int64_t kQueueLimit = 0x8000001;

    explicit TKAudioRecognizer(QObject* parent = nullptr);
    ~TKAudioRecognizer() override;

    bool GetRecognizerCompleted() const;
    TKAudioTagInfo GetAudioTagInfo() const;
    TKAudioTagInfo getRecognizerTagInfo() const;
    static int getBitDepth(unsigned int sampleFormat);
    // The sample bytes waiting in the track's queue; 0 without a track.
    int64_t queuedBytes() const;

public slots:
    void CreateAudioRecognizer(TKRecognizerAudioFormat format);
    // source: a read stream of the codec library.
    void CreateAudioRecognizer(void* source);
    void CreateAudioRecognizerFromFilepath(QString path);
    void StopRecognizer();
    // frame: an audio frame of the codec library.
    void RecognizerAudioFrane(void* frame);
    void ReleaseAudioRecognizer();

private:
    void reset();
    void openAndStart();
    void start();

    bool m_started = false;
    bool m_completed = false;
    bool m_queueOverflow = false;
    devcodec_track_t* m_track = nullptr;
    devcodec_recognizer_t* m_recognizer = nullptr;
    TKRecognizerAudioFormat m_format;
    TKAudioTagInfo m_tags;
};
