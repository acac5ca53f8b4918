// Parses a large WhatsApp backup through the devdata_ calls, as the program
// does, and prints messages per second and peak memory.
//
//   bench_chatdataparse [folder]
//
// Without a folder a backup of 200,000 messages in 200 chats with 20,000
// media files is made in a temporary folder first, by a child process, so
// that the figures are those of parsing alone.

#include "ChatStorageBuilder.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kChats = 200;
constexpr int kMessagesPerChat = 1000;
constexpr int kMediaEvery = 10;
const char kDomain[] = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";

bool makeBackup(const std::string& folder)
{
    const std::string database = folder + ".ChatStorage.sqlite";
    std::remove(database.c_str());
    ravel::BackupWriter writer;
    ravel::BackupDeviceInfo device;
    device.udid = "BENCH";
    device.deviceName = "Bench iPhone";
    device.productType = "iPhone15,2";
    device.productVersion = "17.0";
    if (!writer.open(folder, device))
        return false;
    ChatStorageBuilder db(database);
    const std::string picture(2048, 'p');
    for (int c = 0; c < kChats; ++c) {
        const std::string jid = std::to_string(4915100000000LL + c) + (c % 10 == 0 ? "@g.us" : "@s.whatsapp.net");
        const auto chat = db.addChat(jid, "Chat " + std::to_string(c), c % 10 == 0);
        const auto member = db.addGroupMember("49170" + std::to_string(c) + "@s.whatsapp.net", "Member " + std::to_string(c));
        for (int m = 0; m < kMessagesPerChat; ++m) {
            ChatStorageBuilder::Message message;
            message.fromMe = m % 3 == 0;
            message.date = 700000000.0 + c * 100000 + m * 60;
            message.text = "Message " + std::to_string(m) + " of chat " + std::to_string(c) + ", a line of usual length.";
            message.member = c % 10 == 0 ? member : 0;
            message.starred = m % 97 == 0;
            if (m % kMediaEvery == 0) {
                message.type = 1;
                message.mediaPath = "Media/" + jid + "/" + std::to_string(m) + ".jpg";
                if (!writer.addFile(kDomain, "Message/" + message.mediaPath, picture))
                    return false;
            }
            db.addMessage(chat, message);
        }
    }
    const bool ok = db.finish() && writer.addFileFromPath(kDomain, "ChatStorage.sqlite", database) && writer.finish();
    std::remove(database.c_str());
    if (!ok)
        std::fprintf(stderr, "%s\n", writer.errorText().c_str());
    return ok;
}

long peakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

struct Walk
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    unsigned long messages = 0;
    unsigned long attachments = 0;
    unsigned long files = 0;
    std::size_t textBytes = 0;
};

// Reads every value the program reads, as its parser does.
void onResult(parse_result result, void* context)
{
    auto* walk = static_cast<Walk*>(context);
    if (result.category != 0) {
        uint32_t chats = 0;
        devdata_chat_data_get_chat_count(result.data, &chats);
        for (uint32_t c = 0; c < chats; ++c) {
            Chat* chat = nullptr;
            const char* text = nullptr;
            uint32_t count = 0;
            devdata_chat_data_get_chat_index_at(result.data, c, &chat);
            devdata_chat_get_name(chat, &text);
            devdata_chat_get_message_count(chat, &count);
            for (uint32_t m = 0; m < count; ++m) {
                ChatMessage* message = nullptr;
                ChatAttachment* attachment = nullptr;
                double date = 0;
                devdata_chat_get_message_index_at(chat, m, &message);
                devdata_message_get_text(message, &text);
                walk->textBytes += std::strlen(text);
                devdata_message_get_contact_name(message, &text);
                devdata_message_get_string_date(message, &text);
                devdata_message_get_real_date(message, &date);
                if (devdata_message_get_attachment(message, &attachment)) {
                    devdata_attachment_get_file_local_path(attachment, &text);
                    ++walk->attachments;
                }
                ++walk->messages;
            }
        }
        uint32_t files = 0;
        devdata_chat_data_get_file_count(result.data, &files);
        walk->files += files;
    }
    devdata_parser_release_parse_result(result);
    if (result.category == 0) {
        std::lock_guard<std::mutex> lock(walk->mutex);
        walk->finished = true;
        walk->done.notify_all();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make") == 0)
        return makeBackup(argv[2]) ? 0 : 1;

    std::string folder;
    std::string temporary;
    if (argc > 1) {
        folder = argv[1];
    } else {
        char pattern[] = "/tmp/bench-chatdata-XXXXXX";
        temporary = mkdtemp(pattern);
        folder = temporary + "/backup";
        std::printf("Making a backup of %d messages in %d chats with %d media files...\n", kChats * kMessagesPerChat,
                    kChats, kChats * kMessagesPerChat / kMediaEvery);
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", argv[0], "--make", folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "Could not make the backup.\n");
            return 1;
        }
    }

    Walk walk;
    devdata_parser_t* parser = devdata_parser_new(1);
    const auto start = std::chrono::steady_clock::now();
    if (!devdata_parser_start_parse_data(parser, folder.c_str(), DEVDATA_CATEGORY_WHATSAPP, 1, &onResult, &walk)) {
        std::fprintf(stderr, "The parse did not start.\n");
        return 1;
    }
    {
        std::unique_lock<std::mutex> lock(walk.mutex);
        walk.done.wait(lock, [&walk] { return walk.finished; });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    devdata_parser_release(parser);

    std::printf("messages: %lu, attachments: %lu, files: %lu\n", walk.messages, walk.attachments, walk.files);
    std::printf("parse time: %.2f s (target < 3 s)\n", seconds);
    std::printf("messages per second: %.0f\n", walk.messages / seconds);
    std::printf("peak memory: %.1f MB (target < 150 MB)\n", peakMemoryKb() / 1024.0);
    if (!temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(temporary, ignored);
    }
    return 0;
}
