/*
 * Each override forwards unchanged to the one owned MediaProber, so results and locking are that
 * prober's. The header's open must succeed first, or the getters describe no stream.
 */
#include "LocalProber.h"

namespace ravel {

const std::string& LocalProber::formatName() const
{
    return m_prober.formatName();
}

bool LocalProber::hasAudio() const
{
    return m_prober.hasAudio();
}

bool LocalProber::hasPicture() const
{
    return m_prober.hasPicture();
}

// The pointer points into m_prober's metadata map and is valid only until the prober is opened
// again or closed.
const MediaProber::Metadata* LocalProber::metadata(const std::string& key) const
{
    return m_prober.metadata(key);
}

bool LocalProber::selectImage(int index)
{
    return m_prober.selectImage(index);
}

int LocalProber::width() const
{
    return m_prober.width();
}

int LocalProber::height() const
{
    return m_prober.height();
}

void LocalProber::orientation(int* rotation, int* mirror) const
{
    m_prober.orientation(rotation, mirror);
}

void LocalProber::setOrientation(int rotation, int mirror)
{
    m_prober.setOrientation(rotation, mirror);
}

int64_t LocalProber::duration() const
{
    return m_prober.duration();
}

bool LocalProber::canSeek() const
{
    return m_prober.canSeek();
}

unsigned LocalProber::videoCodec() const
{
    return m_prober.videoCodec();
}

unsigned LocalProber::audioCodec() const
{
    return m_prober.audioCodec();
}

const std::vector<MediaProber::Chapter>& LocalProber::chapters() const
{
    return m_prober.chapters();
}

// A width or height that is not positive asks MediaProber for the frame at its own size.
unsigned char* LocalProber::decodeFrame(int64_t time, int width, int height)
{
    return m_prober.decodeFrame(time, width, height);
}

unsigned char* LocalProber::currentPicture(int width, int height)
{
    return m_prober.currentPicture(width, height);
}

bool LocalProber::readPacket(int64_t* presentation, int64_t* decoding, int64_t* duration)
{
    return m_prober.readPacket(presentation, decoding, duration);
}

bool LocalProber::packetsCut() const
{
    return m_prober.packetsCut();
}

int64_t LocalProber::statedDuration() const
{
    return m_prober.statedDuration();
}

} // namespace ravel
