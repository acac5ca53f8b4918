// libFuzzer target over everything of a backup that is read before a user sees
// a chat: property lists, the keybag, archived file metadata, Manifest.db,
// a whole backup's Manifest.plist and Info.plist as the library opens them,
// and the chat databases of the five apps as their readers parse them. The
// first byte of an input picks the reader (see Reader below).
//
// With PARLOWE_FUZZ_SEEDS=<folder> in the environment the target first writes
// a seed corpus there: real-shaped property lists, a keybag, a manifest and
// each app's chat database.

#include "ArchiveSession.h"
#include "BackupCrypto.h"
#include "BackupPaths.h"
#include "ChatAppCatalog.h"
#include "ChatStoreWriter.h"
#include "FileMetadata.h"
#include "Keybag.h"
#include "ManifestDatabase.h"
#include "PlistDocument.h"
#include "TemporaryRoot.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum Reader : std::uint8_t {
    Plist,
    KeybagBytes,
    Metadata,
    Manifest,
    ManifestPlist,
    InfoPlist,
    FirstAppDatabase,  // one selector per app of the catalog from here on
};

const std::uint8_t kReaders = FirstAppDatabase + 5;

std::string g_backup;  // a plain backup holding every app's database, made once
std::vector<std::string> g_appDatabases;  // where each app's database lies in it

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string databasePathOf(const ravel::ChatApp& app)
{
    std::string path = app.databasePath;
    for (std::size_t star = path.find('*'); star != std::string::npos; star = path.find('*'))
        path.replace(star, 1, "account");
    return path;
}

// The backup every input is read through: the input replaces one of its files.
void makeBackup()
{
    std::string pattern = ravel::TemporaryRoot::path() + "/fuzz-backup-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        std::abort();
    g_backup = pattern + "/backup";
    ravel::BackupWriter writer;
    ravel::BackupDeviceInfo device;
    device.udid = "0000";
    device.deviceName = "Fuzz";
    if (!writer.open(g_backup, device))
        std::abort();
    for (const ravel::ChatApp& app : ravel::ChatAppCatalog::apps()) {
        writer.addApplication({app.bundleId, "1", ""});
        if (!writer.addFile(app.dataDomain, databasePathOf(app), "placeholder"))
            std::abort();
        g_appDatabases.push_back(
            ravel::BackupPaths::storagePath(g_backup, ravel::BackupPaths::fileIdFor(app.dataDomain, databasePathOf(app))));
    }
    if (!writer.finish())
        std::abort();
}

void writeSeed(const std::string& folder, const std::string& name, Reader reader, const std::string& bytes)
{
    writeFile(folder + "/" + name, std::string(1, char(reader)) + bytes);
}

void writeSeeds(const std::string& folder)
{
    const std::string work = g_backup + "-seeds";
    mkdir(work.c_str(), 0700);
    ravel::BackupWriter encrypted;
    ravel::BackupEncryption encryption;
    encryption.password = "seed";
    encryption.passwordRounds = 1;
    encryption.keyRounds = 1;
    ravel::BackupDeviceInfo device;
    device.udid = "0001";
    encrypted.openEncrypted(work + "/encrypted", device, encryption);
    encrypted.addFile("HomeDomain", "Library/a.txt", "a");
    encrypted.finish();
    writeSeed(folder, "manifest-plist", ManifestPlist, readFile(work + "/encrypted/Manifest.plist"));
    writeSeed(folder, "info-plist", InfoPlist, readFile(work + "/encrypted/Info.plist"));
    writeSeed(folder, "plist", Plist, readFile(g_backup + "/Manifest.plist"));
    writeSeed(folder, "manifest-db", Manifest, readFile(g_backup + "/Manifest.db"));
    ravel::PlistDocument manifest;
    std::string keybag;
    if (manifest.load(work + "/encrypted/Manifest.plist")
        && ravel::PlistDocument::dataAt(manifest.root(), "BackupKeyBag", keybag))
        writeSeed(folder, "keybag", KeybagBytes, keybag);

    const auto& apps = ravel::ChatAppCatalog::apps();
    for (std::size_t i = 0; i < apps.size(); ++i) {
        auto writer = ravel::fixtures::ChatStoreWriter::create(apps[i].category, work);
        if (!writer)
            continue;
        const ravel::fixtures::ChatStoreWriter::Person friendOf{"4915112345678", "Ann"};
        ravel::fixtures::ChatStoreWriter::Message message;
        message.chat = writer->addOneToOne(friendOf);
        message.from = &friendOf;
        message.date = ravel::fixtures::ChatStoreWriter::utc(2024, 5, 1, 12, 0);
        message.text = "hello";
        writer->addMessage(message);
        message.from = nullptr;
        message.kind = ravel::fixtures::ChatStoreWriter::Kind::Image;
        message.fileName = "picture.jpg";
        writer->addMessage(message);
        writer->finish();
        for (const auto& database : writer->databases()) {
            if (database.first.relativePath.find(ravel::BackupPaths::fileNameOf(apps[i].databasePath))
                != std::string::npos)
                writeSeed(folder, std::string("app-") + apps[i].name, Reader(FirstAppDatabase + i),
                          readFile(database.second));
        }
    }
}

void readPlist(const std::string& bytes)
{
    ravel::PlistDocument document;
    if (!document.parse(bytes))
        return;
    plist_t root = document.root();
    bool flag = false;
    std::string text;
    std::time_t date = 0;
    ravel::PlistDocument::boolAt(root, "IsEncrypted", flag);
    ravel::PlistDocument::dataAt(root, "BackupKeyBag", text);
    ravel::PlistDocument::stringAt(ravel::PlistDocument::dictAt(root, "Lockdown"), "DeviceName", text);
    ravel::PlistDocument::dateAt(root, "Date", date);
    document.toBinary();
}

void readKeybag(const std::string& bytes)
{
    ravel::Keybag keybag;
    if (!keybag.parse(bytes))
        return;
    // The derivation itself is OpenSSL's and slow by design; the unwrapping is fuzzed.
    std::string key;
    if (keybag.unlock(std::string(32, 'k')))
        keybag.unwrapClassedKey(bytes.substr(0, 44), key);
}

void readManifest(const std::string& bytes)
{
    ravel::ManifestDatabase manifest;
    if (!manifest.openBytes(bytes))
        return;
    int rows = 0;
    manifest.forEach(std::string(), [&rows](const ravel::ManifestRow& row) {
        ravel::FileMetadata metadata;
        metadata.decode(row.file);
        return ++rows < 1000;
    });
}

// Opens the backup with one of its property lists replaced, as the scanner and
// the password check do.
void openWithPlist(const char* name, const std::string& bytes)
{
    const std::string path = g_backup + "/" + name;
    const std::string original = readFile(path);
    writeFile(path, bytes);
    ravel::ArchiveSession session;
    if (session.open(g_backup) && !session.isEncrypted())
        session.openManifest();
    writeFile(path, original);
}

void releaseResult(parse_result result, void*)
{
    devdata_parser_release_parse_result(result);
}

void parseApp(std::size_t index, const std::string& bytes)
{
    writeFile(g_appDatabases[index], bytes);
    devdata_parser_t* parser = devdata_parser_new(1);
    devdata_parser_start_parse_data(parser, g_backup.c_str(), ravel::ChatAppCatalog::apps()[index].category, 0,
                                    releaseResult, nullptr);
    devdata_parser_release(parser);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeBackup();
    if (const char* seeds = std::getenv("PARLOWE_FUZZ_SEEDS"))
        writeSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::uint8_t reader = data[0] % kReaders;
    switch (reader) {
    case Plist: readPlist(bytes); break;
    case KeybagBytes: readKeybag(bytes); break;
    case Metadata: ravel::FileMetadata().decode(bytes); break;
    case Manifest: readManifest(bytes); break;
    case ManifestPlist: openWithPlist("Manifest.plist", bytes); break;
    case InfoPlist: openWithPlist("Info.plist", bytes); break;
    default: parseApp(reader - FirstAppDatabase, bytes); break;
    }
    return 0;
}
