#pragma once

// A prober as the C calls hold it: a file's opens in a media worker
// (WorkerProber), a stream over no file (a web address) in the program
// (LocalProber); OpenProber.h chooses.

#include "MediaProber.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ravel {

class Prober
{
public:
    virtual ~Prober() = default;

    virtual const std::string& formatName() const = 0;
    virtual bool hasAudio() const = 0;
    virtual bool hasPicture() const = 0;
    virtual const MediaProber::Metadata* metadata(const std::string& key) const = 0;
    virtual bool selectImage(int index) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void orientation(int* rotation, int* mirror) const = 0;
    virtual void setOrientation(int rotation, int mirror) = 0;
    virtual int64_t duration() const = 0;
    virtual bool canSeek() const = 0;
    virtual unsigned videoCodec() const = 0;
    virtual unsigned audioCodec() const = 0;
    virtual const std::vector<MediaProber::Chapter>& chapters() const = 0;
    virtual unsigned char* decodeFrame(int64_t time, int width, int height) = 0;
    virtual unsigned char* currentPicture(int width, int height) = 0;
    virtual bool readPacket(int64_t* presentation, int64_t* decoding, int64_t* duration) = 0;
    virtual bool packetsCut() const = 0;
    virtual int64_t statedDuration() const = 0;
};

} // namespace ravel
