// The folders a run makes and takes back: no link is followed on the way in or
// while emptying, and only what the run made goes.

#include "QMadeFolders.h"
#include "ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>

class TestMadeFolders : public QObject
{
    Q_OBJECT

private slots:
    void linksAreNeverHeld_data();
    void linksAreNeverHeld();
    void emptyingRemovesLinksNotWhatTheyName();
    void takingBackStopsAtAFolderTaken();
    void uniqueNamesEndAtTheirBound();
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

void TestMadeFolders::takingBackStopsAtAFolderTaken()
{
    ScratchFolder scratch;
    QMadeFolders folders;
    QVERIFY(folders.makePath(scratch.path("made")));
    // Someone else's folder, there before the run reached it.
    QVERIFY(QDir().mkpath(scratch.path("made/theirs")));
    QVERIFY(folders.makeChild("theirs"));
    QVERIFY(!folders.madeFolder());
    QVERIFY(folders.makeChild("inner"));
    QVERIFY(folders.madeFolder());
    // Theirs moves on, with the run's folder in it.
    QVERIFY(QDir().rename(scratch.path("made/theirs"), scratch.path("moved")));

    folders.removeMade();
    QVERIFY(folders.takenBack());
    QVERIFY(!QFileInfo::exists(scratch.path("moved/inner")));
    QVERIFY(QFileInfo::exists(scratch.path("moved")));
    // What held a folder the run did not make is not the run's to take back.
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

QTEST_GUILESS_MAIN(TestMadeFolders)
#include "tst_madefolders.moc"
