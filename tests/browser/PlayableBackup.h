#pragma once

// A backup of one app written through the app's chat store writer and scanned
// by the real scan manager: the chat "Clips" holds a video "clip.mp4" and,
// in the apps that keep them, a voice note "voice.opus" of known length.

#include "ParseRecorder.h"
#include "QEngineDefine.h"
#include "QScanManager.h"

#include <QString>

#include <string>

class PlayableBackup
{
public:
    static constexpr const char* kChat = "Clips";

    PlayableBackup();
    ~PlayableBackup();

    // Writes the backup of app under folder with the bytes of the clip and
    // the sound and scans it; false with a reason.
    bool load(Wat_Ui::RecoveryAppType app, const QString& folder, const std::string& clip, const std::string& sound,
              QString& error);

    const QList<ParseRecorder::Result>& results() const;

private:
    QScanManager m_scan;
    ParseRecorder m_nodes{m_scan.scanFileObject()};
};
