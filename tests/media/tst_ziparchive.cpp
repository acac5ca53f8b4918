/*
 * Tests MMZipArchive::UnzipFileAtPath against archives that ZipFixture writes. Before each test,
 * init makes a fresh temporary folder holding an empty "out" folder. Each test writes
 * "archive.zip" beside it, extracts into "out", and compares listTree's view of "out" with what
 * should have landed there. The long call form is checked for its return value, error code,
 * progress reports, stop answers and cancel flag, and the short form for its completion report.
 * Rows with unsafe names expect a refusal that writes nothing at all.
 */
#include "MMZipArchive.h"
#include "ZipFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// QTest columns need their types registered. The aliases keep the comma in QMap<QString,
// QByteArray> out of QFETCH, where it would split the macro's arguments.
Q_DECLARE_METATYPE(ZipFixtureEntry)
using Entries = QList<ZipFixtureEntry>;
using Contents = QMap<QString, QByteArray>;
Q_DECLARE_METATYPE(MMZipArchiveErrorCode)

namespace {

// Everything under folder: files with their bytes, folders with a null array.
Contents listTree(const QString& folder)
{
    Contents tree;
    // Hidden and system entries are listed too, and the walk enters every subfolder, so nothing
    // written under the folder escapes the comparison. Keys are paths relative to folder, such as
    // "a/b/c.txt".
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        QFile file(path);
        // || binds tighter than ?:, so the whole condition picks the null array. A folder is never
        // opened, and a file that cannot be opened also records a null array.
        tree.insert(relative, it.fileInfo().isDir() || !file.open(QIODevice::ReadOnly) ? QByteArray()
                                                                                       : file.readAll());
    }
    return tree;
}

// Collects what the callbacks report. answer is what every progress call returns, so false asks
// the extraction to stop at the first report. total stays -1 until a progress call arrives.
struct Recorded {
    QList<long> done;
    long total = -1;
    bool answer = true;
    bool completed = false;
    bool ok = false;
    MMZipArchiveErrorCode code = MMZipArchiveErrorNone;
};

// Appends the count of entries done and keeps the latest total; the entry name is not used.
bool recordProgress(const char*, long done, long total, void* user)
{
    auto* recorded = static_cast<Recorded*>(user);
    recorded->done << done;
    recorded->total = total;
    return recorded->answer;
}

// Marks that completion was reported, with its result and error code.
void recordCompletion(const char*, bool ok, MMZipArchiveErrorCode code, void* user)
{
    auto* recorded = static_cast<Recorded*>(user);
    recorded->completed = true;
    recorded->ok = ok;
    recorded->code = code;
}

} // namespace

// init runs before every test function, so each test starts with its own empty "out" folder.
class tst_ZipArchive : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void extracts_data();
    void extracts();
    void linkInDestinationIsNotFollowed();
    void filesNeedTheWriteFlag();
    void cancelAndProgressStop();
    void shortFormReportsCompletion();
    void refusesMissingArchiveOrDestination();
    void existingFileIsReplacedAndDated();

private:
    QString archivePath() const { return m_folder->filePath("archive.zip"); }
    QString target() const { return m_folder->filePath("out"); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_ZipArchive::init()
{
    // Assigning the new folder destroys the previous QTemporaryDir, which deletes the previous
    // test's files.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkdir("out"));
}

void tst_ZipArchive::extracts_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<MMZipArchiveErrorCode>("code");
    QTest::addColumn<Contents>("written");
    using E = ZipFixtureEntry;
    // Entries whose names end in a slash or backslash are folders. The expected tree lists folders
    // with an empty array and files with their bytes.
    QTest::newRow("nested folders")
        << Entries{{"a/", {}}, {"a/b/", {}}, {"a/b/c.txt", "deep"}, {"top.txt", "top"}} << true
        << MMZipArchiveErrorNone << Contents{{"a", {}}, {"a/b", {}}, {"a/b/c.txt", "deep"}, {"top.txt", "top"}};
    // The folders a file needs are made even when the archive has no entries for them.
    QTest::newRow("file without its folder entries")
        << Entries{{"x/y/z.txt", "zed"}} << true << MMZipArchiveErrorNone
        << Contents{{"x", {}}, {"x/y", {}}, {"x/y/z.txt", "zed"}};
    QTest::newRow("folders only") << Entries{{"one/", {}}, {"one/two/", {}}, {"three\\", {}}} << true
                                  << MMZipArchiveErrorNone
                                  << Contents{{"one", {}}, {"one/two", {}}, {"three", {}}};
    QTest::newRow("empty archive") << Entries{} << true << MMZipArchiveErrorNone << Contents{};
    QTest::newRow("empty file") << Entries{{"empty.txt", {}}} << true << MMZipArchiveErrorNone
                                << Contents{{"empty.txt", ""}};
    // ok.txt comes before the bad entry yet is not written, so the whole archive must be checked
    // before anything is extracted.
    QTest::newRow("parent folder") << Entries{{"ok.txt", "fine"}, {"../x", "escaped"}} << false
                                   << MMZipArchiveErrorUnsafeEntry << Contents{};
    QTest::newRow("parent folder inside the name")
        << Entries{{"a/../../x", "escaped"}} << false << MMZipArchiveErrorUnsafeEntry << Contents{};
    QTest::newRow("parent folder with backslashes")
        << Entries{{"..\\x", "escaped"}} << false << MMZipArchiveErrorUnsafeEntry << Contents{};
    QTest::newRow("absolute name") << Entries{{"/abs", "rooted"}} << false << MMZipArchiveErrorUnsafeEntry
                                   << Contents{};
    QTest::newRow("drive letter") << Entries{{"C:/x", "rooted"}} << false << MMZipArchiveErrorUnsafeEntry
                                  << Contents{};
    // A link entry is refused, and with it the file that would be written through the link's name.
    QTest::newRow("link entry") << Entries{{"link", "/etc", E::Link}, {"link/passwd", "x"}} << false
                                << MMZipArchiveErrorUnsafeEntry << Contents{};
    // An entry marked as AES is refused as unsupported encryption, and the plain entry before it
    // is not written either.
    QTest::newRow("AES entry") << Entries{{"plain.txt", "plain"}, {"aes.txt", "not really AES", E::Aes}} << false
                               << MMZipArchiveErrorUnsupportedEncryption << Contents{};
}

void tst_ZipArchive::extracts()
{
    QFETCH(Entries, entries);
    QFETCH(bool, ok);
    QFETCH(MMZipArchiveErrorCode, code);
    QFETCH(Contents, written);
    QVERIFY(ZipFixture::write(archivePath(), entries));
    // Saved before the call, so that a change of the process's working folder during extraction is
    // caught.
    const QString workingFolder = QDir::currentPath();

    MMZipArchiveErrorCode error = MMZipArchiveErrorNone;
    // Of the long form's arguments, the fourth must be true for files to be written (see
    // filesNeedTheWriteFlag). The seventh receives the error code, the eighth and tenth take a
    // progress callback and its user pointer, and the eleventh takes a cancel flag.
    QCOMPARE(MMZipArchive::UnzipFileAtPath(archivePath().toUtf8().constData(), target().toUtf8().constData(), false,
                                           true, 0, nullptr, &error, nullptr, nullptr, nullptr, nullptr),
             ok);
    QCOMPARE(error, code);
    QCOMPARE(listTree(target()), written);
    // Nothing lands beside the target, and the process stays where it was.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({"archive.zip", "out"}));
    QVERIFY(!QFile::exists("/abs"));
    QCOMPARE(QDir::currentPath(), workingFolder);
}

void tst_ZipArchive::linkInDestinationIsNotFollowed()
{
    QTemporaryDir elsewhere;
    // out/a is a link to a folder outside the destination before extraction starts. An entry under
    // a/ must be refused, not written through the link, so that folder stays empty.
    QVERIFY(QFile::link(elsewhere.path(), QDir(target()).filePath("a")));
    QVERIFY(ZipFixture::write(archivePath(), {{"a/f.txt", "through the link"}}));
    MMZipArchiveErrorCode error = MMZipArchiveErrorNone;
    QVERIFY(!MMZipArchive::UnzipFileAtPath(archivePath().toUtf8().constData(), target().toUtf8().constData(), false,
                                           true, 0, nullptr, &error, nullptr, nullptr, nullptr, nullptr));
    QCOMPARE(error, MMZipArchiveErrorUnsafeEntry);
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

void tst_ZipArchive::filesNeedTheWriteFlag()
{
    QVERIFY(ZipFixture::write(archivePath(), {{"folder/", {}}, {"folder/1.txt", "one"}}));
    MMZipArchiveErrorCode error = MMZipArchiveErrorNone;
    // With the fourth argument false, the folder entry is still made, but the first file fails
    // with MMZipArchiveErrorEntry.
    QVERIFY(!MMZipArchive::UnzipFileAtPath(archivePath().toUtf8().constData(), target().toUtf8().constData(), false,
                                           false, 0, nullptr, &error, nullptr, nullptr, nullptr, nullptr));
    QCOMPARE(error, MMZipArchiveErrorEntry);
    QCOMPARE(listTree(target()), Contents({{"folder", {}}}));
}

void tst_ZipArchive::cancelAndProgressStop()
{
    QVERIFY(ZipFixture::write(archivePath(), {{"1.txt", "one"}, {"2.txt", "two"}, {"3.txt", "three"}}));
    const QByteArray archive = archivePath().toUtf8();
    const QByteArray destination = target().toUtf8();

    Recorded all;
    MMZipArchiveErrorCode error = MMZipArchiveErrorNone;
    // The progress callback runs once per entry, with counts 1, 2 and 3 and a total of 3.
    QVERIFY(MMZipArchive::UnzipFileAtPath(archive.constData(), destination.constData(), false, true, 0, nullptr,
                                          &error, recordProgress, nullptr, &all, nullptr));
    QCOMPARE(all.done, QList<long>({1, 2, 3}));
    QCOMPARE(all.total, 3L);

    // Extracts again into the same destination. Returning false from the first report stops the
    // run with MMZipArchiveErrorStopped, so no second report comes.
    Recorded stopper;
    stopper.answer = false;
    QVERIFY(!MMZipArchive::UnzipFileAtPath(archive.constData(), destination.constData(), false, true, 0, nullptr,
                                           &error, recordProgress, nullptr, &stopper, nullptr));
    QCOMPARE(error, MMZipArchiveErrorStopped);
    QCOMPARE(stopper.done, QList<long>({1}));

    // The flag is already set when the call starts, and the run then ends with
    // MMZipArchiveErrorEntry, not MMZipArchiveErrorStopped.
    const std::atomic_bool cancelled{true};
    QVERIFY(!MMZipArchive::UnzipFileAtPath(archive.constData(), destination.constData(), false, true, 0, nullptr,
                                           &error, nullptr, nullptr, nullptr, &cancelled));
    QCOMPARE(error, MMZipArchiveErrorEntry);
}

void tst_ZipArchive::shortFormReportsCompletion()
{
    QVERIFY(ZipFixture::write(archivePath(), {{"1.txt", "one"}}));
    Recorded recorded;
    // The six-argument form takes a progress callback, a completion callback, a user pointer and a
    // cancel flag. Completion is reported on success here and on a refused entry below.
    QVERIFY(MMZipArchive::UnzipFileAtPath(archivePath().toUtf8().constData(), target().toUtf8().constData(),
                                          recordProgress, recordCompletion, &recorded, nullptr));
    QVERIFY(recorded.completed && recorded.ok);
    QCOMPARE(recorded.code, MMZipArchiveErrorNone);

    QVERIFY(ZipFixture::write(archivePath(), {{"../1.txt", "one"}}));
    // Reset so that the second run's report cannot be mixed with the first.
    recorded = Recorded();
    QVERIFY(!MMZipArchive::UnzipFileAtPath(archivePath().toUtf8().constData(), target().toUtf8().constData(),
                                           nullptr, recordCompletion, &recorded, nullptr));
    QVERIFY(recorded.completed && !recorded.ok);
    QCOMPARE(recorded.code, MMZipArchiveErrorUnsafeEntry);
}

void tst_ZipArchive::refusesMissingArchiveOrDestination()
{
    MMZipArchiveErrorCode error = MMZipArchiveErrorNone;
    const QByteArray destination = target().toUtf8();
    // A null archive path is refused; the error code is not checked after this call.
    QVERIFY(!MMZipArchive::UnzipFileAtPath(nullptr, destination.constData(), false, true, 0, nullptr, &error,
                                           nullptr, nullptr, nullptr, nullptr));
    // No archive has been written yet in this test's fresh folder, so opening fails with
    // MMZipArchiveErrorOpen.
    QVERIFY(!MMZipArchive::UnzipFileAtPath(archivePath().toUtf8().constData(), destination.constData(), false, true,
                                           0, nullptr, &error, nullptr, nullptr, nullptr, nullptr));
    QCOMPARE(error, MMZipArchiveErrorOpen);

    QFile notZip(archivePath());
    QVERIFY(notZip.open(QIODevice::WriteOnly) && notZip.write("no archive at all") > 0);
    notZip.close();
    error = MMZipArchiveErrorNone;
    // A file that is not an archive also fails to open.
    QVERIFY(!MMZipArchive::UnzipFileAtPath(archivePath().toUtf8().constData(), destination.constData(), false, true,
                                           0, nullptr, &error, nullptr, nullptr, nullptr, nullptr));
    QCOMPARE(error, MMZipArchiveErrorOpen);

    QVERIFY(ZipFixture::write(archivePath(), {{"1.txt", "one"}}));
    error = MMZipArchiveErrorNone;
    // A destination folder that does not exist gives the same open error.
    QVERIFY(!MMZipArchive::UnzipFileAtPath(archivePath().toUtf8().constData(),
                                           m_folder->filePath("missing").toUtf8().constData(), false, true, 0, nullptr,
                                           &error, nullptr, nullptr, nullptr, nullptr));
    QCOMPARE(error, MMZipArchiveErrorOpen);
}

void tst_ZipArchive::existingFileIsReplacedAndDated()
{
    // The old file is longer than the entry, so any leftover tail would show if the file were
    // overwritten without being cut to size.
    QFile old(QDir(target()).filePath("1.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("a much longer old content") > 0);
    old.close();
    QVERIFY(ZipFixture::write(archivePath(), {{"1.txt", "new"}}));
    // The six-argument form, with no callbacks, no user pointer and no cancel flag.
    QVERIFY(MMZipArchive::UnzipFileAtPath(archivePath().toUtf8().constData(), target().toUtf8().constData(), nullptr,
                                          nullptr, nullptr, nullptr));
    QCOMPARE(listTree(target()), Contents({{"1.txt", "new"}}));
    // The modification time is set to the entry's date from ZipFixture, not to the time of
    // extraction.
    QCOMPARE(QFileInfo(old.fileName()).lastModified(), ZipFixture::entryDate());
}

// Creates a QCoreApplication only, as nothing here needs a GUI.
QTEST_GUILESS_MAIN(tst_ZipArchive)
#include "tst_ziparchive.moc"
