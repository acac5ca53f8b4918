/*
 * Tests QTKProjectSetting's XML settings file: where it lives, reading and writing one attribute
 * on the first element with a given tag, its 0600 mode, what happens with empty, malformed and
 * unreadable files, and the language questions answered through its language setting. init removes
 * the file and points the holder at it before each test, so each starts with no file. Expected
 * contents are built with indented(), which prints through QDomDocument, so a comparison matches
 * the holder's own output byte for byte.
 */
#include "MMLog.h"
#include "QProjectConfig.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "ScratchFolder.h"

#include <QDomDocument>
#include <QFile>
#include <QLocale>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The element tag and attribute name most tests read and write.
const QString kTag = QStringLiteral("Language_item");
const QString kKey = QStringLiteral("Language_Name");

// The document as the holder writes it: UTF-8 with its declaration, four blanks a level.
QByteArray indented(const QString& xml)
{
    // Reprinting through QDomDocument gives the same element layout and attribute order as the
    // holder; toByteArray(4) indents by four blanks a level and adds no declaration, since the
    // input has none, so it is put in front here.
    QDomDocument doc;
    doc.setContent(xml);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doc.toByteArray(4);
}

} // namespace

class TestProjectSetting : public QObject
{
    Q_OBJECT

private:
    // One scratch folder for the whole class; each test reuses the same file path in it.
    ScratchFolder m_dir;
    QString m_file;

private slots:
    void initTestCase()
    {
        // An English default locale makes the system-language defaults checked later read English.
        QLocale::setDefault(QLocale(QLocale::English));
        QProjectConfig::getProjectConfig()->setProjectName(QStringLiteral("Corvane Parlowe"));
        m_file = m_dir.path(QStringLiteral("ProjectDefaultSetting.xml"));
    }

    void init()
    {
        QFile::remove(m_file);
        QTKProjectSetting::setAttributeFilePath(m_file);
    }

    void theFileLivesInTheApplicationDataFolder()
    {
        // An empty path sets the default file in the app data folder; a given path is normalised,
        // so a\b//c.xml reads back as a/b/c.xml.
        QTKProjectSetting::setAttributeFilePath(QString());
        QCOMPARE(QTKProjectSetting::getAttributeFilePath(),
                 QTKProjectPath::getAppDataPath() + QStringLiteral("/ProjectDefaultSetting.xml"));
        QTKProjectSetting::setAttributeFilePath(QStringLiteral("a\\b//c.xml"));
        QCOMPARE(QTKProjectSetting::getAttributeFilePath(), QStringLiteral("a/b/c.xml"));
    }

    void noFileGivesTheDefaultAndLeavesAnEmptyItem()
    {
        // With no file, the default comes back and a file is written holding an empty element for
        // the tag.
        QCOMPARE(QTKProjectSetting::GetItemValue(kTag, kKey, QStringLiteral("English")), QStringLiteral("English"));
        QCOMPARE(m_dir.read(m_file), indented("<ROOTITEM><Language_item/></ROOTITEM>"));
    }

    void aSetValueIsReadBack()
    {
        // A second set replaces the attribute; a different tag adds its own element after the
        // first. A key missing from an existing element gives the default.
        QTKProjectSetting::SetItemValue(kTag, kKey, QStringLiteral("Français"));
        QCOMPARE(QTKProjectSetting::GetItemValue(kTag, kKey, QStringLiteral("English")), QStringLiteral("Français"));
        QTKProjectSetting::SetItemValue(kTag, kKey, QStringLiteral("日本語"));
        QTKProjectSetting::SetItemValue(QStringLiteral("Other_item"), QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(m_dir.read(m_file),
                 indented("<ROOTITEM><Language_item Language_Name=\"日本語\"/><Other_item k=\"v\"/></ROOTITEM>"));
        QCOMPARE(QTKProjectSetting::GetItemValue(kTag, QStringLiteral("Other"), QStringLiteral("d")), QStringLiteral("d"));
    }

    // Settings are the user's own: the file is made 0600 whatever the umask,
    // both when a first read makes it empty and when a value is written.
    void theFileIsPrivateWhateverTheUmask_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("made by a first read") << false;
        QTest::newRow("written with a value") << true;
    }

    void theFileIsPrivateWhateverTheUmask()
    {
        QFETCH(bool, write);
        // With umask 0 a file made with default permissions could be readable by others; the old
        // mask is restored straight after so later tests keep it. Only the permission bits are
        // compared.
        const mode_t previous = umask(0);
        if (write)
            QTKProjectSetting::SetItemValue(kTag, kKey, QStringLiteral("Deutsch"));
        else
            QTKProjectSetting::GetItemValue(kTag, kKey, QStringLiteral("English"));
        umask(previous);
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(m_file).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
    }

    void anEmptyAttributeGivesTheDefaultWithoutWriting()
    {
        // An empty attribute counts as missing; the file is compared to its bare, unindented text,
        // which a rewrite would have changed.
        const QByteArray content = "<ROOTITEM><Language_item Language_Name=\"\"/></ROOTITEM>";
        QVERIFY(!m_dir.write(m_file, content).isEmpty());
        QCOMPARE(QTKProjectSetting::GetItemValue(kTag, kKey, QStringLiteral("English")), QStringLiteral("English"));
        QCOMPARE(m_dir.read(m_file), content);
    }

    void theFirstElementWithTheTagCounts()
    {
        // Tags match case-sensitively, so language_item is skipped, and of the two Language_item
        // elements the first, holding b, is read.
        QVERIFY(!m_dir.write(m_file, "<R><language_item Language_Name=\"a\"/><Language_item Language_Name=\"b\"/>"
                                  "<Language_item Language_Name=\"c\"/></R>").isEmpty());
        QCOMPARE(QTKProjectSetting::GetItemValue(kTag, kKey, QString()), QStringLiteral("b"));
    }

    void aFileThatIsNotXmlIsLoggedAndGivesTheDefault()
    {
        const QString logFolder = m_dir.path(QStringLiteral("logs"));
        // Logging is switched on into the scratch folder so the parse failure is written where the
        // test can read it; MMLogInit is expected to return 1 here.
        MMLogEnable(1);
        QCOMPARE(MMLogInit(qPrintable(logFolder), "log.txt"), 1);
        QVERIFY(!m_dir.write(m_file, "this is not xml").isEmpty());
        QCOMPARE(QTKProjectSetting::GetItemValue(kTag, kKey, QStringLiteral("English")), QStringLiteral("English"));
        MMLogEnable(0);
        MMLogClose();

        // The second log line ends with the file's path and the third holds a further UI entry.
        const QList<QByteArray> lines = m_dir.read(logFolder + QStringLiteral("/log.txt")).split('\n');
        QVERIFY(lines.size() >= 3);
        QVERIFY(lines[1].endsWith("[UI] Xml Path:" + m_file.toUtf8()));
        QVERIFY(lines[2].contains("] [UI] "));
        // The broken file is replaced by the holder's own document.
        QCOMPARE(m_dir.read(m_file), indented("<ROOTITEM><Language_item/></ROOTITEM>"));
        // The recreated file parses, so its empty element gives the new default.
        QCOMPARE(QTKProjectSetting::GetItemValue(kTag, kKey, QStringLiteral("Deutsch")), QStringLiteral("Deutsch"));
    }

    void aFileThatCannotBeOpenedGivesTheDefaultAndIsLeftAlone()
    {
        QVERIFY(!m_dir.write(m_file, "<ROOTITEM><Language_item Language_Name=\"Deutsch\"/></ROOTITEM>").isEmpty());
        // Write-only for the owner makes the file unreadable; a process that can read it anyway
        // skips the test.
        QVERIFY(QFile::setPermissions(m_file, QFileDevice::WriteOwner));
        if (QFile(m_file).open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
        // Both the read and the write give up on a file that cannot be opened; read rights are
        // restored only to check the content stayed as written.
        QCOMPARE(QTKProjectSetting::GetItemValue(kTag, kKey, QStringLiteral("English")), QStringLiteral("English"));
        QTKProjectSetting::SetItemValue(kTag, kKey, QStringLiteral("Español"));
        QVERIFY(QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(m_dir.read(m_file), QByteArray("<ROOTITEM><Language_item Language_Name=\"Deutsch\"/></ROOTITEM>"));
    }

    void languageQuestionsGoToTheLanguageSetting()
    {
        // The default language follows QLocale's default: English gives English and en, Spanish
        // gives es. setLanguageType takes the language's own name, so Deutsch selects German, with
        // the short name de.
        QTKProjectSetting::useSystemLangAsDefault();
        QCOMPARE(QTKProjectSetting::getLanguageShortString(TK_PRO::LANG_JAPANESE), QStringLiteral("jp"));
        QCOMPARE(QTKProjectSetting::getLanguageString(TK_PRO::LANG_GERMAN), QStringLiteral("German"));
        QCOMPARE(QTKProjectSetting::getDefaultLangName(), QStringLiteral("English"));
        QCOMPARE(QTKProjectSetting::getDefaultLangAddrName(), QStringLiteral("en"));

        QTKProjectSetting::setLanguageType(QStringLiteral("Deutsch"));
        QCOMPARE(QTKProjectSetting::getLanguageType(), TK_PRO::LANG_GERMAN);
        QCOMPARE(QTKProjectSetting::getLangAddrName(), QStringLiteral("de"));

        QLocale::setDefault(QLocale(QLocale::Spanish));
        QTKProjectSetting::useSystemLangAsDefault();
        QCOMPARE(QTKProjectSetting::getDefaultLangAddrName(), QStringLiteral("es"));
        QLocale::setDefault(QLocale(QLocale::English));

        // The resource language list holds six entries; an entry is found by its own name, and a
        // list file that does not exist gives an empty list.
        const QString list = QTKProjectPath::getResourcePath(QStringLiteral("/Language/Language.xml"));
        QCOMPARE(QTKProjectSetting::GetLanguage(list).size(), 6);
        const LanguageInfo info = QTKProjectSetting::GetLanguageFile(list, QStringLiteral("简体中文"));
        QCOMPARE(info.langTypeName, QStringLiteral("Chinese"));
        QVERIFY(QTKProjectSetting::GetLanguage(m_dir.path(QStringLiteral("none.xml"))).isEmpty());
    }

    void withoutALanguageSettingTheAnswersAreEnglish()
    {
        // With no language setting every question is answered in English whatever language is
        // asked about, and setting a language has no effect on that; the setting is put back so
        // later tests keep it.
        QTKProjectSetting* holder = QTKProjectSetting::projectInstance();
        QTKProLanguageSetting* kept = holder->getProLangSetting();
        holder->setProLangSetting(nullptr);
        QCOMPARE(QTKProjectSetting::getLanguageType(), TK_PRO::LANG_ENGLISH);
        QCOMPARE(QTKProjectSetting::getLanguageString(TK_PRO::LANG_GERMAN), QStringLiteral("English"));
        QCOMPARE(QTKProjectSetting::getLanguageShortString(TK_PRO::LANG_GERMAN), QStringLiteral("en"));
        QCOMPARE(QTKProjectSetting::getLangAddrName(), QStringLiteral("en"));
        QCOMPARE(QTKProjectSetting::getDefaultLangName(), QStringLiteral("English"));
        QVERIFY(QTKProjectSetting::GetLanguage(QStringLiteral("x")).isEmpty());
        QTKProjectSetting::setLanguageType(QStringLiteral("Deutsch"));
        holder->setProLangSetting(kept);
    }
};

QTEST_GUILESS_MAIN(TestProjectSetting)
#include "tst_projectsetting.moc"
