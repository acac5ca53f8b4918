/*
 * Tests QTKProjectPath: slash formatting, the resource folder beside the executable's folder, the
 * app data folder named by project name and version, the document and temp folders named by
 * prefix, short-name and fixed-name rules, and the fallback when a folder cannot be made. Config
 * and path options are process-wide statics, so init releases the shared config and resets every
 * path option before each test; otherwise one test's setting would carry into the next.
 */
#include "QProjectConfig.h"
#include "QTKProjectPath.h"

#include <QDir>
#include <QStandardPaths>
#include <QtTest>

class TestProjectPath : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QProjectConfig::releaseProjectConfig();
        QProjectConfig::getProjectConfig()->setProjectName(QStringLiteral("Corvane Parlowe"));
        QProjectConfig::getProjectConfig()->setProjectShortName(QStringLiteral("Parlowe"));
        QTKProjectPath::setResourcePathPrefix(QString());
        QTKProjectPath::setUseProjectShortName(false);
        QTKProjectPath::setFixProjectName(QString());
        QTKProjectPath::setCommonPathPrefix(QString());
    }

    void formatPath_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Backslashes become slashes and each doubled slash is collapsed once, in one pass:
        // "a///b" and "a////b" both end as "a//b", and x\a\\b becomes x/a/b.
        QTest::newRow("backslashes and doubles") << "x\\a\\\\b" << "x/a/b";
        QTest::newRow("three slashes, one pass") << "a///b" << "a//b";
        QTest::newRow("four slashes, one pass") << "a////b" << "a//b";
        QTest::newRow("clean") << "/home/u/file.txt" << "/home/u/file.txt";
    }

    void formatPath()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The path is rewritten in place.
        QTKProjectPath::formatPath(input);
        QCOMPARE(input, expected);
    }

    void resourcePathLiesBesideTheExecutableFolder()
    {
        // The resource root is the parent of the executable's folder plus /Resources; the
        // application dir path returned is that parent, with a trailing slash.
        QDir exeDir(QCoreApplication::applicationDirPath());
        exeDir.cdUp();
        const QString root = exeDir.absolutePath() + QStringLiteral("/Resources");
        QCOMPARE(QTKProjectPath::getResourcePath(), root);
        QCOMPARE(QTKProjectPath::getResourcePath(QStringLiteral("/image/x.png")), root + "/image/x.png");
        QCOMPARE(QTKProjectPath::getApplicationDirPath(), exeDir.absolutePath() + "/");
        QTKProjectPath::setResourcePathPrefix(QStringLiteral("p"));
        // The prefix is inserted between the root and the given sub path.
        QCOMPARE(QTKProjectPath::getResourcePath(QStringLiteral("/x.png")), root + "/p/x.png");
    }

    void appDataFolderIsTheProductFolderUnderTheDataParent()
    {
        // The writable data location ends in the app's own folder; cutting at the last slash
        // leaves its parent, where the product folder is expected.
        QString parent = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
        parent.truncate(parent.lastIndexOf('/'));
        // Checks the data parent lies under XDG_DATA_HOME, so the folders made below land in the
        // test's environment.
        QVERIFY(parent.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));

        const QString path = QTKProjectPath::getAppDataPath();
        QCOMPARE(path, parent + "/Corvane Parlowe");
        // Asking for the path makes the folder; the log file path given here ignores its arguments
        // and is that same folder.
        QVERIFY(QDir(path).exists());
        QCOMPARE(QTKProjectPath::getLogFilePath("any", "thing"), path);

        // A version name is appended after a space.
        QProjectConfig::getProjectConfig()->setProjectVersionName(QStringLiteral("2.0"));
        QCOMPARE(QTKProjectPath::getAppDataPath(), parent + "/Corvane Parlowe 2.0");
    }

    void folderNameRules()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(documents.startsWith(QDir::homePath()));
        // A given name goes straight under Documents; with none, the project name is used, then
        // the short name once switched on, then the fixed name, which overrides both.
        QCOMPARE(QTKProjectPath::getDocumentPath(QStringLiteral("Out")), documents + "/Out");
        QCOMPARE(QTKProjectPath::getDocumentPath(), documents + "/Corvane Parlowe");

        QTKProjectPath::setUseProjectShortName(true);
        QCOMPARE(QTKProjectPath::getDocumentPath(), documents + "/Parlowe");
        QTKProjectPath::setFixProjectName(QStringLiteral("Fixed"));
        QCOMPARE(QTKProjectPath::getDocumentPath(), documents + "/Fixed");

        QTKProjectPath::setCommonPathPrefix(QStringLiteral("Common"));
        // The common prefix comes between the temp location and the name.
        QCOMPARE(QTKProjectPath::getTempSavePath(),
                 QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/Common/Fixed");
    }

    void folderThatCannotBeMadeFallsBackToTheBase()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QDir().mkpath(documents);
        // A file named Blocked stands where a folder would have to be made, so Blocked/Inner
        // cannot be made and the Documents folder itself is returned.
        QFile blocker(documents + "/Blocked");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(QTKProjectPath::getDocumentPath(QStringLiteral("Blocked/Inner")), documents);
    }

    void releaseRestoresTheDefaults()
    {
        QProjectConfig* config = QProjectConfig::getProjectConfig();
        // setTransparentMargins gives all four sides the same value; after release, a fresh config
        // has the defaults again: 22 and 50 for top and bottom, no margins and no project name.
        config->setDlgTopAndBottom(1, 2);
        config->setTransparentMargins(8);
        QCOMPARE(config->getTransparentMargins(), QMargins(8, 8, 8, 8));
        QProjectConfig::releaseProjectConfig();
        config = QProjectConfig::getProjectConfig();
        QCOMPARE(config->dlgTop(), 22);
        QCOMPARE(config->dlgBottom(), 50);
        QCOMPARE(config->getTransparentMargins(), QMargins());
        QVERIFY(config->projectName().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProjectPath)
#include "tst_projectpath.moc"
