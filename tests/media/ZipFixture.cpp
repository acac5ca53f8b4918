/*
 * Builds zip archives with minizip and zlib: each entry is deflated with the shared entry date,
 * and link entries get a Unix host and symlink mode. Once the archive is closed, its bytes are
 * read back and the headers of AES entries are patched in place. The patch never changes the
 * file's size, so writing the buffer back from offset 0 replaces the file exactly.
 */
#include "ZipFixture.h"

#include <QFile>

#include <zip.h>
#include <zlib.h>

namespace {

constexpr int kUnixHost = 3 << 8;
constexpr unsigned long kLinkMode = 0120777;
constexpr char kAesMethod = 99;
constexpr char kEncryptedFlag = 1;

zip_fileinfo infoFor(const ZipFixtureEntry& entry)
{
    zip_fileinfo info{};
    const QDateTime date = ZipFixture::entryDate();
    info.tmz_date.tm_year = uInt(date.date().year());
    // The tm fields count months from 0; QDate counts them from 1.
    info.tmz_date.tm_mon = uInt(date.date().month() - 1);
    info.tmz_date.tm_mday = uInt(date.date().day());
    info.tmz_date.tm_hour = uInt(date.time().hour());
    info.tmz_date.tm_min = uInt(date.time().minute());
    info.tmz_date.tm_sec = uInt(date.time().second());
    if (entry.kind == ZipFixtureEntry::Link)
        info.external_fa = kLinkMode << 16;
    return info;
}

bool addEntry(zipFile zip, const ZipFixtureEntry& entry)
{
    const zip_fileinfo info = infoFor(entry);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(entry.data.constData()), uInt(entry.data.size()));
    // The low byte 20 is the zip version; links add the Unix host in the high byte.
    const int madeBy = entry.kind == ZipFixtureEntry::Link ? kUnixHost | 20 : 20;
    if (zipOpenNewFileInZip4_64(zip, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, crc,
                                uLong(madeBy), 0, 0)
        != ZIP_OK)
        return false;
    // Empty data writes nothing and leaves an entry of length 0.
    if (!entry.data.isEmpty()
        && zipWriteInFileInZip(zip, entry.data.constData(), unsigned(entry.data.size())) != ZIP_OK)
        return false;
    return zipCloseFileInZip(zip) == ZIP_OK;
}

// The zip writer makes no AES entries: the entry's headers are marked as
// AES-encrypted afterwards, which is all an extractor looks at first.
void markAes(QByteArray& archive, const QByteArray& name)
{
    struct Header {
        QByteArray signature;
        int nameLength, name, flags, method;
    };
    // Offsets of the name length, name, flags and method fields in the local header and in the
    // central directory header.
    const Header headers[] = {{QByteArray("PK\x03\x04", 4), 26, 30, 6, 8},
                              {QByteArray("PK\x01\x02", 4), 28, 46, 8, 10}};
    for (const Header& header : headers) {
        // Every occurrence of the signature is checked, and only the headers whose name matches
        // are changed, so other entries keep their method.
        for (int at = archive.indexOf(header.signature); at >= 0; at = archive.indexOf(header.signature, at + 1)) {
            const int length =
                uchar(archive[at + header.nameLength]) | uchar(archive[at + header.nameLength + 1]) << 8;
            if (archive.mid(at + header.name, length) != name)
                continue;
            // Flag bit 0 marks the entry as encrypted, and the two-byte little-endian method
            // becomes kAesMethod.
            archive[at + header.flags] = char(archive[at + header.flags] | kEncryptedFlag);
            archive[at + header.method] = kAesMethod;
            archive[at + header.method + 1] = 0;
        }
    }
}

} // namespace

QDateTime ZipFixture::entryDate()
{
    return QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8), Qt::LocalTime);
}

bool ZipFixture::write(const QString& path, const QList<ZipFixtureEntry>& entries)
{
    zipFile zip = zipOpen64(path.toUtf8().constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipFixtureEntry& entry : entries)
        ok = ok && addEntry(zip, entry);
    if (zipClose(zip, nullptr) != ZIP_OK || !ok)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray archive = file.readAll();
    // Patching happens only after zipClose, because the central directory is written at close.
    for (const ZipFixtureEntry& entry : entries) {
        if (entry.kind == ZipFixtureEntry::Aes)
            markAes(archive, entry.name);
    }
    return file.seek(0) && file.write(archive) == archive.size();
}
