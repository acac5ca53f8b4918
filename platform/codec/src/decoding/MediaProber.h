#pragma once

// Opens a media stream and reads what kind of media it holds, its metadata
// and single frames: HEIF pictures through libheif (FFmpeg of this platform
// cannot read HEIF stills), the rest through FFmpeg.

#include "FormatInput.h"
#include "HeifInput.h"
#include "Picture.h"
#include "ReadStream.h"
#include "WebpAnimation.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ravel {

struct ProbeFacts;

class MediaProber
{
public:
    struct Metadata
    {
        std::vector<unsigned char> bytes; // ends with a 0 byte past length
        int64_t length = 0;
    };
    struct Chapter
    {
        int64_t start = 0; // microseconds
        int64_t length = 0;
        std::string title;
    };

    bool open(ReadStream* stream);
    void close();

    const std::string& formatName() const { return m_formatName; }
    bool hasAudio() const { return m_hasAudio; }
    bool hasPicture() const { return m_hasPicture; }
    const Metadata* metadata(const std::string& key) const;
    bool selectImage(int index);
    int width() const;
    int height() const;
    void orientation(int* rotation, int* mirror) const;
    void setOrientation(int rotation, int mirror);
    int64_t duration() const { return m_duration; }
    bool canSeek() const { return m_canSeek; }
    // The library's codec ids (CodecTables.h) of the picture and the sound; 0 when none.
    unsigned videoCodec() const { return m_videoCodec; }
    unsigned audioCodec() const { return m_audioCodec; }
    const std::vector<Chapter>& chapters() const { return m_chapters; }
    // A BMP file in memory (see encodeBmp) or null.
    unsigned char* decodeFrame(int64_t time, int width, int height);
    // The same picture as BGRA rows; a null picture on failure.
    Picture decodePicture(int64_t time, int width, int height);
    // The picture decoded last, or the first one before any, as decodeFrame.
    unsigned char* currentPicture(int width, int height);
    // The next packet of the container in reading order: its presentation and
    // decoding times (INT64_MIN when unset) and duration, in microseconds.
    // False at the end and for HEIF pictures.
    bool readPacket(int64_t* presentation, int64_t* decoding, int64_t* duration);
    // True when readPacket stopped at its reading bound, not at the end.
    bool packetsCut() const;
    // The duration when the container states it exactly: sound whose every
    // sample takes the same bytes (PCM); 0 otherwise.
    int64_t statedDuration() const { return m_statedDuration; }
    // What the open learnt, for a worker to hand back.
    ProbeFacts facts() const;

private:
    bool selectImageLocked(int index);
    bool openAnimatedWebp();
    bool openHeif();
    bool openWithFfmpeg();
    void readCover(const std::vector<unsigned char>& cover);
    void addMetadata(const std::string& key, const void* bytes, size_t length);
    bool targetSize(int* width, int* height, int nativeWidth, int nativeHeight) const;
    Picture decodeHeif(int width, int height);
    // True when the picture is a grid decoded here at its own size (width x
    // height 0 x 0), tile by tile; *bmp is then its BMP file, or null.
    bool decodeHeifGridWhole(int64_t time, int width, int height, unsigned char** bmp);
    Picture decodeVideo(int64_t time, int width, int height);
    Picture decodeWebp(int64_t time, int width, int height);

    mutable std::mutex m_mutex;
    StreamPtr m_stream;
    std::unique_ptr<HeifInput> m_heif;
    std::unique_ptr<WebpAnimation> m_webp; // an animated WebP, which FFmpeg does not read
    std::unique_ptr<FormatInput> m_packets; // opened by the first readPacket
    int64_t m_decodedTime = 0;
    std::vector<uint32_t> m_images; // HEIF top-level picture ids
    int m_selected = 0;
    std::string m_formatName;
    bool m_hasAudio = false;
    bool m_hasPicture = false;
    int m_videoIndex = -1;
    bool m_jpeg = false; // the picture is JPEG, which decodes scaled
    int m_width = 0; // stored (unrotated) size of the picture
    int m_height = 0;
    int m_rotation = 0;
    int m_mirror = 0;
    int64_t m_duration = 0;
    int64_t m_statedDuration = 0;
    bool m_canSeek = false;
    unsigned m_videoCodec = 0;
    unsigned m_audioCodec = 0;
    std::map<std::string, Metadata> m_metadata;
    std::vector<Chapter> m_chapters;
};

} // namespace ravel
