/*
 * Writes a synthetic device backup holding chat databases for up to five messaging apps. write
 * makes a temporary work folder, opens a plain or encrypted BackupWriter on the target folder, and
 * calls addApp for each app whose flag is set in apps. addApp has ChatStoreWriter build the app's
 * database: a one-to-one chat with two texts, the scripted messages of each kind the writer
 * supports, a message whose file path climbs out of the backup, and a three-line group chat. Media
 * bytes go into the backup as messages are added. Only after the writer finishes are its database
 * files copied in, with any -wal and -journal siblings and an optional second account copy; the
 * work folder is removed whatever the result.
 */
#include "AppChatFixture.h"

#include "ChatBackupFixture.h"
#include "TemporaryRoot.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using ravel::fixtures::AppFile;
using ravel::fixtures::ChatStoreWriter;
using Kind = AppChatFixture::Kind;

// The order in which apps are written. write tests each one against apps with &, so the categories
// act as bit flags.
const devdata_data_category_t kApps[] = {DEVDATA_CATEGORY_WHATSAPP, DEVDATA_CATEGORY_WHATSAPP_BUSINESS,
                                         DEVDATA_CATEGORY_KIK, DEVDATA_CATEGORY_VIBER, DEVDATA_CATEGORY_LINE};

// Per-app data: the category it answers to, the bundle id written into the backup's application
// list, and the people in its chats.
struct AppFacts
{
    devdata_data_category_t category;
    const char* bundleId;
    AppChatFixture::People people;
};

// Each app's chat partner, two group members and group name. The group name also forms the app's
// container path in addApp.
const AppFacts kFacts[] = {
    {DEVDATA_CATEGORY_WHATSAPP, "net.whatsapp.WhatsApp",
     {{"4915112345678", "Anna Weber"}, {"4917011111111", "Carl Weiss"}, {"4917022222222", "Dora Klein"},
      "WhatsApp Family"}},
    {DEVDATA_CATEGORY_WHATSAPP_BUSINESS, "net.whatsapp.WhatsAppSMB",
     {{"4930123456", "Corner Shop"}, {"4930765432", "Mill Supplies"}, {"4930111222", "Dairy Farm"},
      "Business Suppliers"}},
    {DEVDATA_CATEGORY_KIK, "com.kik.chat",
     {{"kim.park", "Kim Park"}, {"leo.marsh", "Leo Marsh"}, {"mia.stone", "Mia Stone"}, "Kik Crew"}},
    {DEVDATA_CATEGORY_VIBER, "com.viber",
     {{"380671234567", "Viktor Koval"}, {"380502223344", "Olena Bondar"}, {"380639998877", "Taras Lysenko"},
      "Viber Club"}},
    {DEVDATA_CATEGORY_LINE, "jp.naver.line",
     {{"u1a2b3c4d5e6f708192a3b4c5d6e7f809", "Aiko Mori"}, {"u2b3c4d5e6f708192a3b4c5d6e7f8091", "Ren Sato"},
      {"u3c4d5e6f708192a3b4c5d6e7f80912a", "Yui Tanaka"}, "LINE Circle"}},
};

// Linear search. A category not in the table falls back to the first entry instead of failing.
const AppFacts& factsOf(devdata_data_category_t app)
{
    for (const AppFacts& facts : kFacts) {
        if (facts.category == app)
            return facts;
    }
    return kFacts[0];
}

// Copies the shared fields and adds the fixed details each kind carries: durations for videos,
// voice notes and calls, a shared contact, a location, or a link with its title. An image gets the
// caption "Sunset" only when its file is stored. The sender is the partner when fromPartner is set
// and null otherwise, as for the reply in addApp.
ChatStoreWriter::Message messageOf(const AppChatFixture::Scripted& scripted, std::int64_t chat,
                                   const AppChatFixture::People& people)
{
    ChatStoreWriter::Message message;
    message.chat = chat;
    message.from = scripted.fromPartner ? &people.partner : nullptr;
    message.date = scripted.date;
    message.kind = scripted.kind;
    message.fileName = scripted.fileName;
    switch (scripted.kind) {
    case Kind::Image: message.text = scripted.stored ? "Sunset" : ""; break;
    case Kind::Video: message.seconds = 12; break;
    case Kind::Voice: message.seconds = 7; break;
    case Kind::VoiceCall: message.seconds = 30; break;
    case Kind::VideoCall: message.seconds = 45; break;
    case Kind::Contact: message.contact = {"4915199999", "Bob Stone"}; break;
    case Kind::Location:
        message.latitude = 52.516275;
        message.longitude = 13.377704;
        message.title = "Brandenburg Gate";
        break;
    case Kind::Link:
        message.text = "Look: https://example.org/page";
        message.url = "https://example.org/page";
        message.title = "Example page";
        break;
    default: break;
    }
    return message;
}

// The relative path of a second account's chat database: LINE keeps one at
// ".../P_<account>/Messages/Line.sqlite", Kik at ".../<account>/kik.sqlite";
// "" for the other databases.
std::string secondAccountPath(const std::string& relativePath)
{
    // Matches only when the path is longer than the ending, so a path that is nothing but the
    // ending yields "".
    const auto endsWith = [&](const std::string& end) {
        return relativePath.size() > end.size()
            && relativePath.compare(relativePath.size() - end.size(), end.size(), end) == 0;
    };
    // levels counts the separators to step back over from the end to reach the account folder: 2
    // for "/Messages/Line.sqlite", 1 for "/kik.sqlite".
    const int levels = endsWith("/Messages/Line.sqlite") ? 2 : endsWith("/kik.sqlite") ? 1 : 0;
    if (levels == 0)
        return std::string();
    // Each rfind steps back over one separator. For "a/P_x/Messages/Line.sqlite", accountEnd lands
    // on the slash after "P_x" and accountStart just after the slash before it, giving "a/P_" +
    // kSecondAccount + "/Messages/Line.sqlite". When there is no slash before the account folder,
    // rfind gives npos, and npos + 1 wraps to 0.
    std::size_t accountEnd = relativePath.size();
    for (int i = 0; i < levels; ++i)
        accountEnd = relativePath.rfind('/', accountEnd - 1);
    const std::size_t accountStart = relativePath.rfind('/', accountEnd - 1) + 1;
    const std::string prefix = levels == 2 ? "P_" : "";
    return relativePath.substr(0, accountStart) + prefix + AppChatFixture::kSecondAccount
        + relativePath.substr(accountEnd);
}

// Writes the app's chats into the backup; their database files go to workFolder first.
bool addApp(ravel::BackupWriter& backup, const AppFacts& facts, const std::string& workFolder,
            const AppChatFixture::DatabaseEdit& edit, bool secondAccount, std::string& error)
{
    // Each app gets its own work folder, which write names after the category's number.
    std::filesystem::create_directories(workFolder);
    auto writer = ChatStoreWriter::create(facts.category, workFolder);
    const AppChatFixture::People& people = facts.people;
    // Registers the app in the backup with its bundle id, version "1.0" and a container path
    // ending in the group name.
    backup.addApplication({facts.bundleId, "1.0", "/var/containers/Bundle/Application/" + people.groupName});
    bool ok = true;
    // Every message goes into the database. Its media bytes are added to the backup only when
    // store is set and the writer returned a file. Once ok is false no further media files are
    // added, but messages still are.
    auto add = [&](const ChatStoreWriter::Message& message, bool store) {
        const AppFile file = writer->addMessage(message);
        if (store && !file.isEmpty())
            ok = ok && backup.addFile(file.domain, file.relativePath,
                                      AppChatFixture::mediaBytes(message.kind, message.fileName));
    };

    // The one-to-one chat opens with kHtmlText from the partner, followed by a reply with no
    // sender that greets the partner by name.
    const std::int64_t partner = writer->addOneToOne(people.partner);
    ChatStoreWriter::Message text;
    text.chat = partner;
    text.from = &people.partner;
    text.date = AppChatFixture::firstTextDate();
    text.text = AppChatFixture::kHtmlText;
    add(text, false);
    text.from = nullptr;
    text.date = AppChatFixture::replyDate();
    text.text = "Hi " + people.partner.name + "!";
    add(text, false);
    for (const AppChatFixture::Scripted& scripted : AppChatFixture::script()) {
        // Kinds this app's writer does not support are left out. The rest take their stored flag
        // from the script.
        if (writer->supports(scripted.kind))
            add(messageOf(scripted, partner, people), scripted.stored);
    }

    // A path that climbs out of the backup: LINE names its files after the
    // chat's id, the other apps after the file.
    ChatStoreWriter::Message climbing;
    climbing.kind = Kind::Image;
    climbing.text = AppChatFixture::kClimbingText;
    climbing.date = ChatStoreWriter::local(2024, 3, 5, 9, 31, 0);
    // The file name climbs four folders up. The message is added with store false, so the backup
    // gets only its database record and no file.
    climbing.fileName = "../../../../etc/passwd";
    if (facts.category == DEVDATA_CATEGORY_LINE) {
        // Static because climbing.from keeps this address after the block ends, when add reads the
        // message. The person's id carries the climbing path, so for this category it reaches the
        // file's path through the chat, while the file name itself stays plain.
        static const ChatStoreWriter::Person climber{"../../../../etc", "Climber"};
        climbing.chat = writer->addOneToOne(climber);
        climbing.from = &climber;
        climbing.fileName = "passwd.jpg";
    } else {
        climbing.chat = partner;
        climbing.from = &people.partner;
    }
    add(climbing, false);

    // The group holds the two members. Its three lines are a starred text, a reply, and an event
    // naming who added whom.
    const std::int64_t group =
        writer->addGroup("120363041234567890", people.groupName, {people.memberA, people.memberB});
    ChatStoreWriter::Message line;
    line.chat = group;
    line.from = &people.memberA;
    line.date = ChatStoreWriter::local(2024, 3, 6, 18, 30, 10);
    line.text = "Dinner at 8?";
    line.starred = true;
    add(line, false);
    line.from = &people.memberB;
    line.date = ChatStoreWriter::local(2024, 3, 6, 18, 31, 20);
    line.text = "Yes!";
    line.starred = false;
    add(line, false);
    line.kind = Kind::Event;
    line.from = &people.memberA;
    line.date = ChatStoreWriter::local(2024, 3, 6, 18, 32, 0);
    line.text = people.memberA.name + " added " + people.memberB.name;
    add(line, false);

    // finish runs before the database files are edited and copied. Once ok is false, finish is
    // skipped and no further file is added.
    ok = ok && writer->finish();
    for (const auto& database : writer->databases()) {
        // The edit changes the work file itself, so both the main copy and a second account's copy
        // carry it.
        if (edit)
            edit(database.second);
        ok = ok && backup.addFileFromPath(database.first.domain, database.first.relativePath, database.second);
        // With secondAccount set, a matching database is added a second time under the path
        // secondAccountPath builds; other databases get no second copy.
        const std::string second = secondAccount ? secondAccountPath(database.first.relativePath) : std::string();
        if (ok && !second.empty())
            ok = backup.addFileFromPath(database.first.domain, second, database.second);
        // Journal files are copied only when they exist beside the database, and then under both
        // paths. A failure anywhere skips the rest.
        for (const char* suffix : {"-wal", "-journal"}) {
            if (!ok || !std::filesystem::exists(database.second + suffix))
                continue;
            ok = backup.addFileFromPath(database.first.domain, database.first.relativePath + suffix,
                                        database.second + suffix)
                && (second.empty() || backup.addFileFromPath(database.first.domain, second + suffix,
                                                              database.second + suffix));
        }
    }
    // Names the app and appends the backup's own error text.
    if (!ok)
        error = std::string("cannot write the chats of ") + facts.bundleId + ": " + backup.errorText();
    return ok;
}

} // namespace

AppChatFixture::People AppChatFixture::peopleOf(devdata_data_category_t app)
{
    // Returns a copy of the table entry, which holds the first app's people for an unknown
    // category.
    return factsOf(app).people;
}

double AppChatFixture::firstTextDate()
{
    return ChatStoreWriter::local(2024, 3, 5, 9, 7, 31);
}

double AppChatFixture::replyDate()
{
    return ChatStoreWriter::local(2024, 3, 5, 9, 8, 5);
}

std::vector<AppChatFixture::Scripted> AppChatFixture::script()
{
    // Ten kinds in this order. An empty file name marks a kind that carries no file.
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Image, "photo.jpg"},    {Kind::Video, "clip.mp4"},     {Kind::Voice, "voice.m4a"},
        {Kind::Sticker, "sticker.png"}, {Kind::Document, "Report 2024.pdf"}, {Kind::Contact, ""},
        {Kind::Location, ""},           {Kind::Link, ""},              {Kind::VoiceCall, ""},
        {Kind::VideoCall, ""},
    };
    std::vector<Scripted> script;
    int index = 0;
    for (const auto& kind : kinds) {
        // Entry i is timed at minute 10 + i and second 3 × i + 1, so the Document at index 4 falls
        // at 9:14:13. Even indexes come from the partner and odd ones have no sender. stored is
        // true exactly when a file name is given.
        const double date = ChatStoreWriter::local(2024, 3, 5, 9, 10 + index, index * 3 + 1);
        script.push_back({kind.first, date, index % 2 == 0, kind.second, kind.second[0] != '\0'});
        ++index;
    }
    // A last image names a file but is not stored, so its record points at a file the backup never
    // gets.
    script.push_back({Kind::Image, ChatStoreWriter::local(2024, 3, 5, 9, 30, 0), true, "missing.jpg", false});
    return script;
}

std::string AppChatFixture::mediaBytes(Kind kind, const std::string& fileName)
{
    // The prefix follows the kind: Image "photo.jpg" gives "image:photo.jpg", and Document "Report
    // 2024.pdf" gives "file:Report 2024.pdf". Stickers share the image prefix.
    const char* prefix = kind == Kind::Image || kind == Kind::Sticker ? "image:"
        : kind == Kind::Video                                         ? "video:"
        : kind == Kind::Voice                                         ? "audio:"
                                                                      : "file:";
    return prefix + fileName;
}

bool AppChatFixture::write(const std::string& folder, devdata_data_category_t apps,
                           const ravel::BackupEncryption* encryption, std::string& error, const DatabaseEdit& edit,
                           bool secondAccount)
{
    // mkdtemp replaces the trailing XXXXXX in place. The string's own buffer is therefore passed,
    // and afterwards it holds the folder's real name.
    std::string work = ravel::TemporaryRoot::path() + "/appfixture-XXXXXX";
    if (!mkdtemp(&work[0])) {
        error = "no temporary folder";
        return false;
    }
    ravel::BackupWriter backup;
    // Encrypted when encryption is given and plain otherwise, both with the same device data.
    bool ok = encryption ? backup.openEncrypted(folder, ChatBackupFixture::device(), *encryption)
                               : backup.open(folder, ChatBackupFixture::device());
    // Apps are written in kApps order. After the first failure the rest are skipped and addApp's
    // error text is kept.
    for (devdata_data_category_t app : kApps) {
        if (ok && (apps & app))
            ok = addApp(backup, factsOf(app), work + "/" + std::to_string(app), edit, secondAccount, error);
    }
    ok = ok && backup.finish();
    // The backup's error text is used only when no step has set a message.
    if (!ok && error.empty())
        error = backup.errorText();
    // remove_all with an error_code does not throw, so cleanup runs the same way on success and
    // failure and never changes the result.
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return ok;
}
