#pragma once

// Clips for the player tests made on the spot by the ffmpeg tool: a 16 s
// video (for section play), a 2 s voice note without picture, and a phone's
// portrait video: four coloured quarters stored landscape with a display rotation.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class PlayerClips
{
public:
    PlayerClips()
    {
        m_ready = make("long16s.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=4:duration=16", "-c:v",
                                       "mpeg4", "-pix_fmt", "yuv420p"})
                  && make("voice.m4a", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=16000:duration=2",
                                        "-c:a", "aac", "-b:a", "32k"})
                  && make("quarters.mp4",
                          {"-f", "lavfi", "-i",
                           "color=c=red:s=64x48:r=10:d=1,drawbox=x=32:y=0:w=32:h=24:c=lime:t=fill,"
                           "drawbox=x=0:y=24:w=32:h=24:c=blue:t=fill,drawbox=x=32:y=24:w=32:h=24:c=white:t=fill",
                           "-c:v", "mpeg4", "-q:v", "2"})
                  // The tool writes the rotation on a copy only.
                  && make("portrait.mp4", {"-i", path("quarters.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90"});
    }

    bool ready() const { return m_ready; }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    bool make(const QString& name, QStringList arguments)
    {
        arguments.prepend("error");
        arguments.prepend("-loglevel");
        arguments.prepend("-nostdin");
        arguments << "-y" << path(name);
        return QProcess::execute("ffmpeg", arguments) == 0 && QFile::exists(path(name));
    }

    QTemporaryDir m_dir;
    bool m_ready = false;
};
