#pragma once

// A small iPhone backup with WhatsApp and WhatsApp Business chats of every
// kind the library reads: one-to-one and group chats, starred messages,
// media of each kind, a media file missing from the backup, a media path
// that climbs out, and texts with HTML and emoji.

#include "ravel_backup_archive.h"

#include <string>

class ChatBackupFixture
{
public:
    static constexpr const char* kWhatsAppDomain = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";
    static constexpr const char* kBusinessDomain = "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared";
    static constexpr const char* kAnnaJid = "4915112345678@s.whatsapp.net";
    static constexpr const char* kHtmlText = "Hello <b>world</b> & \"friends\" \xF0\x9F\x98\x80";

    static ravel::BackupDeviceInfo device();
    // Writes the backup into folder (plain when encryption is null).
    static bool write(const std::string& folder, const ravel::BackupEncryption* encryption, std::string& error);
    // Writes ChatStorage.sqlite files into workFolder and returns their paths.
    static bool writeWhatsAppDatabase(const std::string& path);
    static bool writeBusinessDatabase(const std::string& path);
    // The bytes stored for a media file of the fixture.
    static std::string mediaBytes(const std::string& name);
};
