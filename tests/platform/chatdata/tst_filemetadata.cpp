// The archived metadata of manifest rows, written without libplist: libplist
// (as every other reader of backups would) must read back each field, for
// names in any script and sizes beyond 32 bits.

#include "FileMetadata.h"
#include "PlistDocument.h"

#include <QtTest>

// QTest columns of type std::string need this registration; without it, the addColumn calls in the
// data function fail to compile.
Q_DECLARE_METATYPE(std::string)

class TestFileMetadata : public QObject
{
    Q_OBJECT

private slots:
    void libplistReadsWhatIsWritten_data();
    void libplistReadsWhatIsWritten();
};

// Each row gives a path to write and the path expected back. The two differ only where the written
// bytes are not valid UTF-8.
void TestFileMetadata::libplistReadsWhatIsWritten_data()
{
    QTest::addColumn<std::string>("path");
    QTest::addColumn<std::string>("expectedPath");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<std::string>("linkTarget");

    // 14 bytes of prefix, 300 of 'x' and 10 of file name make 324 bytes, far more than one byte
    // can count.
    const std::string longPath = "Library/Media/" + std::string(300, 'x') + "/photo.jpg";
    QTest::newRow("short ascii") << std::string("a") << std::string("a") << quint64(0) << false << std::string();
    QTest::newRow("long ascii") << longPath << longPath << quint64(2048) << true << std::string();
    // A size of 70000 is more than 16 bits can hold.
    QTest::newRow("accents and cjk") << std::string("Médias/Grüße/写真.jpg") << std::string("Médias/Grüße/写真.jpg")
                                    << quint64(70000) << true << std::string();
    QTest::newRow("emoji outside the basic plane") << std::string("Chats/\xF0\x9F\x98\x80.txt")
                                                   << std::string("Chats/\xF0\x9F\x98\x80.txt") << quint64(1)
                                                   << false << std::string("../elsewhere");
    // Each byte that is not valid UTF-8 comes back as the same three-byte sequence. Two bad bytes
    // here give two such sequences.
    QTest::newRow("bytes that are not utf-8") << std::string("a\xFF" "b\xC3") << std::string("a\xEF\xBF\xBD" "b\xEF\xBF\xBD")
                                              << quint64(5) << false << std::string();
    // The overlong pair is not read as one character. Each of its two bytes is replaced on its
    // own.
    QTest::newRow("overlong encoding") << std::string("a\xC0\xAF") << std::string("a\xEF\xBF\xBD\xEF\xBF\xBD")
                                       << quint64(5) << false << std::string();
    // 6 × 1024³ = 6442450944, which is above 2³² = 4294967296. A 32-bit size field would cut this
    // down.
    QTest::newRow("beyond 4 GiB") << std::string("Video/film.mov") << std::string("Video/film.mov")
                                  << quint64(6) * 1024 * 1024 * 1024 << true << std::string();
}

void TestFileMetadata::libplistReadsWhatIsWritten()
{
    QFETCH(std::string, path);
    QFETCH(std::string, expectedPath);
    QFETCH(quint64, size);
    QFETCH(bool, withKey);
    QFETCH(std::string, linkTarget);

    ravel::FileMetadata written;
    written.relativePath = path;
    written.linkTarget = linkTarget;
    written.size = size;
    written.mode = 0100644;
    written.protectionClass = 3;
    written.lastModified = 1700000000;
    written.birth = 1600000000;
    written.inode = 70000;
    if (withKey)
        written.encryptionKey = std::string("\x03\0\0\0", 4) + std::string(40, '\x9c');

    const std::string bytes = written.encode();
    ravel::PlistDocument document;
    // The encoded bytes must first parse as a property list whose root carries the keyed-archiver
    // marker.
    QVERIFY(document.parse(bytes));
    std::string archiver;
    QVERIFY(ravel::PlistDocument::stringAt(document.root(), "$archiver", archiver));
    QCOMPARE(archiver, std::string("NSKeyedArchiver"));

    ravel::FileMetadata read;
    // The same bytes are decoded back and compared field by field.
    QVERIFY(read.decode(bytes));
    // The path is checked against expectedPath, not path, because invalid bytes are replaced when
    // written.
    QCOMPARE(read.relativePath, expectedPath);
    QCOMPARE(read.linkTarget, linkTarget);
    // Both sides are cast to quint64 so that QCOMPARE compares the same type.
    QCOMPARE(quint64(read.size), size);
    QCOMPARE(read.mode, written.mode);
    QCOMPARE(read.protectionClass, written.protectionClass);
    QCOMPARE(read.lastModified, written.lastModified);
    QCOMPARE(read.birth, written.birth);
    QCOMPARE(quint64(read.inode), quint64(written.inode));
    QCOMPARE(read.encryptionKey, written.encryptionKey);
}

QTEST_APPLESS_MAIN(TestFileMetadata)
#include "tst_filemetadata.moc"
