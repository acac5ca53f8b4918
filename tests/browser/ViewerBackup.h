#pragma once

// A small WhatsApp backup written by the backup writer and scanned by the real
// scan manager, as the message viewer gets it: a chat of one person with every
// kind of attachment, a failed and a deleted message, a link and right-to-left
// text; a group chat over two days; a chat with an undated message and a
// non-ASCII name; the starred entry.

#include "ParseRecorder.h"
#include "QScanManager.h"

#include <QString>

#include <vector>

class IBaseChunk;

class ViewerBackup
{
public:
    static constexpr const char* kAnna = "Anna";
    static constexpr const char* kFamily = "Family";
    static constexpr const char* kTrip = "Trip";
    static constexpr const char* kZoe = "Zo\xC3\xAB \xC3\x9Crlich";
    static constexpr const char* kRightToLeft = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85";
    static constexpr const char* kLinkText = "Look: https://example.org/page";

    ViewerBackup();
    ~ViewerBackup();

    // Writes the backup under folder and scans it; false with a reason.
    bool load(const QString& folder, QString& error);

    // Every chat of the scan, the starred entry included, in the order they came.
    QList<QWhatsappMessageNode*> chats() const;
    QWhatsappMessageNode* chat(const std::string& name) const;
    QWhatsappMessageNode* starred() const;
    // The nodes the scan handed over for one category (a Wat_Ui::typeClassify bit).
    QList<QTreeNode*> nodesOf(int classify) const;
    // The chats as the rows of a flat model.
    std::vector<IBaseChunk*>& rows();
    // The message of a chat at a time "hh:mm", null when none.
    static QWhatsappMessageNode* messageAt(QWhatsappMessageNode* chat, const std::string& time);
    // Milliseconds of a date and time on the machine's clock.
    static qint64 localMillis(int year, int month, int day, int hour, int minute);

private:
    QScanManager m_scan;
    ParseRecorder m_nodes{m_scan.scanFileObject()};
    std::vector<IBaseChunk*> m_rows;
};
