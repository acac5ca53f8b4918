/*
 * Tests QFileUtil's helpers on a POSIX system: size text, file and folder naming, private creation
 * of folders, files and pictures, folder clearing and walking, and cover scaling of images. Most
 * fixtures live in one QTemporaryDir member, with each slot in its own subfolder reached through
 * at(). Slots that need a clean slate make a QTemporaryDir of their own. Several slots set the
 * umask to 0 around a call and restore it afterwards. Any mode seen then comes from the code under
 * test, not from the process umask.
 */
#include "EventWait.h"
#include "QFileUtil.h"
#include "QTestInterfaceLanguage.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include <sys/stat.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates missing parent folders first. A failed QVERIFY here returns only from this helper; the
// failure is still recorded against the calling slot.
void writeFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A folder tree with hidden entries, a link to a folder outside and a dangling link.
struct ClutteredFolder
{
    // Builds visible and hidden files and folders, plus two links described below.
    explicit ClutteredFolder(const QString& base)
        : root(base + "/work")
        , outside(base + "/outside")
    {
        writeFile(root + "/a.txt");
        writeFile(root + "/.hidden");
        writeFile(root + "/sub/b.txt");
        writeFile(root + "/sub/deeper/.c");
        writeFile(root + "/.hiddenDir/d.txt");
        writeFile(outside + "/keep.txt", "precious");
        // A link inside the tree that points at a folder outside it. Clearing or walking must not
        // follow it into keep.txt.
        QFile::link(outside, root + "/sub/linkToOutside");
        // Points at root/gone, which is never created, so this link dangles.
        QFile::link(root + "/gone", root + "/dangling");
    }

    QString root;
    QString outside;
};

QImage threeBands(int width, int height)
{
    // Left quarter red, middle half green, right quarter blue.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The last band takes width - width*3/4 columns, which covers any remainder. For width 400 the
    // bands run 0–99 red, 100–299 green and 300–399 blue.
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 4, height, Qt::red);
    painter.fillRect(width / 4, 0, width / 2, height, Qt::green);
    painter.fillRect(width * 3 / 4, 0, width - width * 3 / 4, height, Qt::blue);
    return image;
}

} // namespace

class TestFileUtil : public QObject
{
    Q_OBJECT

private:
    // Shared by all slots and removed when the test object is destroyed. at() joins a relative
    // name onto its path.
    QTemporaryDir m_dir;
    QString at(const QString& relative) const { return m_dir.path() + "/" + relative; }

private slots:
    void sizeTextSwitchesUnitsAbove1024_data()
    {
        // Values up to and including 1024 of a unit stay in that unit. Above that, the value is
        // divided by 1024 and shown with two decimals. For example, 1025 / 1024 = 1.0009 shows as
        // "1.00 KB", and 1.5 × 1024⁴ shows as "1536.00 GB", since GB is the largest unit.
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0ULL << "0 B";
        QTest::newRow("1 KiB stays bytes") << 1024ULL << "1024 B";
        QTest::newRow("one above 1 KiB") << 1025ULL << "1.00 KB";
        QTest::newRow("1 MiB stays KB") << 1048576ULL << "1024.00 KB";
        QTest::newRow("one above 1 MiB") << 1048577ULL << "1.00 MB";
        QTest::newRow("1 GiB stays MB") << 1073741824ULL << "1024.00 MB";
        QTest::newRow("one above 1 GiB") << 1073741825ULL << "1.00 GB";
        QTest::newRow("1.5 TiB") << 1649267441664ULL << "1536.00 GB";
    }

    void sizeTextSwitchesUnitsAbove1024()
    {
        QFETCH(qulonglong, bytes);
        QFETCH(QString, text);
        QCOMPARE(QFileUtil::size2String(bytes), text);
    }

    // The number as the interface language writes it, without group separators.
    void sizeTextFollowsTheInterfaceLanguage_data()
    {
        // 647864 / 1024 = 632.68. The decimal separator becomes a comma in German, French and
        // Spanish and stays a point in Japanese and Chinese.
        QTest::addColumn<int>("language");
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("German KB") << int(TK_PRO::LANG_GERMAN) << 647864ULL << "632,68 KB";
        QTest::newRow("German 1 GiB") << int(TK_PRO::LANG_GERMAN) << 1073741824ULL << "1024,00 MB";
        QTest::newRow("German bytes") << int(TK_PRO::LANG_GERMAN) << 1024ULL << "1024 B";
        QTest::newRow("French") << int(TK_PRO::LANG_FRENCH) << 647864ULL << "632,68 KB";
        QTest::newRow("Spanish") << int(TK_PRO::LANG_SPANISH) << 1649267441664ULL << "1536,00 GB";
        QTest::newRow("Japanese") << int(TK_PRO::LANG_JAPANESE) << 647864ULL << "632.68 KB";
        QTest::newRow("Chinese") << int(TK_PRO::LANG_CHINESE) << 1048577ULL << "1.00 MB";
    }

    void sizeTextFollowsTheInterfaceLanguage()
    {
        QFETCH(int, language);
        QFETCH(qulonglong, bytes);
        QFETCH(QString, text);
        QTestInterfaceLanguage interfaceLanguage;
        interfaceLanguage.use(static_cast<TK_PRO::LanguageType>(language));
        QCOMPARE(QFileUtil::size2String(bytes), text);
    }

    // A folder not made yet: a chooser opens where the path first exists.
    void nearestExistingFolder_data()
    {
        // {tmp} and {home} stand for paths that are only known at run time.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("existing folder") << "{tmp}/made" << "{tmp}/made";
        QTest::newRow("two levels missing") << "{tmp}/made/not yet/backup" << "{tmp}/made";
        // A file in the path does not count as a folder, so the search steps back past it.
        QTest::newRow("a file in the way") << "{tmp}/made/file.txt/backup" << "{tmp}/made";
        QTest::newRow("untidy path") << "{tmp}//made/./gone/../missing/" << "{tmp}/made";
        // A relative or empty path never resolves to a folder and falls back to the home folder.
        QTest::newRow("relative") << "made/backup" << "{home}";
        QTest::newRow("empty") << "" << "{home}";
    }

    void nearestExistingFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QTemporaryDir tmp;
        QVERIFY(QDir().mkpath(tmp.filePath("made")));
        writeFile(tmp.filePath("made/file.txt"));
        // Replaces the placeholders in both the path and the expected result for this run.
        const auto resolved = [&tmp](QString text) {
            return text.replace("{tmp}", tmp.path()).replace("{home}", QDir::homePath());
        };
        QCOMPARE(QFileUtil::nearestExistingFolder(resolved(path)), resolved(expected));
    }

    // Reserved characters become '_' by default, or the character passed in. trimInvalidChar turns
    // brackets and slashes into spaces, as in "[a]/b", yet leaves a name fully wrapped in brackets
    // as it is.
    void fileNamesLoseTheirReservedCharacters()
    {
        QString name = QStringLiteral("chat: who?.txt");
        QFileUtil::formatFileName(name);
        QCOMPARE(name, QStringLiteral("chat_ who_.txt"));
        QCOMPARE(QFileUtil::formatFileName(QStringLiteral("a/b\\c|\"d\"*<>"), QLatin1Char('-')),
                 QStringLiteral("a-b-c--d----"));

        QString slashed = QStringLiteral("[a]/b");
        QFileUtil::trimInvalidChar(slashed);
        QCOMPARE(slashed, QStringLiteral(" a  b"));
        QString brackets = QStringLiteral("[only]");
        QFileUtil::trimInvalidChar(brackets);
        QCOMPARE(brackets, QStringLiteral("[only]"));
    }

    // A free path comes back unchanged. Otherwise "(n)" goes before the extension, with n the
    // first number not yet taken.
    void validFileNameCountsUpToAFreeName()
    {
        const QString free = at("valid/free.txt");
        QCOMPARE(QFileUtil::validFileName(free), free);

        writeFile(at("valid/a.txt"));
        QCOMPARE(QFileUtil::validFileName(at("valid/a.txt")), at("valid/a(1).txt"));
        writeFile(at("valid/a(1).txt"));
        QCOMPARE(QFileUtil::validFileName(at("valid/a.txt")), at("valid/a(2).txt"));

        // The dot of the folder is no extension.
        writeFile(at("valid/a.b/file"));
        QCOMPARE(QFileUtil::validFileName(at("valid/a.b/file")), at("valid/a.b/file(1)"));
    }

    // Existing folders x and x(1) push the new folder to x(2). A plain file blocks a name just as
    // a folder does.
    void uniqueFoldersTakeTheFirstFreeNumber()
    {
        const QString parent = at("unique");
        QDir().mkpath(parent + "/x");
        QDir().mkpath(parent + "/x(1)");
        const QString made = QFileUtil::createUniqueDirectory(parent, "x");
        QCOMPARE(made, parent + "/x(2)");
        QVERIFY(QFileInfo(made).isDir());

        writeFile(parent + "/plain");
        QCOMPARE(QFileUtil::createUniqueDirectory(parent, "plain"), parent + "/plain(1)");
        QCOMPARE(QFileUtil::createUniqueDirectory(parent, "new"), parent + "/new");
        QVERIFY(QFileInfo(parent + "/new").isDir());
        // Chats go into it: closed to others from the start, whatever the umask.
        const mode_t umaskBefore = ::umask(0);
        const QString closed = QFileUtil::createUniqueDirectory(parent, "closed");
        ::umask(umaskBefore);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(closed).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0700);

        // A link holds its name, even one that points nowhere.
        QVERIFY(QFile::link(parent + "/nowhere", parent + "/linked"));
        // The target "nowhere" is never created, so the link is not followed.
        QCOMPARE(QFileUtil::createUniqueDirectory(parent, "linked"), parent + "/linked(1)");
        QVERIFY(!QFileInfo::exists(parent + "/nowhere"));
    }

    void uniqueNameSearchesEnd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a NUL in the folder's name") << "name";
        QTest::newRow("a NUL where the shorter name is free") << "free";
        QTest::newRow("a NUL in the parent") << "parent";
        QTest::newRow("every name taken") << "taken";
    }

    // The system stops a name at its NUL: the shorter name, when taken, would
    // be taken for every number. No search goes on for ever.
    void uniqueNameSearchesEnd()
    {
        // Each row gets its own parent, so the listing at the end sees only this row's entries.
        QFETCH(QString, kind);
        const QString parent = at("searches-" + kind);
        QDir().mkpath(parent + "/cut");
        // Held through a shared_ptr so the detached thread can still write into it after the slot
        // returns.
        struct Search
        {
            std::atomic<bool> done{false};
            QString result = QStringLiteral("unset");
        };
        // Left to itself should it never end: the test fails rather than hangs.
        auto search = std::make_shared<Search>();
        // In every row the search must end by returning an empty string.
        std::thread([search, kind, parent] {
            if (kind == "name" || kind == "free") {
                const QString start = kind == "name" ? "cut" : "free";
                search->result = QFileUtil::createUniqueDirectory(parent, start + QString(QChar(0)) + "off");
            } else if (kind == "parent") {
                search->result = QFileUtil::createUniqueDirectory(parent + "/cut" + QString(QChar(0)) + "x", "cut");
            } else {
                int number = 0;
                // The predicate reports every candidate as taken, so the numbered search has to
                // give up.
                search->result = QFileUtil::uniqueFileName("a.jpg", number, [](const QString&) { return true; });
            }
            search->done = true;
        }).detach();
        WAIT_FOR(search->done.load());
        QCOMPARE(search->result, QString());
        // Apart from the pre-made "cut", no entry may have been created by any row.
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"cut"});
    }

    void namesTooLongForADiskAreShortened_data()
    {
        // A name is limited to 255 UTF-8 bytes less the reserved count, cut from the stem so the
        // extension is kept. For example, 252 a's plus ".png" is 256 bytes and becomes 251 a's.
        // 126 é's (2 bytes each) plus ".png" is 256 bytes and becomes 125 é's. 64 four-byte
        // characters become 63, since only whole characters are cut. A 40-character tail counts as
        // no extension, so the name is cut to 255 a's.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("reserved");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("fits") << "a.png" << 0 << "a.png";
        QTest::newRow("255 bytes") << QString(251, 'a') + ".png" << 0 << QString(251, 'a') + ".png";
        QTest::newRow("256 bytes") << QString(252, 'a') + ".png" << 0 << QString(251, 'a') + ".png";
        QTest::newRow("room kept for a number") << QString(252, 'a') + ".png" << 3 << QString(248, 'a') + ".png";
        QTest::newRow("two-byte letters") << QString(126, QChar(0xE9)) + ".png" << 0 << QString(125, QChar(0xE9)) + ".png";
        QTest::newRow("letters outside the basic plane") << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(64) << 0
                                                         << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(63);
        QTest::newRow("a long tail is no extension") << QString(300, 'a') + "." + QString(40, 'b') << 0
                                                     << QString(255, 'a');
    }

    void namesTooLongForADiskAreShortened()
    {
        QFETCH(QString, name);
        QFETCH(int, reserved);
        QFETCH(QString, fitted);
        QCOMPARE(QFileUtil::fitFileName(name, reserved), fitted);
    }

    // 300 n's plus ".txt" fits to 251 n's. The next name reserves three bytes for "(1)" and gets
    // 248. Each CJK character is 3 bytes, so 86 of them (258 bytes) fit to 85, and with "(1)" to
    // 84.
    void longAndMarkedNamesStayUniqueAndWhole()
    {
        const QString folder = at("long");
        const QString longName = QString(300, 'n') + ".txt";
        const QString first = QFileUtil::validFileName(folder + "/" + longName);
        QCOMPARE(first, folder + "/" + QString(251, 'n') + ".txt");
        writeFile(first);
        QCOMPARE(QFileUtil::validFileName(folder + "/" + longName), folder + "/" + QString(248, 'n') + "(1).txt");
        // A name from a backup is text, never a format.
        writeFile(folder + "/%1%2.txt");
        QCOMPARE(QFileUtil::validFileName(folder + "/%1%2.txt"), folder + "/%1%2(1).txt");
        // A link that points nowhere holds its name.
        QVERIFY(QFile::link(folder + "/nowhere", folder + "/linked.txt"));
        QCOMPARE(QFileUtil::validFileName(folder + "/linked.txt"), folder + "/linked(1).txt");

        const QString parent = at("longFolders");
        QDir().mkpath(parent + "/%1%2");
        QCOMPARE(QFileUtil::createUniqueDirectory(parent, "%1%2"), parent + "/%1%2(1)");
        const QString cjk = QString(86, QChar(0x5B57));
        QCOMPARE(QFileUtil::createUniqueDirectory(parent, cjk), parent + "/" + QString(85, QChar(0x5B57)));
        QCOMPARE(QFileUtil::createUniqueDirectory(parent, cjk), parent + "/" + QString(84, QChar(0x5B57)) + "(1)");
        QVERIFY(QFileInfo(parent + "/" + QString(84, QChar(0x5B57)) + "(1)").isDir());
    }

    // The number is passed in and out, so each call searches from the last number handed out.
    // After a(1) and a(2) exist, the next name is a(3) and number becomes 3.
    void namesOfOneKindAreHandedOutInTurn()
    {
        const QString path = at("turns/a.txt");
        int number = 0;
        QCOMPARE(QFileUtil::validFileName(path, number), path);
        QCOMPARE(number, 0);
        writeFile(path);
        QCOMPARE(QFileUtil::validFileName(path, number), at("turns/a(1).txt"));
        writeFile(at("turns/a(1).txt"));
        // A name another hand took in between is skipped as well.
        writeFile(at("turns/a(2).txt"));
        QCOMPARE(QFileUtil::validFileName(path, number), at("turns/a(3).txt"));
        QCOMPARE(number, 3);
    }

    void uniqueFolderIsNamedOnlyOnceMade()
    {
        // The parent is a file: no folder can be made below it.
        writeFile(at("aFile"));
        // Folder creation fails below a file, and the result is an empty string rather than a
        // name.
        QCOMPARE(QFileUtil::createUniqueDirectory(at("aFile"), "x"), QString());
    }

    // Slashes in the given name become '_', so the new folder stays inside parent. The name ".."
    // always counts as taken and gets a number.
    void uniqueFolderNamesStayBelowTheParent()
    {
        const QString parent = at("contained/inner");
        QDir().mkpath(parent);
        const QString made = QFileUtil::createUniqueDirectory(parent, "../../escaped");
        QCOMPARE(made, parent + "/.._.._escaped");
        QVERIFY(QFileInfo(made).isDir());
        QVERIFY(!QFileInfo::exists(at("escaped")));
        QCOMPARE(QFileUtil::createUniqueDirectory(parent, ".."), parent + "/..(1)");
    }

    void imagesAreKnownByTypeOrExtension_data()
    {
        // The MIME type matches case-insensitively. Without one, the extension decides, also
        // ignoring case. A name with no dot is taken whole as its extension.
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("image");
        QTest::newRow("image type") << "IMAGE/PNG" << "x.bin" << true;
        QTest::newRow("upper-case extension") << "" << "IMG.HEIC" << true;
        QTest::newRow("tiff") << "" << "scan.tiff" << true;
        QTest::newRow("pdf") << "application/pdf" << "a.pdf" << false;
        QTest::newRow("no dot: the whole name") << "" << "png" << true;
        QTest::newRow("no dot, other name") << "" << "photo" << false;
    }

    void imagesAreKnownByTypeOrExtension()
    {
        QFETCH(QString, mime);
        QFETCH(QString, name);
        QFETCH(bool, image);
        QCOMPARE(QFileUtil::getMIMETypeIsImage(mime, name), image);
    }

    // With false the root is emptied and kept; hidden entries and both links go too. The link to
    // outside is removed without being followed, so keep.txt survives. With true and a trailing
    // slash the root goes as well, and a root already gone still yields true.
    void clearFolderEmptiesEverythingButFollowsNoLink()
    {
        const ClutteredFolder fixture(at("clear"));
        QVERIFY(QFileUtil::clearFolder(fixture.root, false));
        QVERIFY(QFileInfo(fixture.root).isDir());
        QVERIFY(QDir(fixture.root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
        QFile kept(fixture.outside + "/keep.txt");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("precious"));

        QVERIFY(QFileUtil::clearFolder(fixture.root + "/", true));
        QVERIFY(!QFileInfo::exists(fixture.root));
        QVERIFY(QFileUtil::clearFolder(fixture.root, true));
    }

    void clearFolderGivenALinkRemovesOnlyTheLink()
    {
        writeFile(at("linked/target/file.txt"));
        QVERIFY(QFile::link(at("linked/target"), at("linked/link")));
        // Given a link, emptying fails and the target's files stay.
        QVERIFY(!QFileUtil::clearFolder(at("linked/link/"), false));
        QVERIFY(QFileInfo::exists(at("linked/target/file.txt")));
        // With true only the link itself goes, and the target's file stays.
        QVERIFY(QFileUtil::clearFolder(at("linked/link/"), true));
        QVERIFY(!QFileInfo(at("linked/link")).isSymLink());
        QVERIFY(QFileInfo::exists(at("linked/target/file.txt")));
    }

    void clearFolderEndsBesideAnEntryItCannotDelete()
    {
        // Permission bits do not stop the superuser from deleting.
        if (geteuid() == 0)
            QSKIP("the superuser may delete anything");
        const QString root = at("stuck");
        writeFile(root + "/locked/inside.txt");
        writeFile(root + "/free/x.txt");
        writeFile(root + "/y.txt");
        // Read and execute only: inside.txt cannot be deleted from this folder.
        QFile::setPermissions(root + "/locked", QFile::ReadOwner | QFile::ExeOwner);
        // The call reports failure yet still removes the deletable entries beside it, as checked
        // below.
        QVERIFY(!QFileUtil::clearFolder(root, true));
        // Write access comes back so the temporary folder can be removed later.
        QFile::setPermissions(root + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QFileInfo::exists(root + "/locked/inside.txt"));
        QVERIFY(!QFileInfo::exists(root + "/free"));
        QVERIFY(!QFileInfo::exists(root + "/y.txt"));
    }

    void folderWalksLeaveOutHiddenEntriesAndLinkedFolders()
    {
        const ClutteredFolder fixture(at("walk"));
        // Hidden files, hidden folders, the folder link and the dangling link are left out of both
        // the list and the size. That leaves a.txt (1 byte), b.txt (1 byte) and big.bin (1000
        // bytes), 1002 in all.
        writeFile(fixture.root + "/sub/big.bin", QByteArray(1000, 'z'));
        QStringList files;
        QFileUtil::listFilesRecursively(QDir(fixture.root), files);
        QCOMPARE(files, (QStringList { fixture.root + "/a.txt", fixture.root + "/sub/b.txt",
                                       fixture.root + "/sub/big.bin" }));
        QCOMPARE(QFileUtil::calculateDirectorySize(fixture.root), 1002ULL);
        // A missing folder has size 0.
        QCOMPARE(QFileUtil::calculateDirectorySize(at("walk/missing")), 0ULL);
    }

    void folderEmptinessIgnoresHiddenEntries()
    {
        const QString folder = at("emptiness");
        // A missing folder, or one holding only hidden entries, reads as empty.
        QVERIFY(!QFileUtil::isDirectoryNotEmpty(folder));
        QDir().mkpath(folder);
        QVERIFY(!QFileUtil::isDirectoryNotEmpty(folder));
        writeFile(folder + "/.hidden");
        QVERIFY(!QFileUtil::isDirectoryNotEmpty(folder));
        writeFile(folder + "/shown");
        QVERIFY(QFileUtil::isDirectoryNotEmpty(folder));
    }

    void createDirectoryMakesMissingParents()
    {
        // Missing parents are made too. Calling again on an existing folder still succeeds, but
        // making a folder below a file fails.
        QVERIFY(QFileUtil::createDirectory(at("made/a/b")));
        QVERIFY(QFileInfo(at("made/a/b")).isDir());
        QVERIFY(QFileUtil::createDirectory(at("made/a/b")));
        writeFile(at("made/file"));
        QVERIFY(!QFileUtil::createDirectory(at("made/file/below")));
    }

    // The folders made hold chats, logs or settings: each new level is its
    // owner's alone from the start, whatever the umask.
    void createdFoldersArePrivateWhateverTheUmask()
    {
        // With the umask at 0, each level's mode of 0700 comes from the function, including
        // parents made along the way.
        const mode_t previous = umask(0);
        const bool made = QFileUtil::createDirectory(at("private/a/b"));
        umask(previous);
        QVERIFY(made);
        for (const char* level : {"private", "private/a", "private/a/b"}) {
            struct stat info {};
            QCOMPARE(stat(QFile::encodeName(at(level)).constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), 0700);
        }
    }

    void privateDirectoriesAreTheUsersAloneFromTheStart()
    {
        const auto modeOf = [](const QString& path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        // Even with a permissive umask.
        const mode_t umaskBefore = ::umask(0);
        QVERIFY(QFileUtil::createPrivateDirectory(at("private/a/b")));
        for (const char* made : {"private", "private/a", "private/a/b"})
            QCOMPARE(modeOf(at(made)), 0700);
        // A folder that was open is closed; its existing parent is left alone.
        QVERIFY(QDir().mkpath(at("open/work")));
        // An existing folder open to others gets closed to 0700. Its parent's mode must not
        // change.
        QVERIFY(QFile::setPermissions(at("open/work"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));
        const int parentMode = modeOf(at("open"));
        QVERIFY(QFileUtil::createPrivateDirectory(at("open/work")));
        QCOMPARE(modeOf(at("open/work")), 0700);
        QCOMPARE(modeOf(at("open")), parentMode);
        ::umask(umaskBefore);
        // errno says why, whatever it said before: no earlier full disk is read into a refusal.
        writeFile(at("private/file"));
        // errno is set to ENOSPC first, so the ENOTDIR and ELOOP checks show the function sets
        // errno itself. ENOTDIR comes from a file in the path, and ELOOP from a link as the final
        // name.
        errno = ENOSPC;
        QVERIFY(!QFileUtil::createPrivateDirectory(at("private/file/below")));
        QCOMPARE(errno, ENOTDIR);
        // A link is no private folder of ours.
        QVERIFY(QFile::link(at("open/work"), at("private/link")));
        errno = ENOSPC;
        QVERIFY(!QFileUtil::createPrivateDirectory(at("private/link")));
        QCOMPARE(errno, ELOOP);
    }

    void privateFilesAreMadeNewAndNeverThroughALink_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("nothing there") << QString();
        QTest::newRow("a file of the user's own") << "file";
        QTest::newRow("a link to a file") << "link";
        QTest::newRow("a link to nothing yet") << "dangling";
    }

    void privateFilesAreMadeNewAndNeverThroughALink()
    {
        // A file is made only when nothing is at the path. It must be a regular file of mode 0600,
        // checked with lstat so a link would show as one. On refusal the QFile stays closed, any
        // existing content is kept, and a dangling link's target is not created.
        QFETCH(QString, planted);
        QTemporaryDir scratch;
        const QString path = scratch.filePath(QStringLiteral("made.bin"));
        const QString victim = scratch.filePath(QStringLiteral("victim.txt"));
        if (planted == QLatin1String("file"))
            writeFile(path, "kept");
        if (planted == QLatin1String("link"))
            writeFile(victim, "kept");
        if (planted == QLatin1String("link") || planted == QLatin1String("dangling"))
            QVERIFY(QFile::link(victim, path));
        const mode_t umaskBefore = ::umask(0);
        QFile file(path);
        const bool made = QFileUtil::createPrivateFile(file);
        ::umask(umaskBefore);
        QCOMPARE(made, planted.isEmpty());
        if (made) {
            QCOMPARE(file.write("new"), qint64(3));
            file.close();
            struct stat info {};
            QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
            QVERIFY(S_ISREG(info.st_mode));
            QCOMPARE(int(info.st_mode & 07777), 0600);
            return;
        }
        QVERIFY(!file.isOpen());
        QFile kept(planted == QLatin1String("file") ? path : victim);
        if (planted == QLatin1String("dangling")) {
            QVERIFY(!kept.exists());
        } else {
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("kept"));
        }
    }

    void privatePicturesLeaveNothingWhenTheSaveFails()
    {
        QTemporaryDir scratch;
        const QString path = scratch.filePath(QStringLiteral("picture.png"));
        // A null image fails to save and leaves no file behind.
        QVERIFY(!QFileUtil::savePrivateImage(QImage(), path, "PNG"));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(QFileUtil::savePrivateImage(threeBands(8, 4), path, "PNG"));
        QCOMPARE(QImage(path).size(), QSize(8, 4));
        // Neither group nor others may read the saved picture.
        QCOMPARE(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        // Saving onto an existing file fails, and the 8×4 picture already there stays as it was.
        QVERIFY(!QFileUtil::savePrivateImage(threeBands(2, 2), path, "PNG"));
        QCOMPARE(QImage(path).size(), QSize(8, 4));
    }

    void privateDirectoriesGoNowhereAnotherUserPlanted_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<bool>("made");
        QTest::newRow("link of another user on the way") << "link" << true << false;
        QTest::newRow("folder of another user on the way") << "folder" << true << false;
        QTest::newRow("the user's own link on the way") << "link" << false << true;
        QTest::newRow("the user's own folder on the way") << "folder" << false << true;
    }

    // "<temporary>/Corvane Parlowe/Device" with the middle part planted.
    void privateDirectoriesGoNowhereAnotherUserPlanted()
    {
        QFETCH(QString, planted);
        QFETCH(bool, foreign);
        QFETCH(bool, made);
        // Handing a link or folder to another uid needs root, so the foreign rows are skipped
        // otherwise.
        if (foreign && ::getuid() != 0)
            QSKIP("only root can plant a link or folder of another user");
        QTemporaryDir scratch;
        const QString elsewhere = scratch.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString product = scratch.filePath(QStringLiteral("tmp/Corvane Parlowe"));
        QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("tmp"))));
        if (planted == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere, product));
        else
            QVERIFY(QDir().mkpath(product));
        const uid_t other = 65534;
        if (foreign) {
            // lchown changes the link itself, and chown changes the folder it points to.
            QCOMPARE(::lchown(QFile::encodeName(product).constData(), other, other), 0);
            QCOMPARE(::chown(QFile::encodeName(elsewhere).constData(), other, other), 0);
        }
        // A path part owned by another user is refused. The user's own link is followed, so Device
        // then appears inside elsewhere.
        QCOMPARE(QFileUtil::createPrivateDirectory(product + QStringLiteral("/Device")), made);
        QCOMPARE(QFileInfo::exists(product + QStringLiteral("/Device")), made);
        if (planted == QLatin1String("link"))
            QCOMPARE(QFileInfo::exists(elsewhere + QStringLiteral("/Device")), made);
    }

    // 400×200 covers a 100×100 frame. The frame's centre area of the source lies inside the green
    // band (100–299), so every sampled pixel is green.
    void aLargePictureIsCutToTheFrameAndScaled()
    {
        QImage image = threeBands(400, 200);
        QVERIFY(QFileUtil::scaleImageForCover(image, QSize(100, 100), Qt::white));
        QCOMPARE(image.size(), QSize(100, 100));
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        for (const QPoint& point : { QPoint(1, 1), QPoint(50, 50), QPoint(98, 98) })
            QCOMPARE(QColor(image.pixel(point)), QColor(Qt::green));
    }

    void aSmallPictureIsCentredUnscaled()
    {
        // 50×50 is smaller than the frame, so it is placed unscaled on the fill colour at offset
        // (100 − 50) / 2 = 25. Red spans 25–74, with blue at 24 and 75.
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(QFileUtil::scaleImageForCover(image, QSize(100, 100), Qt::blue));
        QCOMPARE(QColor(image.pixel(24, 24)), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(25, 25)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(74, 74)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(75, 75)), QColor(Qt::blue));
    }

    void aPictureLargerInOneDirectionIsCroppedThere()
    {
        // Only the width exceeds the frame, so the middle 100 of the 400 columns are kept
        // (150–249, all green). Nothing is scaled, and the 50 rows sit at 25–74 with white above
        // and below.
        QImage image = threeBands(400, 50);
        QVERIFY(QFileUtil::scaleImageForCover(image, QSize(100, 100), Qt::white));
        QCOMPARE(QColor(image.pixel(50, 10)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(0, 25)), QColor(Qt::green));
        QCOMPARE(QColor(image.pixel(99, 74)), QColor(Qt::green));
        QCOMPARE(QColor(image.pixel(50, 75)), QColor(Qt::white));
    }

    void nullPicturesAndEmptyFramesAreRefused()
    {
        QImage none;
        // A null image or a zero-width frame returns false, and the image keeps its size.
        QVERIFY(!QFileUtil::scaleImageForCover(none, QSize(10, 10), Qt::white));
        QImage image = threeBands(40, 40);
        QVERIFY(!QFileUtil::scaleImageForCover(image, QSize(0, 10), Qt::white));
        QCOMPARE(image.size(), QSize(40, 40));
    }

    void userNameComesFromWhoami()
    {
        // The expected name is the password entry of the effective uid.
        const passwd* user = getpwuid(geteuid());
        QVERIFY(user);
        QCOMPARE(QFileUtil::getUsernameOnMac(), QString::fromLocal8Bit(user->pw_name));
    }

    void noDiskPrivacyGateMeansAccess()
    {
        // In this environment, checkFullDiskAccess returns true.
        QVERIFY(QFileUtil::checkFullDiskAccess());
    }
};

// Runs with a QCoreApplication; QPainter is used only on QImage.
QTEST_GUILESS_MAIN(TestFileUtil)
#include "tst_fileutil.moc"
