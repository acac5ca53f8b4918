/*
 * Tests the naming helpers: an MD5 digest class fed whole or in pieces, the display names picked
 * from single-bit app and category codes, and the decryption and preview-cache folders built under
 * the application data folder. initTestCase sets the project name first, because the data folder,
 * and so every folder path checked later, carries it. The category test makes its own
 * QCoreApplication and installs a one-entry translator, so a name can be checked both as plain
 * source text and as looked up in a translation table.
 */
#include "MD5.h"
#include "QAppNaming.h"
#include "QProjectConfig.h"
#include "QTKProjectPath.h"

#include <QTranslator>
#include <QtTest>

#include <sstream>

namespace {

// Stands in for the translation table: one known entry in the QObject context.
class OneEntryTranslator : public QTranslator
{
public:
    // Answers only the QObject-context lookup of "Messages_ATTS"; every other lookup gets a null
    // QString, which QCoreApplication::translate takes as no translation and answers with the
    // source text.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "QObject") == 0 && qstrcmp(source, "Messages_ATTS") == 0)
            return QStringLiteral("Anhänge");
        return QString();
    }

    // A default QTranslator with nothing loaded reports itself empty; this one reports it holds
    // entries.
    bool isEmpty() const override { return false; }
};

// Expected lowercase hex digests: kEmptyDigest for zero bytes of input, kFoxDigest for kFoxText.
const char* const kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";
const char* const kFoxText = "The quick brown fox jumps over the lazy dog";
const char* const kFoxDigest = "9e107d9d372bb6826bd81d3542a419d6";

} // namespace

class TestNaming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The app data path checked in the decryption test is expected to contain this name.
        QProjectConfig::getProjectConfig()->setProjectName(QStringLiteral("Corvane Parlowe"));
    }

    void md5OfKnownTexts()
    {
        // Built from a std::string, the digest is finished at once, and hexdigest() and md5() give
        // the same hex text.
        QCOMPARE(MD5(std::string()).hexdigest(), std::string(kEmptyDigest));
        QCOMPARE(MD5(std::string(kFoxText)).md5(), std::string(kFoxDigest));

        MD5 pieces;
        // Nothing is finalized yet, so there is no hex text to give.
        QVERIFY(pieces.hexdigest().empty());
        const std::string text(kFoxText);
        // The 43-character text goes in as 10 bytes and then the other 33, once through the char
        // overload and once through the unsigned char one; the result must match the digest of the
        // whole text.
        pieces.update(text.data(), 10);
        pieces.update(reinterpret_cast<const unsigned char*>(text.data()) + 10,
                      static_cast<unsigned int>(text.size() - 10));
        pieces.finalize();
        // Once finalized, the test expects further input and a second finalize to leave the digest
        // as it was.
        pieces.update("ignored", 7);
        pieces.finalize();
        QCOMPARE(pieces.hexdigest(), std::string(kFoxDigest));

        std::ostringstream out;
        // Streaming the digest writes the same hex text.
        out << pieces;
        QCOMPARE(out.str(), std::string(kFoxDigest));
    }

    void appNames_data()
    {
        QTest::addColumn<int>("app");
        QTest::addColumn<QString>("name");
        // Each code with a single bit set names one app; 3 (two bits), 0 and 32 (past the highest
        // bit used) give an empty name.
        QTest::newRow("WhatsApp") << 1 << "WhatsApp";
        QTest::newRow("WhatsApp Business") << 2 << "WhatsApp Business";
        QTest::newRow("Kik") << 4 << "Kik";
        QTest::newRow("LINE") << 8 << "LINE";
        QTest::newRow("Viber") << 16 << "Viber";
        QTest::newRow("two bits") << 3 << "";
        QTest::newRow("none") << 0 << "";
        QTest::newRow("beyond") << 32 << "";
    }

    void appNames()
    {
        QFETCH(int, app);
        QFETCH(QString, name);
        QCOMPARE(appTypeName(app), name);
    }

    void categoryNamesPlainAndTranslated()
    {
        // With true the English display name comes back; with false the untranslated key is passed
        // through translation, so with no translator installed 512 reads "Messages_ATTS". An
        // unused bit (1024) or two bits (3) give an empty name.
        QCOMPARE(categoryName(1, true), QStringLiteral("Messages"));
        QCOMPARE(categoryName(256, true), QStringLiteral("Others"));
        QCOMPARE(categoryName(512, true), QStringLiteral("Message Attachments"));
        QCOMPARE(categoryName(512, false), QStringLiteral("Messages_ATTS"));
        QCOMPARE(categoryName(1024, false), QString());
        QCOMPARE(categoryName(3, true), QString());

        // The test runs without an application object, so it makes one to install a translator;
        // argc is a variable because QCoreApplication keeps a reference to it for its lifetime.
        int argc = 1;
        char name[] = "tst_naming";
        char* argv[] = { name, nullptr };
        QCoreApplication app(argc, argv);
        OneEntryTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // Only the false form goes through the translator; 4 has no entry in it, so its source
        // text "Photos" comes back.
        QCOMPARE(categoryName(512, false), QStringLiteral("Anhänge"));
        QCOMPARE(categoryName(512, true), QStringLiteral("Message Attachments"));
        QCOMPARE(categoryName(4, false), QStringLiteral("Photos"));
        QCoreApplication::removeTranslator(&translator);
    }

    // The folder name is the digest of the device id followed by the two numbers, so equal inputs
    // always give the same folder.
    void decryptionFolderIsNamedByTheDigestOfTheBackup()
    {
        const QString decrypt = QTKProjectPath::getAppDataPath() + "/Temp/decrypt/";
        QVERIFY(decrypt.contains(QStringLiteral("Corvane Parlowe")));
        // MD5 of "00008030-001A2B3C4D5E6F7A" followed by "17" and "2048".
        const QString digest = QStringLiteral("873d718d27a34c6d8dfe9d06d8619995");
        const QString udid = QStringLiteral("00008030-001A2B3C4D5E6F7A");
        // App type 1 adds that app's name as a subfolder; type 0 adds an empty name, which leaves
        // a doubled slash before the digest.
        QCOMPARE(decryptWorkFolder(1, udid, 17, 2048), decrypt + "WhatsApp/" + digest);
        QCOMPARE(decryptWorkFolder(0, udid, 17, 2048), decrypt + "/" + digest);
        QCOMPARE(decryptWorkFolder(1, udid, 17, 2048), decryptWorkFolder(1, udid, 17, 2048));
        // Building the path does not create the folder.
        QVERIFY(!QFileInfo::exists(decrypt));
    }

    void rootFoldersOfDecryptedAndPreviewedChats()
    {
        const QString appData = QTKProjectPath::getAppDataPath();
        // The root folders carry no trailing slash, unlike the decrypt prefix built above.
        QCOMPARE(decryptRootFolder(), appData + "/Temp/decrypt");
        QCOMPARE(previewCacheRootFolder(), appData + "/Temp/caches");
        QVERIFY(decryptWorkFolder(1, QStringLiteral("x"), 1, 2).startsWith(decryptRootFolder() + "/WhatsApp/"));
    }
};

QTEST_APPLESS_MAIN(TestNaming)
#include "tst_naming.moc"
