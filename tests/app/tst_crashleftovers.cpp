// What a crash keeps from the close road: the decrypted chats are deleted at
// the next start, links among them removed and never followed.
#include "MainWindow.h"
#include "QClearDirListThread.h"
#include "QTKFontSubstitution.h"
#include "QTKProjectPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString appDataPath(const QString& relative)
{
    // Named outright: the window's identity ends with the window.
    return QTKProjectPath::getAppDataPath(QStringLiteral("Corvane Parlowe")) + relative;
}

void writeFile(const QString& path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("chat"), qint64(4));
}

bool isThere(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

class TestCrashLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }

    void cleanup()
    {
        QDir(appDataPath(QStringLiteral("/Temp"))).removeRecursively();
        QFile::remove(appDataPath(QStringLiteral("/Temp/decrypt")));
        QFile::remove(appDataPath(QStringLiteral("/log.txt")));
        QFile::remove(appDataPath(QStringLiteral("/ProjectDatas.xml")));
        QFile::remove(appDataPath(QStringLiteral("/BackupHistory.xml")));
    }

    void decryptedChatsGoAtTheNextStart_data()
    {
        QTest::addColumn<bool>("folderIsALink");
        QTest::newRow("a link inside") << false;
        QTest::newRow("the decrypt folder a link") << true;
    }

    void decryptedChatsGoAtTheNextStart()
    {
        QFETCH(bool, folderIsALink);
        QTemporaryDir outside;
        writeFile(outside.filePath(QStringLiteral("mine/keep.txt")));
        const QString decrypt = appDataPath(QStringLiteral("/Temp/decrypt"));
        if (folderIsALink) {
            QVERIFY(QDir().mkpath(appDataPath(QStringLiteral("/Temp"))));
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("mine")), decrypt));
        } else {
            writeFile(decrypt + QStringLiteral("/WhatsApp/0f3a/Manifest.db"));
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("mine")), decrypt + QStringLiteral("/WhatsApp/0f3a/out")));
        }
        // What an earlier start could not finish deleting.
        const QString leftovers = appDataPath(QStringLiteral("/Temp/leftovers"));
        writeFile(leftovers + QStringLiteral("/decrypt/Viber/77aa/Manifest.db"));
        {
            MainWindow window;
            // Out of the way at once: a decryption started now never meets the deletion.
            QVERIFY(!isThere(decrypt));
            QTRY_VERIFY_WITH_TIMEOUT(QClearDirListThread::getClearObject()->getIsComplete(), 20000);
        }
        QVERIFY(!isThere(leftovers));
        QVERIFY(!isThere(decrypt));
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("mine/keep.txt"))));
    }

    void aCleanStartMakesNoFolders()
    {
        {
            MainWindow window;
            QTRY_VERIFY_WITH_TIMEOUT(QClearDirListThread::getClearObject()->getIsComplete(), 20000);
        }
        QVERIFY(!isThere(appDataPath(QStringLiteral("/Temp/leftovers"))));
        QVERIFY(!isThere(appDataPath(QStringLiteral("/Temp/decrypt"))));
    }
};

QTEST_MAIN(TestCrashLeftovers)
#include "tst_crashleftovers.moc"
