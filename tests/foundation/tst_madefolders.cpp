// The folders a run makes and takes back: no link is followed on the way in or
// while emptying, and only what the run made goes.

#include "QMadeFolders.h"
#include "ScratchFolder.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>

class TestMadeFolders : public QObject
{
    Q_OBJECT

public:
    static void initMain() { SmallDisk::mount(); }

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
    if (SmallDisk::folder().isEmpty())
        QSKIP(SmallDisk::kUnavailable);
    ScratchFolder scratch;
    QVERIFY(QDir().mkpath(scratch.path("run/mounted")));
    QVERIFY(!scratch.write("run/page.html", "made").isEmpty());
    QVERIFY(SmallDisk::mountAt(scratch.path("run/mounted")));
    const bool written = !scratch.write("run/mounted/kept.txt", "the user's").isEmpty();
    QMadeFolders folders;
    const bool held = folders.makePath(scratch.path("run"));
    folders.clearContents();
    const QByteArray kept = scratch.read("run/mounted/kept.txt");
    const bool pageGone = !QFile::exists(scratch.path("run/page.html"));
    SmallDisk::unmountAt(scratch.path("run/mounted"));

    QVERIFY(written);
    QVERIFY(held);
    QCOMPARE(kept, QByteArray("the user's"));
    QVERIFY(pageGone);
}

QTEST_GUILESS_MAIN(TestMadeFolders)
#include "tst_madefolders.moc"
