#pragma once

// A prober over a stream that holds no file a worker can be given (a web
// address's, read under the in-process bounds), or over nothing.

#include "Prober.h"

namespace ravel {

class LocalProber : public Prober
{
public:
    bool open(ReadStream* stream) { return m_prober.open(stream); }

    const std::string& formatName() const override;
    bool hasAudio() const override;
    bool hasPicture() const override;
    const MediaProber::Metadata* metadata(const std::string& key) const override;
    bool selectImage(int index) override;
    int width() const override;
    int height() const override;
    void orientation(int* rotation, int* mirror) const override;
    void setOrientation(int rotation, int mirror) override;
    int64_t duration() const override;
    bool canSeek() const override;
    unsigned videoCodec() const override;
    unsigned audioCodec() const override;
    const std::vector<MediaProber::Chapter>& chapters() const override;
    unsigned char* decodeFrame(int64_t time, int width, int height) override;
    unsigned char* currentPicture(int width, int height) override;
    bool readPacket(int64_t* presentation, int64_t* decoding, int64_t* duration) override;
    bool packetsCut() const override;
    int64_t statedDuration() const override;

private:
    MediaProber m_prober;
};

} // namespace ravel
