/*
 * Tests the base start page against a simulated-device lab: its unlock, trust, find-my and app
 * checks with their prompts, display names and the device combo, its message boxes, the making and
 * clean-up of backup folders, and the password dialog. Each test builds its own StartPageLab and
 * page, gives the page the lab's listener and calls the page's handlers directly.
 * QModalDialogAnswer and PromptWatcher answer the modal boxes those handlers open, so each answer
 * is set up before the blocking call. m_subject sets the app type for pages attached to it, and
 * every page is detached from it before going away.
 */
#include "EventWait.h"
#include "QBaseStartWgt.h"
#include "QCheckPasswordDlg.h"
#include "QPasswordEdit.h"
#include "QEngineDefine.h"
#include "LocalHttpServer.h"
#include "QIDeviceTypeParser.h"
#include "QTKGAManager.h"
#include "QModalDialogAnswer.h"
#include "QNoteMessageBox.h"
#include "QProjectSetting.h"
#include "QShowComboBox.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "QTextMessageBox.h"
#include "StartPageLab.h"
#include "ravel_device_sim.h"

#include <QDateTime>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The udid of the phone most tests add. act() addresses the simulator with it, so the prompts it
// answers must belong to this phone.
const char* const kPhone = "START-PHONE";

// What the test does with a prompt the first time it shows.
enum class Answer { Fix, Close, Unplug };

// Fix clears the fact behind the prompt's kind: it unlocks, trusts or turns the find-my flag off.
// Close dismisses the prompt without fixing anything, and Unplug removes the phone. A failed
// QVERIFY returns only from act.
void act(Answer answer, QDialog* prompt, const QString& kind)
{
    const QByteArray udid(kPhone);
    switch (answer) {
    case Answer::Fix:
        if (kind == QLatin1String("unlock"))
            QVERIFY(devt_sim_set_locked(udid, false));
        else if (kind == QLatin1String("trust"))
            QVERIFY(devt_sim_set_trusted(udid, true));
        else
            QVERIFY(devt_sim_set_find_my(udid, false));
        break;
    case Answer::Close:
        prompt->close();
        break;
    case Answer::Unplug:
        QVERIFY(devt_sim_unplug(udid));
        break;
    }
}

} // namespace

// QTest::addColumn needs Answer registered as a meta-type to hold it in a data column.
Q_DECLARE_METATYPE(Answer)

class tst_StartPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void checks_data();
    void checks();
    void displayNames_data();
    void displayNames();
    void nameCacheAndComboSelectionSurviveUnplug();
    void overwriteBoxAndItsBackUpLink();
    void sizeBoxAsksForLoginAndSpace();
    void missingAppIsReportedWithEscapedName();
    void disconnectWhileRunningStopsAndTellsOnce();
    void backupPathIsAppAndTime();
    void failedRunTakesBackOnlyWhatItMade_data();
    void failedRunTakesBackOnlyWhatItMade();
    void passwordRequestWhileTheDialogShowsIsIgnored();

private:
    AppChoice m_subject;
};

void tst_StartPage::initTestCase()
{
    QTKFontSubstitution::install();
    QIDeviceTypeParser::iDeviceTypeParser()->parserFile(
        QTKProjectPath::getResourcePath(QStringLiteral("/devicetypes.xml")));
    // Pages attached to m_subject read the app type set here. backupPathIsAppAndTime switches it
    // and sets it back.
    m_subject.setAppType(Wat_Ui::WhatsApp);
}

void tst_StartPage::checks_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QJsonObject>("facts");
    QTest::addColumn<bool>("knownDevice");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<bool>("result");

    // Empty facts leave the simulator's defaults, which the rows with state 0 treat as usable.
    const QJsonObject ready;
    const QJsonObject locked{{"locked", true}};
    const QJsonObject untrusted{{"trusted", false}};
    const QJsonObject lockedUntrusted{{"locked", true}, {"trusted", false}};
    const QJsonObject findMy{{"findMy", true}};
    const QStringList none;
    const QStringList unlock{"unlock"};
    const QStringList trust{"trust"};
    const QStringList fmi{"find my"};

    // Connection states -1 (unknown id), 0 usable, 1 locked, 2 not trusted.
    QTest::newRow("unlocked: -1") << "unlocked" << ready << false << Answer::Fix << none << false;
    QTest::newRow("unlocked: 0") << "unlocked" << ready << true << Answer::Fix << none << true;
    QTest::newRow("unlocked: 2, no prompt") << "unlocked" << untrusted << true << Answer::Fix << none << false;
    QTest::newRow("unlocked: 1, unlocked") << "unlocked" << locked << true << Answer::Fix << unlock << true;
    QTest::newRow("unlocked: 1, prompt closed") << "unlocked" << locked << true << Answer::Close << unlock << false;
    QTest::newRow("unlocked: 1, unplugged") << "unlocked" << locked << true << Answer::Unplug << unlock << false;
    QTest::newRow("trust: -1") << "trust" << ready << false << Answer::Fix << none << false;
    QTest::newRow("trust: 0") << "trust" << ready << true << Answer::Fix << none << true;
    QTest::newRow("trust: 2, trusted") << "trust" << untrusted << true << Answer::Fix << trust << true;
    QTest::newRow("trust: 2, prompt closed") << "trust" << untrusted << true << Answer::Close << trust << false;
    QTest::newRow("trust: 2, unplugged") << "trust" << untrusted << true << Answer::Unplug << trust << false;
    QTest::newRow("trust: 1, unlocked") << "trust" << locked << true << Answer::Fix << unlock << true;
    // The phone is both locked and untrusted, so the trust check first shows the unlock prompt;
    // act clears that fact, and the check then shows the trust prompt, which act also clears. Both
    // kinds are recorded in order and the check passes.
    QTest::newRow("trust: 1 and 2, both fixed")
        << "trust" << lockedUntrusted << true << Answer::Fix << QStringList{"unlock", "trust"} << true;
    QTest::newRow("trust: 1, prompt closed") << "trust" << locked << true << Answer::Close << unlock << false;
    QTest::newRow("find my: off") << "find my" << ready << true << Answer::Fix << none << true;
    QTest::newRow("find my: switched off") << "find my" << findMy << true << Answer::Fix << fmi << true;
    QTest::newRow("find my: prompt closed") << "find my" << findMy << true << Answer::Close << fmi << false;
    QTest::newRow("find my: unplugged") << "find my" << findMy << true << Answer::Unplug << fmi << false;
}

// Every check answers with the device's state after its prompt, whatever ended the wait.
void tst_StartPage::checks()
{
    QFETCH(QString, check);
    QFETCH(QJsonObject, facts);
    QFETCH(bool, knownDevice);
    QFETCH(Answer, answer);
    QFETCH(QStringList, prompts);
    QFETCH(bool, result);

    StartPageLab lab;
    QVERIFY(lab.addIPhone(kPhone, facts));
    QBaseStartWgt page;
    page.setDeviectListener(&lab.listener());
    // For unknown-id rows the page receives an id the listener does not know, so no prompt may
    // appear and the check fails.
    const QString id = knownDevice ? lab.idOf(kPhone) : QStringLiteral("0xdeadbeef");
    QVERIFY(!id.isEmpty());

    PromptWatcher watcher([&](QDialog* prompt, const QString& kind) { act(answer, prompt, kind); });
    bool passed = false;
    if (check == QLatin1String("unlocked"))
        passed = page.onDeviceUnlocked(id);
    else if (check == QLatin1String("trust"))
        passed = page.onDeviceTrust(id);
    else
        passed = page.onFindMyIphone(id);
    QCOMPARE(watcher.seen(), prompts);
    QCOMPARE(passed, result);
    // Any top-level widget that PromptWatcher recognises as a prompt must be hidden by now,
    // whatever answer ended its wait.
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!PromptWatcher::kindOf(qobject_cast<QDialog*>(widget)).isEmpty() ? !widget->isVisible() : true,
                 "a prompt stayed up after its check");
}

void tst_StartPage::displayNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("productType");
    QTest::addColumn<QString>("expected");
    const QString longName = QStringLiteral("Mara's iPhone with a name that goes on and on until nobody reads it");
    QTest::newRow("name and model") << "Mara's iPhone" << "iPhone14,5" << "Mara's iPhone(iPhone 13)";
    QTest::newRow("no model") << "Mara's iPhone" << "" << "Mara's iPhone";
    QTest::newRow("no name") << "" << "iPhone14,5" << "(iPhone 13)";
    QTest::newRow("neither") << "" << "" << "Unknown";
    // Only this row is wider than the 380 px limit, so it takes the elided branch.
    QTest::newRow("too wide") << longName << "iPhone14,5" << longName + "(iPhone 13)";
}

void tst_StartPage::displayNames()
{
    QFETCH(QString, name);
    QFETCH(QString, productType);
    QFETCH(QString, expected);

    StartPageLab lab;
    QVERIFY(lab.addIPhone(kPhone, {{"name", name}, {"productType", productType}}));
    QBaseStartWgt page;
    page.setDeviectListener(&lab.listener());

    QFont font(QStringLiteral("helvetica neue"));
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    const QString shown = page.getDeviceName(lab.idOf(kPhone));
    // The test measures with a 13 px font against a 380 px limit. A name that fits must match
    // exactly. A wider one must contain an ellipsis character, keep the first four characters and
    // the closing bracket of the model, and fit within 380 px.
    if (metrics.horizontalAdvance(expected) > 380) {
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.startsWith(expected.left(4)));
        QVERIFY(shown.endsWith(QStringLiteral("13)")));
        QVERIFY(metrics.horizontalAdvance(shown) <= 380);
    } else {
        QCOMPARE(shown, expected);
    }
    // The combo's first item shows the same text that getDeviceName returns.
    QCOMPARE(page.deviceCombo()->itemText(0), shown);
}

// An unplugged device keeps its last name; re-plugging keeps the chosen device chosen.
void tst_StartPage::nameCacheAndComboSelectionSurviveUnplug()
{
    StartPageLab lab;
    QBaseStartWgt page;
    page.setDeviectListener(&lab.listener());
    // With no device yet, nothing is chosen and the combo draws its placeholder text.
    QCOMPARE(page.deviceCombo()->currentIndex(), -1);
    QCOMPARE(page.deviceCombo()->drawText(), QStringLiteral("Connect your device"));

    QVERIFY(lab.addIPhone(QStringLiteral("FIRST"), {{"name", "First"}}));
    QVERIFY(lab.addIPhone(QStringLiteral("SECOND"), {{"name", "Second"}}));
    const QString second = lab.idOf(QStringLiteral("SECOND"));
    // Devices reach the combo through listener events, so the count is awaited rather than read at
    // once.
    WAIT_FOR_COMPARE(page.deviceCombo()->count(), 2);
    page.deviceCombo()->setCurrentIndex(page.deviceCombo()->findData(second));
    QCOMPARE(page.deviceCombo()->drawText(), QStringLiteral("Second(iPhone 13)"));

    QVERIFY(lab.unplug(QStringLiteral("SECOND")));
    WAIT_FOR_COMPARE(page.deviceCombo()->count(), 1);
    // The name stays cached after the device leaves, and the combo falls back to the one remaining
    // item at index 0.
    QCOMPARE(page.getDeviceName(second), QStringLiteral("Second(iPhone 13)"));
    QCOMPARE(page.deviceCombo()->currentIndex(), 0);

    QVERIFY(lab.plug(QStringLiteral("SECOND")));
    WAIT_FOR_COMPARE(page.deviceCombo()->count(), 2);
    // The first device was chosen while the second was away.
    QCOMPARE(page.deviceCombo()->currentData().toString(), lab.idOf(QStringLiteral("FIRST")));
    page.deviceCombo()->setCurrentIndex(page.deviceCombo()->findData(second));
    QVERIFY(lab.unplug(QStringLiteral("FIRST")));
    QVERIFY(lab.plug(QStringLiteral("FIRST")));
    WAIT_FOR_COMPARE(page.deviceCombo()->count(), 2);
    QCOMPARE(page.deviceCombo()->currentData().toString(), second);
}

void tst_StartPage::overwriteBoxAndItsBackUpLink()
{
    StartPageLab lab;
    // The name carries markup, which must appear escaped in the box text, not rendered.
    QVERIFY(lab.addIPhone(kPhone, {{"name", "<b>x</b>"}}));
    QBaseStartWgt page;
    m_subject.attach(&page);
    page.setDeviectListener(&lab.listener());
    const QString id = lab.idOf(kPhone);
    QSignalSpy jumps(&page, &QBaseStartWgt::emitJumpToBackup);

    {
        QModalDialogAnswer answer(QStringLiteral("Continue"));
        answer.setInspector([](QWidget* dialog) {
            auto* box = qobject_cast<QNoteMessageBox*>(dialog);
            QVERIFY(box);
            QCOMPARE(box->messageLabel()->text(),
                     QStringLiteral("WhatsApp data on <a style='color: #2782e1;'>&lt;b&gt;x&lt;/b&gt;(iPhone 13)</a> "
                                    "will be overwritten, sure to continue?"));
            QVERIFY(box->noteLabel()->text().contains(
                QStringLiteral("<a style='color: #2782e1;' href = LINK_BACK_UP>back up</a> WhatsApp data first.")));
            QCOMPARE(box->getPolicyBtn(QTKStandardDialog::PolicyCancel)->text(), QStringLiteral("Cancel"));
        });
        // Answering Continue makes the handler return true; Cancel in the next block makes it
        // return false.
        QVERIFY(page.onShowCoverData(id));
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    }
    {
        QModalDialogAnswer answer(QStringLiteral("Cancel"));
        QVERIFY(!page.onShowCoverData(id));
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    }
    // The "back up" link closes the box, refuses and asks for the Backup function.
    bool closedByLink = false;
    // The timer fires inside the modal loop that onShowCoverData starts. Any visible modal is
    // taken, and clicking its link must close the box at once, before the handler returns false.
    QTimer::singleShot(50, &page, [&] {
        QWidget* box = QModalDialogAnswer::findModal(QString());
        QVERIFY(qobject_cast<QNoteMessageBox*>(box));
        emit static_cast<QNoteMessageBox*>(box)->noteLabel()->linkActivated(QStringLiteral("LINK_BACK_UP"));
        closedByLink = !box->isVisible();
    });
    QVERIFY(!page.onShowCoverData(id));
    QVERIFY(closedByLink);
    QCOMPARE(jumps.count(), 1);
    m_subject.detach(&page);
}

void tst_StartPage::sizeBoxAsksForLoginAndSpace()
{
    // The page is a child of an unshown 1000×700 window, which sizes the box it opens.
    QWidget window;
    window.resize(1000, 700);
    auto* page = new QBaseStartWgt(&window);
    m_subject.attach(page);
    QModalDialogAnswer answer(QStringLiteral("Logged In"));
    answer.setInspector([](QWidget* dialog) {
        auto* box = qobject_cast<QNoteMessageBox*>(dialog);
        QVERIFY(box);
        // The only way out of the box is Logged In: the Cancel button is either absent or hidden.
        QVERIFY(box->getPolicyBtn(QTKStandardDialog::PolicyCancel) == nullptr
                || box->getPolicyBtn(QTKStandardDialog::PolicyCancel)->isHidden());
        QCOMPARE(box->messageLabel()->text(),
                 QStringLiteral("Please log into WhatsApp on the destination device, otherwise the restored data "
                                "will be invisible."));
        QVERIFY(box->noteLabel()->text().contains(QStringLiteral("#2782e1")));
        QVERIFY(box->noteLabel()->text().contains(QStringLiteral("(about <a")));
        // The size closes its bracket: no ")" left to begin a line of its own.
        QVERIFY(box->noteLabel()->text().contains(QStringLiteral("</a>) on the destination device.")));
    });
    // 3 * 1024 * 1024 = 3145728 bytes, the size shown in the note's link.
    QVERIFY(page->onShowDataSize(3 * 1024 * 1024));
    QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    m_subject.detach(page);
}

void tst_StartPage::missingAppIsReportedWithEscapedName()
{
    StartPageLab lab;
    // Only another app is installed, so the app check fails and shows its box.
    QVERIFY(lab.addIPhone(kPhone, {{"name", "<i>Jo</i>"}, {"installedApps", QJsonArray{"jp.naver.line"}}}));
    QBaseStartWgt page;
    m_subject.attach(&page);
    page.setDeviectListener(&lab.listener());
    const QString id = lab.idOf(kPhone);

    // The message is reported to analytics.
    qputenv("PARLOWE_ANALYTICS", "1");
    LocalHttpServer server;
    // A local server stands in for the collect endpoint and answers 204 with no headers or body.
    server.setReply("/mp/collect", {204, {}, {}, {}});
    QTKGAManager* analytics = QTKGAManager::GAManager();
    analytics->initGaConfigId("machine", "Corvane Parlowe", QString(), "G-TEST", "secret", QString());
    analytics->setCollectEndpoint(server.url(QString()));
    analytics->loadGAConfigureFile(QTKProjectPath::getResourcePath(QStringLiteral("/GAConfigure.dat")));

    QString shown;
    {
        QModalDialogAnswer answer(QStringLiteral("btnOk"));
        answer.setInspector([&](QWidget* dialog) {
            auto* box = qobject_cast<QTextMessageBox*>(dialog);
            QVERIFY(box);
            shown = box->messageLabel()->text();
        });
        QVERIFY(!page.onDeviceInstallApp(id));
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    }
    // Exactly one request must arrive, and its body must carry the event name for a missing app.
    QVERIFY(server.waitForRequests(1));
    QVERIFY(server.requests().first().body.contains("Device_App_Not_Installed"));
    QTKGAManager::releaseGAManager();
    qputenv("PARLOWE_ANALYTICS", "0");
    QCOMPARE(shown, QStringLiteral("WhatsApp is not detected on your <a style='color: #2782e1;'>"
                                   "&lt;i&gt;Jo&lt;/i&gt;(iPhone 13)</a>. Please install it first."));

    // Installing the app while the message is up makes the check pass.
    QModalDialogAnswer answer(QStringLiteral("btnOk"));
    // Installing the app while the box is up makes the handler pass. The check after the box
    // closes sees the new list.
    answer.setInspector([](QWidget*) {
        const char* const apps[] = {"net.whatsapp.WhatsApp"};
        QVERIFY(devt_sim_set_installed_apps(kPhone, apps, 1));
    });
    QVERIFY(page.onDeviceInstallApp(id));
    m_subject.detach(&page);
}

// Only the device the running job uses counts; the job is stopped and the message shows once.
void tst_StartPage::disconnectWhileRunningStopsAndTellsOnce()
{
    // The subclass fakes a running job by setting the protected running flag and current device
    // directly, without any engine.
    class RunningPage : public QBaseStartWgt
    {
    public:
        void run(const QString& udid)
        {
            m_running = true;
            m_curDevice = udid;
        }
        int stops = 0;
        // Counts stops and requires each one to be a disconnect, not a user stop, before running
        // the base behaviour.
        void StopOperate(bool byUser) override
        {
            ++stops;
            QVERIFY(!byUser);
            QBaseStartWgt::StopOperate(byUser);
        }
    };

    StartPageLab lab;
    QVERIFY(lab.addIPhone(kPhone, {{"name", "Mara"}}));
    QVERIFY(lab.addIPhone(QStringLiteral("OTHER"), {{"name", "Other"}}));
    RunningPage page;
    page.setDeviectListener(&lab.listener());
    page.run(lab.idOf(kPhone));

    // Unplugging a device the job does not use must not stop it. processEvents lets the listener's
    // notice arrive first.
    QVERIFY(lab.unplug(QStringLiteral("OTHER")));
    QCoreApplication::processEvents();
    QCOMPARE(page.stops, 0);

    QModalDialogAnswer answer(QStringLiteral("btnOk"));
    QString shown;
    answer.setInspector([&](QWidget* dialog) { shown = qobject_cast<QTextMessageBox*>(dialog)->messageLabel()->text(); });
    QVERIFY(lab.unplug(kPhone));
    // The stop and the one message come from unplugging the job's own device. The answer is
    // awaited because the box appears asynchronously.
    WAIT_FOR(answer.answered());
    QCOMPARE(page.stops, 1);
    QVERIFY(!page.isRuning());
    QCOMPARE(shown, QStringLiteral("The device <a style='color: #2782e1;'>Mara(iPhone 13)</a> is disconnected. "
                                   "Please connect and try again."));
}

void tst_StartPage::backupPathIsAppAndTime()
{
    QTemporaryDir root;
    // Installs a fresh setting whose backup output root is this test's temporary folder.
    auto* setting = new QProjectSetting;
    QTKProjectSetting::projectInstance()->setProDataConfig(setting);
    setting->m_backupOutPath = root.path();

    QBaseStartWgt page;
    m_subject.attach(&page);
    m_subject.setAppType(Wat_Ui::WhatsAppBusiness);
    const QString path = page.getBackupPath();
    m_subject.setAppType(Wat_Ui::WhatsApp);
    m_subject.detach(&page);

    // The path must be the app type's folder under the root, followed by a yyyy-MM-dd hh-mm-ss
    // name, and getBackupPath must already have created it.
    const QRegularExpression shape(QRegularExpression::escape(root.path() + "/WhatsApp Business/")
                                   + QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d$"));
    QVERIFY2(shape.match(path).hasMatch(), qPrintable(path));
    QVERIFY(QFileInfo(path).isDir());
}

void tst_StartPage::failedRunTakesBackOnlyWhatItMade_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("discard");
    // What stands at the backup path before the run (or, for a swap, after it made its folders).
    QTest::newRow("first backup") << "nothing" << false;
    QTest::newRow("first backup, its files discarded") << "nothing" << true;
    QTest::newRow("app folder holds another backup") << "other backup" << false;
    QTest::newRow("run folder made by someone before") << "run folder" << true;
    QTest::newRow("empty folder swapped in") << "swapped folder" << false;
    QTest::newRow("link swapped in for the app folder") << "app link" << false;
    QTest::newRow("link swapped in, files discarded") << "app link" << true;
}

// A failed run's clean-up goes by the folders it held since its own mkdir made
// them: the backup root, what was there before and anything swapped in stay.
void tst_StartPage::failedRunTakesBackOnlyWhatItMade()
{
    QFETCH(QString, before);
    QFETCH(bool, discard);
    QTemporaryDir work;
    const QString root = work.filePath("backups");
    const QString app = root + "/WhatsApp";
    const QString elsewhere = work.filePath("elsewhere");
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QDir().mkpath(elsewhere));
    auto* setting = new QProjectSetting;
    QTKProjectSetting::projectInstance()->setProDataConfig(setting);
    setting->m_backupOutPath = root;
    // Succeeds only if the file opens and all four bytes are written.
    const auto write = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("kept") == 4;
    };
    if (before == "other backup") {
        QVERIFY(QDir().mkpath(app + "/2020-01-01 00-00-00"));
        QVERIFY(write(app + "/2020-01-01 00-00-00/Manifest.db"));
    }
    if (before == "run folder") {
        // The run's name is its second: every name of the next few is taken, with a file of another's.
        const QDateTime now = QDateTime::currentDateTime();
        // Eleven names, from one second before now to nine after, are made, each holding a file
        // the run did not write. The run's name must land on one of them, and that file must
        // survive the discard.
        for (int second = -1; second < 10; ++second) {
            const QString taken = app + "/" + now.addSecs(second).toString("yyyy-MM-dd hh-mm-ss");
            QVERIFY(QDir().mkpath(taken));
            QVERIFY(write(taken + "/theirs"));
        }
    }
    QBaseStartWgt page;
    m_subject.attach(&page);
    m_subject.setAppType(Wat_Ui::WhatsApp);
    const QString path = page.getBackupPath();
    m_subject.detach(&page);
    QVERIFY(QFileInfo(path).isDir());
    // The run's folder name is kept so the app-link case can make the same name in the other
    // place.
    const QString run = QFileInfo(path).fileName();
    QString kept;
    // The run's own folder is moved away and an empty one the run did not make is put in its
    // place. dropEmptyBackupPath must leave the new one.
    if (before == "swapped folder") {
        QVERIFY(QDir().rename(path, path + ".moved"));
        QVERIFY(QDir().mkdir(path));
        kept = path;
    } else if (before == "app link") {
        QVERIFY(QDir().rename(app, app + ".moved"));
        QVERIFY(QDir().mkpath(elsewhere + "/" + run));
        QVERIFY(write(elsewhere + "/" + run + "/victim"));
        QVERIFY(QFile::link(elsewhere, app));
        kept = elsewhere + "/" + run + "/victim";
    } else if (before == "run folder") {
        kept = path + "/theirs";
    } else {
        // The run's own file, which a discard takes along.
        QVERIFY(write(path + "/partial"));
    }
    // discardBackupPath removes the run's folders together with what the run wrote.
    // dropEmptyBackupPath removes only folders left empty.
    if (discard)
        page.discardBackupPath(path);
    else
        page.dropEmptyBackupPath(path);
    // The backup root existed before the run, so it must stay in every case.
    QVERIFY(QFileInfo(root).isDir());
    if (!kept.isEmpty())
        QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
    // With nothing there before, a discard also removes the app folder the run made. A drop keeps
    // it because the run folder holds a file.
    if (before == "nothing")
        QCOMPARE(QFileInfo::exists(app), !discard);
    if (before == "other backup") {
        QVERIFY(QFileInfo::exists(app + "/2020-01-01 00-00-00/Manifest.db"));
        // The run folder is not empty, so dropping must keep it next to the earlier backup.
        QVERIFY(QFileInfo::exists(path + "/partial"));
    }
    // On a discard, the folder the run made is taken back even though it now sits under the moved
    // app folder.
    if (before == "app link" && discard)
        QVERIFY(!QFileInfo::exists(app + ".moved/" + run));
}

void tst_StartPage::passwordRequestWhileTheDialogShowsIsIgnored()
{
    // The subclass exposes the protected passwordDlg. It records each answer and the text typed at
    // the moment of the answer.
    class AnsweringPage : public QBaseStartWgt
    {
    public:
        using QBaseStartWgt::passwordDlg;
        QList<int> answers;
        QString typed;
        void onSynchronizerPassword(int result) override
        {
            answers.append(result);
            typed = passwordDlg()->password();
        }
    };

    AnsweringPage page;
    page.onBackupPassword(QStringLiteral("0x1"));
    QPointer<QCheckPasswordDlg> first = page.passwordDlg();
    QVERIFY(first && first->isVisible());
    // A second request while the dialog is visible must keep the same dialog and open no other.
    page.onBackupPassword(QStringLiteral("0x1"));
    QCOMPARE(page.passwordDlg(), first.data());

    QTest::keyClicks(first->passwordEdit(), QStringLiteral("demo1234"));
    QTest::mouseClick(first->okButton(), Qt::LeftButton);
    // OK gives answer 1 with the typed text.
    QCOMPARE(page.answers, QList<int>{1});
    QCOMPARE(page.typed, QStringLiteral("demo1234"));

    // A later request gets a new dialog.
    page.onBackupPassword(QStringLiteral("0x1"));
    QVERIFY(page.passwordDlg() && page.passwordDlg()->isVisible());
    // The later request replaced the first dialog, and the QPointer shows the first one was
    // destroyed.
    QVERIFY(first.isNull());
    page.passwordDlg()->close();
    // Closing the dialog without OK gives answer 0.
    QCOMPARE(page.answers, (QList<int>{1, 0}));
}

QTEST_MAIN(tst_StartPage)
#include "tst_startpage.moc"
