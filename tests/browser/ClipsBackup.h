#pragma once

// A small WhatsApp backup of real clips, written by the backup writer and
// scanned by the real scan manager: the chat "Cinema" holds four videos
// (a-arrival, b-boat, c-castle, d-dinner .mp4), two voice notes (first and
// second .opus), the picture poster.jpg and a text; the chat "Park" holds the
// picture bench.jpg. The caller gives the bytes of the clip, the sound and the
// picture.

#include "ParseRecorder.h"
#include "QScanManager.h"

#include <QString>

class ClipsBackup
{
public:
    static constexpr const char* kCinema = "Cinema";
    static constexpr const char* kPark = "Park";

    struct Media
    {
        std::string clip;
        std::string sound;
        std::string picture;
    };

    ClipsBackup();
    ~ClipsBackup();

    // Writes the backup under folder and scans it; false with a reason.
    bool load(const QString& folder, const Media& media, QString& error);

    QWhatsappMessageNode* chat(const std::string& name) const;
    // The nodes the scan handed over for one category (a Wat_Ui::typeClassify bit).
    QList<QTreeNode*> nodesOf(int classify) const;
    const QList<ParseRecorder::Result>& results() const;

private:
    QScanManager m_scan;
    ParseRecorder m_nodes{m_scan.scanFileObject()};
};
