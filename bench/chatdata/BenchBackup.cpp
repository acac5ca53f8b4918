/*
 * Builds the test backups the chat-data benchmarks read, and holds two process helpers they share.
 * makeBackup opens a BackupWriter on the target folder and has ChatStoreWriter build the app's
 * chat store in a ".work" folder beside it. While messages are written, each one that yields an
 * app file gets a 2048-byte picture stored in the backup. The finished databases are then copied
 * in, the backup is closed, and the work folder is removed. makeScratchFolder creates a uniquely
 * named temporary folder, and runChild re-runs the current program with new arguments and waits
 * for its exit status.
 */
#include "BenchBackup.h"

#include "ChatStoreWriter.h"
#include "FolderRemoval.h"
#include "TemporaryRoot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

using ravel::fixtures::AppFile;
using ravel::fixtures::ChatStoreWriter;

bool makeBackup(devdata_data_category_t category, const std::string& folder, const ravel::BackupEncryption* encryption)
{
    return makeBackup(category, folder, kChats, kMessagesPerChat, encryption);
}

bool makeBackup(devdata_data_category_t category, const std::string& folder, int chats, int messagesPerChat,
                const ravel::BackupEncryption* encryption)
{
    const std::string work = folder + ".work";
    std::filesystem::create_directories(work);
    ravel::BackupWriter backup;
    ravel::BackupDeviceInfo device;
    device.udid = "BENCH";
    device.deviceName = "Bench iPhone";
    device.productType = "iPhone15,2";
    device.productVersion = "17.0";
    // The backup is opened before any message is written, because each picture is added to it as
    // its message is written.
    if (!(encryption ? backup.openEncrypted(folder, device, *encryption) : backup.open(folder, device)))
        return false;
    auto writer = ChatStoreWriter::create(category, work);
    if (!writer)
        return false;
    const std::string picture(2048, 'p');
    bool ok = true;
    for (int c = 0; c < chats && ok; ++c) {
        const ChatStoreWriter::Person partner{std::to_string(4915100000000LL + c), "Chat " + std::to_string(c)};
        const ChatStoreWriter::Person member{"49170" + std::to_string(c), "Member " + std::to_string(c)};
        // Chats 0, 10, 20 and so on are groups, so the default 200 chats give 20 groups and 180
        // one-to-one chats.
        const bool group = c % 10 == 0;
        const std::int64_t chat =
            group ? writer->addGroup(partner.id, partner.name, {member}) : writer->addOneToOne(partner);
        for (int m = 0; m < messagesPerChat && ok; ++m) {
            ChatStoreWriter::Message message;
            message.chat = chat;
            // Messages 0, 3, 6 and so on have no sender; the others come from the member in a
            // group and from the partner otherwise.
            message.from = m % 3 == 0 ? nullptr : group ? &member : &partner;
            // Chat c starts c*100000 s after the base, and its messages are 60 s apart; chat 2,
            // message 5 lands at base + 200300.
            message.date = 1678307200.0 + c * 100000 + m * 60;
            message.text =
                "Message " + std::to_string(m) + " of chat " + std::to_string(c) + ", a line of usual length.";
            message.starred = m % 97 == 0;
            // With kMediaEvery 10, messages 0, 10, 20 and so on are images, giving 100 per chat of
            // 1000.
            if (m % kMediaEvery == 0) {
                message.kind = ChatStoreWriter::Kind::Image;
                message.fileName = std::to_string(c) + "-" + std::to_string(m) + ".jpg";
            }
            const AppFile file = writer->addMessage(message);
            // Only messages that yield an app file get picture bytes in the backup; the first
            // failure clears ok and ends both loops.
            if (!file.isEmpty())
                ok = backup.addFile(file.domain, file.relativePath, picture);
        }
    }
    ok = ok && writer->finish();
    for (const auto& database : writer->databases())
        ok = ok && backup.addFileFromPath(database.first.domain, database.first.relativePath, database.second);
    ok = ok && backup.finish();
    if (!ok)
        std::fprintf(stderr, "%s\n", backup.errorText().c_str());
    // The databases have already been copied into the backup by addFileFromPath, so the work
    // copies can go.
    ravel::FolderRemoval::removeTree(work);
    return ok;
}

std::string makeScratchFolder(const std::string& name)
{
    std::string pattern = ravel::TemporaryRoot::path() + "/" + name + "-XXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place, so the returned string is the created
    // folder's path.
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

bool runChild(const char* self, std::initializer_list<const char*> arguments)
{
    // argv[0] is self, followed by the arguments, with a null end as execv needs.
    std::vector<const char*> argv{self};
    argv.insert(argv.end(), arguments);
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // _exit in the child skips the stdio flush, so output still buffered from the parent is
        // not printed twice; 127 reports a failed exec.
        execv("/proc/self/exe", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal counts as a failure, as does any nonzero exit.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}


} // namespace bench
