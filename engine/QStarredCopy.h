#pragma once

#include "QRowSpool.h"

#include <QByteArray>

#include <string>
#include <vector>

class QWhatsappMessageNode;

// An entry of the starred node: the wrapper and its copy of a starred message
// (QChatTreeBuilder::createStarredMessageNode) as values, so that an export
// keeps it as a record while the chats are written, and makes the same nodes
// of it again for its page.
struct QStarredCopy
{
    std::string text;
    std::string day;
    std::string time;
    std::string contactName;
    std::string headSource;
    std::string headThumbnail;
    double sortValue = 0;
    long long dateValue = 0;
    long long fileSize = 0;
    unsigned long long fileDataType = 0;
    unsigned long long attachmentType = 0;
    unsigned long long filterCategory = 0;
    // The wrapper's, 0 for none.
    unsigned long long entryCategory = 0;
    unsigned long long entryFilter = 0;
    bool selfSeed = false;
    bool file = false;
    bool fileMessage = false;

    // The copy of a starred message of chat (null: named as the message is).
    static QStarredCopy of(const QWhatsappMessageNode& message, const QWhatsappMessageNode* chat);
    // What the entry, a wrapper holding its copy, holds.
    static QStarredCopy ofEntry(const QWhatsappMessageNode& entry);
    // The wrapper holding the copy; the caller owns it.
    QWhatsappMessageNode* entry() const;

    QByteArray record() const;
    // False for bytes that are no record.
    static bool fromRecord(const QByteArray& record, QStarredCopy& copy);
    // Writes the entries to spool as one block of records and frees them;
    // where they lie. rows gets the rows among them (their copies are files).
    static QRowSpool::Extent keep(QRowSpool& spool, std::vector<QWhatsappMessageNode*>& entries, int& rows);
    // The next entries of spool, at most limit, under a node the caller owns;
    // null once none is left or one could not be read.
    static QWhatsappMessageNode* readEntries(QRowSpool& spool, int limit);
};
