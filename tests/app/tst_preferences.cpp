/*
 * Tests the preferences dialog of MainWindow from start to finish. Each test builds a window and
 * opens the dialog through its actPreferences action. It then works the modal dialog from an
 * inspector callback until QModalDialogAnswer closes it with a named button. Afterwards the checks
 * compare the shared QProjectSetting::current() object, the window's texts and the shell settings
 * file against what OK, Cancel or Reset should leave. Nested QModalDialogAnswer objects answer the
 * message box and file chooser that the dialog opens itself. init writes a settings file before
 * every test and data row, and cleanup deletes it, so tests do not see each other's stored
 * changes.
 */
#include "MMLog.h"
#include "MainWindow.h"
#include "QModalDialogAnswer.h"
#include "QProjectSetting.h"
#include "QTKBaseButton.h"
#include "QTKCheckBox.h"
#include "QTKFontSubstitution.h"
#include "QTKLineEdit.h"
#include "QTKMenu.h"
#include "QTKMessageBox.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "QTKSDComboBox.h"
#include "ShellTestSettings.h"
#include "SUUpdater.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// Each call returns the current shared object. Values a test sets before opening the dialog are
// the ones the dialog starts from, and the ones read back after it closes.
QProjectSetting* setting()
{
    return QProjectSetting::current();
}

// Opens the preferences from the menu; the page work runs in the open dialog,
// which is then closed with the button named by closeWith.
void inPreferences(MainWindow& window, const QString& closeWith, const std::function<void(QWidget*)>& work)
{
    // The answerer is set up before trigger(), because trigger() only returns once the modal
    // dialog has closed.
    QModalDialogAnswer answer(closeWith, QStringLiteral("QPreferencesDlg"));
    answer.setInspector(work);
    window.findChild<QAction*>(QStringLiteral("actPreferences"))->trigger();
    // A failed check here returns only from this helper. QTest still records the failure, but the
    // caller's later checks also run.
    QVERIFY2(answer.answered(), qPrintable(answer.failure()));
}

void pickLanguage(QWidget* dialog, const QString& name)
{
    auto* list = dialog->findChild<QTKSDComboBox*>(QStringLiteral("cmbLanguage"));
    const int index = list->findText(name);
    QVERIFY(index >= 0);
    list->setCurrentIndex(index);
    // setCurrentIndex does not raise activated, since a combo box emits that signal only for a
    // user's choice. Emitting it here runs the dialog's handler as a real pick would.
    emit list->activated(index);
}

QString buttonText(QWidget* dialog, const char* name)
{
    return dialog->findChild<QTKBaseButton*>(QLatin1String(name))->text();
}

QTKCheckBox* box(QWidget* dialog, const char* name)
{
    return dialog->findChild<QTKCheckBox*>(QLatin1String(name));
}

// The whole path of a page's field: a long one is shortened in the field, never in its tool tip.
QString fieldText(QWidget* dialog, const char* page)
{
    return dialog->findChild<QWidget*>(QLatin1String(page))->findChild<QTKLineEdit*>(QStringLiteral("editPath"))->toolTip();
}

} // namespace

// QTEST_MAIN runs each private slot as a test. initTestCase runs once, and init and cleanup run
// around every test and every data row.
class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }

    // If the file cannot be written, the test fails before its body runs.
    void init() { QVERIFY(storeShellSettings()); }

    void cleanup() { QFile::remove(shellSettingsFile()); }

    void pickedLanguageShowsAtOnceAndOkSwitchesTheWindow()
    {
        MainWindow window;
        QCOMPARE(setting()->m_displayLanguage, QStringLiteral("English"));
        QString cancelText;
        QString pageTitle;
        // cancelText and pageTitle are read while the dialog is still open, before OK. They prove
        // a picked language applies at once.
        inPreferences(window, QStringLiteral("btnOk"), [&](QWidget* dialog) {
            QCOMPARE(buttonText(dialog, "btnCancel"), QStringLiteral("Cancel"));
            pickLanguage(dialog, QStringLiteral("Deutsch"));
            cancelText = buttonText(dialog, "btnCancel");
            // A longer word widens its button.
            auto* reset = dialog->findChild<QTKBaseButton*>("btnReset");
            QCOMPARE(reset->text(), QStringLiteral("Zurücksetzen"));
            // The reset button must be at least as wide as its text advance plus 16 pixels, so the
            // longer translated label is not clipped.
            QVERIFY(reset->width() >= reset->fontMetrics().horizontalAdvance(reset->text()) + 16);
            pageTitle = dialog->findChild<QWidget*>("GeneralWidget")->findChild<QLabel*>("labPageTitle")->text();
        });
        QCOMPARE(cancelText, QStringLiteral("Abbrechen"));
        QCOMPARE(pageTitle, QStringLiteral("Allgemein"));
        QCOMPARE(setting()->m_displayLanguage, QStringLiteral("Deutsch"));
        QCOMPARE(window.findChild<QAction*>("actPreferences")->text(), QStringLiteral("Einstellungen"));
        QCOMPARE(window.findChild<QAction*>("actSupportCenter")->text(), QStringLiteral("Support-Center"));
        // FindDirectChildrenOnly limits the search to the window's own children, so a deeper
        // widget with the same name cannot match.
        QCOMPARE(window.findChild<QWidget*>("btnClose", Qt::FindDirectChildrenOnly)->toolTip(), QStringLiteral("Schließen"));
        QStringList pageTexts;
        for (const QLabel* label : window.findChildren<QLabel*>())
            pageTexts << label->text();
        // On failure, every label text is printed joined by '|' to show what was found instead.
        QVERIFY2(pageTexts.contains(QStringLiteral("Bitte wählen Sie eine Social-App")), qPrintable(pageTexts.join('|')));
        // Written at OK, not only at exit.
        QFile file(shellSettingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Deutsch"));
    }

    void cancelKeepsLanguageAndStoresNothing()
    {
        QFile stored(shellSettingsFile());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The snapshot is taken before any window exists. The byte comparison at the end then
        // proves Cancel wrote nothing to the file.
        const QByteArray before = stored.readAll();
        stored.close();
        MainWindow window;
        inPreferences(window, QStringLiteral("btnCancel"), [](QWidget* dialog) {
            pickLanguage(dialog, QStringLiteral("Deutsch"));
            box(dialog, "chkEnableLog")->click();
        });
        QCOMPARE(setting()->m_displayLanguage, QStringLiteral("English"));
        // The language is checked both as the setting's name and as the language type, and both
        // must stay English.
        QCOMPARE(QTKProjectSetting::getLanguageType(), TK_PRO::LANG_ENGLISH);
        QCOMPARE(window.findChild<QAction*>("actPreferences")->text(), QStringLiteral("Preferences"));
        // The log switch was clicked in the dialog, so it must still be on after Cancel.
        QVERIFY(setting()->m_showLogs);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), before);
    }

    void returnAndEnterNeitherSaveNorClose()
    {
        MainWindow window;
        bool stillOpen = false;
        inPreferences(window, QStringLiteral("btnCancel"), [&](QWidget* dialog) {
            box(dialog, "chkAutoUpdate")->click();
            // Both the main Return key and the keypad Enter key are sent, and neither may accept
            // or close the dialog.
            QTest::keyClick(dialog, Qt::Key_Return);
            QTest::keyClick(dialog, Qt::Key_Enter);
            stillOpen = dialog->isVisible();
        });
        QVERIFY(stillOpen);
        // The auto-update switch was clicked, but the dialog was then cancelled, so it stays on.
        // This shows neither key stored it.
        QVERIFY(setting()->m_autoUpdate);
    }

    void reset_data()
    {
        // resetAnswer answers the confirmation box, closeWith closes the dialog, and stored says
        // whether the defaults reach the shared setting. For example, "reset, then cancel" shows
        // the defaults in the fields but keeps /srv/exports stored.
        QTest::addColumn<QString>("resetAnswer");
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<bool>("stored");
        QTest::newRow("reset refused") << "btnCancel" << "btnOk" << false;
        QTest::newRow("reset, then cancel") << "btnOk" << "btnCancel" << false;
        QTest::newRow("reset, then OK") << "btnOk" << "btnOk" << true;
    }

    void reset()
    {
        QFETCH(QString, resetAnswer);
        QFETCH(QString, closeWith);
        QFETCH(bool, stored);
        MainWindow window;
        QProjectSetting defaults;
        // A separate object filled by InitValues supplies the defaults. The shared setting is made
        // to differ in the export path and two switches. Its backup path equals the default, so it
        // must end the same in every row.
        defaults.InitValues();
        setting()->m_exportOutPath = QStringLiteral("/srv/exports");
        setting()->m_backupOutPath = defaults.m_backupOutPath;
        setting()->m_autoUpdate = false;
        setting()->m_autoOpenExport = false;
        bool resetShown = false;
        inPreferences(window, closeWith, [&](QWidget* dialog) {
            // The confirmation box is modal too, so its answerer must exist inside the dialog
            // before Reset is clicked.
            QModalDialogAnswer confirm(resetAnswer, QStringLiteral("QTKMessageBoxEx"));
            confirm.setInspector([&](QWidget* question) {
                resetShown = static_cast<QTKMessageBox*>(question)->getMessage()
                             == QStringLiteral("Are you sure to reset all the settings to default?");
            });
            QTest::mouseClick(dialog->findChild<QTKBaseButton*>("btnReset"), Qt::LeftButton);
            QVERIFY2(confirm.answered(), qPrintable(confirm.failure()));
            // The fields change only when the confirmation is accepted, whichever button later
            // closes the dialog.
            const bool reset = resetAnswer == QLatin1String("btnOk");
            QCOMPARE(fieldText(dialog, "QExportPreferWgt"), reset ? defaults.m_exportOutPath : QStringLiteral("/srv/exports"));
            QCOMPARE(box(dialog, "chkAutoUpdate")->isChecked(), reset);
            QCOMPARE(box(dialog, "chkAutoOpen")->isChecked(), reset);
        });
        QVERIFY(resetShown);
        QCOMPARE(setting()->m_exportOutPath, stored ? defaults.m_exportOutPath : QStringLiteral("/srv/exports"));
        QCOMPARE(setting()->m_autoUpdate, stored);
        QCOMPARE(setting()->m_autoOpenExport, stored);
        QCOMPARE(setting()->m_backupOutPath, defaults.m_backupOutPath);
    }

    void storedPathsShowNormalised()
    {
        MainWindow window;
        setting()->m_backupOutPath = QStringLiteral("/srv//backups\\daily/");
        QString shown;
        inPreferences(window, QStringLiteral("btnOk"), [&](QWidget* dialog) { shown = fieldText(dialog, "QBackupPreferWgt"); });
        QString normalised = QStringLiteral("/srv//backups\\daily/");
        // The expected text comes from the same formatPath call, so the test does not fix the
        // normalised form itself.
        QTKProjectPath::formatPath(normalised);
        QCOMPARE(shown, normalised);
        // Equal once normalised: OK stores nothing new.
        QCOMPARE(setting()->m_backupOutPath, QStringLiteral("/srv//backups\\daily/"));
    }

    // A folder not made yet (the default one on a fresh machine): the chooser opens at
    // its nearest existing parent, where Choose takes, and OK stores that folder.
    void chooserOpensAtTheNearestExistingFolder_data()
    {
        QTest::addColumn<QString>("missing");
        // An empty value stands for the default backup folder, which must not yet exist on this
        // machine. The other row is two levels below a new temporary folder.
        QTest::newRow("default backup folder") << QString();
        QTest::newRow("two levels missing") << QStringLiteral("not yet/backups");
    }

    void chooserOpensAtTheNearestExistingFolder()
    {
        QFETCH(QString, missing);
        MainWindow window;
        QTemporaryDir parent;
        QProjectSetting defaults;
        defaults.InitValues();
        const QString folder = missing.isEmpty() ? defaults.m_backupOutPath : parent.filePath(missing);
        // The case needs the folder absent, so an existing folder fails here and shows its path.
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        setting()->m_backupOutPath = folder;
        QString start;
        bool chooseEnabled = false;
        inPreferences(window, QStringLiteral("btnOk"), [&](QWidget* dialog) {
            // Answering "Choose" accepts the folder the chooser opened at, which is what gets
            // stored.
            QModalDialogAnswer choose(QStringLiteral("Choose"), QStringLiteral("QFileDialog"));
            choose.setInspector([&](QWidget* shown) {
                start = static_cast<QFileDialog*>(shown)->directory().absolutePath();
                chooseEnabled = QModalDialogAnswer::findButton(shown, QStringLiteral("Choose"))->isEnabled();
            });
            QTest::mouseClick(dialog->findChild<QWidget*>("QBackupPreferWgt")->findChild<QTKBaseButton*>("btnSelectFolder"),
                              Qt::LeftButton);
            QVERIFY2(choose.answered(), qPrintable(choose.failure()));
        });
        QVERIFY2(QFileInfo(start).isDir(), qPrintable(start));
        // The added '/' makes start a true ancestor of folder. For example, start "/tmp/ab" fits
        // "/tmp/ab/not yet/backups", but "/tmp/a" does not.
        QVERIFY2(folder.startsWith(start + QLatin1Char('/')), qPrintable(start));
        if (!missing.isEmpty())
            QCOMPARE(start, QDir(parent.path()).absolutePath());
        QVERIFY(chooseEnabled);
        QString stored = start;
        // OK stores the chosen folder in its formatPath form.
        QTKProjectPath::formatPath(stored);
        QCOMPARE(setting()->m_backupOutPath, stored);
    }

    void longPathsKeepBothEndsAndTheWholeFrame_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("backup") << "QBackupPreferWgt";
        QTest::newRow("export") << "QExportPreferWgt";
    }

    void longPathsKeepBothEndsAndTheWholeFrame()
    {
        QFETCH(QString, page);
        MainWindow window;
        // The path is longer than the field is wide, so the field must shorten it.
        const QString longPath = QStringLiteral("/home/mara/Documents/Phones/Archive/Kitchen iPhone/Chats of 2024/"
                                                "WhatsApp backups before the move");
        setting()->m_backupOutPath = longPath;
        setting()->m_exportOutPath = longPath;
        inPreferences(window, QStringLiteral("btnCancel"), [&](QWidget* dialog) {
            auto* pageWidget = dialog->findChild<QWidget*>(page);
            auto* field = pageWidget->findChild<QTKLineEdit*>(QStringLiteral("editPath"));
            const QString shown = field->text();
            QVERIFY2(shown.startsWith(QStringLiteral("/home/")) && shown.endsWith(QStringLiteral("the move")),
                     qPrintable(shown));
            // U+2026 is the ellipsis character. The field keeps the start and end of the path and
            // drops text from the middle.
            QVERIFY(shown.contains(QChar(0x2026)));
            // The shortened text must fit in the field with at least 50 pixels to spare.
            QVERIFY(field->fontMetrics().horizontalAdvance(shown) <= field->width() - 50);
            QCOMPARE(field->toolTip(), longPath);
            // The field's frame, bottom border included, lies inside its page.
            QVERIFY(pageWidget->rect().contains(field->geometry()));
        });
    }

    void logSwitchStopsAndRestartsTheLog()
    {
        MainWindow window;
        const QString log = QTKProjectSetting::getLogFilePath();
        // Counts the log's header lines, or gives -1 when the log cannot be opened.
        const auto headerLines = [&log]() {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? file.readAll().count("[UI] ---------------") : -1;
        };
        const int headersAtStart = headerLines();
        // Building the window writes at least one header before the dialog is opened.
        QVERIFY(headersAtStart >= 1);
        inPreferences(window, QStringLiteral("btnOk"), [](QWidget* dialog) { box(dialog, "chkEnableLog")->click(); });
        QVERIFY(!setting()->m_showLogs);
        // This line is logged while logging is off, and must not appear in the file later.
        MMLog("[UI] written while the log is off");
        // Show Logs... stays in the menu whatever the switch.
        QVERIFY(window.helpMenu()->actions().contains(window.findChild<QAction*>("actShowLogs")));
        inPreferences(window, QStringLiteral("btnOk"), [](QWidget* dialog) { box(dialog, "chkEnableLog")->click(); });
        QVERIFY(setting()->m_showLogs);
        // Turning logging back on must write exactly one new header.
        QCOMPARE(headerLines(), headersAtStart + 1);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("written while the log is off"));
    }

    void unknownStoredLanguageShowsTheFirstAndIsKept()
    {
        // This replaces the file from init with one holding a language name the dialog does not
        // list.
        QVERIFY(storeShellSettings("<sc_display_language>Klingon</sc_display_language>"));
        MainWindow window;
        QString shown;
        inPreferences(window, QStringLiteral("btnOk"), [&](QWidget* dialog) {
            shown = dialog->findChild<QTKSDComboBox*>(QStringLiteral("cmbLanguage"))->currentText();
        });
        // An unknown name shows the list's first entry, and OK with no change keeps the stored
        // name.
        QCOMPARE(shown, QStringLiteral("English"));
        QCOMPARE(setting()->m_displayLanguage, QStringLiteral("Klingon"));
    }

    void updaterIsToldOncePerStoredChange()
    {
        MainWindow window;
        // The spy records each emission from the shared updater, together with its bool argument.
        QSignalSpy told(SUUpdater::sharedUpdater(), &SUUpdater::emitAutomaticChecksChanged);
        inPreferences(window, QStringLiteral("btnOk"), [](QWidget* dialog) { box(dialog, "chkAutoUpdate")->click(); });
        // This pass changes nothing, so it must not notify the updater. That is why only two
        // signals are expected, first false and then true.
        inPreferences(window, QStringLiteral("btnOk"), [](QWidget*) {});
        inPreferences(window, QStringLiteral("btnOk"), [](QWidget* dialog) { box(dialog, "chkAutoUpdate")->click(); });
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(0).at(0).toBool(), false);
        QCOMPARE(told.at(1).at(0).toBool(), true);
        QVERIFY(setting()->m_autoUpdate);
    }

    void exportSwitchSendsItsAnalyticsLabel_data()
    {
        QTest::addColumn<bool>("storedOn");
        QTest::addColumn<QString>("label");
        // A stored value of true is switched off by the click and sends Set_Folder_1. A stored
        // false is switched on and sends Set_Folder_0.
        QTest::newRow("switched off") << true << "Set_Folder_1";
        QTest::newRow("switched on") << false << "Set_Folder_0";
    }

    void exportSwitchSendsItsAnalyticsLabel()
    {
        QFETCH(bool, storedOn);
        QFETCH(QString, label);
        MainWindow window;
        setting()->m_autoOpenExport = storedOn;
        // ignoreMessage expects this debug line and keeps it out of the output. If the line is
        // never emitted, QTest fails the test.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("QGAInfoDelegate::sendInfo 29 \"%1\"").arg(label)));
        inPreferences(window, QStringLiteral("btnOk"), [](QWidget* dialog) { box(dialog, "chkAutoOpen")->click(); });
        QCOMPARE(setting()->m_autoOpenExport, !storedOn);
    }
};

// QTEST_MAIN creates the QApplication the widgets need, then runs every test slot.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
