// libFuzzer target over the readers that see a backup's bytes first: property
// lists, the keybag, archived file metadata and Manifest.db. The first byte
// of an input picks the reader.

#include "BackupCrypto.h"
#include "FileMetadata.h"
#include "Keybag.h"
#include "ManifestDatabase.h"
#include "PlistDocument.h"

#include <cstdint>
#include <string>

namespace {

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: readPlist(bytes); break;
    case 1: readKeybag(bytes); break;
    case 2: ravel::FileMetadata().decode(bytes); break;
    default: readManifest(bytes); break;
    }
    return 0;
}
