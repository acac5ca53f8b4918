/*
 * Builds a group chat and a one-to-one chat through ChatStorageBuilder for the message viewer's
 * filters, and scans the result. fillChats writes messages with fixed dates, each text starting
 * with an id, and load passes it, with no media files, to ScannedBackup, which writes and scans
 * into m_scan. chats() and chat() read what m_nodes recorded, and idOf() recovers a message's id
 * from its text.
 */
#include "ClubBackup.h"

#include "ChatStorageBuilder.h"
#include "ScannedBackup.h"

namespace {

using ravel::fixtures::ChatStorageBuilder;

ChatStorageBuilder::Message said(int month, int day, int hour, int minute, const std::string& text)
{
    ChatStorageBuilder::Message message;
    message.date = ChatStorageBuilder::appleTime(2024, month, day, hour, minute);
    message.text = text;
    return message;
}

void fillChats(ChatStorageBuilder& db)
{
    const auto club = db.addChat("120363041230000000@g.us", ClubBackup::kClub, true);
    const auto ida = db.addGroupMember(club, "4917044440000@s.whatsapp.net", "Ida");
    const auto ben = db.addGroupMember(club, "4917055550000@s.whatsapp.net", "Ben");
    // A member of 0 marks the owner's own messages: fromMe is derived from it below, so c2 and c5
    // are sent by the owner.
    const struct
    {
        int month, day, hour, minute;
        std::int64_t member;
        const char* text;
    } clubMessages[] = {
        {1, 5, 10, 0, ida, "c1 Ride on Sunday?"},
        {1, 5, 10, 5, 0, "c2 Yes, along the river"},
        {1, 9, 18, 0, ben, "c3 New chain arrived"},
        {1, 15, 7, 30, ida, "c4 Flat tyre by the River bridge"},
        {1, 15, 7, 45, 0, "c5 Coming to help"},
        {1, 27, 12, 0, ben, "c6 Club dinner tonight"},
        {2, 2, 9, 0, ida, "c7 river path closed"},
    };
    for (const auto& entry : clubMessages) {
        auto message = said(entry.month, entry.day, entry.hour, entry.minute, entry.text);
        message.member = entry.member;
        message.fromMe = entry.member == 0;
        db.addMessage(club, message);
    }

    const auto mia = db.addChat("4915112300000@s.whatsapp.net", ClubBackup::kMia);
    db.addMessage(mia, said(1, 7, 8, 0, "m1 Morning!"));
    // The one message in Mia's chat sent by the owner.
    auto walk = said(1, 20, 19, 0, "m2 River walk later?");
    walk.fromMe = true;
    db.addMessage(mia, walk);
    db.addMessage(mia, said(1, 28, 21, 0, "m3 See you"));
    db.addMessage(mia, said(1, 28, 21, 5, "m4 by the river"));
}

} // namespace

ClubBackup::ClubBackup() = default;

// Clears the recorded nodes while m_scan is still alive.
ClubBackup::~ClubBackup() { m_nodes.clear(); }

bool ClubBackup::load(const QString& folder, QString& error)
{
    return ScannedBackup::writeAndScan(m_scan, folder, &fillChats, {}, error);
}

QList<QWhatsappMessageNode*> ClubBackup::chats() const
{
    QList<QWhatsappMessageNode*> found;
    // Category 1 holds the chats; the cast leaves out any node of that category that is not a
    // message node.
    for (QTreeNode* node : m_nodes.nodesOf(1)) {
        if (auto* chat = dynamic_cast<QWhatsappMessageNode*>(node))
            found << chat;
    }
    return found;
}

QWhatsappMessageNode* ClubBackup::chat(const std::string& name) const { return m_nodes.chat(name); }

QString ClubBackup::idOf(const QMessageNode* message)
{
    // The first space-separated word: "c4 Flat tyre by the River bridge" gives "c4"; a null
    // message gives an empty string.
    return message ? QString::fromStdString(message->getMessage()).section(QLatin1Char(' '), 0, 0) : QString();
}
