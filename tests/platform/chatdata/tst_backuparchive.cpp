// The backup writer and reader: what the writer makes is read back by the
// reader and, independently, by the published recipe of the format.

#include "ravel_backup_archive.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include <mutex>

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The app domain that most of the tests write into and list entries of.
const std::string kDomain = "AppDomain-com.example.notes";

// Gives an empty array when the file cannot be opened, which looks the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written. Any earlier content is truncated
    // away.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

std::string fileIdOf(const std::string& domain, const std::string& path)
{
    // The SHA-1 hex of "domain-path", 40 characters. The tests expect the reader's entries and
    // Manifest.db's fileID column to carry this same id.
    return QCryptographicHash::hash(QByteArray::fromStdString(domain + "-" + path), QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

QByteArray plistData(plist_t dict, const char* key)
{
    plist_t item = plist_dict_get_item(dict, key);
    char* data = nullptr;
    uint64_t length = 0;
    // When the key is missing, data stays null and length 0, so the result is an empty array. free
    // releases the copy libplist made.
    if (item)
        plist_get_data_val(item, &data, &length);
    QByteArray bytes(data, static_cast<int>(length));
    free(data);
    return bytes;
}

// The public recipe, step by step, with OpenSSL and nothing of the library.
class IndependentDecoder
{
public:
    bool unlock(const QByteArray& keybag, const QByteArray& password)
    {
        // The keybag is a run of records, each a 4-byte tag, a 4-byte big-endian length and that
        // many value bytes. The loop stops when fewer than 8 bytes remain.
        QByteArray salt, passwordSalt, uuid, wrapped;
        quint32 rounds = 0, passwordRounds = 0, clas = 0, wrap = 0;
        for (int at = 0; at + 8 <= keybag.size();) {
            const QByteArray tag = keybag.mid(at, 4);
            const quint32 length = qFromBigEndian<quint32>(keybag.constData() + at + 4);
            const QByteArray value = keybag.mid(at + 8, static_cast<int>(length));
            at += 8 + static_cast<int>(length);
            // Only 4-byte values are read as numbers, and any other length gives 0.
            const quint32 number = length == 4 ? qFromBigEndian<quint32>(value.constData()) : 0;
            if (tag == "SALT") salt = value;
            else if (tag == "ITER") rounds = number;
            else if (tag == "DPSL") passwordSalt = value;
            else if (tag == "DPIC") passwordRounds = number;
            else if (tag == "CLAS") clas = number;
            else if (tag == "WRAP") wrap = number;
            else if (tag == "WPKY") m_wrapped[clas] = qMakePair(wrap, value);
        }
        unsigned char first[32], key[32];
        // The password goes through two PBKDF2 passes. The first uses SHA-256 with DPSL and DPIC,
        // and the second feeds its 32 bytes through SHA-1 with SALT and ITER. The result is the
        // 32-byte key that unwraps the class keys.
        PKCS5_PBKDF2_HMAC(password.constData(), password.size(),
                          reinterpret_cast<const unsigned char*>(passwordSalt.constData()), passwordSalt.size(),
                          static_cast<int>(passwordRounds), EVP_sha256(), 32, first);
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(first), 32,
                          reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(),
                          static_cast<int>(rounds), EVP_sha1(), 32, key);
        const QByteArray passcodeKey(reinterpret_cast<const char*>(key), 32);
        for (auto it = m_wrapped.begin(); it != m_wrapped.end(); ++it) {
            // Only classes whose wrap value has bit 2 set are unwrapped. AES key wrap checks its
            // own integrity, so a wrong password shows up here as a failed unwrap and unlock
            // returns false.
            if ((it->first & 2) && !keyUnwrap(passcodeKey, it->second, m_classKeys[it.key()]))
                return false;
        }
        return true;
    }

    QByteArray decrypt(const QByteArray& classedKey, const QByteArray& data) const
    {
        // classedKey is a 4-byte little-endian protection class followed by the wrapped key. A
        // class that unlock never unwrapped yields an empty key, which keyUnwrap rejects.
        const quint32 protectionClass = qFromLittleEndian<quint32>(classedKey.constData());
        QByteArray key;
        if (!keyUnwrap(m_classKeys.value(protectionClass), classedKey.mid(4), key))
            return QByteArray();
        // There are 16 spare bytes so the final block fits. The result is cut to the bytes
        // actually produced.
        QByteArray plain(data.size() + 16, '\0');
        // The IV is sixteen zero bytes, and this decoder uses it for every blob.
        const unsigned char iv[16] = {};
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int length = 0, tail = 0;
        EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()), iv);
        EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plain.data()), &length,
                          reinterpret_cast<const unsigned char*>(data.constData()), data.size());
        const bool padded = EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plain.data()) + length, &tail) == 1;
        EVP_CIPHER_CTX_free(context);
        // A failed padding check, the usual sign of a wrong key, returns an empty array rather
        // than garbage.
        return padded ? plain.left(length + tail) : QByteArray();
    }

private:
    static bool keyUnwrap(const QByteArray& kek, const QByteArray& wrapped, QByteArray& key)
    {
        // A key-encrypting key must be 32 bytes for AES-256 wrap. This also turns away the empty
        // key of an unknown class.
        if (kek.size() != 32)
            return false;
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        // OpenSSL refuses the wrap ciphers through EVP unless this flag is set.
        EVP_CIPHER_CTX_set_flags(context, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
        key.resize(wrapped.size());
        int length = 0, tail = 0;
        const bool ok = EVP_DecryptInit_ex(context, EVP_aes_256_wrap(), nullptr,
                                           reinterpret_cast<const unsigned char*>(kek.constData()), nullptr) == 1
            && EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(key.data()), &length,
                                 reinterpret_cast<const unsigned char*>(wrapped.constData()), wrapped.size()) == 1
            && EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(key.data()) + length, &tail) == 1;
        EVP_CIPHER_CTX_free(context);
        // The unwrapped key is 8 bytes shorter than its input, so a 40-byte wrapped key gives 32
        // bytes. On failure the key is left empty.
        key.resize(ok ? length + tail : 0);
        return ok;
    }

    // m_wrapped maps a protection class to its WRAP value and wrapped key, as read from the
    // keybag. m_classKeys holds the keys unlock managed to unwrap, and decrypt reads them.
    QMap<quint32, QPair<quint32, QByteArray>> m_wrapped;
    QMap<quint32, QByteArray> m_classKeys;
};

// The EncryptionKey of one entry of a plain-text Manifest.db image, read from its archived MBFile.
QByteArray archivedKeyOf(const QByteArray& fileBlob)
{
    plist_t root = nullptr;
    plist_from_bin(fileBlob.constData(), static_cast<uint32_t>(fileBlob.size()), &root);
    // In this keyed archive, $top's root is a UID index into $objects that names the file object.
    // That object's EncryptionKey is another UID, whose object holds the key bytes under NS.data.
    plist_t objects = plist_dict_get_item(root, "$objects");
    uint64_t fileIndex = 0, keyIndex = 0;
    plist_get_uid_val(plist_dict_get_item(plist_dict_get_item(root, "$top"), "root"), &fileIndex);
    plist_t file = plist_array_get_item(objects, static_cast<uint32_t>(fileIndex));
    plist_get_uid_val(plist_dict_get_item(file, "EncryptionKey"), &keyIndex);
    const QByteArray key = plistData(plist_array_get_item(objects, static_cast<uint32_t>(keyIndex)), "NS.data");
    // Freed only after plistData has copied the bytes out.
    plist_free(root);
    return key;
}

ravel::BackupDeviceInfo device()
{
    // A fixed device. readsBackWhatItWrote checks that its name and product version come back from
    // the reader.
    ravel::BackupDeviceInfo info;
    info.udid = "00008030-001A2B3C4D5E6F70";
    info.deviceName = "Test Phone";
    info.productType = "iPhone12,1";
    info.productVersion = "16.7";
    info.serialNumber = "SERIAL1";
    return info;
}

} // namespace

// Each private slot is one QtTest test. A slot ending in _data supplies the rows its namesake runs
// once per row.
class TestBackupArchive : public QObject
{
    Q_OBJECT

private slots:
    void readsBackWhatItWrote_data();
    void readsBackWhatItWrote();
    void encryptedBackupFollowsThePublishedFormat();
    void refusesPathsThatLeaveTheDomain();
    void readerSkipsHostileManifestRows();
    void unfinishedBackupIsNoBackup();
    void copiesManyFilesAtOnce_data();
    void copiesManyFilesAtOnce();
    void failsClearly_data();
    void failsClearly();
};

void TestBackupArchive::readsBackWhatItWrote_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("plain") << false;
    QTest::newRow("encrypted") << true;
}

void TestBackupArchive::readsBackWhatItWrote()
{
    QFETCH(bool, encrypted);
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    QByteArray large(3 * 1024 * 1024 + 5, '\0');
    // The fill is seeded, so the data is the same on every run. It fills large.size() / 4 = 786433
    // words, which is 3145732 of the 3145733 bytes, so the last byte stays zero.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(large.data()), large.size() / 4);
    QVERIFY(writeAll(work.filePath("large.bin"), large));

    ravel::BackupWriter writer;
    const ravel::BackupEncryption encryption{"secret", 1000, 10};
    // The same password "secret" is handed to the reader below, and the plain row opens it with an
    // empty password.
    QVERIFY(encrypted ? writer.openEncrypted(folder, device(), encryption) : writer.open(folder, device()));
    writer.addApplication({"com.example.notes", "1.2", "/var/containers/notes"});
    QVERIFY(writer.addFile(kDomain, "Documents/a.txt", "alpha", 1700000000));
    QVERIFY(writer.addFile(kDomain, "Documents/empty", ""));
    QVERIFY(writer.addFileFromPath(kDomain, "Library/large.bin", work.filePath("large.bin").toStdString()));
    QVERIFY(writer.addFolder(kDomain, "tmp/cache"));
    QVERIFY(writer.addFile("HomeDomain", "Library/other.txt", "other"));
    QVERIFY2(writer.finish(), writer.errorText().c_str());
    // Four files: a.txt, empty and large.bin in kDomain, plus other.txt in HomeDomain. The folder
    // does not count.
    QCOMPARE(writer.fileCount(), 4ull);

    ravel::BackupReader reader;
    QVERIFY2(reader.open(folder, encrypted ? "secret" : ""), reader.errorText().c_str());
    QCOMPARE(reader.isEncrypted(), encrypted);
    QCOMPARE(reader.device().deviceName, std::string("Test Phone"));
    QCOMPARE(reader.device().productVersion, std::string("16.7"));
    QCOMPARE(reader.applications().size(), size_t(1));
    QCOMPARE(reader.applications()[0].bundleId, std::string("com.example.notes"));

    std::map<std::string, ravel::BackupEntry> byPath;
    // Keyed by path. Eight entries are expected: the three files, the folders Documents, Library,
    // tmp and tmp/cache, and the root "".
    for (const ravel::BackupEntry& entry : reader.entries(kDomain))
        byPath[entry.relativePath] = entry;
    // The files, their folders and the domain's root.
    QCOMPARE(byPath.size(), size_t(8));
    // tmp was never added itself, so the writer must create the parent folders of tmp/cache.
    QCOMPARE(static_cast<int>(byPath["tmp"].kind), static_cast<int>(ravel::BackupEntryKind::Folder));
    QCOMPARE(byPath["Documents/a.txt"].size, 5ull);
    QCOMPARE(static_cast<long long>(byPath["Documents/a.txt"].lastModified), 1700000000ll);
    QCOMPARE(byPath["Documents/a.txt"].fileId, fileIdOf(kDomain, "Documents/a.txt"));

    std::string bytes;
    QVERIFY(reader.readFile(byPath["Documents/a.txt"], bytes));
    QCOMPARE(bytes, std::string("alpha"));
    // bytes still holds "alpha" from the last read, so this also checks that readFile replaces the
    // contents rather than appending.
    QVERIFY(reader.readFile(byPath["Documents/empty"], bytes));
    QCOMPARE(bytes, std::string());
    // The 3 MiB file goes through extract to a file on disk and is compared byte for byte with the
    // source.
    QVERIFY(reader.extract(byPath["Library/large.bin"], work.filePath("out.bin").toStdString()));
    QCOMPARE(readAll(work.filePath("out.bin")), large);

    QCOMPARE(reader.domains(), (std::vector<std::string>{kDomain, "HomeDomain"}));
}

void TestBackupArchive::encryptedBackupFollowsThePublishedFormat()
{
    QTemporaryDir work;
    const QString folder = work.filePath("backup");
    ravel::BackupWriter writer;
    // This test reads the backup only with libplist, OpenSSL and SQLite, never with the reader.
    QVERIFY(writer.openEncrypted(folder.toStdString(), device(), {"correct horse", 2000, 20}));
    QVERIFY(writer.addFile(kDomain, "Documents/secret.txt", "the plain text"));
    QVERIFY(writer.finish());

    const QByteArray manifestPlist = readAll(folder + "/Manifest.plist");
    // A binary plist starts with this magic.
    QVERIFY(manifestPlist.startsWith("bplist00"));
    plist_t manifest = nullptr;
    plist_from_bin(manifestPlist.constData(), static_cast<uint32_t>(manifestPlist.size()), &manifest);
    QVERIFY(manifest);
    uint8_t isEncrypted = 0;
    plist_get_bool_val(plist_dict_get_item(manifest, "IsEncrypted"), &isEncrypted);
    QVERIFY(isEncrypted);
    IndependentDecoder decoder;
    // The wrong password is tried on a separate decoder, so the class keys of decoder come only
    // from the correct one.
    QVERIFY(!IndependentDecoder().unlock(plistData(manifest, "BackupKeyBag"), "wrong horse"));
    QVERIFY(decoder.unlock(plistData(manifest, "BackupKeyBag"), "correct horse"));
    // ManifestKey decrypts the whole Manifest.db file at once.
    const QByteArray manifestDb = decoder.decrypt(plistData(manifest, "ManifestKey"), readAll(folder + "/Manifest.db"));
    plist_free(manifest);
    QVERIFY(manifestDb.startsWith("SQLite format 3"));

    // SQLite opens only files, so the decrypted bytes are written out first.
    const QString dbPath = work.filePath("Manifest.plain.db");
    QVERIFY(writeAll(dbPath, manifestDb));
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(dbPath.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT fileID, flags, file FROM Files WHERE domain = ? AND relativePath = ?", -1, &query,
                       nullptr);
    sqlite3_bind_text(query, 1, kDomain.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(query, 2, "Documents/secret.txt", -1, SQLITE_TRANSIENT);
    QCOMPARE(sqlite3_step(query), SQLITE_ROW);
    const std::string fileId = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    // flags is 1 for this file row.
    QCOMPARE(sqlite3_column_int(query, 1), 1);
    const QByteArray blob(static_cast<const char*>(sqlite3_column_blob(query, 2)), sqlite3_column_bytes(query, 2));
    sqlite3_finalize(query);
    sqlite3_close(db);
    QCOMPARE(fileId, fileIdOf(kDomain, "Documents/secret.txt"));

    // Each file sits in a subfolder named by the first two characters of its id, so an id starting
    // "ab" lies under ab/.
    const QByteArray stored = readAll(folder + "/" + QString::fromStdString(fileId.substr(0, 2) + "/" + fileId));
    QVERIFY(!stored.contains("plain text"));
    // Each file has its own key, which is stored in the row's archived file blob rather than in
    // the Manifest.plist.
    QCOMPARE(decoder.decrypt(archivedKeyOf(blob), stored), QByteArray("the plain text"));
}

void TestBackupArchive::refusesPathsThatLeaveTheDomain()
{
    QTemporaryDir work;
    ravel::BackupWriter writer;
    QVERIFY(writer.open(work.filePath("backup").toStdString(), device()));
    // Climbing, absolute and empty paths must each fail and leave an error text.
    for (const char* path : {"../escape.txt", "/etc/passwd", "a/../../b", ""}) {
        QVERIFY2(!writer.addFile(kDomain, path, "x"), path);
        QVERIFY(!writer.errorText().empty());
    }
    // ".." counts only as a whole path component, so names that merely contain it are accepted.
    // Adding the same path a second time is refused.
    QVERIFY(writer.addFile(kDomain, "a/..b/c..", "fine"));
    QVERIFY(!writer.addFile(kDomain, "a/..b/c..", "twice"));
    // The writer still finishes after the refused adds.
    QVERIFY(writer.finish());
}

void TestBackupArchive::readerSkipsHostileManifestRows()
{
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    ravel::BackupWriter writer;
    QVERIFY(writer.open(folder, device()));
    QVERIFY(writer.addFile(kDomain, "good.txt", "good"));
    QVERIFY(writer.finish());

    sqlite3* db = nullptr;
    // Edits Manifest.db after finish, so the reader meets rows the writer never made.
    QCOMPARE(sqlite3_open((folder + "/Manifest.db").c_str(), &db), SQLITE_OK);
    // Copies of the good row under a climbing path, an absolute path and a file id that is a path.
    QCOMPARE(sqlite3_exec(db,
                          "INSERT INTO Files SELECT 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa', domain, '../../x', flags, file"
                          " FROM Files WHERE relativePath = 'good.txt';"
                          "INSERT INTO Files SELECT 'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb', domain, '/etc/x', flags, file"
                          " FROM Files WHERE relativePath = 'good.txt';"
                          "INSERT INTO Files SELECT '../../../../etc/passwd', domain, 'other.txt', flags, file"
                          " FROM Files WHERE relativePath = 'good.txt';"
                          "INSERT INTO Files VALUES ('cccccccccccccccccccccccccccccccccccccccc', 'D', 'junk', 1, x'00ff');",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    // The good row again, its archived path holding a NUL byte (libplist aborts on such strings when asked naively).
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT file FROM Files WHERE relativePath = 'good.txt'", -1, &query, nullptr);
    QCOMPARE(sqlite3_step(query), SQLITE_ROW);
    std::string blob(static_cast<const char*>(sqlite3_column_blob(query, 0)), sqlite3_column_bytes(query, 0));
    sqlite3_finalize(query);
    const std::size_t at = blob.find("good.txt");
    QVERIFY(at != std::string::npos);
    // Replaces the third character of "good.txt" inside the archived blob with a NUL byte.
    blob[at + 2] = '\0';
    sqlite3_prepare_v2(db, "INSERT INTO Files VALUES ('dddddddddddddddddddddddddddddddddddddddd', ?, 'nul.txt', 1, ?)",
                       -1, &query, nullptr);
    sqlite3_bind_text(query, 1, kDomain.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(query, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    QCOMPARE(sqlite3_step(query), SQLITE_DONE);
    sqlite3_finalize(query);
    sqlite3_close(db);

    ravel::BackupReader reader;
    QVERIFY(reader.open(folder));
    std::vector<std::string> paths;
    for (const ravel::BackupEntry& entry : reader.entries())
        paths.push_back(entry.relativePath);
    // The comparison is order-sensitive. Only the domain root, the good row and the NUL row
    // survive. The climbing, absolute and path-as-id rows are skipped, and so is the junk row in
    // domain D, since entries() without a domain lists every domain.
    QCOMPARE(paths, (std::vector<std::string>{"", "good.txt", "nul.txt"}));
}

void TestBackupArchive::unfinishedBackupIsNoBackup()
{
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    {
        ravel::BackupWriter writer;
        QVERIFY(writer.open(folder, device()));
        QVERIFY(writer.addFile(kDomain, "a.txt", "a"));
    }
    ravel::BackupReader reader;
    QVERIFY(!reader.open(folder));
    QVERIFY(!reader.errorText().empty());

    // A folder that holds a backup is not written over.
    ravel::BackupWriter first;
    // An unfinished backup does not block a new one in the same folder. A finished one does block
    // it, as the next open shows.
    QVERIFY(first.open(folder, device()) && first.finish());
    ravel::BackupWriter second;
    QVERIFY(!second.open(folder, device()));
    QVERIFY(second.errorText().find("already holds a backup") != std::string::npos);

    // Writing where a file stands in the way reports why.
    QVERIFY(writeAll(work.filePath("blocker"), "x"));
    ravel::BackupWriter blocked;
    QVERIFY(!blocked.open(work.filePath("blocker/backup").toStdString(), device()));
    QVERIFY(!blocked.errorText().empty());
}

void TestBackupArchive::copiesManyFilesAtOnce_data()
{
    QTest::addColumn<bool>("encrypted");
    // The last source file is gone by the time it is copied (files are taken in
    // order, and the first ones read before it ask whether to go on).
    QTest::addColumn<bool>("vanished");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("error");
    QTest::newRow("plain") << false << false << false << QString();
    QTest::newRow("encrypted") << true << false << false << QString();
    // These rows expect addFilesFromPaths to fail with an error text that contains this string.
    QTest::newRow("a file vanished") << false << true << false << "file-39";
    QTest::newRow("stopped") << true << false << true << "stopped";
}

void TestBackupArchive::copiesManyFilesAtOnce()
{
    QFETCH(bool, encrypted);
    QFETCH(bool, vanished);
    QFETCH(bool, stopped);
    QFETCH(QString, error);
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    std::vector<ravel::BackupWriter::PathFile> files;
    // File i holds i copies of letter 'a' + i % 26, except file-3, which is 3 MiB. Paths are
    // spread over four folders, so file-5 becomes "Media/1/file-5" with 5 bytes of 'f'. file-0 is
    // empty.
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("file-%1").arg(i);
        // One large file, read in several pieces; the rest small.
        QVERIFY(writeAll(work.filePath(name), QByteArray(i == 3 ? 3 * 1024 * 1024 : i, char('a' + i % 26))));
        files.push_back({kDomain, "Media/" + std::to_string(i % 4) + "/" + name.toStdString(),
                         work.filePath(name).toStdString()});
    }

    ravel::BackupWriter writer;
    QVERIFY(encrypted ? writer.openEncrypted(folder, device(), {"secret", 1000, 10}) : writer.open(folder, device()));
    // The callback can run many times, and call_once removes file-39 only on its first call.
    // Returning false asks the writer to stop.
    std::once_flag removal;
    const bool added = writer.addFilesFromPaths(files, [&] {
        if (vanished)
            std::call_once(removal, [&] { QFile::remove(work.filePath("file-39")); });
        return !stopped;
    });
    // Error rows end here, without finish, once the message is found.
    if (!error.isEmpty()) {
        QVERIFY(!added);
        QVERIFY2(writer.errorText().find(error.toStdString()) != std::string::npos, writer.errorText().c_str());
        return;
    }
    QVERIFY2(added && writer.finish(), writer.errorText().c_str());
    QCOMPARE(writer.fileCount(), 40ull);

    ravel::BackupReader reader;
    QVERIFY2(reader.open(folder, encrypted ? "secret" : ""), reader.errorText().c_str());
    int read = 0;
    for (const ravel::BackupEntry& entry : reader.entries(kDomain)) {
        if (entry.kind != ravel::BackupEntryKind::File)
            continue;
        // The entry's last path component is the source file's name, used to find its original
        // bytes.
        const QString name = QString::fromStdString(entry.relativePath).section('/', -1);
        std::string bytes;
        QVERIFY(reader.readFile(entry, bytes));
        QCOMPARE(QByteArray::fromStdString(bytes), readAll(work.filePath(name)));
        ++read;
    }
    QCOMPARE(read, 40);
}

void TestBackupArchive::failsClearly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    // Rows with a file name overwrite that file of a finished encrypted backup with the given
    // bytes. Rows without one leave the backup whole and vary only the password. error is a
    // substring the reader's error text must contain.
    QTest::newRow("truncated Manifest.plist") << "Manifest.plist" << QByteArray("bplist00\xd1\x01\x02", 11) << "pw"
                                              << "Manifest.plist";
    QTest::newRow("unfinished XML plist") << "Manifest.plist"
                                         << QByteArray("<?xml version=\"1.0\"?><plist><dict><key>IsEncrypted</key>"
                                                       "<dict><key>a</key><dict><key>b</key>")
                                         << "pw" << "Manifest.plist";
    // Manifest.db is replaced by 8192 bytes of 'x'.
    QTest::newRow("damaged Manifest.db") << "Manifest.db" << QByteArray(8192, 'x') << "pw" << "Manifest.db";
    QTest::newRow("wrong password") << QString() << QByteArray() << "nope" << "password is not correct";
    QTest::newRow("no password") << QString() << QByteArray() << "" << "password is needed";
}

void TestBackupArchive::failsClearly()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, password);
    QFETCH(QString, error);
    QTemporaryDir work;
    const QString folder = work.filePath("backup");
    ravel::BackupWriter writer;
    QVERIFY(writer.openEncrypted(folder.toStdString(), device(), {"pw", 100, 10}));
    QVERIFY(writer.addFile(kDomain, "a.txt", "a") && writer.finish());
    if (!file.isEmpty())
        QVERIFY(writeAll(folder + "/" + file, bytes));
    ravel::BackupReader reader;
    // Every row must fail to open. The expected text then has to appear in errorText, which the
    // failure message prints.
    QVERIFY(!reader.open(folder.toStdString(), password.toStdString()));
    QVERIFY2(reader.errorText().find(error.toStdString()) != std::string::npos, reader.errorText().c_str());
}

// This builds a main that needs no GUI application object. The .moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestBackupArchive)
#include "tst_backuparchive.moc"
