// What a crash keeps from the close road: the decrypted and previewed chats are
// deleted at the next start, links among them removed and never followed.
#include "EventWait.h"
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

// Makes the parent folders and a four-byte file that stands for a chat.
void writeFile(const QString& path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("chat"), qint64(4));
}

// Counts a link even when its target is gone, which exists() alone would report as missing.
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

    // Each row starts from an empty data area: the Temp tree, the chat paths themselves, and the
    // log and settings files that a start may write.
    void cleanup()
    {
        QDir(appDataPath(QStringLiteral("/Temp"))).removeRecursively();
        QFile::remove(appDataPath(QStringLiteral("/Temp/decrypt")));
        QFile::remove(appDataPath(QStringLiteral("/Temp/caches")));
        QFile::remove(appDataPath(QStringLiteral("/log.txt")));
        QFile::remove(appDataPath(QStringLiteral("/ProjectDatas.xml")));
        QFile::remove(appDataPath(QStringLiteral("/BackupHistory.xml")));
    }

    // Four rows: each chat folder is tested once holding a link to an outside folder, and once
    // being such a link itself.
    void chatsGoAtTheNextStart_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("folderIsALink");
        for (const char* folder : {"/Temp/decrypt", "/Temp/caches"}) {
            QTest::addRow("%s, a link inside", folder) << QString::fromLatin1(folder) << false;
            QTest::addRow("%s, the folder a link", folder) << QString::fromLatin1(folder) << true;
        }
    }

    void chatsGoAtTheNextStart()
    {
        QFETCH(QString, folder);
        QFETCH(bool, folderIsALink);
        // Lies outside the data area; keep.txt must survive every row, which shows that deletion
        // never follows a link.
        QTemporaryDir outside;
        writeFile(outside.filePath(QStringLiteral("mine/keep.txt")));
        const QString chats = appDataPath(folder);
        if (folderIsALink) {
            QVERIFY(QDir().mkpath(appDataPath(QStringLiteral("/Temp"))));
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("mine")), chats));
        } else {
            writeFile(chats + QStringLiteral("/WhatsApp/0f3a/Manifest.db"));
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("mine")), chats + QStringLiteral("/WhatsApp/0f3a/out")));
        }
        // What an earlier start could not finish deleting.
        const QString leftovers = appDataPath(QStringLiteral("/Temp/leftovers"));
        // Sits under leftovers as if queued by an earlier start; the next start must finish
        // deleting it.
        writeFile(leftovers + QStringLiteral("/decrypt/Viber/77aa/Manifest.db"));
        {
            MainWindow window;
            // Out of the way at once: a decryption or scan started now never meets the deletion.
            QVERIFY(!isThere(chats));
            // The deletion runs in the background; the window is destroyed only after it
            // completes.
            WAIT_FOR(QClearDirListThread::getClearObject()->getIsComplete());
        }
        QVERIFY(!isThere(leftovers));
        QVERIFY(!isThere(chats));
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("mine/keep.txt"))));
    }

    // With nothing left over, a start must not create the leftovers folder or either chat folder.
    void aCleanStartMakesNoFolders()
    {
        {
            MainWindow window;
            WAIT_FOR(QClearDirListThread::getClearObject()->getIsComplete());
        }
        QVERIFY(!isThere(appDataPath(QStringLiteral("/Temp/leftovers"))));
        QVERIFY(!isThere(appDataPath(QStringLiteral("/Temp/decrypt"))));
        QVERIFY(!isThere(appDataPath(QStringLiteral("/Temp/caches"))));
    }
};

// QTEST_MAIN builds the application object and runs the private slots as test functions.
QTEST_MAIN(TestCrashLeftovers)
#include "tst_crashleftovers.moc"
