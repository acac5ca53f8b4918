/*
 * Tests the language list the program ships and the setting class that serves it. The list read
 * from resources must agree, entry by entry, with what QTKProLanguageSetting reports by name, code
 * and type, and with the default it picks from the system locale. Small lists written into a
 * scratch folder check three things: incomplete or duplicate lines are refused and reported, a
 * missing list offers nothing, and a broken list keeps what came before the error. init resets the
 * default locale to US English before every test, so tests that change it do not affect each
 * other.
 */
#include "MMLog.h"
#include "QLanguageList.h"
#include "QTKProLanguageSetting.h"
#include "QTKProjectPath.h"
#include "ScratchFolder.h"

#include <QFile>
#include <QLocale>
#include <QtTest>

// Registering the enum lets it be a data column and be read back with QFETCH in
// theDefaultIsTheSystemLanguageWhenOffered.
Q_DECLARE_METATYPE(QLocale::Language)

namespace {

// The program's list, as its resources hold it; a line it cannot take fails the test.
QLanguageList shippedList()
{
    QStringList faults;
    const QLanguageList list =
        QLanguageList::read(QTKProjectPath::getResourcePath(QStringLiteral("/Language/Language.xml")), &faults);
    // Each fault is printed, so the output of the failing test says which line of the resource was
    // refused.
    for (const QString& fault : qAsConst(faults))
        qWarning("%s", qPrintable(fault));
    // Any fault gives an empty list rather than a partly read one, so every test built on it fails
    // instead of checking fewer languages.
    return faults.isEmpty() ? list : QLanguageList();
}

// One line of a list, with the attributes a language needs; without drops one of them.
QByteArray listLine(const QString& without = QString(), const QString& locale = QStringLiteral("pt"))
{
    // With no arguments this is one complete Portuguese line; the refusal rows drop one attribute
    // by name or pass an unknown locale instead of "pt".
    const QList<QPair<QString, QString>> attributes{
        {"Language_Name", "Português"}, {"Language_Type", "Portuguese"}, {"Language_File", "Translate.xml"},
        {"Language_Code", "pt"},        {"Language_Locale", locale},     {"Short_Texts", "no"},
        {"Long_Words", "yes"},          {"Long_Titles", "no"}};
    QString line = QStringLiteral("<Language");
    for (const auto& attribute : attributes) {
        if (attribute.first != without)
            line += QStringLiteral(" %1=\"%2\"").arg(attribute.first, attribute.second);
    }
    // The line is returned as UTF-8 because the language name holds non-ASCII letters and the line
    // is written into a file as bytes.
    return (line + QStringLiteral("/>")).toUtf8();
}

// A language the list does not offer, whichever it offers: the first Qt knows
// after English that the list has no line for.
QLocale::Language notOffered(const QLanguageList& listed)
{
    // The search starts after English, the fallback, so the language returned can never be one
    // that picks English by being listed.
    for (int language = QLocale::English + 1; language <= QLocale::LastLanguage; ++language) {
        const auto candidate = static_cast<QLocale::Language>(language);
        // The second check skips enum values for which QLocale does not come back with that same
        // language, so the candidate is one Qt can build a locale for.
        if (!listed.ofLocale(candidate) && QLocale(candidate).language() == candidate)
            return candidate;
    }
    // Reached only if every later language is listed or unknown to QLocale.
    return QLocale::AnyLanguage;
}

// A missing file gives an empty list. Each line is cut after its first "] ", which drops the
// bracketed time stamp and keeps the message, such as "[UI] Xml Path:…". A line without "] " loses
// only its first character, since indexOf gives -1 and -1 + 2 is 1.
QStringList logMessages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        messages << line.mid(line.indexOf(QLatin1String("] ")) + 2);
    return messages;
}

} // namespace

class TestLanguages : public QObject
{
    Q_OBJECT

private:
    // Scratch files are written here with write, which returns their path; path names a file
    // without making it, for the tests of missing files.
    ScratchFolder m_dir;

private slots:
    void init()
    {
        // QtTest calls init before each test function, so a default locale set inside one test
        // never carries over to the next.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // However many the list holds: each is offered, found by name, code and
    // type, and picked by the system's language.
    void theShippedListOffersEveryListedLanguage()
    {
        const QLanguageList listed = shippedList();
        QVERIFY(!listed.entries().isEmpty());
        QTKProLanguageSetting languages;
        const QStringList names = languages.GetLangNameList();
        // The name list is indexed by type, so there is one name per entry and each name sits at
        // its entry's type.
        QCOMPARE(names.size(), listed.entries().size());
        for (const QLanguageEntry& entry : listed.entries()) {
            QCOMPARE(names.at(entry.type), entry.name);
            QCOMPARE(languages.getTypeForLangName(entry.name), entry.type);
            QCOMPARE(languages.getLangName(entry.type), entry.name);
            QCOMPARE(QTKProLanguageSetting::getLangAbbr(entry.type), entry.code);
            QCOMPARE(QTKProLanguageSetting::getLangTypeName(entry.type), entry.typeName);
            QCOMPARE(QTKProLanguageSetting::abbrToType(entry.code), entry.type);
            QCOMPARE(QTKProLanguageSetting::typeNameToType(entry.typeName), entry.type);
            // A new setting is built after each change of the default locale, and its default code
            // must be that entry's code.
            QLocale::setDefault(entry.locale);
            QTKProLanguageSetting system;
            QCOMPARE(system.getDefaultAbbr(), entry.code);
        }
        // languages was built under init's US English default, so changing the default in the loop
        // later leaves its current language English.
        QCOMPARE(languages.getCurrtLangType(), TK_PRO::LANG_ENGLISH);
        QCOMPARE(languages.getCurrtLangAddrName(), QStringLiteral("en"));
    }

    // The languages the code names stand where their names say.
    void theNamedLanguagesStandInTheirPlaces()
    {
        const QLanguageList listed = shippedList();
        const QList<QPair<TK_PRO::LanguageType, QString>> named{
            {TK_PRO::LANG_ENGLISH, "English"}, {TK_PRO::LANG_CHINESE, "Chinese"},   {TK_PRO::LANG_GERMAN, "German"},
            {TK_PRO::LANG_FRENCH, "French"},   {TK_PRO::LANG_JAPANESE, "Japanese"}, {TK_PRO::LANG_SPANISH, "Spanish"}};
        for (const auto& language : named) {
            // ofType must find each named type, and that entry's type name must match the name the
            // constant carries.
            QVERIFY2(listed.ofType(language.first), qPrintable(language.second));
            QCOMPARE(listed.ofType(language.first)->typeName, language.second);
        }
        QCOMPARE(listed.english().type, TK_PRO::LANG_ENGLISH);
    }

    // A line without what a language needs is left out and named, so that a
    // language added by half fails here.
    void aLineWithoutWhatALanguageNeedsIsRefused_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("no code") << listLine("Language_Code");
        QTest::newRow("no locale") << listLine("Language_Locale");
        QTest::newRow("a locale Qt does not know") << listLine(QString(), "xx");
        QTest::newRow("no translation file") << listLine("Language_File");
        QTest::newRow("short texts not said") << listLine("Short_Texts");
        QTest::newRow("long words not said") << listLine("Long_Words");
        QTest::newRow("long titles not said") << listLine("Long_Titles");
        // replace changes every quoted "pt", so both Language_Code and Language_Locale become
        // "en", duplicating the English line's code.
        QTest::newRow("English's code again") << listLine().replace("\"pt\"", "\"en\"");
    }

    void aLineWithoutWhatALanguageNeedsIsRefused()
    {
        QFETCH(QByteArray, line);
        // A complete English line comes before each refused line, so a correct reader keeps
        // exactly "en" and reports one fault.
        const QByteArray english = "<Language Language_Name=\"English\" Language_Type=\"English\" "
                                   "Language_File=\"Translate.xml\" Language_Code=\"en\" Language_Locale=\"en\" "
                                   "Short_Texts=\"yes\" Long_Words=\"no\" Long_Titles=\"no\"/>";
        QStringList faults;
        const QLanguageList list =
            QLanguageList::read(m_dir.write(QStringLiteral("list.xml"), "<Languages>" + english + line + "</Languages>"),
                                &faults);
        QCOMPARE(list.codes(), QStringList{"en"});
        QCOMPARE(faults.size(), 1);

        // Without a refused line both entries are kept. Portuguese gets type 1, its place after
        // English. ofLocale and ofCode must return the same entry, and the "yes" of Long_Words is
        // read as true.
        const QLanguageList whole = QLanguageList::read(
            m_dir.write(QStringLiteral("whole.xml"), "<Languages>" + english + listLine() + "</Languages>"), &faults);
        QCOMPARE(whole.codes(), (QStringList{"en", "pt"}));
        QCOMPARE(int(whole.ofCode("pt")->type), 1);
        QCOMPARE(whole.ofLocale(QLocale::Portuguese), whole.ofCode("pt"));
        QVERIFY(whole.ofCode("pt")->longWords);
    }

    // Each listed language is the default on a system in it; a language not listed gives English.
    void theDefaultIsTheSystemLanguageWhenOffered_data()
    {
        QTest::addColumn<QLocale::Language>("system");
        QTest::addColumn<QString>("abbr");
        QTest::addColumn<QString>("name");
        const QLanguageList listed = shippedList();
        for (const QLanguageEntry& entry : listed.entries())
            QTest::newRow(qPrintable(entry.typeName)) << entry.locale.language() << entry.code << entry.name;
        // One last row for a language the list lacks, which must fall back to English's code and
        // name.
        const QLocale::Language other = notOffered(listed);
        QTest::newRow(qPrintable(QLocale::languageToString(other) + " is not offered"))
            << other << listed.english().code << listed.english().name;
    }

    void theDefaultIsTheSystemLanguageWhenOffered()
    {
        QFETCH(QLocale::Language, system);
        // The setting is built after the default locale is set, so its default follows this row's
        // system language.
        QLocale::setDefault(QLocale(system));
        QTKProLanguageSetting languages;
        QTEST(languages.getDefaultAbbr(), "abbr");
        QTEST(languages.getDefaultLangName(), "name");
    }

    void theTableOfTypes()
    {
        // A type past the list's end.
        const auto beyond = static_cast<TK_PRO::LanguageType>(shippedList().entries().size() + 2);
        QCOMPARE(QTKProLanguageSetting::getLangAbbr(TK_PRO::LANG_JAPANESE), QStringLiteral("jp"));
        QCOMPARE(QTKProLanguageSetting::getLangAbbr(static_cast<TK_PRO::LanguageType>(4)), QStringLiteral("jp"));
        QCOMPARE(QTKProLanguageSetting::getLangAbbr(beyond), QStringLiteral("en"));
        QCOMPARE(QTKProLanguageSetting::getLangTypeName(beyond), QStringLiteral("English"));
        QCOMPARE(QTKProLanguageSetting::getLangTypeName(TK_PRO::LANG_SPANISH), QStringLiteral("Spanish"));
        QCOMPARE(QTKProLanguageSetting::abbrToType(QStringLiteral("de")), TK_PRO::LANG_GERMAN);
        QCOMPARE(QTKProLanguageSetting::abbrToType(QStringLiteral("ja")), TK_PRO::LANG_ENGLISH);
        // Code and type-name lookups are case-sensitive: "DE" and "chinese" both fall back to
        // English.
        QCOMPARE(QTKProLanguageSetting::abbrToType(QStringLiteral("DE")), TK_PRO::LANG_ENGLISH);
        QCOMPARE(QTKProLanguageSetting::abbrToLangTypeName(QStringLiteral("fr")), QStringLiteral("French"));
        // The code of an unlisted language is built with bcp47Name and checked to be absent, so
        // the English fallback is tested on a code known not to be listed.
        const QString otherCode = QLocale(notOffered(shippedList())).bcp47Name();
        QVERIFY(!shippedList().ofCode(otherCode));
        QCOMPARE(QTKProLanguageSetting::abbrToLangTypeName(otherCode), QStringLiteral("English"));
        QCOMPARE(QTKProLanguageSetting::typeNameToType(QStringLiteral("Chinese")), TK_PRO::LANG_CHINESE);
        QCOMPARE(QTKProLanguageSetting::typeNameToType(QStringLiteral("chinese")), TK_PRO::LANG_ENGLISH);
    }

    void theDefaultLanguageFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("abbr");
        // Surrounding blanks are trimmed and the code is lowered. The QByteArray made with an
        // explicit length of 10 keeps the NUL and the bytes after it, which must be ignored. An
        // unknown code such as "ja" gives "en".
        QTest::newRow("blanks and upper case") << QByteArray(" JP \n") << "jp";
        QTest::newRow("ISO Japanese is not known") << QByteArray("ja") << "en";
        QTest::newRow("cut at NUL") << QByteArray("de\0garbage", 10) << "de";
        QTest::newRow("empty") << QByteArray() << "en";
    }

    void theDefaultLanguageFile()
    {
        QFETCH(QByteArray, content);
        QTKProLanguageSetting languages;
        languages.loadDefaultFile(m_dir.write(QStringLiteral("LanguageConfig.dat"), content));
        QTEST(languages.getDefaultAbbr(), "abbr");
    }

    void aMissingDefaultLanguageFileChangesNothing()
    {
        // With a French system default and no file, the default stays "fr" rather than dropping to
        // English.
        QLocale::setDefault(QLocale(QLocale::French));
        QTKProLanguageSetting languages;
        languages.loadDefaultFile(m_dir.path(QStringLiteral("missing.dat")));
        QCOMPARE(languages.getDefaultAbbr(), QStringLiteral("fr"));
    }

    void aMissingListOffersNothing()
    {
        QTKProLanguageSetting languages;
        languages.loadLangFile(m_dir.path(QStringLiteral("missing.xml")));
        // With no list loaded, name lookups fall back to "English" and LANG_ENGLISH, and
        // getLanguageInfo gives an empty entry.
        QVERIFY(languages.GetLangNameList().isEmpty());
        QCOMPARE(languages.getLangName(TK_PRO::LANG_GERMAN), QStringLiteral("English"));
        QCOMPARE(languages.getTypeForLangName(QStringLiteral("Deutsch")), TK_PRO::LANG_ENGLISH);
        QCOMPARE(languages.getLanguageInfo(QStringLiteral("Deutsch")).langName, QString());
    }

    void aBrokenListIsLoggedLiterallyAndKeepsWhatStandsBeforeTheError()
    {
        const QString logFolder = m_dir.path(QStringLiteral("logs"));
        // Logging is switched on before MMLogInit so the first message, the one made at opening,
        // is written to the scratch log folder.
        MMLogEnable(1);
        QCOMPARE(MMLogInit(qPrintable(logFolder), "log.txt"), 1);
        // The file name holds "%s", so the path must appear in the log as plain text rather than
        // be read as a format.
        const QString path = m_dir.write(QStringLiteral("100%s broken.xml"),
                                       "<Languages><Language Language_Name=\"English\" Language_Type=\"English\"/>"
                                       "<Language Language_Name=");
        QTKProLanguageSetting languages;
        languages.loadLangFile(path);
        MMLogEnable(0);
        // The log is closed before it is read back, and switched off first so nothing else is
        // added.
        MMLogClose();

        // The English element is complete before the text is cut off, so it is kept and the
        // cut-off element is dropped.
        QCOMPARE(languages.GetLangNameList(), QStringList{"English"});
        const QStringList messages = logMessages(logFolder + QStringLiteral("/log.txt"));
        // Three messages: the one written at opening, the path of the list, and the parser's
        // error, which must hold text after its "[UI] " tag.
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[1], QStringLiteral("[UI] Xml Path:%1").arg(path));
        QVERIFY(messages[2].startsWith(QLatin1String("[UI] ")));
        QVERIFY(messages[2].size() > 5);
    }

    void entriesByNameAndByType()
    {
        // Element names are ignored, and the comment node counts as an entry, giving the empty
        // name in second place. A duplicate name resolves to its last entry by name but to its
        // first by type. A missing Language_File gives an empty file. An unknown type or an
        // unlisted type gives English.
        const QString path = m_dir.write(QStringLiteral("list.xml"),
                                       "<L>"
                                       "<A Language_Name=\"Deutsch\" Language_Type=\"German\" Language_File=\"a\"/>"
                                       "<!-- a comment is an entry too -->"
                                       "<B Language_Name=\"Deutsch\" Language_Type=\"French\" Language_File=\"b\"/>"
                                       "<C Language_Name=\"Alt\" Language_Type=\"German\"/>"
                                       "<D Language_Name=\"Klingon\" Language_Type=\"Klingon\"/>"
                                       "</L>");
        QTKProLanguageSetting languages;
        languages.loadLangFile(path);
        QCOMPARE(languages.GetLangNameList(), (QStringList{"Deutsch", "", "Deutsch", "Alt", "Klingon"}));
        QCOMPARE(languages.getTypeForLangName(QStringLiteral("Deutsch")), TK_PRO::LANG_FRENCH);
        QCOMPARE(languages.getLanguageInfo(QStringLiteral("Deutsch")).langFile, QStringLiteral("b"));
        QCOMPARE(languages.getLanguageInfo(QStringLiteral("Alt")).langFile, QString());
        QCOMPARE(languages.getLangName(TK_PRO::LANG_GERMAN), QStringLiteral("Deutsch"));
        QCOMPARE(languages.getTypeForLangName(QStringLiteral("Klingon")), TK_PRO::LANG_ENGLISH);
        QCOMPARE(languages.getLangName(TK_PRO::LANG_SPANISH), QStringLiteral("English"));
    }

    void theCurrentLanguage()
    {
        QTKProLanguageSetting languages;
        // The current language can be set by native name; the native name of an unlisted language
        // leaves English current.
        languages.setCurrtLangType(QStringLiteral("日本語"));
        QCOMPARE(languages.getCurrtLangType(), TK_PRO::LANG_JAPANESE);
        QCOMPARE(languages.getCurrtLangAddrName(), QStringLiteral("jp"));
        const QLanguageList listed = shippedList();
        languages.setCurrtLangType(QLocale(notOffered(listed)).nativeLanguageName());
        QCOMPARE(languages.getCurrtLangType(), TK_PRO::LANG_ENGLISH);
        const int beyond = listed.entries().size() + 1;
        // A type beyond the list is stored as given, but its code falls back to "en".
        languages.setCurrtLangType(static_cast<TK_PRO::LanguageType>(beyond));
        QCOMPARE(int(languages.getCurrtLangType()), beyond);
        QCOMPARE(languages.getCurrtLangAddrName(), QStringLiteral("en"));
    }
};

QTEST_GUILESS_MAIN(TestLanguages)
#include "tst_languages.moc"
