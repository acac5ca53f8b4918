// Parses a large backup of one chat app through the devdata_ calls, as the
// program does, and prints messages per second and peak memory.
//
//   bench_chatdataparse [--app whatsapp|business|kik|viber|line|all] [--read-again] [folder]
//
// --read-again parses a backup of one chat of 500,000 messages instead (made
// first, as above, without a folder), releases the chat's messages and times
// reading them again whole, then in stretches of 1,000 as the export reads.
//
// Without a folder a backup of 200,000 messages in 200 chats with 20,000
// media files is made in a temporary folder first, by a child process, so
// that the figures are those of parsing alone. --app all (the default without
// a folder) runs each app in turn, each in a process of its own. A folder is
// parsed for WhatsApp unless --app names another app.

#include "BenchBackup.h"
#include "FolderRemoval.h"
#include "ProcessStatus.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

using bench::kChats;
using bench::kMediaEvery;
using bench::kMessagesPerChat;

// Pairs the --app word with the chat category it benchmarks.
struct App
{
    const char* option;
    devdata_data_category_t category;
};

// kApps[0] is the app used for a folder given without --app, and "all" runs the apps in this
// order.
const App kApps[] = {
    {"whatsapp", DEVDATA_CATEGORY_WHATSAPP}, {"business", DEVDATA_CATEGORY_WHATSAPP_BUSINESS},
    {"kik", DEVDATA_CATEGORY_KIK},           {"viber", DEVDATA_CATEGORY_VIBER},
    {"line", DEVDATA_CATEGORY_LINE},
};

// Returns nullptr for any name not in kApps, including "all".
const App* appNamed(const std::string& option)
{
    for (const App& app : kApps) {
        if (option == app.option)
            return &app;
    }
    return nullptr;
}

// Shared between parse and onResult: the callback fills the counts, then sets finished under the
// mutex and signals done, which lets parse read the counts.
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
    // A result whose category is 0 ends the parse; any other carries chat data to walk.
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
                // Summing the text lengths makes each message's text actually be read.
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
    // Every result is released, the ending one too; result is a by-value copy, so its category can
    // still be tested after the release.
    devdata_parser_release_parse_result(result);
    if (result.category == 0) {
        // finished is set under the lock, so the waiting predicate in parse cannot miss it.
        std::lock_guard<std::mutex> lock(walk->mutex);
        walk->finished = true;
        walk->done.notify_all();
    }
}

int parse(const App& app, const std::string& folder)
{
    Walk walk;
    devdata_parser_t* parser = devdata_parser_new(1);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessStatus::cpuSeconds();
    if (!devdata_parser_start_parse_data(parser, folder.c_str(), app.category, 1, &onResult, &walk)) {
        std::fprintf(stderr, "%s: the parse did not start.\n", app.option);
        devdata_parser_release(parser);
        return 1;
    }
    {
        std::unique_lock<std::mutex> lock(walk.mutex);
        // The predicate covers a notify that comes before the wait and any spurious wakeup.
        walk.done.wait(lock, [&walk] { return walk.finished; });
    }
    // The timing spans the whole parse, including the walks done inside onResult.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = ProcessStatus::cpuSeconds() - cpuStart;
    devdata_parser_release(parser);

    std::printf("%s: messages: %lu, attachments: %lu, files: %lu\n", app.option, walk.messages, walk.attachments,
                walk.files);
    std::printf("%s: parse time: %.2f s (target < 3 s), CPU time %.2f s\n", app.option, seconds, cpuSeconds);
    // For example, 200,000 messages in 2.5 s prints 80,000 per second.
    std::printf("%s: messages per second: %.0f\n", app.option, walk.messages / seconds);
    // The backup is made in a child process, so this peak (VmHWM) covers the parse but not the
    // writing of the backup.
    std::printf("%s: peak memory: %.1f MB (target < 150 MB)\n", app.option, ProcessStatus::kilobytes("VmHWM:") / 1024.0);
    return 0;
}

constexpr int kLargeChat = 500000;
constexpr uint32_t kStretch = 1000;

// Keeps the last data result and ignores the ending one; readAgain releases what is kept.
void holdResult(parse_result result, void* context)
{
    if (result.category != 0)
        *static_cast<parse_result*>(context) = result;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads a chat again in stretches of stretch messages (0: whole), each let go
// once read as the export does; the messages read, or -1 when a read failed.
long readChat(Chat* chat, uint32_t stretch)
{
    // Each pass releases the held messages and reads the next stretch after the last message's
    // date and id. It stops after one whole read, an empty stretch or an unreadable last message.
    // With 500,000 messages and stretch 1000, that is 500 full reads plus one empty read,
    // returning 500,000.
    long read = 0;
    std::string afterId;
    double afterDate = 0;
    for (;;) {
        // Releasing before every read keeps only one stretch in memory, as the export does.
        devdata_chat_release_messages(chat);
        // The first read passes date 0 and an empty id.
        if (!devdata_chat_read_messages(chat, afterDate, afterId.c_str(), stretch, nullptr, nullptr))
            return -1;
        uint32_t count = 0;
        devdata_chat_get_message_count(chat, &count);
        read += count;
        ChatMessage* last = nullptr;
        const char* id = nullptr;
        if (stretch == 0 || count == 0 || !devdata_chat_get_message_index_at(chat, count - 1, &last)
            || !devdata_message_get_id(last, &id) || !devdata_message_get_real_date(last, &afterDate))
            return read;
        // The id is copied because the next pass releases the messages that the pointer was read
        // from.
        afterId = id;
    }
}

int readAgain(const App& app, const std::string& folder)
{
    parse_result held{};
    devdata_parser_t* parser = devdata_parser_new(1);
    auto start = std::chrono::steady_clock::now();
    // held and the timing are read straight after this call, without the wait for an ending result
    // that parse uses.
    const bool parsed = devdata_parser_start_parse_data(parser, folder.c_str(), app.category, 0, &holdResult, &held);
    const double parseSeconds = secondsSince(start);
    devdata_parser_release(parser);
    Chat* chat = nullptr;
    uint32_t count = 0;
    // Any failed step takes this path; held starts zeroed, so releasing it is still called when no
    // result came.
    if (!parsed || !held.data || !devdata_chat_data_get_chat_index_at(held.data, 0, &chat)
        || !devdata_chat_get_message_count(chat, &count)) {
        std::fprintf(stderr, "%s: the parse gave no chat.\n", app.option);
        devdata_parser_release_parse_result(held);
        return 1;
    }
    std::printf("%s: parse of one chat of %u messages: %.2f s\n", app.option, count, parseSeconds);
    int failures = 0;
    // The whole read runs first, then the stretched one; each must return the count that the parse
    // gave.
    for (const uint32_t stretch : {0u, kStretch}) {
        start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessStatus::cpuSeconds();
        const long read = readChat(chat, stretch);
        const double seconds = secondsSince(start);
        const double cpuSeconds = ProcessStatus::cpuSeconds() - cpuStart;
        // A read of -1 or a different total counts as a failure.
        failures += read == static_cast<long>(count) ? 0 : 1;
        std::printf("%s: read again %s: %ld messages in %.2f s (CPU %.2f s), %.0f messages per second\n", app.option,
                    stretch == 0 ? "whole" : "in stretches of 1,000", read, seconds, cpuSeconds, read / seconds);
    }
    // The messages of the last read are released before the result that owns the chat.
    devdata_chat_release_messages(chat);
    devdata_parser_release_parse_result(held);
    std::printf("%s: peak memory: %.1f MB\n", app.option, ProcessStatus::kilobytes("VmHWM:") / 1024.0);
    return failures == 0 ? 0 : 1;
}

// Makes the backup of one app in a temporary folder and parses it.
int benchOne(const char* self, const App& app, bool again)
{
    const std::string temporary = bench::makeScratchFolder("bench-chatdata");
    if (temporary.empty())
        return 1;
    const std::string folder = temporary + "/backup";
    if (again)
        std::printf("%s: making a backup of one chat of %d messages...\n", app.option, kLargeChat);
    else
        std::printf("%s: making a backup of %d messages in %d chats with %d media files...\n", app.option,
                    kChats * kMessagesPerChat, kChats, kChats * kMessagesPerChat / kMediaEvery);
    std::fflush(stdout);
    int result = 1;
    // The backup is made by a child process, so its memory and time stay out of the figures taken
    // here.
    if (bench::runChild(self, {again ? "--make-large" : "--make", app.option, folder.c_str()}))
        result = again ? readAgain(app, folder) : parse(app, folder);
    else
        std::fprintf(stderr, "%s: could not make the backup.\n", app.option);
    ravel::FolderRemoval::removeTree(temporary);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // The child modes are checked first; an unknown app name falls through to the normal argument
    // handling.
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0 && appNamed(argv[2]))
        return bench::makeBackup(appNamed(argv[2])->category, argv[3]) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--make-large") == 0 && appNamed(argv[2]))
        return bench::makeBackup(appNamed(argv[2])->category, argv[3], 1, kLargeChat) ? 0 : 1;

    std::string option = "all";
    std::string folder;
    bool again = false;
    // Any argument that is not an option becomes the folder, and the last one wins; a trailing
    // --app with no value is taken as a folder.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--app") == 0 && i + 1 < argc)
            option = argv[++i];
        else if (std::strcmp(argv[i], "--read-again") == 0)
            again = true;
        else
            folder = argv[i];
    }
    const App* app = appNamed(option);
    // Only "all" or a name in kApps is accepted; anything else prints the usage and exits with 2.
    if (!app && option != "all") {
        std::fprintf(stderr, "usage: %s [--app whatsapp|business|kik|viber|line|all] [--read-again] [folder]\n", argv[0]);
        return 2;
    }
    // With a folder and "all", the folder is parsed as kApps[0].
    if (!folder.empty())
        return again ? readAgain(app ? *app : kApps[0], folder) : parse(app ? *app : kApps[0], folder);
    if (app)
        return benchOne(argv[0], *app, again);

    int failures = 0;
    for (const App& each : kApps) {
        // The flush puts this process's output ahead of the child's.
        std::fflush(stdout);
        // Each app runs in its own process. Without --read-again the child gets "", which its loop
        // assigns to folder, leaving it empty, so the child makes its own backup.
        failures += bench::runChild(argv[0], {"--app", each.option, again ? "--read-again" : ""}) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
