/*
 * Tests the page switcher QMainWidget against a simulated device lab. It covers the home page
 * layout for each project and which app value each card reports. It checks how choosing apps and
 * functions changes the work state and sends analytics events to a local HTTP server, and how the
 * restore and export lists keep or move their chosen backup. It also checks when the history file
 * is written. Helpers find buttons by caption or by the user variant the function bar sets, read
 * the history with QDomDocument and read the selected row. Backup folders are made under a
 * temporary directory owned by the test object; cleanup deletes the history and switches analytics
 * off after each test.
 */
#include "EventWait.h"
#include "BackupFolderFixture.h"
#include "LocalHttpServer.h"
#include "QBackupChunk.h"
#include "QBackupFileListWgt.h"
#include "QBackupFileSortModel.h"
#include "QBackupInitWgt.h"
#include "QFileModel.h"
#include "QBackupHistoryManager.h"
#include "QBackupStartWgt.h"
#include "QBackupSuccessWgt.h"
#include "QFunctionVBarWgt.h"
#include "QGAInfoDelegate.h"
#include "QHomeWidget.h"
#include "QInitProject.h"
#include "QMainWidget.h"
#include "QTKBaseButton.h"
#include "QTKDataTableView.h"
#include "QTKFontSubstitution.h"
#include "QTKGAManager.h"
#include "QTKProjectPath.h"
#include "QExportStartWgt.h"
#include "QRestoreStartWgt.h"
#include "QTransferInitWgt.h"
#include "QTransferStartWgt.h"
#include "QTransferObserver.h"
#include "SimulatedDeviceLab.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every home layout check resizes to this size, so the positions below work out against 1020 x
// 650.
const QSize kHomeSize(1020, 650);

// Counts how often the subject told it of a new app.
class AppProbe : public QTransferObserver
{
public:
    // Each notification from the subject adds one, so a test can tell how many times the chosen
    // app really changed.
    void updateToChange() override { ++notified; }
    int notified = 0;
};

QString historyFile()
{
    // The file the history manager reads and writes. Tests seed it with writeHistory and inspect
    // it directly.
    return QTKProjectPath::getAppDataPath() + QStringLiteral("/BackupHistory.xml");
}

QTKBaseButton* appButton(QHomeWidget& home, const QString& caption)
{
    // Searches all descendants and returns the first whose text equals the caption exactly, or
    // nullptr when none does.
    for (QTKBaseButton* button : home.findChildren<QTKBaseButton*>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

// The bar's function button of that type, or its home button for -1.
QTKBaseButton* barButton(QFunctionVBarWgt* bar, int type)
{
    for (QTKBaseButton* button : bar->findChildren<QTKBaseButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A null user variant marks the home button. Function buttons carry their type as an int,
        // so a type of -1 selects only the home button.
        const bool home = button->getUserVariant().isNull();
        if ((type < 0 && home) || (!home && button->getUserVariant().toInt() == type))
            return button;
    }
    return nullptr;
}

QString eventNameOf(const LocalHttpServer::Request& hit)
{
    // The JSON body's "events" array is read for the name of its first event, the one each request
    // sent here is checked for.
    const QJsonObject body = QJsonDocument::fromJson(hit.body).object();
    return body.value("events").toArray().first().toObject().value("name").toString();
}

// The backup paths "BackupHistory.xml" holds, in file order.
QStringList historyPaths()
{
    QFile file(historyFile());
    QDomDocument document;
    // A missing or malformed file yields the single entry "unreadable", so list comparisons fail
    // loudly instead of matching an empty history.
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return {QStringLiteral("unreadable")};
    QStringList paths;
    // elementsByTagName walks the whole tree in document order, so the result keeps the file's
    // order.
    const QDomNodeList items = document.documentElement().elementsByTagName("Item");
    for (int i = 0; i < items.size(); ++i)
        paths << items.at(i).toElement().attribute("backup_path");
    return paths;
}

// The value of an attribute of the history's item of the backup path; empty when there is none.
QString historyAttribute(const QString& backupPath, const QString& name)
{
    QFile file(historyFile());
    QDomDocument document;
    // Returns empty when the file is unreadable, when no item matches and when the attribute is
    // absent. A comparison with "1" treats all three alike.
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return QString();
    const QDomNodeList items = document.documentElement().elementsByTagName("Item");
    for (int i = 0; i < items.size(); ++i) {
        const QDomElement item = items.at(i).toElement();
        // The first item whose backup_path equals the argument gives the value; later duplicates
        // are ignored.
        if (item.attribute("backup_path") == backupPath)
            return item.attribute(name);
    }
    return QString();
}

QString chosenName(QBackupFileFunctionWgt* flow)
{
    // dynamic_cast yields null both when nothing is selected and when the selection is not a
    // QBackupChunk. Either way the name comes back empty.
    const auto* chosen = dynamic_cast<const QBackupChunk*>(flow->fileListWgt()->getSelectChunk());
    return chosen ? QString::fromStdString(chosen->getName()) : QString();
}

// Analytics on, with test identifiers and the program's event table, sent to the server.
void sendAnalyticsTo(LocalHttpServer& server)
{
    // Collect posts get a 204 reply with no body, which the analytics client accepts as sent.
    server.setReply("/mp/collect", {204, {}, {}, {}});
    qputenv("PARLOWE_ANALYTICS", "1");
    // Points the environment at the local server's base URL, so no event leaves the machine.
    qputenv("PARLOWE_ANALYTICS_ENDPOINT", server.url(QString()).toUtf8());
    QTKGAManager* analytics = QTKGAManager::GAManager();
    // Fixed test identifiers, so requests reaching the server can be told apart from the program's
    // own configuration.
    analytics->initGaConfigId("machine+97636", "Corvane Parlowe", QString(), "G-TESTSWITCH1", "test-secret", QString());
    // The endpoint is set on the manager itself as well as in the environment.
    analytics->setCollectEndpoint(server.url(QString()));
    // Loads the program's event table from resources. The table decides the event names, such as
    // "Function_Backup", that the tests expect.
    analytics->loadGAConfigureFile(QTKProjectPath::getResourcePath("/GAConfigure.dat"));
}

} // namespace

// Fixture for the page switcher tests. m_backups lives as long as this object, so folders made in
// one test stay until the whole run ends and are removed with the object.
class tst_PageSwitcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void allAppsHomePageLayout();
    void whatsAppProjectShowsTitlesAndOneRow();
    void pressedButtonNamesItsApp_data();
    void pressedButtonNamesItsApp();
    void choosingAnAppNotifiesOnceAndSendsItsEvent();
    void functionBarSwitchesFlowsAndGoesHome();
    void restoreAndExportOpenOnTheBackupList_data();
    void restoreAndExportOpenOnTheBackupList();
    void aNewBackupIsListedAndChosenFromItsSuccessPage_data();
    void aNewBackupIsListedAndChosenFromItsSuccessPage();
    void aTransfersBackupIsListedWhenTheTransferEnds();
    void theChoiceStaysThroughHome_data();
    void theChoiceStaysThroughHome();
    void fileDataHoldsTheChosenAppsBackupsThatExist();
    void historyIsWrittenAtCloseAndWhenABackupIsAdded();
    void historyIsWrittenWhenABackupIsFoundDamaged();
    void lineProjectHasNoHomePage();

private:
    void writeHistory(const QStringList& items);
    QString makeBackupFolder(const QString& name);

    QTemporaryDir m_backups;
};

void tst_PageSwitcher::initTestCase()
{
    QTKFontSubstitution::install();
    QInitProject::InitProject(nullptr);
    // Creates the app-data folder up front, so writeHistory and the history manager can create
    // their file in it.
    QDir().mkpath(QTKProjectPath::getAppDataPath());
}

void tst_PageSwitcher::cleanup()
{
    // Each test seeds its own history, so records from the previous test must not carry over.
    QFile::remove(historyFile());
    // No test but the one with its own server may reach a network.
    QTKGAManager::releaseGAManager();
    qunsetenv("PARLOWE_ANALYTICS_ENDPOINT");
    // Analytics stays off for the next test unless it calls sendAnalyticsTo itself.
    qputenv("PARLOWE_ANALYTICS", "0");
}

QString tst_PageSwitcher::makeBackupFolder(const QString& name)
{
    // Real folders are needed because records whose folder does not exist are left out of the
    // lists; see fileDataHoldsTheChosenAppsBackupsThatExist.
    const QString path = m_backups.filePath(name);
    QDir().mkpath(path);
    return path;
}

void tst_PageSwitcher::writeHistory(const QStringList& items)
{
    QFile file(historyFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Items are written verbatim between the root tags. An empty list leaves an empty root, which
    // is a history with no records.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n");
    for (const QString& item : items)
        file.write(item.toUtf8() + '\n');
    file.write("</Root>\n");
}

void tst_PageSwitcher::allAppsHomePageLayout()
{
    // The all-apps project shows five cards and hides every title label.
    QHomeWidget home(Wat_Ui::Project_AllApps);
    home.resize(kHomeSize);
    home.show();
    for (QLabel* title : home.findChildren<QLabel*>())
        QVERIFY(title->isHidden());

    QTKBaseButton* whatsApp = appButton(home, "WhatsApp");
    QTKBaseButton* business = appButton(home, "WhatsApp Business");
    QTKBaseButton* line = appButton(home, "LINE");
    QTKBaseButton* kik = appButton(home, "Kik");
    QTKBaseButton* viber = appButton(home, "Viber");
    for (QTKBaseButton* button : {whatsApp, business, line, kik, viber}) {
        QVERIFY(button);
        QVERIFY(button->isVisible());
        // Each card's text area runs the card's full width, from y 172 to 231.
        QCOMPARE(button->textRect(), QRect(QPoint(0, 172), QPoint(button->width() - 1, 231)));
    }
    // The top row sits 72 pixels down, with 55-pixel side margins. The right-hand card mirrors the
    // left: x = 1020 - width - 55.
    QCOMPARE(whatsApp->pos(), QPoint(55, 72));
    QCOMPARE(business->pos(), QPoint(kHomeSize.width() - business->width() - 55, 72));
    // The lower row sits 60 pixels above the bottom. A card 200 high gives y = 650 - 200 - 60 =
    // 390.
    const int lowerY = kHomeSize.height() - line->height() - 60;
    QCOMPARE(line->pos(), QPoint(55, lowerY));
    // The middle card is centred: with a width of 200, x = 510 - 100 = 410.
    QCOMPARE(kik->pos(), QPoint(kHomeSize.width() / 2 - kik->width() / 2, lowerY));
    QCOMPARE(viber->pos(), QPoint(kHomeSize.width() - viber->width() - 55, lowerY));
    // The large cards on top, no card overlapping another.
    QVERIFY(whatsApp->width() > line->width());
    QVERIFY(whatsApp->geometry().bottom() < lowerY);
    QVERIFY(line->geometry().right() < kik->x() && kik->geometry().right() < viber->x());
    QVERIFY(whatsApp->geometry().right() < business->x());
}

void tst_PageSwitcher::whatsAppProjectShowsTitlesAndOneRow()
{
    QHomeWidget home(Wat_Ui::Project_WhatsApp);
    home.resize(kHomeSize);
    home.show();
    const QList<QTKBaseButton*> buttons = home.findChildren<QTKBaseButton*>();
    // The project offers only its own two cards.
    QCOMPARE(buttons.size(), 2);
    QTKBaseButton* whatsApp = appButton(home, "WhatsApp");
    QTKBaseButton* business = appButton(home, "WhatsApp Business");
    QVERIFY(whatsApp && business);
    QCOMPARE(whatsApp->y(), business->y());
    // The second card starts 20 pixels after the first card's last column.
    QCOMPARE(business->x(), whatsApp->geometry().right() + 1 + 20);
    // The row is centred.
    const int leftGap = whatsApp->x();
    // The right gap counts from the last pixel column, 1019. An odd leftover lets the two gaps
    // differ by one.
    const int rightGap = kHomeSize.width() - 1 - business->geometry().right();
    QVERIFY(qAbs(leftGap - rightGap) <= 1);

    QStringList shown;
    for (QLabel* label : home.findChildren<QLabel*>())
        if (label->isVisible())
            shown << label->text();
    // Exactly two labels are visible, and one of them is the prompt to pick an app.
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown.contains("Please Select A Social App"));
}

void tst_PageSwitcher::pressedButtonNamesItsApp_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("app");
    // The values 1, 2, 4, 8 and 16 are distinct bits. History items use the same values as
    // app_type, and 3 = 1 + 2 lists a record under both of the first two apps.
    QTest::newRow("WhatsApp") << "WhatsApp" << 1;
    QTest::newRow("WhatsApp Business") << "WhatsApp Business" << 2;
    QTest::newRow("Kik") << "Kik" << 4;
    QTest::newRow("LINE") << "LINE" << 8;
    QTest::newRow("Viber") << "Viber" << 16;
}

void tst_PageSwitcher::pressedButtonNamesItsApp()
{
    QFETCH(QString, caption);
    QFETCH(int, app);
    QHomeWidget home(Wat_Ui::Project_AllApps);
    home.resize(kHomeSize);
    home.show();
    QSignalSpy chosen(&home, &QHomeWidget::emitSelectedApp);
    QTest::mouseClick(appButton(home, caption), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    // The signal's argument arrives as a QVariant holding RecoveryAppType; it is converted to int
    // before comparing.
    QCOMPARE(int(chosen.first().first().value<Wat_Ui::RecoveryAppType>()), app);
}

void tst_PageSwitcher::choosingAnAppNotifiesOnceAndSendsItsEvent()
{
    SimulatedDeviceLab lab;
    LocalHttpServer server;
    // Analytics is set up before the switcher exists, so the very first card click is sent to this
    // server.
    sendAnalyticsTo(server);

    QMainWidget switcher(Wat_Ui::Project_AllApps);
    switcher.resize(kHomeSize);
    switcher.show();
    AppProbe probe;
    // The probe is declared after the switcher and is destroyed first, so it is detached at the
    // end while both are still alive.
    switcher.attach(&probe);
    QSignalSpy homeViews(&switcher, &QMainWidget::emitShowHomeView);
    auto* home = switcher.findChild<QHomeWidget*>();
    QVERIFY(home && home->isVisible());
    QCOMPARE(switcher.currentWorkState(), int(QMainWidget::WorkHome));

    QTest::mouseClick(appButton(*home, "WhatsApp"), Qt::LeftButton);
    // One notification for the first choice; the probe then reports app 1, the card's value.
    QCOMPARE(probe.notified, 1);
    QCOMPARE(probe.getAppType(), 1);
    QCOMPARE(probe.getProjectType(), 2);
    QCOMPARE(switcher.currentWorkState(), int(QMainWidget::WorkTransfer));
    QVERIFY(home->isHidden());
    auto* transfer = switcher.findChild<QTransferStartWgt*>();
    QVERIFY(transfer->isVisible());
    // The transfer page opens in its start state, carrying the chosen app.
    QCOMPARE(transfer->transferState(), int(QTransferStartWgt::TransferStart));
    QCOMPARE(transfer->getAppType(), 1);
    QCOMPARE(homeViews.count(), 1);
    // The signal's argument is false when leaving home and true on return.
    QCOMPARE(homeViews.first().first().toBool(), false);
    // Events are posted asynchronously, so the test waits for the server to receive each one
    // before reading it.
    QVERIFY(server.waitForRequests(1));
    QCOMPARE(eventNameOf(server.requests().at(0)), QStringLiteral("Home_App_WhatsApp"));

    // Back home and the same app again: the event again, no second notify.
    switcher.onBackToHome();
    QVERIFY(home->isVisible());
    QCOMPARE(homeViews.last().first().toBool(), true);
    QTest::mouseClick(appButton(*home, "WhatsApp"), Qt::LeftButton);
    // Choosing the same app again sends no second notification, though its event is still sent, as
    // the next checks show.
    QCOMPARE(probe.notified, 1);
    QCOMPARE(switcher.currentWorkState(), int(QMainWidget::WorkTransfer));
    QVERIFY(server.waitForRequests(2));
    QCOMPARE(eventNameOf(server.requests().at(1)), QStringLiteral("Home_App_WhatsApp"));

    switcher.onBackToHome();
    QTest::mouseClick(appButton(*home, "Viber"), Qt::LeftButton);
    // A different app notifies again, raising the count to 2 with app 16.
    QCOMPARE(probe.notified, 2);
    QCOMPARE(probe.getAppType(), 16);
    QVERIFY(server.waitForRequests(3));
    QCOMPARE(eventNameOf(server.requests().at(2)), QStringLiteral("Home_App_Viber"));
    switcher.detach(&probe);
}

void tst_PageSwitcher::functionBarSwitchesFlowsAndGoesHome()
{
    SimulatedDeviceLab lab;
    QMainWidget switcher(Wat_Ui::Project_AllApps);
    switcher.resize(kHomeSize);
    switcher.show();
    // The app is chosen before analytics is turned on, so its event never reaches this server.
    // Request 0 is therefore the first bar click.
    switcher.onSelectAppChange(Wat_Ui::Kik);
    LocalHttpServer server;
    sendAnalyticsTo(server);
    auto* transfer = switcher.findChild<QTransferStartWgt*>();
    auto* backup = switcher.findChild<QBackupStartWgt*>();
    // Flows sit 10 pixels in from each side and end 10 pixels above the bottom: 1000 x 640 inside
    // 1020 x 650.
    QCOMPARE(transfer->geometry(), QRect(10, 0, kHomeSize.width() - 20, kHomeSize.height() - 10));
    // The backup page already carries app 4 while it is still hidden.
    QCOMPARE(backup->getAppType(), 4);

    QTest::mouseClick(barButton(transfer->getVBarWgt(), Wat_Ui::Function_Backup), Qt::LeftButton);
    QCOMPARE(switcher.currentWorkState(), int(QMainWidget::WorkBackup));
    QVERIFY(backup->isVisible() && transfer->isHidden());
    QCOMPARE(backup->backupState(), int(QBackupStartWgt::BackupStart));

    QTest::mouseClick(barButton(backup->getVBarWgt(), Wat_Ui::Function_Transfer), Qt::LeftButton);
    QCOMPARE(switcher.currentWorkState(), int(QMainWidget::WorkTransfer));
    QVERIFY(transfer->isVisible() && backup->isHidden());
    QVERIFY(server.waitForRequests(2));
    QCOMPARE(eventNameOf(server.requests().at(0)), QStringLiteral("Function_Backup"));
    QCOMPARE(eventNameOf(server.requests().at(1)), QStringLiteral("Function_Transfer"));

    // Created only now, so the spy counts just the home click.
    QSignalSpy homeViews(&switcher, &QMainWidget::emitShowHomeView);
    QTest::mouseClick(barButton(transfer->getVBarWgt(), -1), Qt::LeftButton);
    QCOMPARE(switcher.currentWorkState(), int(QMainWidget::WorkHome));
    QVERIFY(switcher.findChild<QHomeWidget*>()->isVisible() && transfer->isHidden());
    QCOMPARE(homeViews.count(), 1);
    QCOMPARE(homeViews.first().first().toBool(), true);
}

void tst_PageSwitcher::restoreAndExportOpenOnTheBackupList_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("workState");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    // Each row pairs a function with its work state, the list's title, which links the app name,
    // and the start button's caption.
    QTest::newRow("restore") << int(Wat_Ui::Function_Restore) << int(QMainWidget::WorkRestore)
                             << "Restore <a style='color: #2782e1;'>Kik</a> data to device" << "Restore to Device";
    QTest::newRow("export") << int(Wat_Ui::Function_Export) << int(QMainWidget::WorkExport)
                            << "Export <a style='color: #2782e1;'>Kik</a> data to computer" << "Export to Computer";
}

void tst_PageSwitcher::restoreAndExportOpenOnTheBackupList()
{
    QFETCH(int, function);
    QFETCH(int, workState);
    QFETCH(QString, title);
    QFETCH(QString, button);
    SimulatedDeviceLab lab;
    QMainWidget switcher(Wat_Ui::Project_AllApps);
    switcher.resize(kHomeSize);
    switcher.show();
    switcher.onSelectAppChange(Wat_Ui::Kik);
    auto* transfer = switcher.findChild<QTransferStartWgt*>();
    QTKBaseButton* pressed = barButton(transfer->getVBarWgt(), function);
    // Enabled with no tooltip, so entering this flow is open for the chosen app.
    QVERIFY(pressed->isEnabled());
    QVERIFY(pressed->toolTip().isEmpty());
    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(switcher.currentWorkState(), workState);
    QVERIFY(transfer->isHidden());
    QBackupFileFunctionWgt* flow = workState == QMainWidget::WorkRestore
        ? static_cast<QBackupFileFunctionWgt*>(switcher.findChild<QRestoreStartWgt*>())
        : static_cast<QBackupFileFunctionWgt*>(switcher.findChild<QExportStartWgt*>());
    QVERIFY(flow->isVisible());
    // Both flows report their list page with RestoreList's value, so the export row uses the same
    // constant.
    QCOMPARE(flow->pageState(), int(QRestoreStartWgt::RestoreList));
    QVERIFY(flow->fileListWgt()->isVisible() && flow->getVBarWgt()->isVisible());
    QCOMPARE(flow->fileListWgt()->titleLabel()->text(), title);
    QCOMPARE(flow->fileListWgt()->startButton()->text(), button);
    QCOMPARE(flow->geometry(), transfer->geometry());
    // The list starts 89 pixels in, to the right of the bar, and fills the rest of the flow.
    QCOMPARE(flow->fileListWgt()->geometry(), QRect(89, 0, flow->width() - 89, flow->height()));

    // Home from the flow's bar, then back to the flow: on its list again.
    if (auto* restoreFlow = qobject_cast<QRestoreStartWgt*>(flow))
        restoreFlow->showRestoreSate(QRestoreStartWgt::RestoreFail);
    else
        qobject_cast<QExportStartWgt*>(flow)->showExportSate(QExportStartWgt::ExportFail);
    // Leaves for home from the failure page, not from the list.
    QTest::mouseClick(barButton(flow->getVBarWgt(), -1), Qt::LeftButton);
    QCOMPARE(switcher.currentWorkState(), int(QMainWidget::WorkHome));
    switcher.onSelectFunctionChange(static_cast<Wat_Ui::SelectedFunctionType>(function));
    // Choosing the function again reopens the flow on its list; the failure page is not kept.
    QCOMPARE(flow->pageState(), int(QRestoreStartWgt::RestoreList));
}

void tst_PageSwitcher::aNewBackupIsListedAndChosenFromItsSuccessPage_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("fromSuccessPage");
    // Four rows: which list is checked, and whether it is reached by the success page's buttons or
    // by Done followed by the function bar.
    QTest::newRow("restore, from the success page") << true << true;
    QTest::newRow("export, from the success page") << false << true;
    QTest::newRow("restore, by the function bar") << true << false;
    QTest::newRow("export, by the function bar") << false << false;
}

// A backup made now is listed in both lists at once. The success page's
// Restore and Export open their list with it chosen; back by the function
// bar, the backup chosen before stays chosen, as through a refresh.
void tst_PageSwitcher::aNewBackupIsListedAndChosenFromItsSuccessPage()
{
    QFETCH(bool, restore);
    QFETCH(bool, fromSuccessPage);
    SimulatedDeviceLab lab;
    const QString item = QStringLiteral("<Item name=\"%1\" backup_path=\"%2\" app_type=\"1\"/>");
    // Two records whose folders exist, so both are listed.
    writeHistory({item.arg("older", makeBackupFolder("older")), item.arg("old", makeBackupFolder("old"))});
    QMainWidget switcher(Wat_Ui::Project_AllApps);
    switcher.resize(kHomeSize);
    switcher.show();
    // Waits for exposure so visualRect gives on-screen positions for the clicks below.
    QVERIFY(QTest::qWaitForWindowExposed(&switcher));
    switcher.onSelectAppChange(Wat_Ui::WhatsApp);
    auto* backup = switcher.findChild<QBackupStartWgt*>();
    auto* restoreFlow = switcher.findChild<QRestoreStartWgt*>();
    auto* exportFlow = switcher.findChild<QExportStartWgt*>();
    QBackupFileFunctionWgt* flow = restore ? static_cast<QBackupFileFunctionWgt*>(restoreFlow)
                                           : static_cast<QBackupFileFunctionWgt*>(exportFlow);
    // Seen once before the backup: its first row stands chosen, and the user clicks the second.
    switcher.onSelectFunctionChange(restore ? Wat_Ui::Function_Restore : Wat_Ui::Function_Export);
    QBackupFileListWgt* list = flow->fileListWgt();
    QCOMPARE(list->model()->rowCount(), 2);
    const QString first = chosenName(flow);
    QVERIFY(!first.isEmpty());
    const QPoint second = list->tableView()->visualRect(list->sortModel()->index(1, QFileModel::ColumnDate)).center();
    // Moves the pointer onto the second row in two steps before clicking, so the view sees the
    // hover as well as the press.
    QTest::mouseMove(list->tableView()->viewport(), second - QPoint(0, 1));
    QTest::mouseMove(list->tableView()->viewport(), second);
    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    const QString chosenBefore = chosenName(flow);
    // The click picked a row other than the one chosen on arrival.
    QVERIFY(!chosenBefore.isEmpty() && chosenBefore != first);
    QTest::mouseClick(barButton(flow->getVBarWgt(), Wat_Ui::Function_Backup), Qt::LeftButton);

    // The backup start page reports its new backup as it does after a backup.
    auto* made = new QBackupChunk;
    made->setName("new");
    made->setBackupPath(makeBackupFolder("new").toStdString());
    made->setAppType(Wat_Ui::WhatsApp);
    switcher.backupHistory()->addChunk(made);
    emit backup->startWgt()->emitNewBackup(made);
    // Switches to the success page, whose Restore, Export and Done buttons the rows use.
    backup->showBackupSate(QBackupStartWgt::BackupSuccess);
    QBackupSuccessWgt* success = backup->successWgt();
    if (fromSuccessPage) {
        QTKBaseButton* pressed = restore ? success->restoreButton() : success->exportButton();
        QVERIFY(pressed->isEnabled() && pressed->toolTip().isEmpty());
        QTest::mouseClick(pressed, Qt::LeftButton);
    } else {
        QTest::mouseClick(success->doneButton(), Qt::LeftButton);
        // Done takes the backup page back to its start state before the bar moves on.
        QCOMPARE(backup->backupState(), int(QBackupStartWgt::BackupStart));
        QTest::mouseClick(barButton(backup->getVBarWgt(), restore ? Wat_Ui::Function_Restore : Wat_Ui::Function_Export),
                          Qt::LeftButton);
    }

    QCOMPARE(switcher.currentWorkState(), int(restore ? QMainWidget::WorkRestore : QMainWidget::WorkExport));
    QVERIFY(flow->isVisible() && backup->isHidden());
    QCOMPARE(flow->pageState(), int(QRestoreStartWgt::RestoreList));
    // The success page chooses the new backup; the bar route keeps the row the user had chosen
    // before.
    QCOMPARE(chosenName(flow), fromSuccessPage ? QStringLiteral("new") : chosenBefore);
    // Both lists share the records: the new one shows once in each.
    for (QBackupFileFunctionWgt* each : {static_cast<QBackupFileFunctionWgt*>(restoreFlow),
                                         static_cast<QBackupFileFunctionWgt*>(exportFlow)})
        QCOMPARE(each->fileListWgt()->model()->rowCount(), 3);
}

void tst_PageSwitcher::theChoiceStaysThroughHome_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("between");
    for (const bool restore : {true, false}) {
        // An empty caption means the same app is chosen again directly, with no other app in
        // between.
        for (const char* between : {"", "Viber"})
            QTest::addRow("%s, %s", restore ? "restore" : "export", *between ? "another app between" : "the same app")
                << restore << QString::fromLatin1(between);
    }
}

// The backup the user chose on a list is still chosen, the start button on,
// after Home and back into the app, by clicks, as it is through a refresh.
void tst_PageSwitcher::theChoiceStaysThroughHome()
{
    QFETCH(bool, restore);
    QFETCH(QString, between);
    SimulatedDeviceLab lab;
    // Two backups in the folder the lists scan, found by the scan as the program finds them.
    writeHistory({});
    const QString scanned =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/MobileSync/Backup/");
    for (int day = 1; day <= 2; ++day) {
        BackupFolderFixture::Backup facts;
        // Each backup gets its own UDID folder, name and a date one or two days after the
        // fixture's default, so the two rows differ.
        facts.udid = QStringLiteral("00008110-00000000HOME0%1").arg(day);
        facts.deviceName = QStringLiteral("Phone %1").arg(day);
        facts.date = facts.date.addDays(day);
        QVERIFY(BackupFolderFixture::write(scanned + facts.udid, facts));
    }
    // qScopeGuard removes the scanned folders when the function returns, whether the test passed
    // or failed.
    const auto removed = qScopeGuard([scanned] { QDir(scanned).removeRecursively(); });
    QMainWidget switcher(Wat_Ui::Project_AllApps);
    switcher.resize(kHomeSize);
    switcher.show();
    QVERIFY(QTest::qWaitForWindowExposed(&switcher));
    auto* home = switcher.findChild<QHomeWidget*>();
    QTest::mouseClick(appButton(*home, "WhatsApp"), Qt::LeftButton);
    const int function = restore ? Wat_Ui::Function_Restore : Wat_Ui::Function_Export;
    QBackupFileFunctionWgt* flow = restore ? static_cast<QBackupFileFunctionWgt*>(switcher.findChild<QRestoreStartWgt*>())
                                           : static_cast<QBackupFileFunctionWgt*>(switcher.findChild<QExportStartWgt*>());
    QTest::mouseClick(barButton(switcher.findChild<QTransferStartWgt*>()->getVBarWgt(), function), Qt::LeftButton);
    // The restore list's first refresh, still running, lists the backups for both lists.
    QBackupFileListWgt* list = flow->fileListWgt();
    // The scan runs asynchronously, so the test polls until both rows are listed.
    WAIT_FOR_COMPARE(list->sortModel()->rowCount(), 2);
    // The refresh button is enabled again once the scan has ended; only then is the choice stable
    // to read and change.
    WAIT_FOR(switcher.findChild<QRestoreStartWgt*>()->fileListWgt()->refreshButton()->isEnabled());
    const QString first = chosenName(flow);
    const QPoint other = list->tableView()->visualRect(list->sortModel()->index(1, QFileModel::ColumnDate)).center();
    QTest::mouseMove(list->tableView()->viewport(), other - QPoint(0, 1));
    QTest::mouseMove(list->tableView()->viewport(), other);
    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, other);
    const QString chosen = chosenName(flow);
    QVERIFY2(!chosen.isEmpty() && chosen != first, qPrintable(first + "/" + chosen));

    QTest::mouseClick(barButton(flow->getVBarWgt(), -1), Qt::LeftButton);
    QCOMPARE(switcher.currentWorkState(), int(QMainWidget::WorkHome));
    // The detour is made by clicks: the other app's card, then the home button of its transfer
    // bar.
    if (!between.isEmpty()) {
        QTest::mouseClick(appButton(*home, between), Qt::LeftButton);
        QTest::mouseClick(barButton(switcher.findChild<QTransferStartWgt*>()->getVBarWgt(), -1), Qt::LeftButton);
    }
    QTest::mouseClick(appButton(*home, "WhatsApp"), Qt::LeftButton);
    QTest::mouseClick(barButton(switcher.findChild<QTransferStartWgt*>()->getVBarWgt(), function), Qt::LeftButton);
    QVERIFY(flow->isVisible());
    // Re-entering may refresh again, so the test waits for that refresh to end before checking the
    // choice.
    WAIT_FOR(list->refreshButton()->isEnabled());
    QCOMPARE(chosenName(flow), chosen);
    // The start button is on because a backup is still chosen.
    QVERIFY(list->startButton()->isEnabled());
}

// A transfer's backup stays in its dated folder under the backup path: the
// lists show it as soon as the transfer ends, without a refresh, and the
// history keeps it at once.
void tst_PageSwitcher::aTransfersBackupIsListedWhenTheTransferEnds()
{
    SimulatedDeviceLab lab;
    const QString old = makeBackupFolder("kept");
    // A single record, which the restore list chooses by default.
    writeHistory({QStringLiteral("<Item name=\"kept\" backup_path=\"%1\" app_type=\"1\"/>").arg(old)});
    QMainWidget switcher(Wat_Ui::Project_AllApps);
    switcher.resize(kHomeSize);
    switcher.show();
    switcher.onSelectAppChange(Wat_Ui::WhatsApp);
    auto* restore = switcher.findChild<QRestoreStartWgt*>();
    auto* exporter = switcher.findChild<QExportStartWgt*>();
    switcher.onSelectFunctionChange(Wat_Ui::Function_Restore);
    QCOMPARE(restore->fileListWgt()->model()->rowCount(), 1);
    QCOMPARE(chosenName(restore), QStringLiteral("kept"));
    // Back on the transfer page, where a transfer run ends.
    switcher.onSelectFunctionChange(Wat_Ui::Function_Transfer);

    // What a successful run leaves: the source's backup in "<backup path>/WhatsApp/<time>/<UDID>".
    BackupFolderFixture::Backup facts;
    const QString left = m_backups.filePath(QStringLiteral("WhatsApp/2026-03-09 14-05-00/") + facts.udid);
    QVERIFY(BackupFolderFixture::write(left, facts));
    // The spy is attached before the signal is emitted, so no insertion is missed.
    QSignalSpy listed(restore->fileListWgt()->model(), &QAbstractItemModel::rowsInserted);
    auto* transfer = switcher.findChild<QTransferStartWgt*>();
    emit transfer->startPage()->emitNewBackupFolder(left);
    // The listing happens asynchronously after the signal.
    WAIT_FOR(listed.count() > 0);

    // The history file holds the new folder as soon as it is listed, with no close needed.
    QVERIFY(historyPaths().contains(left));
    for (QBackupFileFunctionWgt* flow : {static_cast<QBackupFileFunctionWgt*>(restore),
                                         static_cast<QBackupFileFunctionWgt*>(exporter)}) {
        switcher.onSelectFunctionChange(flow == restore ? Wat_Ui::Function_Restore : Wat_Ui::Function_Export);
        // Each list shows the kept record plus the transfer's backup.
        QCOMPARE(flow->fileListWgt()->model()->rowCount(), 2);
    }
    // The choice stays.
    QCOMPARE(chosenName(restore), QStringLiteral("kept"));
}

void tst_PageSwitcher::fileDataHoldsTheChosenAppsBackupsThatExist()
{
    SimulatedDeviceLab lab;
    const QString whatsApp = makeBackupFolder("wa");
    const QString business = makeBackupFolder("wab");
    const QString both = makeBackupFolder("both");
    const QString gone = makeBackupFolder("gone");
    const QString later = makeBackupFolder("later");
    const QString item = QStringLiteral("<Item name=\"%1\" backup_path=\"%2\" app_type=\"%3\"/>");
    // app_type values: wa 1, wab 2, both 3, gone 1, later 1. Since 3 holds both bits 1 and 2,
    // "both" is listed for each of the first two apps.
    writeHistory({item.arg("wa", whatsApp).arg(1), item.arg("wab", business).arg(2), item.arg("both", both).arg(3),
                  item.arg("gone", gone).arg(1), item.arg("later", later).arg(1)});
    // Deleted before the switcher loads the history, so the record never shows.
    QVERIFY(QDir(gone).removeRecursively());

    QMainWidget switcher(Wat_Ui::Project_AllApps);
    // A folder that goes while the program runs is left out too.
    QVERIFY(QDir(later).removeRecursively());
    // fileDatas depends on the app chosen last, so names are read again after each change.
    auto namesOf = [&switcher] {
        QStringList names;
        for (const IBaseChunk* backup : switcher.fileDatas())
            names << QString::fromStdString(dynamic_cast<const QBackupChunk*>(backup)->getName());
        return names;
    };
    switcher.onSelectAppChange(Wat_Ui::WhatsApp);
    QCOMPARE(namesOf(), QStringList({"wa", "both"}));
    switcher.onSelectAppChange(Wat_Ui::WhatsAppBusiness);
    QCOMPARE(namesOf(), QStringList({"wab", "both"}));
    switcher.onSelectAppChange(Wat_Ui::Viber);
    // App 16 has no records at all, so the list is empty.
    QCOMPARE(namesOf(), QStringList());
}

void tst_PageSwitcher::historyIsWrittenAtCloseAndWhenABackupIsAdded()
{
    SimulatedDeviceLab lab;
    const QString kept = makeBackupFolder("kept");
    writeHistory({QStringLiteral("<Item name=\"kept\" backup_path=\"%1\" app_type=\"1\"/>").arg(kept)});
    const QString added = makeBackupFolder("added");
    {
        QMainWidget switcher(Wat_Ui::Project_AllApps);
        // The file is removed after construction, so any file seen next must come from addChunk.
        QFile::remove(historyFile());
        auto* backup = new QBackupChunk;
        backup->setBackupPath(added.toStdString());
        backup->setAppType(Wat_Ui::WhatsApp);
        switcher.backupHistory()->addChunk(backup);
        // At once, so that a crash later keeps the record of a backup that is on disk.
        QCOMPARE(historyPaths(), QStringList({kept, added}));
        // Removed again before destruction, so the final check proves the destructor writes the
        // history.
        QFile::remove(historyFile());
    }
    // Written at close even when nothing changed since.
    QCOMPARE(historyPaths(), QStringList({kept, added}));
}

// Damage found in a backup's chat data reaches the history file at once: a
// crash later cannot lose it, and a restart refuses the backup.
void tst_PageSwitcher::historyIsWrittenWhenABackupIsFoundDamaged()
{
    SimulatedDeviceLab lab;
    const QString kept = makeBackupFolder("spoilt");
    writeHistory({QStringLiteral("<Item name=\"spoilt\" backup_path=\"%1\" app_type=\"1\"/>").arg(kept)});
    QMainWidget switcher(Wat_Ui::Project_AllApps);
    // getChunk finds the record by its backup path.
    QBackupChunk* record = switcher.backupHistory()->getChunk(kept);
    QVERIFY(record);
    // Before marking, the attribute is absent or holds something other than "1".
    QVERIFY(historyAttribute(kept, "chat_data_damaged") != QStringLiteral("1"));
    switcher.backupHistory()->markChatDataDamaged(record);
    QCOMPARE(historyAttribute(kept, "chat_data_damaged"), QStringLiteral("1"));
}

void tst_PageSwitcher::lineProjectHasNoHomePage()
{
    SimulatedDeviceLab lab;
    QMainWidget switcher(Wat_Ui::Project_Line);
    // This project fixes app 8 and has no app choice to make.
    QCOMPARE(switcher.appType(), 8);
    QCOMPARE(switcher.currentWorkState(), int(QMainWidget::WorkTransfer));
    // The home widget exists but stays hidden.
    QVERIFY(!switcher.findChild<QHomeWidget*>()->isVisible());
    auto* backup = switcher.findChild<QBackupStartWgt*>();
    QTKBaseButton* home = barButton(backup->getVBarWgt(), -1);
    // The bar's home button is hidden too, so there is no way home by clicking.
    QVERIFY(home->isHidden());
    // "Back to Home" from a flow starts that flow over.
    switcher.onSelectFunctionChange(Wat_Ui::Function_Backup);
    backup->showBackupSate(QBackupStartWgt::BackupFail);
    // Emitted directly because its button is hidden.
    emit backup->emitBackToHome();
    QCOMPARE(switcher.currentWorkState(), int(QMainWidget::WorkBackup));
    // The backup page returns to its start state and the work state stays on backup.
    QCOMPARE(backup->backupState(), int(QBackupStartWgt::BackupStart));
}

// QTEST_MAIN creates the application object and runs the private slots. The moc include is
// required for the Q_OBJECT class defined in this file.
QTEST_MAIN(tst_PageSwitcher)
#include "tst_pageswitcher.moc"
