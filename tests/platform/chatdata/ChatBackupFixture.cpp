/*
 * Builds a small iPhone backup of chat data for tests. ChatStorageBuilder writes two chat
 * databases into a temporary folder, and a ravel::BackupWriter then stores them, plain or
 * encrypted, with media files, app entries and a few files that hold no chats. A media file's
 * content is mediaBytes(name), so a test can compare an extracted file with it. The temporary
 * databases are deleted once the writer has finished, whether it succeeded or not.
 */
#include "ChatBackupFixture.h"

#include "ChatStorageBuilder.h"
#include "TemporaryRoot.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using ravel::fixtures::ChatStorageBuilder;

// Messages record their media as kMediaFolder + name, while write stores the files under
// "Message/" + kMediaFolder + name, so the two paths differ by that prefix.
const std::string kMediaFolder = std::string("Media/") + ChatBackupFixture::kAnnaJid + "/4/2/";

// The message falls on one fixed day, at the given minute. An empty name leaves mediaPath empty:
// media(5, "", 16) has no media, while media(2, "clip.mp4", 11) points at kMediaFolder +
// "clip.mp4".
ChatStorageBuilder::Message media(int type, const std::string& name, int minute)
{
    ChatStorageBuilder::Message message;
    message.type = type;
    message.date = ChatStorageBuilder::appleTime(2024, 3, 5, 9, minute);
    message.mediaPath = name.empty() ? std::string() : kMediaFolder + name;
    return message;
}

} // namespace

ravel::BackupDeviceInfo ChatBackupFixture::device()
{
    ravel::BackupDeviceInfo device;
    device.udid = "00008110-000A1B2C3D4E5F60";
    device.deviceName = "Anna's iPhone";
    device.productType = "iPhone14,2";
    device.productVersion = "17.4.1";
    device.buildVersion = "21E236";
    device.serialNumber = "F2LXK0ABCD12";
    device.lastBackupDate = 1710000000;
    return device;
}

std::string ChatBackupFixture::mediaBytes(const std::string& name)
{
    return "bytes of " + name;
}

// One message object is reused, and each addMessage records its fields as they are at that call. A
// field set for one message (starred, fromMe, member, type) carries into the next until it is
// changed, which is why starred is reset here.
bool ChatBackupFixture::writeWhatsAppDatabase(const std::string& path)
{
    ChatStorageBuilder db(path);
    const auto anna = db.addChat(kAnnaJid, "Anna");
    ChatStorageBuilder::Message text;
    text.date = ChatStorageBuilder::appleTime(2024, 3, 5, 9, 7);
    text.text = kHtmlText;
    text.starred = true;
    db.addMessage(anna, text);
    text.fromMe = true;
    text.starred = false;
    text.text = "Hi Anna!";
    text.date = ChatStorageBuilder::appleTime(2024, 3, 5, 9, 8);
    db.addMessage(anna, text);

    auto image = media(1, "photo.jpg", 10);
    image.thumbnailPath = kMediaFolder + "photo.thumb";
    image.title = "Sunset";
    db.addMessage(anna, image);
    db.addMessage(anna, media(2, "clip.mp4", 11));
    auto voice = media(3, "voice.opus", 12);
    voice.duration = 7;
    db.addMessage(anna, voice);
    auto document = media(8, "4f1c.pdf", 13);
    document.title = "Report 2024";
    db.addMessage(anna, document);
    db.addMessage(anna, media(15, "sticker.webp", 14));
    auto contact = media(4, "", 15);
    contact.vcardName = "Bob Stone";
    contact.vcardString = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Stone\r\nitem1.TEL;type=CELL:+49 151 999\r\nEND:VCARD";
    db.addMessage(anna, contact);
    auto location = media(5, "", 16);
    location.latitude = 52.516275;
    location.longitude = 13.377704;
    location.title = "Brandenburg Gate";
    db.addMessage(anna, location);
    auto link = media(7, "", 17);
    link.text = "Look: https://example.org/page";
    link.title = "Example page";
    db.addMessage(anna, link);
    // write adds no file of this name, so this message's media is absent from the backup.
    db.addMessage(anna, media(1, "missing.jpg", 18));
    // Its media path is a chain of parent-folder steps that leads outside the media folder.
    auto climbing = media(1, "", 19);
    climbing.mediaPath = "../../../../etc/passwd";
    climbing.text = "climbing";
    db.addMessage(anna, climbing);
    db.addMessage(anna, media(14, "", 20));
    db.addMessage(anna, media(59, "", 21));

    const auto family = db.addChat("120363041234567890@g.us", "Family", true);
    const auto carl = db.addGroupMember(family, "4917011111111@s.whatsapp.net", "Carl");
    // This member gets no name of its own; the push name on the next line is the only name given
    // for that address.
    const auto dora = db.addGroupMember(family, "4917022222222@s.whatsapp.net", "");
    db.addPushName("4917022222222@s.whatsapp.net", "Dora");
    ChatStorageBuilder::Message group;
    group.date = ChatStorageBuilder::appleTime(2024, 3, 6, 18, 30);
    group.text = "Dinner at 8?";
    group.member = carl;
    group.starred = true;
    db.addMessage(family, group);
    group.text = "Yes!";
    group.starred = false;
    group.member = dora;
    group.date = ChatStorageBuilder::appleTime(2024, 3, 6, 18, 31);
    db.addMessage(family, group);
    group.text = "Carl added Dora";
    group.type = 6;
    group.member = 0;
    db.addMessage(family, group);

    db.addChat("4917033333333@s.whatsapp.net", "", false, true, true);
    db.addPushName("4917033333333@s.whatsapp.net", "Eve");
    return db.finish();
}

bool ChatBackupFixture::writeBusinessDatabase(const std::string& path)
{
    ChatStorageBuilder db(path);
    const auto shop = db.addChat("4930123456@s.whatsapp.net", "Corner Shop");
    ChatStorageBuilder::Message message;
    message.date = ChatStorageBuilder::appleTime(2024, 1, 31, 23, 59);
    message.text = "Your order has shipped";
    db.addMessage(shop, message);
    return db.finish();
}

bool ChatBackupFixture::write(const std::string& folder, const ravel::BackupEncryption* encryption,
                              std::string& error)
{
    // mkdtemp replaces the trailing XXXXXX in place, so pattern must be a writable buffer and
    // afterwards names the created folder.
    std::string pattern = ravel::TemporaryRoot::path() + "/chatfixture-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        error = "no temporary folder";
        return false;
    }
    const std::string whatsapp = pattern + "/wa.sqlite";
    const std::string business = pattern + "/smb.sqlite";
    ravel::BackupWriter writer;
    // If either database fails, ok is false and the && chain never opens the writer; every later
    // && step likewise stops at a false ok.
    bool ok = writeWhatsAppDatabase(whatsapp) && writeBusinessDatabase(business)
        && (encryption ? writer.openEncrypted(folder, device(), *encryption) : writer.open(folder, device()));
    writer.addApplication({"net.whatsapp.WhatsApp", "24.5.80", "/var/containers/Bundle/Application/WA"});
    writer.addApplication({"net.whatsapp.WhatsAppSMB", "24.5.80", "/var/containers/Bundle/Application/SMB"});
    ok = ok && writer.addFileFromPath(kWhatsAppDomain, "ChatStorage.sqlite", whatsapp)
        && writer.addFileFromPath(kBusinessDomain, "ChatStorage.sqlite", business);
    for (const char* name : {"photo.jpg", "photo.thumb", "clip.mp4", "voice.opus", "4f1c.pdf", "sticker.webp"})
        ok = ok && writer.addFile(kWhatsAppDomain, "Message/" + kMediaFolder + name, mediaBytes(name));
    // The backup also holds a profile thumbnail, a preferences file in the app's own domain and a
    // file in HomeDomain, none of them a chat database.
    ok = ok && writer.addFile(kWhatsAppDomain, "Media/Profile/4915112345678-1700000000.thumb", mediaBytes("anna"))
        && writer.addFile("AppDomain-net.whatsapp.WhatsApp", "Library/Preferences/net.whatsapp.WhatsApp.plist",
                          "preferences")
        && writer.addFile("HomeDomain", "Library/SMS/sms.db", "not chat data") && writer.finish();
    error = writer.errorText();
    // rmdir removes only an empty folder, so both database files are deleted first.
    std::remove(whatsapp.c_str());
    std::remove(business.c_str());
    rmdir(pattern.c_str());
    return ok;
}
