// The folders a run makes and takes back: no link is followed on the way in or
// while emptying, and only what the run made goes.

#include "QMadeFolders.h"
#include "ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

class TestMadeFolders : public QObject
{
    Q_OBJECT

private slots:
    void linksAreNeverHeld_data();
    void linksAreNeverHeld();
    void emptyingRemovesLinksNotWhatTheyName();
    void takingBackStopsAtAFolderTaken_data();
    void takingBackStopsAtAFolderTaken();
    void uniqueNamesEndAtTheirBound();
    void otherFileSystemsAreLeftAlone();
};

namespace {

// In a child of its own mount namespace (as root, or as root of a user
// namespace of its own): a tmpfs mounted at mounted inside the run's folder,
// a file in it, then the run's folder emptied. The child's exit code: 0 when
// the mount's file is kept and the rest is gone, 1 when not, 2 when nothing
// could be mounted here.
int clearOverAMount(const QString& run, const QString& mounted)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(2);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", QFile::encodeName(mounted).constData(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(2);
        QFile kept(mounted + "/kept.txt");
        if (!kept.open(QIODevice::WriteOnly) || kept.write("the user's") != 10)
            ::_exit(1);
        kept.close();
        QMadeFolders folders;
        const bool held = folders.makePath(run);
        folders.clearContents();
        ::_exit(held && QFile::exists(mounted + "/kept.txt") && !QFile::exists(run + "/page.html") ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// A folder outside the run's with a file in it, and a link to it named link.
void plantLink(const ScratchFolder& scratch, const QString& link)
{
    QVERIFY(QDir().mkpath(scratch.path("elsewhere")));
    QVERIFY(!scratch.write("elsewhere/kept.txt", "the user's").isEmpty());
    QVERIFY(QFile::link(scratch.path("elsewhere"), scratch.path(link)));
}

} // namespace

void TestMadeFolders::linksAreNeverHeld_data()
{
    QTest::addColumn<QString>("target"); // the path the run makes, in the scratch folder
    QTest::addColumn<QString>("child"); // made inside it, empty for none
    QTest::addColumn<bool>("pathMayBeLink");
    QTest::addColumn<bool>("held");

    QTest::newRow("the path itself a link") << "link" << QString() << false << false;
    QTest::newRow("the path itself a link the user chose") << "link" << QString() << true << true;
    QTest::newRow("a folder above the path a link") << "link/run" << QString() << false << true;
    QTest::newRow("a child already a link") << "run" << "link" << false << false;
}

void TestMadeFolders::linksAreNeverHeld()
{
    QFETCH(QString, target);
    QFETCH(QString, child);
    QFETCH(bool, pathMayBeLink);
    QFETCH(bool, held);
    ScratchFolder scratch;
    plantLink(scratch, "link");
    if (!child.isEmpty()) {
        QVERIFY(QDir().mkpath(scratch.path(target)));
        plantLink(scratch, target + "/" + child);
    }

    QMadeFolders folders;
    bool made = folders.makePath(scratch.path(target), pathMayBeLink);
    if (!child.isEmpty()) {
        QVERIFY(made);
        made = folders.makeChild(child);
    }
    QCOMPARE(made, held);
    // A link does not open as a folder without being followed.
    if (!held)
        QVERIFY2(folders.error() == ELOOP || folders.error() == ENOTDIR, qPrintable(qt_error_string(folders.error())));
}

void TestMadeFolders::emptyingRemovesLinksNotWhatTheyName()
{
    ScratchFolder scratch;
    QMadeFolders folders;
    QVERIFY(folders.makePath(scratch.path("run")));
    QVERIFY(QDir().mkpath(scratch.path("run/inner/deeper")));
    QVERIFY(!scratch.write("run/inner/deeper/page.html", "made").isEmpty());
    plantLink(scratch, "run/link");
    QVERIFY(QFile::link(scratch.path("elsewhere"), scratch.path("run/inner/link")));
    QVERIFY(QFile::link(scratch.path("elsewhere/kept.txt"), scratch.path("run/inner/deeper/file-link")));

    QVERIFY(folders.clearContents());
    QVERIFY(QDir(scratch.path("run")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    QCOMPARE(scratch.read("elsewhere/kept.txt"), QByteArray("the user's"));
}

void TestMadeFolders::takingBackStopsAtAFolderTaken_data()
{
    QTest::addColumn<QString>("theirsAfter"); // where their folder is when the run ends
    QTest::newRow("theirs in place") << "made/theirs";
    // Its entry then names nothing the run holds: the folder made inside it
    // goes through the handle all the same.
    QTest::newRow("theirs moved on") << "moved";
}

void TestMadeFolders::takingBackStopsAtAFolderTaken()
{
    QFETCH(QString, theirsAfter);
    ScratchFolder scratch;
    QMadeFolders folders;
    QVERIFY(folders.makePath(scratch.path("made")));
    // Someone else's folder, there before the run reached it.
    QVERIFY(QDir().mkpath(scratch.path("made/theirs")));
    QVERIFY(folders.makeChild("theirs"));
    QVERIFY(!folders.madeFolder());
    QVERIFY(folders.makeChild("inner"));
    QVERIFY(folders.madeFolder());
    if (theirsAfter != QLatin1String("made/theirs"))
        QVERIFY(QDir().rename(scratch.path("made/theirs"), scratch.path(theirsAfter)));

    folders.removeMade();
    QVERIFY(folders.takenBack());
    QVERIFY(!QFileInfo::exists(scratch.path(theirsAfter + "/inner")));
    // What the run did not make is not the run's to take back, nor what holds it.
    QVERIFY(QFileInfo(scratch.path(theirsAfter)).isDir());
    QVERIFY(QFileInfo(scratch.path("made")).isDir());
}

void TestMadeFolders::uniqueNamesEndAtTheirBound()
{
    ScratchFolder scratch;
    QMadeFolders folders;
    QVERIFY(folders.makePath(scratch.path("exports")));
    QVERIFY(QDir().mkpath(scratch.path("exports/Chats")));
    for (int n = 1; n <= 9999; ++n)
        QVERIFY(QDir().mkdir(scratch.path(QStringLiteral("exports/Chats(%1)").arg(n))));

    QCOMPARE(folders.makeUnique("Chats"), QString());
    QCOMPARE(folders.error(), EEXIST);
    QVERIFY(!QFileInfo::exists(scratch.path("exports/Chats(10000)")));
}

// Emptying a folder goes no further than its own file system: a mount
// inside it (a disk, a share) keeps what it holds.
void TestMadeFolders::otherFileSystemsAreLeftAlone()
{
    ScratchFolder scratch;
    QVERIFY(QDir().mkpath(scratch.path("run/mounted")));
    QVERIFY(!scratch.write("run/page.html", "made").isEmpty());
    const int outcome = clearOverAMount(scratch.path("run"), scratch.path("run/mounted"));
    if (outcome == 2)
        QSKIP("no mount namespace here: needs root or unprivileged user namespaces");
    QCOMPARE(outcome, 0);
}

QTEST_GUILESS_MAIN(TestMadeFolders)
#include "tst_madefolders.moc"
