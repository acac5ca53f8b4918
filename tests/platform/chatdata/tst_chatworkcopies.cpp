// The plain copies of chat databases that a check reads live only as long as
// the check: gone at the end of every road, and swept after a killed run.
#include "BackupDamage.h"
#include "ChatBackupFixture.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kWhatsApp = "net.whatsapp.WhatsApp";

bool writeFile(const QString& path)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write("chat") == 4;
}

} // namespace

class TestChatWorkCopies : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_temporary;  // the process's TMPDIR, where the copies go
    QTemporaryDir m_work;
    const ravel::BackupEncryption m_encryption{"open sesame", 1000, 10};

    QStringList copies() const
    {
        return QDir(m_temporary.path())
            .entryList({QStringLiteral("ravel-chat-*")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QString writeBackup(const QString& name)
    {
        const QString folder = m_work.filePath(name);
        std::string error;
        return ChatBackupFixture::write(folder.toStdString(), &m_encryption, error) ? folder : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_temporary.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
    }

    void cleanup()
    {
        QDir(m_temporary.path()).removeRecursively();
        QDir().mkpath(m_temporary.path());
    }

    void aCheckLeavesNoCopy_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("state");
        QTest::newRow("sound") << "sound" << int(ravel::ChatDatabaseState::Sound);
        QTest::newRow("damaged") << "damaged" << int(ravel::ChatDatabaseState::Damaged);
        QTest::newRow("stopped") << "stopped" << int(ravel::ChatDatabaseState::Unchecked);
    }

    // An encrypted backup's database is decrypted into a copy to be read.
    void aCheckLeavesNoCopy()
    {
        QFETCH(QString, road);
        QFETCH(int, state);
        const QString backup = writeBackup(road);
        QVERIFY(!backup.isEmpty());
        if (road == QLatin1String("damaged"))
            QVERIFY(BackupDamage::spoil(backup, QString::fromLatin1(ChatBackupFixture::kWhatsAppDomain),
                                        QStringLiteral("ChatStorage.sqlite"), BackupDamage::Scrambled,
                                        QString::fromStdString(m_encryption.password)));
        ravel::BackupReader reader;
        QVERIFY(reader.open(backup.toStdString(), m_encryption.password));
        // Asked from the check's watching thread too.
        std::atomic<bool> copyMade{false};
        const auto keepGoing = [&] {
            copyMade = copyMade || !copies().isEmpty();
            return road != QLatin1String("stopped");
        };
        QCOMPARE(int(reader.checkChatDatabase(kWhatsApp, keepGoing)), state);
        QVERIFY(copyMade);
        QCOMPARE(copies(), QStringList());
    }

    // SQLite's consistency check runs as one step, where no progress handler
    // is asked: a stop reaches it from a thread that watches, and the check
    // ends stopped, never sound nor damaged, with its copy gone.
    void aStopReachesSqlitesOwnCheck()
    {
        const QString backup = writeBackup(QStringLiteral("stopped-in-check"));
        QVERIFY(!backup.isEmpty());
        ravel::BackupReader reader;
        QVERIFY(reader.open(backup.toStdString(), m_encryption.password));
        const std::thread::id checking = std::this_thread::get_id();
        std::atomic<bool> stopped{false};
        const auto keepGoing = [&] {
            stopped = stopped || std::this_thread::get_id() != checking;
            return !stopped;
        };
        QCOMPARE(int(reader.checkChatDatabase(kWhatsApp, keepGoing)), int(ravel::ChatDatabaseState::Unchecked));
        QVERIFY(stopped);
        QVERIFY2(QString::fromStdString(reader.errorText()).contains(QStringLiteral("stopped")),
                 reader.errorText().c_str());
        QCOMPARE(copies(), QStringList());
    }

    // A check killed while it copies leaves its plain copy; the next start sweeps
    // it, and nothing else: not a copy a running check holds, not what a link
    // points to, not another user's folder.
    void aKilledChecksCopyIsSweptAtTheNextStart()
    {
        const QString backup = writeBackup(QStringLiteral("killed"));
        QVERIFY(!backup.isEmpty());
        int ready[2];
        QVERIFY(pipe(ready) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ravel::BackupReader reader;
            if (reader.open(backup.toStdString(), m_encryption.password))
                reader.checkChatDatabase(kWhatsApp, [&] {
                    if (write(ready[1], "x", 1) == 1)
                        pause();
                    return false;
                });
            _exit(1);
        }
        close(ready[1]);
        pollfd waiting{ready[0], POLLIN, 0};
        const bool midway = poll(&waiting, 1, 30000) == 1;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ready[0]);
        QVERIFY(midway);
        QCOMPARE(copies().size(), 1);
        const QDir left(m_temporary.filePath(copies().first()));
        QCOMPARE(left.entryList(QDir::Files), QStringList{QStringLiteral("ChatStorage.sqlite.partial")});

        // What must stay.
        QTemporaryDir outside;
        QVERIFY(writeFile(outside.filePath(QStringLiteral("keep.txt"))));
        QVERIFY(QFile::link(outside.path(), left.filePath(QStringLiteral("out"))));
        QVERIFY(QFile::link(outside.path(), m_temporary.filePath(QStringLiteral("ravel-chat-link"))));
        const QString held = m_temporary.filePath(QStringLiteral("ravel-chat-held"));
        QVERIFY(writeFile(held + QStringLiteral("/ChatStorage.sqlite")));
        const int holder = open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(holder >= 0 && flock(holder, LOCK_EX | LOCK_NB) == 0);
        // Only root can make a folder of another user here.
        const QString others = m_temporary.filePath(QStringLiteral("ravel-chat-others"));
        const bool othersMade = getuid() == 0 && QDir().mkpath(others)
            && chown(QFile::encodeName(others).constData(), 65534, 65534) == 0;

        QCOMPARE(devdata_remove_leftover_copies(), 1u);
        close(holder);
        QVERIFY(!left.exists());
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("keep.txt"))));
        QVERIFY(QFileInfo(m_temporary.filePath(QStringLiteral("ravel-chat-link"))).isSymLink());
        QVERIFY(QFile::exists(held + QStringLiteral("/ChatStorage.sqlite")));
        QCOMPARE(QFileInfo::exists(others), othersMade);
    }
};

QTEST_GUILESS_MAIN(TestChatWorkCopies)
#include "tst_chatworkcopies.moc"
