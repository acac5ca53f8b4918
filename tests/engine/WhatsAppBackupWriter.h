#pragma once

// Writes an iPhone backup holding one WhatsApp chat database that the caller
// fills, and media files under the app's "Message/" folder. For tests and the
// benchmark of the engine.

#include "ChatStorageBuilder.h"
#include "ravel_backup_archive.h"

#include <functional>
#include <map>
#include <string>

class WhatsAppBackupWriter
{
public:
    static constexpr const char* kDomain = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";

    // media: relative path under "Message/" to the file's bytes. A null
    // encryption writes a plain backup. change, when given, is handed the path
    // of the finished database before it is stored; a "-wal" it leaves beside
    // the database is stored with it.
    static bool write(const std::string& folder,
                      const std::function<void(ravel::fixtures::ChatStorageBuilder&)>& fill,
                      const std::map<std::string, std::string>& media, const ravel::BackupEncryption* encryption,
                      std::string& error, const std::function<bool(const std::string&)>& change = {});

    // Stores one media file: its relative path under "Message/" and its bytes.
    using AddMedia = std::function<bool(const std::string& path, const std::string& bytes)>;
    // The same with the media handed over one at a time (a large backup's
    // would not fit in memory at once): media stores them all through add.
    static bool writeStreaming(const std::string& folder,
                               const std::function<void(ravel::fixtures::ChatStorageBuilder&)>& fill,
                               const std::function<bool(const AddMedia& add)>& media,
                               const ravel::BackupEncryption* encryption, std::string& error,
                               const std::function<bool(const std::string&)>& change = {});
};
