// Times the check a restore and a transfer run before they write a backup's
// chats onto a phone (SQLite's consistency check, then the app's reader over
// every table) on a large WhatsApp database, plain and encrypted, and prints
// the seconds and the peak memory of each, then how soon a check stopped
// 0.2 s after it starts (in SQLite's consistency check, plain) ends. On the
// plain database it times SQLite alone too (--sqlite-alone): its
// integrity_check and one read of every message row in the table's own order,
// the yardstick of the check's target.
//
//   bench_chatdatacheck [megabytes]
//
// The backups (a database of about 640 MB by default) are made in a temporary
// folder by a child process first, and each check runs in a child of its own,
// so that each peak is the check's alone.

#include "BenchBackup.h"
#include "ChatStoreWriter.h"
#include "FolderRemoval.h"
#include "ProcessStatus.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ravel::fixtures::ChatStoreWriter;

const char* const kPassword = "bench password";
const char* const kDomain = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";
constexpr int kChats = 500;
// Words of a long message: the database grows by about this much a message.
constexpr std::size_t kTextBytes = 360;
// When the stopped check is stopped, in seconds.
const char* const kStopAfter = "0.2";
// The check keeps no row: its memory is SQLite's caches and the row being
// read, whatever the database's size.
constexpr int kTargetPeakMegabytes = 32;

bool makeBackup(const std::string& folder, long megabytes, const ravel::BackupEncryption* encryption)
{
    const std::string work = folder + ".work";
    fs::create_directories(work);
    auto writer = ChatStoreWriter::create(DEVDATA_CATEGORY_WHATSAPP, work);
    const long messages = megabytes * 1024 * 1024 / long(kTextBytes + 80);
    std::int64_t chats[kChats];
    std::vector<ChatStoreWriter::Person> partners;
    partners.reserve(kChats);
    for (int c = 0; c < kChats; ++c) {
        partners.push_back({std::to_string(4915100000000LL + c), "Chat " + std::to_string(c)});
        chats[c] = writer->addOneToOne(partners.back());
    }
    const std::string words(kTextBytes, 'w');
    for (long m = 0; m < messages; ++m) {
        ChatStoreWriter::Message message;
        message.chat = chats[m % kChats];
        message.from = m % 3 == 0 ? nullptr : &partners[std::size_t(m % kChats)];
        message.date = 1678307200.0 + double(m) * 30;
        message.text = std::to_string(m) + " " + words;
        writer->addMessage(message);
    }
    ravel::BackupWriter backup;
    ravel::BackupDeviceInfo device;
    device.udid = "BENCH";
    bool ok = writer->finish()
        && (encryption ? backup.openEncrypted(folder, device, *encryption) : backup.open(folder, device));
    for (const auto& database : writer->databases())
        ok = ok && backup.addFileFromPath(database.first.domain, database.first.relativePath, database.second);
    ok = ok && backup.finish();
    ravel::FolderRemoval::removeTree(work);
    return ok;
}

// stopAfter > 0: the check is stopped that many seconds after it starts, and
// the time it takes to end after the stop is printed.
int check(const std::string& folder, const std::string& password, double stopAfter)
{
    const auto start = std::chrono::steady_clock::now();
    ravel::BackupReader reader;
    if (!reader.open(folder, password)) {
        std::fprintf(stderr, "%s\n", reader.errorText().c_str());
        return 1;
    }
    const auto opened = std::chrono::steady_clock::now();
    const auto secondsSince = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };
    const ravel::ChatDatabaseState state = reader.checkChatDatabase(
        "net.whatsapp.WhatsApp", [&] { return stopAfter <= 0 || secondsSince(opened) < stopAfter; });
    const double seconds = secondsSince(opened);
    const double openSeconds = std::chrono::duration<double>(opened - start).count();
    if (stopAfter > 0) {
        std::printf("%-9s stopped at %.2f s: the check ended %.2f s later, %s\n", password.empty() ? "plain" : "encrypted",
                    stopAfter, seconds - stopAfter, reader.errorText().c_str());
        return state == ravel::ChatDatabaseState::Unchecked ? 0 : 1;
    }
    std::uint64_t size = 0;
    for (const ravel::BackupEntry& entry : reader.entries(kDomain))
        size += entry.size;
    std::printf("%-9s database %6.0f MB  check %6.2f s (open %.2f s; target on the SQLite alone line)  peak %6.0f MB "
                "(target < %d MB)  %s\n",
                password.empty() ? "plain" : "encrypted", double(size) / (1 << 20), seconds, openSeconds,
                double(ProcessStatus::kilobytes("VmHWM:")) / 1024, kTargetPeakMegabytes,
                state == ravel::ChatDatabaseState::Sound ? "sound" : reader.errorText().c_str());
    return state == ravel::ChatDatabaseState::Sound ? 0 : 1;
}

// Seconds SQLite takes over sql on the plain backup's chat database, every column of every row read.
double secondsOf(sqlite3* database, const char* sql)
{
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK) {
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                sqlite3_column_text(statement, column);
                bytes += std::size_t(sqlite3_column_bytes(statement, column));
            }
        }
        if (bytes == 0)
            std::fprintf(stderr, "%s read nothing\n", sql);
    }
    sqlite3_finalize(statement);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Prints the check's target: what SQLite alone takes for the two halves of
// the check, its integrity_check and a read of the rows, with half the first
// again as room for the reader's work on each row of every table.
int sqliteAlone(const std::string& folder)
{
    ravel::BackupReader reader;
    if (!reader.open(folder, ""))
        return 1;
    std::string path;
    for (const ravel::BackupEntry& entry : reader.entries(kDomain)) {
        if (entry.relativePath.size() >= 18
            && entry.relativePath.compare(entry.relativePath.size() - 18, 18, "ChatStorage.sqlite") == 0)
            path = folder + "/" + entry.fileId.substr(0, 2) + "/" + entry.fileId;
    }
    sqlite3* database = nullptr;
    const std::string uri = "file:" + path + "?mode=ro&immutable=1";
    if (path.empty()
        || sqlite3_open_v2(uri.c_str(), &database, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close(database);
        return 1;
    }
    const double integrity = secondsOf(database, "PRAGMA integrity_check");
    const double read = secondsOf(database, "SELECT * FROM ZWAMESSAGE");
    sqlite3_close(database);
    std::printf("SQLite alone: integrity_check %6.2f s  one read of the message table %6.2f s  target of each check: "
                "1.5 x the first + the second = %6.2f s\n",
                integrity, read, 1.5 * integrity + read);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--make") {
        const ravel::BackupEncryption encryption{kPassword};
        const bool encrypted = std::string(argv[4]) == "encrypted";
        return makeBackup(argv[2], std::atol(argv[3]), encrypted ? &encryption : nullptr) ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == "--sqlite-alone")
        return sqliteAlone(argv[2]);
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--check")
        return check(argv[2], std::string(argv[3]) == "encrypted" ? kPassword : "", argc == 5 ? std::atof(argv[4]) : 0);
    const char* megabytes = argc > 1 ? argv[1] : "640";
    const std::string root = bench::makeScratchFolder("bench_chatdatacheck");
    if (root.empty())
        return 1;
    int result = 0;
    for (const char* kind : {"plain", "encrypted"}) {
        const std::string folder = root + "/" + kind;
        if (!bench::runChild(argv[0], {"--make", folder.c_str(), megabytes, kind})) {
            std::fprintf(stderr, "Could not make the %s backup.\n", kind);
            result = 1;
            continue;
        }
        // A plain backup is stopped in SQLite's consistency check, an encrypted one in its copy.
        if (!bench::runChild(argv[0], {"--check", folder.c_str(), kind})
            || !bench::runChild(argv[0], {"--check", folder.c_str(), kind, kStopAfter}))
            result = 1;
        if (std::string(kind) == "plain" && !bench::runChild(argv[0], {"--sqlite-alone", folder.c_str()}))
            result = 1;
    }
    ravel::FolderRemoval::removeTree(root);
    return result;
}
