/*
 * Tests the start-up configuration. This covers how the settings object reads and writes its XML
 * file in the app data folder, falls back to defaults for missing or unusable values, and moves
 * unreadable or linked files aside under a ".bad" name. It also covers the product identity and
 * message-box look that QInitProject sets, and the machine identifier and analytics client id. The
 * helpers build the settings path, write raw bytes into the file, load a fresh setting, and read
 * back what a save wrote. initTestCase must run InitProject first, because the paths come from the
 * product name. cleanup deletes the file and any set-aside copies, so each test starts with no
 * file.
 */
#include "QAnalyticsIdentity.h"
#include "QInitProject.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QTKBaseButton.h"
#include "QTKMessageBox.h"
#include "QTKMessageBoxOption.h"
#include "QTKProjectPath.h"
#include "QTKProjectPlatform.h"
#include "QTKProjectSetting.h"
#include "QTKTranslator.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// The grey expected for disabled text in message boxes.
const QColor textGrey(57, 57, 57);
// The blue expected for normal message-box button text.
const QColor accentBlue(39, 130, 225);

QString settingsPath()
{
    return QTKProjectPath::getAppDataPath() + QStringLiteral("/ProjectDatas.xml");
}

// The leaf starts with a slash. For example, documents("/backup") gives the product's folder under
// Documents with "/backup" appended, which is the default backup and open folder.
QString documents(const char* leaf)
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Corvane Parlowe")
           + QLatin1String(leaf);
}

// Truncates any earlier file, so the settings file holds exactly these bytes.
void writeSettings(const QByteArray& content)
{
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Calls loadAppPath before loadValues, the order every test here relies on.
std::unique_ptr<QProjectSetting> loadedSetting()
{
    auto setting = std::make_unique<QProjectSetting>();
    setting->loadAppPath();
    setting->loadValues();
    return setting;
}

// Returns an empty array when no file exists, so the contains() checks simply fail.
QByteArray savedFile()
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestShellSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Paths are built from the product name, as at start-up.
        QInitProject::InitProject(nullptr);

    }

    void cleanup()
    {
        // Runs after each test function and each data row. The "*.bad*" pattern also matches
        // numbered copies such as ".bad.1".
        QFile::remove(settingsPath());
        for (const QString& aside : QDir(QTKProjectPath::getAppDataPath()).entryList({QStringLiteral("*.bad*")}))
            QFile::remove(QTKProjectPath::getAppDataPath() + QLatin1Char('/') + aside);
    }

    void withoutAFileEveryKeyHasItsDefault()
    {
        auto setting = loadedSetting();
        // With no file, every member holds its default: folders under Documents, an empty
        // language, and the boolean options on.
        QVERIFY(!setting->isLoadedFromFile());
        QCOMPARE(setting->m_backupOutPath, documents("/backup"));
        QCOMPARE(setting->m_defaultOpenPath, documents("/backup"));
        QCOMPARE(setting->m_exportOutPath, documents("/export"));
        QVERIFY(setting->m_autoOpenExport);
        QVERIFY(setting->m_displayLanguage.isEmpty());
        QVERIFY(setting->m_popCloseMessage && setting->m_autoUpdate && setting->m_autoCloseMin);
        QVERIFY(setting->m_showLogs);

        // Saving writes every key with its default, but for the values the
        // release provides, which a later release may change.
        QVERIFY(setting->saveValues());
        const QByteArray saved = savedFile();
        for (const char* key : {"sc_default_open_path", "sc_display_language", "bc_pop_close_message", "bc_auto_update",
                                "bc_auto_close_min", "bc_show_logs", "sc_backup_out_path", "sc_export_out_path",
                                "bc_auto_open_export", "sc_ga_client_suffix"}) {
            // Only the opening tag is searched for, so these checks test that a key is present,
            // not its value.
            QVERIFY2(saved.contains(QByteArray("<") + key), key);
        }
        // Keys whose values come with the build are left out of the file while they are unchanged.
        for (const char* key : {"sc_ga_measurement_id", "sc_ga_api_secret", "sc_ga_endpoint", "sc_web_api_host",
                                "sc_update_feed_url"}) {
            QVERIFY2(!saved.contains(QByteArray("<") + key), key);
        }
        // A reload finds the file, and the API secret still comes back, from the build default
        // since the file never held it.
        const auto reread = loadedSetting();
        QVERIFY(reread->isLoadedFromFile());
        QCOMPARE(reread->m_exportOutPath, documents("/export"));
        QCOMPARE(reread->m_gaApiSecret, QStringLiteral("t-KD3v-WQPZM8ran5e2xfy"));
    }

    void releaseValuesAreWrittenOnlyWhenChanged_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("measurement id") << "sc_ga_measurement_id";
        QTest::newRow("API secret") << "sc_ga_api_secret";
        QTest::newRow("analytics endpoint") << "sc_ga_endpoint";
        QTest::newRow("web host") << "sc_web_api_host";
        QTest::newRow("update feed") << "sc_update_feed_url";
    }

    // A file written by an older build held the values of its day: read once,
    // they are dropped at the next save when they are this build's own, and
    // kept when the user (or an administrator) set others.
    void releaseValuesAreWrittenOnlyWhenChanged()
    {
        QFETCH(QString, key);
        // value points at the member this row's key is read into, so the steps below stay the same
        // for all five keys.
        auto setting = loadedSetting();
        QString* value = nullptr;
        if (key == QLatin1String("sc_ga_measurement_id"))
            value = &setting->m_gaMeasurementId;
        else if (key == QLatin1String("sc_ga_api_secret"))
            value = &setting->m_gaApiSecret;
        else if (key == QLatin1String("sc_ga_endpoint"))
            value = &setting->m_gaEndpoint;
        else if (key == QLatin1String("sc_web_api_host"))
            value = &setting->m_webApiHost;
        else
            value = &setting->m_updateFeedUrl;
        // Copied before the file is written, so it holds the build's own value.
        const QString buildValue = *value;
        const QString open = QLatin1Char('<') + key + QLatin1Char('>');
        // The file holds only this key, with exactly the build's value.
        writeSettings("<?xml version=\"1.0\"?>\n<Root_Item><COMMON>" + open.toUtf8() + buildValue.toUtf8() + "</"
                      + key.toUtf8() + "></COMMON></Root_Item>\n");
        setting->loadValues();
        QCOMPARE(*value, buildValue);
        QVERIFY(setting->saveValues());
        // Because the loaded value equals the build's own, the save leaves the key out.
        QVERIFY(!savedFile().contains(open.toUtf8()));

        *value = QStringLiteral("https://mirror.example.org/x");
        // A changed value differs from the build's, so the save writes it under its tag and a
        // reload reads it back.
        QVERIFY(setting->saveValues());
        QVERIFY(savedFile().contains((open + *value).toUtf8()));
        setting->loadValues();
        QCOMPARE(*value, QStringLiteral("https://mirror.example.org/x"));
    }

    // The save never writes into what a link planted at the settings file
    // points at: the link is moved aside and a file of our own takes its place.
    void aLinkAtTheSettingsFileIsLeftAlone()
    {
        // The link target lives in a temporary folder outside app data, which is removed with the
        // folder.
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not yours");
        }
        auto setting = loadedSetting();
        // The link at the settings path is created after loading, so it takes effect only at the
        // save.
        QVERIFY(QFile::link(target, settingsPath()));
        setting->m_exportOutPath = QStringLiteral("/srv/out");
        QVERIFY(setting->saveValues());
        QFile precious(target);
        QVERIFY(precious.open(QIODevice::ReadOnly));
        // The save leaves the link target's content unchanged.
        QCOMPARE(precious.readAll(), QByteArray("not yours"));
        QVERIFY(!QFileInfo(settingsPath()).isSymLink());
        QVERIFY(savedFile().contains("<sc_export_out_path>/srv/out</sc_export_out_path>"));
        // The link itself is renamed to the path plus ".bad" and still points at the target.
        QCOMPARE(QFileInfo(settingsPath() + QStringLiteral(".bad")).symLinkTarget(), target);
        // The new settings file grants no read permission to group or others.
        QCOMPARE(QFileInfo(settingsPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    void oneStoredKeyLeavesTheOthersAtTheirDefaults()
    {
        // A file holding only the export folder.
        writeSettings("<?xml version=\"1.0\"?>\n<Root_Item><COMMON><sc_export_out_path>/srv/out</sc_export_out_path>"
                      "</COMMON></Root_Item>\n");
        auto setting = loadedSetting();
        QVERIFY(setting->isLoadedFromFile());
        QCOMPARE(setting->m_exportOutPath, QStringLiteral("/srv/out"));
        QCOMPARE(setting->m_backupOutPath, documents("/backup"));
        QCOMPARE(setting->m_defaultOpenPath, documents("/backup"));
        QVERIFY(setting->m_autoOpenExport && setting->m_autoUpdate);
        // Keys missing from the file keep the build's values.
        QCOMPARE(setting->m_gaMeasurementId, QStringLiteral("G-M3XV8TLB5C"));
        QCOMPARE(setting->m_gaClientSuffix, QStringLiteral("97636"));
        // A readable file is not moved aside, so the set-aside path stays empty.
        QVERIFY(setting->setAsidePath().isEmpty());
    }

    void folderSettingsThatNameNoFolderTakeTheirDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        // 4005 characters are kept and 5005 are refused, so the length limit lies between them.
        QTest::newRow("a long export folder that fits") << "sc_export_out_path" << "/srv/" + QString(4000, 'x') << true;
        QTest::newRow("an export folder past a path") << "sc_export_out_path" << "/srv/" + QString(5000, 'x') << false;
        // 1401 characters of a wide letter, fewer than the 4005 kept above, are still refused, so
        // the limit is not a plain character count.
        QTest::newRow("wide letters past a path") << "sc_export_out_path" << "/" + QString(1400, QChar(0x5B57)) << false;
        // 1 << 20 is 1048576 characters, plus the leading slash.
        QTest::newRow("a planted megabyte") << "sc_backup_out_path" << "/" + QString(1 << 20, 'y') << false;
        // Relative values are refused however short they are.
        QTest::newRow("a relative export folder") << "sc_export_out_path" << "exports" << false;
        QTest::newRow("a relative open folder") << "sc_default_open_path" << "../up" << false;
    }

    void folderSettingsThatNameNoFolderTakeTheirDefault()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        writeSettings("<?xml version=\"1.0\"?>\n<Root_Item><COMMON><" + key.toUtf8() + ">" + stored.toUtf8() + "</"
                      + key.toUtf8() + "></COMMON></Root_Item>\n");
        auto setting = loadedSetting();
        QVERIFY(setting->isLoadedFromFile());
        // Maps each key to the member it loads into, so the row's key selects what to check.
        const QMap<QString, QString> folders = {{"sc_export_out_path", setting->m_exportOutPath},
                                                {"sc_backup_out_path", setting->m_backupOutPath},
                                                {"sc_default_open_path", setting->m_defaultOpenPath}};
        const QString fallback = key == "sc_export_out_path" ? documents("/export") : documents("/backup");
        // For example, the row with 5005 characters expects the export default and the log entry
        // "sc_export_out_path (5005 characters)".
        QCOMPARE(folders.value(key), kept ? stored : fallback);
        // What the log will say: the key and its length, never the text.
        QCOMPARE(setting->unusableFolders(),
                 kept ? QStringList() : QStringList{QString("%1 (%2 characters)").arg(key).arg(stored.size())});
    }

    void folderSettingWithANulTakesItsDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("export folder") << "sc_export_out_path";
        QTest::newRow("backup folder") << "sc_backup_out_path";
        QTest::newRow("open folder") << "sc_default_open_path";
    }

    // The system would stop the path at the NUL and name another folder.
    void folderSettingWithANulTakesItsDefault()
    {
        QFETCH(QString, key);
        // &#0; is the XML character reference for NUL. The value "/srv/out", NUL, "/x" is 8 + 1 +
        // 2 = 11 characters, hence the 11 below.
        writeSettings("<?xml version=\"1.0\"?>\n<Root_Item><COMMON><" + key.toUtf8() + ">/srv/out&#0;/x</"
                      + key.toUtf8() + "></COMMON></Root_Item>\n");
        auto setting = loadedSetting();
        const QMap<QString, QString> folders = {{"sc_export_out_path", setting->m_exportOutPath},
                                                {"sc_backup_out_path", setting->m_backupOutPath},
                                                {"sc_default_open_path", setting->m_defaultOpenPath}};
        QCOMPARE(folders.value(key), key == "sc_export_out_path" ? documents("/export") : documents("/backup"));
        QCOMPARE(setting->unusableFolders(), QStringList{QString("%1 (11 characters)").arg(key)});
    }

    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("keptAside");
        // A truncated file and non-XML bytes are both moved aside. An empty file is read as having
        // no settings and is left where it is.
        QTest::newRow("cut short") << QByteArray("<Root_Item><COMMON><bc_auto_update>0</bc_au") << true;
        QTest::newRow("not XML") << QByteArray("\x01\x02 binary") << true;
        QTest::newRow("empty file") << QByteArray() << false;
    }

    void unreadableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, keptAside);
        writeSettings(content);
        // A copy from an earlier failure is never overwritten.
        writeSettings(content);
        // A ".bad" copy already exists, so the new copy must take the next free name, ".bad.1".
        QFile::copy(settingsPath(), settingsPath() + QStringLiteral(".bad"));

        auto setting = loadedSetting();
        // A file that cannot be read counts as not loaded, and every key keeps its default.
        QVERIFY(!setting->isLoadedFromFile());
        QVERIFY(setting->m_autoUpdate);
        QCOMPARE(setting->m_exportOutPath, documents("/export"));
        if (keptAside) {
            QCOMPARE(setting->setAsidePath(), settingsPath() + QStringLiteral(".bad.1"));
            QFile aside(setting->setAsidePath());
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), content);
            // The bad file is moved rather than copied, so nothing stays at the settings path.
            QVERIFY(!QFile::exists(settingsPath()));
        } else {
            QVERIFY(setting->setAsidePath().isEmpty());
        }
    }

    void identityNamesTheProduct()
    {
        // InitProject takes its font from this widget; the check below expects 17 px.
        QWidget widget;
        QFont font(QStringLiteral("helvetica neue"));
        font.setPixelSize(17);
        widget.setFont(font);
        QInitProject::InitProject(&widget);
        QProjectConfig* config = QProjectConfig::getProjectConfig();
        QCOMPARE(config->companyName(), QStringLiteral("Corvane"));
        QCOMPARE(config->projectName(), QStringLiteral("Corvane Parlowe"));
        QCOMPARE(config->projectShortName(), QStringLiteral("Parlowe"));
        QCOMPARE(config->getTransparentMargins(), QMargins(8, 8, 8, 8));
        QCOMPARE(config->dlgTop(), 22);
        QCOMPARE(config->dlgBottom(), 50);
        QCOMPARE(config->font().pixelSize(), 17);

        // Without a widget the names are set again and the font stays.
        config->setProjectName(QStringLiteral("other"));
        // Called without a widget, InitProject restores the names but keeps the 17 px font from
        // the earlier call.
        QInitProject::InitProject(nullptr);
        QCOMPARE(config->projectName(), QStringLiteral("Corvane Parlowe"));
        QCOMPARE(config->font().pixelSize(), 17);
    }

    void messageBoxesTakeTheProductLook()
    {
        // The callback is cleared before InitMessageBox, so the box gets the options that
        // InitMessageBox itself sets.
        QInitProject::MessageBoxOptionCallback(nullptr);
        QInitProject::InitMessageBox();
        QTKMessageBox box(nullptr);
        const QTKMessageBoxOption option = box.getMessageBoxOption();
        QCOMPARE(option.buttonTextColors.normal, accentBlue);
        QCOMPARE(option.buttonTextColors.hover, QColor(Qt::white));
        QCOMPARE(option.defaultButtonTextColors.normal, QColor(Qt::white));
        QVERIFY(option.defaultButtonImage.endsWith(QStringLiteral("/image/common/btn_common.png")));
        QCOMPARE(option.messageFont.pixelSize(), 14);
        QCOMPARE(option.titleFont.pixelSize(), 13);
        QCOMPARE(option.palette.color(QPalette::Disabled, QPalette::Text), textGrey);
        QCOMPARE(option.titleBandHeight, 10);
        QCOMPARE(option.bottomBandHeight, 60);
        QCOMPARE(option.iconRaise, 0);
        QCOMPARE(option.buttonPlacement, 1);
        QVERIFY(!option.closeEnabled);
        QCOMPARE(option.fixedWidth, 316);
        QVERIFY(!option.reserved && !option.keepProjectTitle);

        box.setMessage(QStringLiteral("Short."));
        box.show();
        // The close button exists and is shown, but it is disabled because closeEnabled is false.
        QVERIFY(box.closeButton());
        QVERIFY(!box.closeButton()->isHidden());
        QVERIFY(!box.closeButton()->isEnabled());
        // The width stays fixed at 316 px even for a short message.
        QCOMPARE(box.width(), 316);
    }

    void messageBoxWordsFollowTheLanguage()
    {
        QInitProject::InitMessageBox();
        QTKTranslator translator;
        QVERIFY(translator.loadFile(QTKProjectPath::getResourcePath(QStringLiteral("/Language/Translate.xml"))));
        // The German translator is installed only while the first box is built, so each box keeps
        // the words of the language active when it was constructed.
        translator.setCurLanguage(TK_PRO::LANG_GERMAN);
        QCoreApplication::installTranslator(&translator);
        QTKMessageBox german(nullptr);
        QCoreApplication::removeTranslator(&translator);
        QTKMessageBox english(nullptr);
        QCOMPARE(german.getMessageBoxOption().cancelText, QStringLiteral("Abbrechen"));
        QCOMPARE(english.getMessageBoxOption().cancelText, QStringLiteral("Cancel"));
        QCOMPARE(english.getMessageBoxOption().okText, QStringLiteral("OK"));
    }

    void machineIdentifierIsStableAndHidesTheMachineId()
    {
        const QByteArray id = QTKProjectPlatform::machineIdentifier();
        // 32 bytes long, and the same on a second call.
        QCOMPARE(id.size(), 32);
        QCOMPARE(QTKProjectPlatform::machineIdentifier(), id);
        QFile machineId(QStringLiteral("/etc/machine-id"));
        // If the system's machine id can be read, the identifier must not appear in it verbatim.
        if (machineId.open(QIODevice::ReadOnly))
            QVERIFY(!machineId.readAll().contains(id));

        QProjectSetting setting;
        // InitValues fills in defaults without reading a file. The client id joins the given
        // prefix and the suffix with "+", giving "abc+555".
        setting.InitValues();
        setting.m_gaClientSuffix = QStringLiteral("555");
        QCOMPARE(QAnalyticsIdentity::fromSettings(setting, QStringLiteral("abc")).clientId, QStringLiteral("abc+555"));
    }
};

QTEST_MAIN(TestShellSettings)
#include "tst_shellsettings.moc"
