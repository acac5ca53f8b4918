/*
 * Builds a WhatsApp chat database in a temporary file beside the backup folder and lets the caller
 * alter it. It then stores the database, its "-wal" if there is one, and the media under
 * "Message/" into a plain or encrypted backup. write() turns a map of media into the streaming
 * callback that writeStreaming() takes.
 */
#include "WhatsAppBackupWriter.h"

#include "ChatBackupFixture.h"

#include <cstdio>
#include <fstream>

bool WhatsAppBackupWriter::write(const std::string& folder,
                                 const std::function<void(ravel::fixtures::ChatStorageBuilder&)>& fill,
                                 const std::map<std::string, std::string>& media,
                                 const ravel::BackupEncryption* encryption, std::string& error,
                                 const std::function<bool(const std::string&)>& change)
{
    const auto addAll = [&media](const AddMedia& add) {
        for (const auto& file : media) {
            // Stops at the first file the writer refuses, so the failure reaches ok in
            // writeStreaming.
            if (!add(file.first, file.second))
                return false;
        }
        return true;
    };
    return writeStreaming(folder, fill, addAll, encryption, error, change);
}

bool WhatsAppBackupWriter::writeStreaming(const std::string& folder,
                                          const std::function<void(ravel::fixtures::ChatStorageBuilder&)>& fill,
                                          const std::function<bool(const AddMedia& add)>& media,
                                          const ravel::BackupEncryption* encryption, std::string& error,
                                          const std::function<bool(const std::string&)>& change)
{
    // A sibling file of the folder, so "out/b" gives "out/b.ChatStorage.sqlite". Files left by an
    // earlier run are removed first so the builder starts fresh.
    const std::string database = folder + ".ChatStorage.sqlite";
    const std::string log = database + "-wal";
    std::remove(database.c_str());
    std::remove(log.c_str());
    bool ok = true;
    {
        ravel::fixtures::ChatStorageBuilder builder(database);
        fill(builder);
        // The builder's scope ends here, so it is destroyed before the database file is handed on.
        ok = builder.finish();
    }
    ok = ok && (!change || change(database));
    // Checked after change has run, since change may leave a "-wal" behind.
    const bool hasLog = std::ifstream(log).good();
    ravel::BackupWriter writer;
    const ravel::BackupDeviceInfo device = ChatBackupFixture::device();
    ok = ok && (encryption ? writer.openEncrypted(folder, device, *encryption) : writer.open(folder, device));
    writer.addApplication({"net.whatsapp.WhatsApp", "24.5.80", "/var/containers/Bundle/Application/WA"});
    ok = ok && writer.addFileFromPath(kDomain, "ChatStorage.sqlite", database);
    ok = ok && (!hasLog || writer.addFileFromPath(kDomain, "ChatStorage.sqlite-wal", log));
    ok = ok && media([&writer](const std::string& path, const std::string& bytes) {
        return writer.addFile(kDomain, "Message/" + path, bytes);
    });
    ok = ok && writer.finish();
    // Empty on success. On failure it holds the writer's text, or a fixed message when the writer
    // reported none, for example when building the database failed.
    error = ok ? std::string() : writer.errorText().empty() ? "the chat database was not written" : writer.errorText();
    // The temporary database and its log are removed whether or not the write succeeded.
    std::remove(database.c_str());
    std::remove(log.c_str());
    return ok;
}
