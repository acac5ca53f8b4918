#pragma once

// A backup with chats of the apps asked for, written through each app's chat
// store writer: a one-to-one chat with messages from both sides and one
// message of every kind the app has, a media file missing from the backup and
// one whose path tries to climb out of it, and a group chat with a service
// line. Each app has its own people, so a parse shows whose data is whose.

#include "ChatStoreWriter.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

#include <functional>
#include <string>
#include <vector>

class AppChatFixture
{
public:
    using Kind = ravel::fixtures::ChatStoreWriter::Kind;
    using Person = ravel::fixtures::ChatStoreWriter::Person;

    struct People
    {
        Person partner;  // of the one-to-one chat
        Person memberA;
        Person memberB;
        std::string groupName;
    };

    // One scripted message of the one-to-one chat.
    struct Scripted
    {
        Kind kind;
        double date;            // seconds since 1970
        bool fromPartner;
        std::string fileName;   // empty for kinds without a file
        bool stored;            // whether the backup holds the file
    };

    static constexpr const char* kHtmlText = "Hello <b>world</b> & \"friends\" \xF0\x9F\x98\x80";
    static constexpr const char* kClimbingText = "climbing";

    static People peopleOf(devdata_data_category_t app);
    // The messages of every kind, in the order written after the two texts.
    static std::vector<Scripted> script();
    // The two texts that open the one-to-one chat.
    static double firstTextDate();
    static double replyDate();
    // The bytes stored for a media file: its kind and name, so that a test's
    // file-type callback can tell them apart.
    static std::string mediaBytes(Kind kind, const std::string& fileName);

    // Changes a database file (by its path on the computer) before it goes into the backup.
    using DatabaseEdit = std::function<void(const std::string& path)>;

    // Writes a backup holding the chats of every app in apps (plain when
    // encryption is null). A -wal or -journal the edit leaves beside a
    // database goes into the backup with it. With secondAccount, LINE and Kik
    // keep a copy of their chat database, with its -wal or -journal, as a
    // second account's, in a folder named kSecondAccount that sorts after the first.
    static bool write(const std::string& folder, devdata_data_category_t apps,
                      const ravel::BackupEncryption* encryption, std::string& error,
                      const DatabaseEdit& edit = DatabaseEdit(), bool secondAccount = false);
    static constexpr const char* kSecondAccount = "zzsecond";
};
