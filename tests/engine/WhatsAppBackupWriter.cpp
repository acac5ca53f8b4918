#include "WhatsAppBackupWriter.h"

#include "ChatBackupFixture.h"

#include <cstdio>

bool WhatsAppBackupWriter::write(const std::string& folder,
                                 const std::function<void(ravel::fixtures::ChatStorageBuilder&)>& fill,
                                 const std::map<std::string, std::string>& media,
                                 const ravel::BackupEncryption* encryption, std::string& error)
{
    const std::string database = folder + ".ChatStorage.sqlite";
    std::remove(database.c_str());
    bool ok = true;
    {
        ravel::fixtures::ChatStorageBuilder builder(database);
        fill(builder);
        ok = builder.finish();
    }
    ravel::BackupWriter writer;
    const ravel::BackupDeviceInfo device = ChatBackupFixture::device();
    ok = ok && (encryption ? writer.openEncrypted(folder, device, *encryption) : writer.open(folder, device));
    writer.addApplication({"net.whatsapp.WhatsApp", "24.5.80", "/var/containers/Bundle/Application/WA"});
    ok = ok && writer.addFileFromPath(kDomain, "ChatStorage.sqlite", database);
    for (const auto& file : media)
        ok = ok && writer.addFile(kDomain, "Message/" + file.first, file.second);
    ok = ok && writer.finish();
    error = ok ? std::string() : writer.errorText().empty() ? "the chat database was not written" : writer.errorText();
    std::remove(database.c_str());
    return ok;
}
