#pragma once

#include <QImage>
#include <QString>
#include <functional>

// Writes the demo's voice notes and videos with FFmpeg's libraries: voice notes as Opus in
// Ogg (as WhatsApp records them) or as AAC in M4A (as LINE and Viber do), videos as H.264
// in MP4.
class DemoMediaEncoder
{
public:
    // A voice note of the given length: a made-up voice, rising and falling like speech;
    // AAC when the path ends in ".m4a", else Opus.
    static bool writeVoiceNote(const QString& path, double seconds);
    // A video whose frames paint() draws; frame numbers run from 0 at 25 frames a second.
    static bool writeVideo(const QString& path, int width, int height, double seconds,
                           const std::function<void(QImage& frame, int number)>& paint);
};
