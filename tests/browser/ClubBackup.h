#pragma once

// A small WhatsApp backup over January for the message viewer's filters,
// written by the backup writer and scanned by the real scan manager: the group
// "Cycling Club" with messages c1 to c7 over five days, and the one-to-one chat
// "Mia" with m1 to m4 over three. Each message's text starts with its id.

#include "ParseRecorder.h"
#include "QScanManager.h"

#include <QString>

class ClubBackup
{
public:
    static constexpr const char* kClub = "Cycling Club";
    static constexpr const char* kMia = "Mia";

    ClubBackup();
    ~ClubBackup();

    // Writes the backup under folder and scans it; false with a reason.
    bool load(const QString& folder, QString& error);

    // Every chat of the scan, the starred entry included, in the order they came.
    QList<QWhatsappMessageNode*> chats() const;
    QWhatsappMessageNode* chat(const std::string& name) const;
    // The id a message's text starts with ("c4"), empty for none.
    static QString idOf(const QMessageNode* message);

private:
    QScanManager m_scan;
    ParseRecorder m_nodes{m_scan.scanFileObject()};
};
