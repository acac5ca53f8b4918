#include "MMLog.h"
#include "QTKProLanguageSetting.h"
#include "QTKProjectPath.h"
#include "ScratchFolder.h"

#include <QFile>
#include <QLocale>
#include <QtTest>

Q_DECLARE_METATYPE(QLocale::Language)

namespace {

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
    ScratchFolder m_dir;

private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void theShippedListOffersTheSixLanguages()
    {
        QTKProLanguageSetting languages;
        const QStringList names = languages.GetLangNameList();
        QCOMPARE(names.size(), 6);
        const QList<TK_PRO::LanguageType> types{TK_PRO::LANG_ENGLISH, TK_PRO::LANG_CHINESE, TK_PRO::LANG_GERMAN,
                                                TK_PRO::LANG_FRENCH,  TK_PRO::LANG_JAPANESE, TK_PRO::LANG_SPANISH};
        for (int i = 0; i < types.size(); ++i) {
            QCOMPARE(languages.getTypeForLangName(names[i]), types[i]);
            QCOMPARE(languages.getLangName(types[i]), names[i]);
        }
        QCOMPARE(languages.getLangName(TK_PRO::LANG_GERMAN), QStringLiteral("Deutsch"));
        QCOMPARE(languages.getCurrtLangType(), TK_PRO::LANG_ENGLISH);
        QCOMPARE(languages.getCurrtLangAddrName(), QStringLiteral("en"));
    }

    void theDefaultIsTheSystemLanguageWhenOffered_data()
    {
        QTest::addColumn<QLocale::Language>("system");
        QTest::addColumn<QString>("abbr");
        QTest::addColumn<QString>("name");
        QTest::newRow("Portuguese is not offered") << QLocale::Portuguese << "en" << "English";
        QTest::newRow("Italian is not offered") << QLocale::Italian << "en" << "English";
        QTest::newRow("English") << QLocale::English << "en" << "English";
        QTest::newRow("Chinese") << QLocale::Chinese << "zh" << "简体中文";
        QTest::newRow("German") << QLocale::German << "de" << "Deutsch";
        QTest::newRow("French") << QLocale::French << "fr" << "Français";
        QTest::newRow("Japanese") << QLocale::Japanese << "jp" << "日本語";
        QTest::newRow("Spanish") << QLocale::Spanish << "es" << "Español";
    }

    void theDefaultIsTheSystemLanguageWhenOffered()
    {
        QFETCH(QLocale::Language, system);
        QLocale::setDefault(QLocale(system));
        QTKProLanguageSetting languages;
        QTEST(languages.getDefaultAbbr(), "abbr");
        QTEST(languages.getDefaultLangName(), "name");
    }

    void theTableOfTypes()
    {
        QCOMPARE(QTKProLanguageSetting::getLangAbbr(TK_PRO::LANG_JAPANESE), QStringLiteral("jp"));
        QCOMPARE(QTKProLanguageSetting::getLangAbbr(static_cast<TK_PRO::LanguageType>(4)), QStringLiteral("jp"));
        QCOMPARE(QTKProLanguageSetting::getLangAbbr(static_cast<TK_PRO::LanguageType>(9)), QStringLiteral("en"));
        QCOMPARE(QTKProLanguageSetting::getLangTypeName(static_cast<TK_PRO::LanguageType>(9)), QStringLiteral("English"));
        QCOMPARE(QTKProLanguageSetting::getLangTypeName(TK_PRO::LANG_SPANISH), QStringLiteral("Spanish"));
        QCOMPARE(QTKProLanguageSetting::abbrToType(QStringLiteral("de")), TK_PRO::LANG_GERMAN);
        QCOMPARE(QTKProLanguageSetting::abbrToType(QStringLiteral("ja")), TK_PRO::LANG_ENGLISH);
        QCOMPARE(QTKProLanguageSetting::abbrToType(QStringLiteral("DE")), TK_PRO::LANG_ENGLISH);
        QCOMPARE(QTKProLanguageSetting::abbrToLangTypeName(QStringLiteral("fr")), QStringLiteral("French"));
        QCOMPARE(QTKProLanguageSetting::abbrToLangTypeName(QStringLiteral("pt")), QStringLiteral("English"));
        QCOMPARE(QTKProLanguageSetting::typeNameToType(QStringLiteral("Chinese")), TK_PRO::LANG_CHINESE);
        QCOMPARE(QTKProLanguageSetting::typeNameToType(QStringLiteral("chinese")), TK_PRO::LANG_ENGLISH);
    }

    void theDefaultLanguageFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("abbr");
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
        QLocale::setDefault(QLocale(QLocale::French));
        QTKProLanguageSetting languages;
        languages.loadDefaultFile(m_dir.path(QStringLiteral("missing.dat")));
        QCOMPARE(languages.getDefaultAbbr(), QStringLiteral("fr"));
    }

    void aMissingListOffersNothing()
    {
        QTKProLanguageSetting languages;
        languages.loadLangFile(m_dir.path(QStringLiteral("missing.xml")));
        QVERIFY(languages.GetLangNameList().isEmpty());
        QCOMPARE(languages.getLangName(TK_PRO::LANG_GERMAN), QStringLiteral("English"));
        QCOMPARE(languages.getTypeForLangName(QStringLiteral("Deutsch")), TK_PRO::LANG_ENGLISH);
        QCOMPARE(languages.getLanguageInfo(QStringLiteral("Deutsch")).langName, QString());
    }

    void aBrokenListIsLoggedLiterallyAndKeepsWhatStandsBeforeTheError()
    {
        const QString logFolder = m_dir.path(QStringLiteral("logs"));
        MMLogEnable(1);
        QCOMPARE(MMLogInit(qPrintable(logFolder), "log.txt"), 1);
        const QString path = m_dir.write(QStringLiteral("100%s broken.xml"),
                                       "<Languages><Language Language_Name=\"English\" Language_Type=\"English\"/>"
                                       "<Language Language_Name=");
        QTKProLanguageSetting languages;
        languages.loadLangFile(path);
        MMLogEnable(0);
        MMLogClose();

        QCOMPARE(languages.GetLangNameList(), QStringList{"English"});
        const QStringList messages = logMessages(logFolder + QStringLiteral("/log.txt"));
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[1], QStringLiteral("[UI] Xml Path:%1").arg(path));
        QVERIFY(messages[2].startsWith(QLatin1String("[UI] ")));
        QVERIFY(messages[2].size() > 5);
    }

    void entriesByNameAndByType()
    {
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
        languages.setCurrtLangType(QStringLiteral("日本語"));
        QCOMPARE(languages.getCurrtLangType(), TK_PRO::LANG_JAPANESE);
        QCOMPARE(languages.getCurrtLangAddrName(), QStringLiteral("jp"));
        languages.setCurrtLangType(QStringLiteral("Nederlands"));
        QCOMPARE(languages.getCurrtLangType(), TK_PRO::LANG_ENGLISH);
        languages.setCurrtLangType(static_cast<TK_PRO::LanguageType>(7));
        QCOMPARE(int(languages.getCurrtLangType()), 7);
        QCOMPARE(languages.getCurrtLangAddrName(), QStringLiteral("en"));
    }
};

QTEST_GUILESS_MAIN(TestLanguages)
#include "tst_languages.moc"
