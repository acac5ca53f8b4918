#pragma once

// Opens a media file and reads what kind of media it holds: HEIF pictures
// through libheif (FFmpeg of this platform cannot read HEIF stills), the rest
// through FFmpeg's libavformat.

#include <string>

namespace ravel {

class MediaProber
{
public:
    bool open(const std::string& path);
    void close();

    bool isOpen() const { return m_open; }
    const std::string& formatName() const { return m_formatName; }
    bool hasAudio() const { return m_hasAudio; }
    bool hasPicture() const { return m_hasPicture; }

private:
    bool openHeif(const std::string& path);
    bool openWithFfmpeg(const std::string& path);

    bool m_open = false;
    std::string m_formatName;
    bool m_hasAudio = false;
    bool m_hasPicture = false;
};

} // namespace ravel
