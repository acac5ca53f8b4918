/*
 * Checks the common settings class through a subclass that binds two more keys: what loading sets
 * from a missing, malformed or earlier XML file, the exact file that saving writes, how flag texts
 * and section names are read, and what loading a second time does. It also checks how the single
 * holder owns and replaces its settings object. A helper process checks what the holder writes
 * when the program ends. Every test writes into one scratch folder, under its own file names, for
 * the life of the test object.
 */
#include "EventWait.h"
#include "ProgramSettings.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "QProjectConfig.h"
#include "ScratchFolder.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// The exact bytes that saving the defaults writes, indented by four spaces. The common keys come
// first and the subclass's keys after them. Empty strings are written as self-closing elements and
// flags as 1 or 0.
const QByteArray kDefaultsFile = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                 "<Root_Item>\n"
                                 "    <COMMON>\n"
                                 "        <sc_display_language />\n"
                                 "        <sc_default_open_path />\n"
                                 "        <bc_pop_close_message>1</bc_pop_close_message>\n"
                                 "        <bc_auto_update>1</bc_auto_update>\n"
                                 "        <bc_auto_close_min>1</bc_auto_close_min>\n"
                                 "        <bc_show_logs>0</bc_show_logs>\n"
                                 "        <sc_backup_path>/default/backup</sc_backup_path>\n"
                                 "        <ic_export_count>0</ic_export_count>\n"
                                 "    </COMMON>\n"
                                 "</Root_Item>\n";

// Writes 0 for bc_auto_update in the named section. Auto update still being true afterwards shows
// that the section was not matched.
QByteArray settingsWithShowLogs(const QByteArray& section, const QByteArray& value)
{
    return "<Root_Item><" + section + "><bc_show_logs>" + value + "</bc_show_logs><bc_auto_update>0</bc_auto_update></"
           + section + "></Root_Item>";
}

} // namespace

class TestAppConfigure : public QObject
{
    Q_OBJECT

private:
    ScratchFolder m_dir;

    QString path(const QString& name) const { return m_dir.path(name); }

    // Loads a settings object from the file, as the holder does at start-up.
    bool load(ProgramSettings& settings, const QString& file)
    {
        // A false result covers both a missing file and a malformed one; the object keeps the
        // values its InitValues set.
        settings.setAppPath(file);
        return settings.loadValues();
    }

    // Returns the helper's printed text, or a marked failure text carrying its stderr, so that a
    // QCOMPARE against it shows why it failed.
    QString runHelper(const QString& file, const QString& language, const QString& backupPath)
    {
        QProcess helper;
        helper.start(QStringLiteral(SETTINGS_EXIT_HELPER), {file, language, backupPath});
        // A timeout, a crash or a non-zero exit all count as failure; the helper exits with 2 when
        // it is not given exactly three arguments.
        if (!helper.waitForFinished(EventWait::kDeadlineMs) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
            return QStringLiteral("<helper failed: %1>").arg(QString::fromUtf8(helper.readAllStandardError()));
        return QString::fromUtf8(helper.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        // Runs before any test, so the application data path tested in
        // loadAppPathNamesTheFileInTheApplicationDataFolder holds this name.
        QProjectConfig::getProjectConfig()->setProjectName(QStringLiteral("Corvane Parlowe"));
    }

    void firstStartHasTheDefaultsAndSavesEveryKey()
    {
        ProgramSettings settings;
        // No file at that path, so loading fails and only the InitValues defaults remain: three
        // flags true, show logs false, both strings empty.
        QVERIFY(!load(settings, path("first/ProjectDatas.xml")));
        QVERIFY(settings.m_defaultOpenPath.isEmpty());
        QVERIFY(settings.m_displayLanguage.isEmpty());
        QVERIFY(settings.m_popCloseMessage);
        QVERIFY(settings.m_autoUpdate);
        QVERIFY(settings.m_autoCloseMin);
        QVERIFY(!settings.m_showLogs);

        // The failed load made no folder, so the folder is made here before saving into it.
        QVERIFY(QDir().mkpath(path("first")));
        QVERIFY(settings.saveValues());
        QCOMPARE(m_dir.read(path("first/ProjectDatas.xml")), kDefaultsFile);
    }

    void aRoundTripKeepsEveryBoundValue()
    {
        ProgramSettings saved;
        // The file does not exist yet; the load serves only to set the path and the bindings that
        // saving needs.
        load(saved, path("roundtrip.xml"));
        // Doubled, leading and trailing spaces, non-ASCII text, XML special characters, a
        // backslash and a negative number must all come back unchanged.
        saved.m_defaultOpenPath = QStringLiteral("/home/user/My  Backups/ trailing ");
        saved.m_displayLanguage = QStringLiteral("日本語");
        saved.m_popCloseMessage = false;
        saved.m_autoUpdate = false;
        saved.m_autoCloseMin = false;
        saved.m_showLogs = true;
        saved.m_backupPath = QStringLiteral("C:\\odd & <path> \"quoted\"");
        saved.m_exportCount = -7;
        QVERIFY(saved.saveValues());

        ProgramSettings loaded;
        QVERIFY(load(loaded, path("roundtrip.xml")));
        QCOMPARE(loaded.m_defaultOpenPath, saved.m_defaultOpenPath);
        QCOMPARE(loaded.m_displayLanguage, saved.m_displayLanguage);
        QCOMPARE(loaded.m_popCloseMessage, false);
        QCOMPARE(loaded.m_autoUpdate, false);
        QCOMPARE(loaded.m_autoCloseMin, false);
        QCOMPARE(loaded.m_showLogs, true);
        QCOMPARE(loaded.m_backupPath, saved.m_backupPath);
        QCOMPARE(loaded.m_exportCount, -7);
    }

    void flagTextsAreReadLikeBooleans_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("showLogs");
        QTest::addColumn<bool>("autoUpdate");
        QTest::newRow("true") << QByteArray("COMMON") << QByteArray("true") << true << false;
        QTest::newRow("yes") << QByteArray("COMMON") << QByteArray("yes") << true << false;
        QTest::newRow("False") << QByteArray("COMMON") << QByteArray("False") << false << false;
        // The keys sit in "common", not "COMMON", so neither is found: show logs stays false and
        // auto update stays true despite its 0. Loading still reports success.
        QTest::newRow("section in lower case") << QByteArray("common") << QByteArray("1") << false << true;
    }

    void flagTextsAreReadLikeBooleans()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, value);
        QVERIFY(!m_dir.write(path("flags.xml"), settingsWithShowLogs(section, value)).isEmpty());
        ProgramSettings settings;
        QVERIFY(load(settings, path("flags.xml")));
        QTEST(settings.m_showLogs, "showLogs");
        QTEST(settings.m_autoUpdate, "autoUpdate");
    }

    void aMalformedFileLeavesTheDefaultsAndIsRewrittenWhole()
    {
        // The closing tags are cut off, so the 1 for show logs must not be taken from this file.
        QVERIFY(!m_dir.write(path("malformed.xml"), "<Root_Item><COMMON><bc_show_logs>1</bc_show_logs>").isEmpty());
        ProgramSettings settings;
        QVERIFY(!load(settings, path("malformed.xml")));
        QVERIFY(!settings.m_showLogs);
        QCOMPARE(settings.m_backupPath, QStringLiteral("/default/backup"));
        QVERIFY(settings.saveValues());
        QCOMPARE(m_dir.read(path("malformed.xml")), kDefaultsFile);
    }

    void loadingAgainResetsAndKeepsTheFirstBindings()
    {
        ProgramSettings settings;
        // The file does not exist yet; this load only sets the path and makes the first bindings.
        load(settings, path("again.xml"));
        settings.m_exportCount = 4;
        QVERIFY(settings.saveValues());
        settings.m_exportCount = 99;
        settings.m_showLogs = true;

        const QStringList keys{"sc_display_language", "sc_default_open_path", "bc_pop_close_message",
                               "bc_auto_update",      "bc_auto_close_min",    "bc_show_logs",
                               "sc_backup_path",      "ic_export_count"};
        // Binding again logs "Bind twice" once for each of the eight keys. These must be expected
        // before the load, and exactly eight must appear.
        for (int i = 0; i < keys.size(); ++i)
            QTest::ignoreMessage(QtDebugMsg, "Bind twice");
        QVERIFY(settings.loadValues());
        // The second load runs InitValues again, so 4 comes from the file and not the 99 set in
        // memory. Show logs goes back to the false that was saved.
        QCOMPARE(settings.m_initCount, 2);
        QCOMPARE(settings.m_exportCount, 4);
        QVERIFY(!settings.m_showLogs);
        QCOMPARE(settings.bindingCount(), keys.size());
    }

    void loadAppPathNamesTheFileInTheApplicationDataFolder()
    {
        ProgramSettings settings;
        // No file exists in the application data folder for this test's project name.
        QVERIFY(!settings.loadAppPath());
        QCOMPARE(settings.appPath(), QTKProjectPath::getAppDataPath() + QStringLiteral("/ProjectDatas.xml"));
        QVERIFY(settings.appPath().contains(QStringLiteral("Corvane Parlowe")));
        // Backslashes become slashes and the doubled slash is collapsed.
        settings.setAppPath(QStringLiteral("a\\b//ProjectDatas.xml"));
        QCOMPARE(settings.appPath(), QStringLiteral("a/b/ProjectDatas.xml"));
    }

    void theHolderOwnsOneSettingsObject()
    {
        QTKProjectSetting* holder = QTKProjectSetting::projectInstance();
        QCOMPARE(QTKProjectSetting::projectInstance(), holder);
        QVERIFY(holder->getProLangSetting());

        bool firstGone = false;
        auto* first = new ProgramSettings(&firstGone);
        first->setAppPath(path("holder.xml"));
        // Handing over a settings object loads it at once, so its InitValues has run once.
        holder->setProDataConfig(first);
        QCOMPARE(first->m_initCount, 1);
        for (int i = 0; i < 8; ++i)
            QTest::ignoreMessage(QtDebugMsg, "Bind twice");
        // Handing over the same object loads it again (eight rebinds, a second InitValues) and
        // does not destroy it.
        holder->setProDataConfig(first);
        QCOMPARE(holder->getProDataConfig(), first);
        QCOMPARE(first->m_initCount, 2);
        QVERIFY(!firstGone);

        bool secondGone = false;
        auto* second = new ProgramSettings(&secondGone);
        // A different object replaces the first, and the first is destroyed.
        holder->setProDataConfig(second);
        QVERIFY(firstGone);
        QCOMPARE(holder->getProDataConfig(), second);

        holder->setProDataConfig(nullptr);
        QVERIFY(secondGone);
        QCOMPARE(holder->getProDataConfig(), nullptr);
        // Replacing and clearing the object did not write its file.
        QVERIFY(!QFile::exists(path("holder.xml")));

        QTKProjectSetting::setLogFilePath(QStringLiteral("x\\logs//log.txt"));
        QCOMPARE(QTKProjectSetting::getLogFilePath(), QStringLiteral("x/logs/log.txt"));
    }

    void theSettingsFileIsWrittenWholeAtExit_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("loaded");
        // With no readable file, the helper prints the defaults: an empty language, the default
        // backup path and 0.
        QTest::newRow("no file") << QByteArray() << "|/default/backup|0";
        QTest::newRow("malformed file") << QByteArray("<Root_Item><COMMON>") << "|/default/backup|0";
        QTest::newRow("earlier file") << QByteArray("<Root_Item><COMMON><sc_display_language>Deutsch"
                                                    "</sc_display_language><bc_show_logs>0</bc_show_logs>"
                                                    "<sc_backup_path>/b</sc_backup_path></COMMON></Root_Item>")
                                      << "Deutsch|/b|0";
    }

    void theSettingsFileIsWrittenWholeAtExit()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, loaded);
        const QString file = path("exit/ProjectDatas.xml");
        QVERIFY(QDir().mkpath(path("exit")));
        // Every row uses the same file name, so any file left by an earlier row is removed first.
        QFile::remove(file);
        if (!before.isEmpty())
            QVERIFY(!m_dir.write(file, before).isEmpty());

        // The helper sets three new values after printing and then returns from main; the file is
        // read afterwards to see what the holder wrote at exit.
        QCOMPARE(runHelper(file, QStringLiteral("Français"), QStringLiteral("/new backups")), loaded);

        ProgramSettings afterExit;
        QVERIFY(load(afterExit, file));
        QCOMPARE(afterExit.m_displayLanguage, QStringLiteral("Français"));
        QCOMPARE(afterExit.m_backupPath, QStringLiteral("/new backups"));
        QVERIFY(afterExit.m_showLogs);
        // The expected file is the defaults file with the three new values in it. The file is
        // written whole, with every key, even when the earlier file held only some of them.
        QByteArray expected = kDefaultsFile;
        expected.replace("<sc_display_language />", "<sc_display_language>Français</sc_display_language>");
        expected.replace("<bc_show_logs>0", "<bc_show_logs>1");
        expected.replace("/default/backup", "/new backups");
        // Compared as text, so a mismatch shows readable XML.
        QCOMPARE(QString::fromUtf8(m_dir.read(file)), QString::fromUtf8(expected));
    }
};

// Runs every slot in declaration order under a QCoreApplication without a GUI, with initTestCase
// first.
QTEST_GUILESS_MAIN(TestAppConfigure)
#include "tst_appconfigure.moc"
