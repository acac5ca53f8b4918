/*
 * Builds the message viewer's fixture. fillChats fills a chat database with four chats, and load
 * writes it with a media map keyed on the same paths, then scans it through ScannedBackup. The
 * queries read the scan's results from the ParseRecorder bound to the scan manager's scan object.
 * load must succeed before chats, chat, starred, nodesOf or rows return anything, and rows holds
 * the chat nodes load found.
 */
#include "ViewerBackup.h"

#include "ChatStorageBuilder.h"
#include "ScannedBackup.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>

#include <cmath>

namespace {

using ravel::fixtures::ChatStorageBuilder;

// Prefix of every mediaPath in fillChats and of every key in load's file map; the two must agree
// for a message to find its file.
const std::string kMedia = "Media/anna/";

// A 32 by 24 image filled with one colour and encoded as PNG in memory through a QBuffer, so the
// picture files hold real image bytes rather than placeholder text.
std::string pngBytes()
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 180));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Every other field keeps its default; callers fill in type, text or media afterwards.
ChatStorageBuilder::Message at(int day, int hour, int minute)
{
    ChatStorageBuilder::Message message;
    message.date = ChatStorageBuilder::appleTime(2024, 3, day, hour, minute);
    return message;
}

// All attachment messages share one day and hour and differ only by minute. An empty name leaves
// mediaPath empty, for messages that carry no file.
ChatStorageBuilder::Message media(int type, const std::string& name, int minute)
{
    ChatStorageBuilder::Message message = at(5, 9, minute);
    message.type = type;
    message.mediaPath = name.empty() ? std::string() : kMedia + name;
    return message;
}

void fillChats(ChatStorageBuilder& db)
{
    const auto anna = db.addChat("4915112345678@s.whatsapp.net", ViewerBackup::kAnna);
    auto hello = at(5, 9, 7);
    hello.text = "Hello world \xF0\x9F\x98\x80";
    hello.starred = true;
    db.addMessage(anna, hello);
    auto reply = at(5, 9, 8);
    reply.fromMe = true;
    reply.text = "Hi Anna!";
    db.addMessage(anna, reply);
    // Minutes rise from 7 to 21 through this chat, so each message has its own time of day that
    // messageAt can look up.
    auto picture = media(1, "photo.jpg", 10);
    picture.title = "Sunset";
    db.addMessage(anna, picture);
    db.addMessage(anna, media(2, "clip.mp4", 11));
    auto voice = media(3, "voice.opus", 12);
    voice.duration = 7;
    voice.fromMe = true;
    db.addMessage(anna, voice);
    auto document = media(8, "4f1c.pdf", 13);
    document.title = "Report 2024";
    db.addMessage(anna, document);
    auto contact = media(4, "", 15);
    contact.vcardName = "Bob Stone";
    contact.vcardString = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Stone\r\nitem1.TEL;type=CELL:+49 151 999\r\nEND:VCARD";
    db.addMessage(anna, contact);
    auto location = media(5, "", 16);
    location.latitude = 52.516275;
    location.longitude = 13.377704;
    location.title = "Brandenburg Gate";
    db.addMessage(anna, location);
    auto link = media(7, "", 17);
    link.text = ViewerBackup::kLinkText;
    link.title = "Example page";
    db.addMessage(anna, link);
    auto rightToLeft = at(5, 9, 18);
    rightToLeft.text = ViewerBackup::kRightToLeft;
    db.addMessage(anna, rightToLeft);
    db.addMessage(anna, media(14, "", 20));
    db.addMessage(anna, media(59, "", 21));

    // The two chats given true as the third argument are the ones that also get members through
    // addGroupMember and messages tied to a member.
    const auto family = db.addChat("120363041234567890@g.us", ViewerBackup::kFamily, true);
    const auto carl = db.addGroupMember(family, "4917011111111@s.whatsapp.net", "Carl");
    // These two messages fall on different days, unlike the first chat, where every message shares
    // one day.
    auto dinner = at(6, 18, 30);
    dinner.text = "Dinner at 8?";
    dinner.member = carl;
    dinner.starred = true;
    db.addMessage(family, dinner);
    auto answer = at(7, 8, 0);
    answer.text = "Too late, sorry";
    answer.fromMe = true;
    db.addMessage(family, answer);

    // A group over pictures, a voice note, a place and a link, older than the others.
    const auto trip = db.addChat("120363049999999999@g.us", ViewerBackup::kTrip, true);
    const auto ida = db.addGroupMember(trip, "4917044444444@s.whatsapp.net", "Ida");
    const auto ben = db.addGroupMember(trip, "4917055555555@s.whatsapp.net", "Ben");
    // Built without at() because it falls in a different month from the other chats.
    ChatStorageBuilder::Message beach;
    beach.date = ChatStorageBuilder::appleTime(2024, 2, 10, 10, 0);
    beach.type = 1;
    beach.mediaPath = kMedia + "beach.jpg";
    beach.title = "First day at the beach";
    beach.member = ida;
    db.addMessage(trip, beach);
    ChatStorageBuilder::Message note;
    note.date = ChatStorageBuilder::appleTime(2024, 2, 10, 10, 5);
    note.type = 3;
    note.mediaPath = kMedia + "note.opus";
    note.duration = 12;
    note.member = ben;
    db.addMessage(trip, note);
    ChatStorageBuilder::Message place;
    place.date = ChatStorageBuilder::appleTime(2024, 2, 10, 10, 9);
    place.type = 5;
    place.latitude = 43.7;
    place.longitude = 7.27;
    place.title = "Harbour cafe";
    place.member = ida;
    db.addMessage(trip, place);
    ChatStorageBuilder::Message site;
    site.date = ChatStorageBuilder::appleTime(2024, 2, 10, 10, 12);
    site.type = 7;
    site.text = "Tickets: https://example.org/ferry";
    site.title = "Ferry times";
    site.fromMe = true;
    db.addMessage(trip, site);

    const auto zoe = db.addChat("4915199999999@s.whatsapp.net", ViewerBackup::kZoe);
    ChatStorageBuilder::Message undated;
    // A NaN date gives this message no usable time; it sits in the same chat as a message with an
    // ordinary date.
    undated.date = NAN;
    undated.text = "When was this?";
    db.addMessage(zoe, undated);
    auto dated = at(1, 12, 0);
    dated.text = "Are you there?";
    db.addMessage(zoe, dated);
}

} // namespace

ViewerBackup::ViewerBackup() = default;

ViewerBackup::~ViewerBackup() { m_nodes.clear(); }

bool ViewerBackup::load(const QString& folder, QString& error)
{
    // Only messages with a mediaPath need an entry here. The two image files get real PNG bytes,
    // and the others get short texts.
    const std::map<std::string, std::string> files = {
        {kMedia + "photo.jpg", pngBytes()},
        {kMedia + "clip.mp4", "video bytes"},
        {kMedia + "voice.opus", "voice bytes"},
        {kMedia + "4f1c.pdf", "%PDF report of some length"},
        {kMedia + "beach.jpg", pngBytes()},
        {kMedia + "note.opus", "voice note bytes"},
    };
    // fillChats is passed as a plain function pointer and converted to the std::function that
    // writeAndScan takes.
    if (!ScannedBackup::writeAndScan(m_scan, folder, &fillChats, files, error))
        return false;
    // Each chat node also converts to IBaseChunk, so the chat list doubles as the rows of a flat
    // model; rows is filled only here, so a second load would append to it.
    for (QWhatsappMessageNode* chat : chats())
        m_rows.push_back(chat);
    return true;
}

QList<QWhatsappMessageNode*> ViewerBackup::chats() const
{
    QList<QWhatsappMessageNode*> found;
    // A result is kept only when its classify value is 1 and its node really is a
    // QWhatsappMessageNode. Every other result is skipped, and the order of m_nodes.results is
    // kept.
    for (const ParseRecorder::Result& result : m_nodes.results) {
        if (auto* chat = dynamic_cast<QWhatsappMessageNode*>(result.node); result.classify == 1 && chat)
            found << chat;
    }
    return found;
}

QWhatsappMessageNode* ViewerBackup::chat(const std::string& name) const { return m_nodes.chat(name); }

QWhatsappMessageNode* ViewerBackup::starred() const
{
    // Returns the first chat in scan order whose starred flag is set, or null when none is.
    for (QWhatsappMessageNode* chat : chats()) {
        if (chat->getIsStarred())
            return chat;
    }
    return nullptr;
}

QList<QTreeNode*> ViewerBackup::nodesOf(int classify) const { return m_nodes.nodesOf(classify); }

std::vector<IBaseChunk*>& ViewerBackup::rows() { return m_rows; }

QWhatsappMessageNode* ViewerBackup::messageAt(QWhatsappMessageNode* chat, const std::string& time)
{
    // The chat's children are walked as groups and their children as messages. A null chat fails
    // the loop condition at once, so the result is null, and the first message whose time text
    // equals time wins.
    for (int day = 0; chat && day < chat->getChildrenCount(); ++day) {
        QTreeNode* group = chat->getChildren(static_cast<unsigned int>(day));
        for (int row = 0; row < group->getChildrenCount(); ++row) {
            auto* message = static_cast<QWhatsappMessageNode*>(group->getChildren(static_cast<unsigned int>(row)));
            if (message->getMSGTime() == time)
                return message;
        }
    }
    return nullptr;
}

qint64 ViewerBackup::localMillis(int year, int month, int day, int hour, int minute)
{
    // The date is read on the machine's local clock, so the same arguments give different
    // millisecond values on machines in different time zones.
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
}
