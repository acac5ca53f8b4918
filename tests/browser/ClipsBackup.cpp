/*
 * Builds a two-chat backup through ChatStorageBuilder and scans it. fillChats lays out the
 * messages and their media paths, and load pairs each of those paths with the caller's clip, sound
 * or picture bytes. ScannedBackup writes and scans into m_scan, whose output m_nodes records for
 * the accessors.
 */
#include "ClipsBackup.h"

#include "ChatStorageBuilder.h"
#include "ScannedBackup.h"

namespace {

using ravel::fixtures::ChatStorageBuilder;

// Shared prefix of every media path, so the names fillChats stores match the keys load writes.
const std::string kMedia = "Media/cinema/";
const char* const kVideos[] = {"a-arrival.mp4", "b-boat.mp4", "c-castle.mp4", "d-dinner.mp4"};
const char* const kVoiceNotes[] = {"first.opus", "second.opus"};

// The type numbers follow the media they carry here: 2 with the videos, 3 with the voice notes, 1
// with the pictures, 0 with the text.
ChatStorageBuilder::Message message(int type, const std::string& name, int minute)
{
    ChatStorageBuilder::Message made;
    made.date = ChatStorageBuilder::appleTime(2024, 4, 2, 20, minute);
    made.type = type;
    made.mediaPath = name.empty() ? std::string() : kMedia + name;
    return made;
}

void fillChats(ChatStorageBuilder& db)
{
    const auto cinema = db.addChat("4915112340000@s.whatsapp.net", ClipsBackup::kCinema);
    // One minute per message in insertion order: videos 1 to 4, voice notes 5 and 6, poster 7,
    // text 8, bench 9.
    int minute = 0;
    for (const char* name : kVideos)
        db.addMessage(cinema, message(2, name, ++minute));
    for (const char* name : kVoiceNotes)
        db.addMessage(cinema, message(3, name, ++minute));
    db.addMessage(cinema, message(1, "poster.jpg", ++minute));
    auto text = message(0, std::string(), ++minute);
    text.text = "See you at the cinema";
    db.addMessage(cinema, text);
    const auto park = db.addChat("4915112341111@s.whatsapp.net", ClipsBackup::kPark);
    db.addMessage(park, message(1, "bench.jpg", ++minute));
}

} // namespace

ClipsBackup::ClipsBackup() = default;

// Runs before the members are destroyed, so the recorded nodes are cleared while m_scan still
// exists.
ClipsBackup::~ClipsBackup() { m_nodes.clear(); }

bool ClipsBackup::load(const QString& folder, const Media& media, QString& error)
{
    std::map<std::string, std::string> files = {
        {kMedia + "poster.jpg", media.picture},
        {kMedia + "bench.jpg", media.picture},
    };
    for (const char* name : kVideos)
        files[kMedia + name] = media.clip;
    for (const char* name : kVoiceNotes)
        files[kMedia + name] = media.sound;
    return ScannedBackup::writeAndScan(m_scan, folder, &fillChats, files, error);
}

QWhatsappMessageNode* ClipsBackup::chat(const std::string& name) const { return m_nodes.chat(name); }
QList<QTreeNode*> ClipsBackup::nodesOf(int classify) const { return m_nodes.nodesOf(classify); }
const QList<ParseRecorder::Result>& ClipsBackup::results() const { return m_nodes.results; }
