/*
 * Drives the backup list page end to end. Fixture backups are written with BackupFolderFixture or
 * made by the backup worker from a simulated device. A ListPage scans them through the page
 * itself, and the tests then read the table, tool tips, buttons and dialogs a user would meet.
 * Each test's folders live in m_dir, except the default backup folder, which any scan given an
 * empty folder searches and which the tests empty themselves. Modal boxes are met by
 * QModalDialogAnswer objects set up before the action that shows them; one that times out shows
 * that no box came.
 */
#include "AppChoice.h"
#include "BackupFolderFixture.h"
#include "EventWait.h"
#include "LabChatStore.h"
#include "QBackupChunk.h"
#include "QBackupFileListWgt.h"
#include "QBackupFileSortModel.h"
#include "QBackupHistoryManager.h"
#include "QBackupSynchronizerObject.h"
#include "QBackupViewDelegate.h"
#include "QCheckPasswordDlg.h"
#include "QFileModel.h"
#include "QFullDiskAccessWgt.h"
#include "QAppNaming.h"
#include "QModalDialogAnswer.h"
#include "QProjectSetting.h"
#include "QPasswordEdit.h"
#include "QTKBaseButton.h"
#include "QTKDataTableView.h"
#include "QTKDeviceInfo.h"
#include "QTKFontSubstitution.h"
#include "QTKProjectSetting.h"
#include "QTKViewRowData.h"
#include "QTestInterfaceLanguage.h"
#include "QTextMessageBox.h"
#include "QWaitIndicatorDlgEx.h"
#include "SimulatedDeviceLab.h"
#include "SmallDisk.h"
#include "ravel_chat_data.h"
#include "ravel_device_sim.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

using Backup = BackupFolderFixture::Backup;

// The password of every encrypted fixture backup here, and the one typed into the password dialog;
// it contains a space and an ampersand.
const QString kPassword = QStringLiteral("tide & moon");

// The computer's default backup folder, as the scanner looks for it under the test's private home.
QString defaultBackupFolder()
{
    // initTestCase creates this folder. A scan given an empty folder searches it, so backups
    // written here are found by refreshes, and the test that wrote them must remove them.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/MobileSync/Backup");
}

// The device name is "Phone " plus the udid's last character: "CHOICE-2" gives "Phone 2" and
// "TWICE-1" gives "Phone 1". The tests find rows by these names.
Backup backupOf(const QString& udid, Wat_Ui::RecoveryAppTypes apps, const QString& password = QString())
{
    Backup backup;
    backup.udid = udid;
    backup.deviceName = QStringLiteral("Phone ") + udid.right(1);
    backup.apps = apps;
    backup.password = password;
    return backup;
}

// Makes the backup's Manifest.db junk of the same size: a scan finds it damaged.
bool spoilManifest(const QString& folder)
{
    QFile manifest(folder + QStringLiteral("/Manifest.db"));
    // The size is read before opening, because opening WriteOnly truncates the file to zero; a
    // missing or empty manifest returns false here.
    const qint64 size = manifest.size();
    if (size <= 0 || !manifest.open(QIODevice::WriteOnly))
        return false;
    QByteArray junk;
    // The phrase is repeated until it reaches the size and then cut to it: a 100-byte manifest
    // gets five 22-byte phrases, 110 bytes, trimmed to 100.
    while (junk.size() < size)
        junk += "junk, not a manifest; ";
    // True only when every byte was written.
    return manifest.write(junk.left(int(size))) == size;
}

// A backup whose Manifest.db is junk: the scan lists it, damaged.
bool writeJunkManifestBackup(const QString& folder, const Backup& facts)
{
    // The manifest is spoiled only after the write succeeded; a failure of either step returns
    // false.
    return BackupFolderFixture::write(folder, facts) && spoilManifest(folder);
}

// The box that refuses a backup: its text, or "" when none showed.
struct DamagedBox
{
    DamagedBox()
        : answer(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"), 20000)
    {
        // The inspector sees the box before it is answered, so the label text is copied while the
        // box still exists.
        answer.setInspector([this](QWidget* box) { text = static_cast<QTextMessageBox*>(box)->messageLabel()->text(); });
    }
    QModalDialogAnswer answer;
    QString text;
};

// A list page of one app over a shared history, as a flow sets it up.
struct ListPage
{
    ListPage(int app, QBackupHistoryManager* history, std::vector<IBaseChunk*>* records)
        : subject(app, 1)
    {
        // The page is attached to the app choice and updated for it before the history and record
        // vector are set; the caller owns both and may share them with other pages.
        subject.attach(&page);
        page.updateToChange();
        page.resize(1000, 640);
        page.setHistoryManager(history);
        page.setFileDatas(records);
    }

    // Starts an interactive scan and waits for its end.
    bool scan(const QString& folder)
    {
        // true asks for an interactive scan; false is returned at once when the page does not
        // start one.
        if (!page.scanBackupFile(folder, true))
            return false;
        // The refresh button is enabled again when the scan ends, and every helper here waits on
        // that state.
        return EVENTUALLY(page.refreshButton()->isEnabled());
    }

    AppChoice subject;
    QBackupFileListWgt page;
};

} // namespace

// The backup list page over backups written by the backup writer and scanned by the real scanner.
class TestBackupListPage : public QObject
{
    Q_OBJECT

public:
    // Before the application starts a thread: the mount namespace is the process's own.
    static void initMain() { SmallDisk::mount(); }

private:
    // Every per-test folder lives under this temporary folder.
    QTemporaryDir m_dir;
    // One history shared by all tests and pages, emptied in cleanup.
    QBackupHistoryManager m_history;
    // The records the pages list; cleanup deletes them.
    std::vector<IBaseChunk*> m_records;

    QString folder(const QString& name) const { return m_dir.filePath(name); }

    // Lists the backups of folder in a fresh history and record vector.
    void listFolder(ListPage& list, const QString& scanned)
    {
        // A QVERIFY failure here returns only from this helper, and the calling test then goes on.
        QVERIFY(list.scan(scanned));
        QVERIFY(!m_records.empty());
    }

    QModelIndex rowOf(const QBackupFileListWgt& page, const QString& name, int column = QFileModel::ColumnName)
    {
        // Finds the first row whose name cell matches and returns that row's index in the
        // requested column, or an invalid index when no row matches.
        for (int row = 0; row < page.sortModel()->rowCount(); ++row) {
            const QModelIndex index = page.sortModel()->index(row, column);
            if (page.sortModel()->index(row, QFileModel::ColumnName).data().toString() == name)
                return index;
        }
        return QModelIndex();
    }

    // The names of the highlighted rows and of the backup the start button hands on, "|" between.
    static QString chosenOf(const QBackupFileListWgt& page)
    {
        // Gives "Phone 2|Phone 2" when one row is highlighted and handed on, and "|" when neither;
        // several highlighted rows are joined with commas.
        QStringList highlighted;
        for (const QModelIndex& row : page.tableView()->selectionModel()->selectedRows(QFileModel::ColumnName))
            highlighted << row.data().toString();
        const auto* handedOn = static_cast<const QBackupChunk*>(page.getSelectChunk());
        return highlighted.join(QLatin1Char(',')) + QLatin1Char('|')
            + (handedOn ? QString::fromStdString(handedOn->getName()) : QString());
    }

    // The folder of a backup of the choice tests, in the default backup folder a refresh scans.
    static QString choiceBackup(int number)
    {
        // Numbers 1 to 3 come from listThreeAndChooseTheMiddle, and 0 from the older backup of the
        // refresh test.
        return defaultBackupFolder() + QStringLiteral("/choice-%1").arg(number);
    }

    static void removeChoiceBackups()
    {
        // These backups live in the default folder, outside m_dir, so the tests that write them
        // remove them through a scope guard.
        for (int number = 0; number <= 3; ++number)
            QDir(choiceBackup(number)).removeRecursively();
    }

    // Lists three backups of three phones a day apart in the default backup
    // folder, as a refresh does, and clicks the middle one.
    void listThreeAndChooseTheMiddle(ListPage& list)
    {
        // Each backup is dated its number of days after the fixture's default date, so CHOICE-1 is
        // the oldest and Phone 2 takes the middle row.
        for (int day = 1; day <= 3; ++day) {
            Backup facts = backupOf(QStringLiteral("CHOICE-%1").arg(day), Wat_Ui::WhatsApp);
            facts.date = facts.date.addDays(day);
            QVERIFY(BackupFolderFixture::write(choiceBackup(day), facts));
        }
        // The program's own backup folder points at a path that holds no runs, so the refresh
        // finds only the three backups in the default folder.
        QProjectSetting::current()->m_backupOutPath = folder(QStringLiteral("no-runs"));
        // The disk access check always passes, so the permission panel never replaces the table.
        list.page.setDiskAccessCheck([] { return true; });
        list.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.page));
        // An empty folder asks for the default scan, as a refresh does.
        QVERIFY(list.scan(QString()));
        QCOMPARE(m_records.size(), size_t(3));
        QTKDataTableView* table = list.page.tableView();
        // As a user does: the pointer comes onto the row, then clicks it.
        const QPoint at = table->visualRect(rowOf(list.page, QStringLiteral("Phone 2"), QFileModel::ColumnDate)).center();
        QTest::mouseMove(table->viewport(), at - QPoint(0, 1));
        QTest::mouseMove(table->viewport(), at);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(chosenOf(list.page), QStringLiteral("Phone 2|Phone 2"));
    }

    // A click on the refresh button, waited for to its end.
    static bool refresh(ListPage& list)
    {
        QTest::mouseClick(list.page.refreshButton(), Qt::LeftButton);
        // Waits on the same end condition as ListPage::scan.
        return EVENTUALLY(list.page.refreshButton()->isEnabled());
    }

private slots:
    void initTestCase()
    {
        // Runs once before all tests: it installs the font substitution and the project settings
        // the pages read, and creates the default folder that scans expect.
        QTKFontSubstitution::install();
        QTKProjectSetting::projectInstance()->setProDataConfig(new QProjectSetting);
        QVERIFY(QDir().mkpath(defaultBackupFolder()));
    }

    void cleanup()
    {
        // Each record leaves the history before it is deleted, so the history never keeps a freed
        // pointer; ClearList then empties whatever the history still lists.
        for (IBaseChunk* record : m_records)
            m_history.removeChunk(static_cast<QBackupChunk*>(record));
        qDeleteAll(m_records);
        m_records.clear();
        m_history.ClearList();
    }

    void aBackupFoundTwiceIsListedOnceWithTheUnionOfItsApps()
    {
        const QString backup = defaultBackupFolder() + QStringLiteral("/twice");
        // One backup holding the data of both apps.
        QVERIFY(BackupFolderFixture::write(backup, backupOf("TWICE-1", Wat_Ui::WhatsApp | Wat_Ui::WhatsAppBusiness)));
        ListPage business(Wat_Ui::WhatsAppBusiness, &m_history, &m_records);
        QVERIFY(business.scan(QString()));
        // Listed by the business app's page, the record's app type holds only that app.
        QCOMPARE(m_records.size(), size_t(1));
        auto* record = static_cast<QBackupChunk*>(m_records.front());
        QCOMPARE(record->appType(), Wat_Ui::RecoveryAppTypes(Wat_Ui::WhatsAppBusiness));

        // Another app's list: the history record joins its vector with a new insert time and both apps.
        std::vector<IBaseChunk*> whatsAppRecords;
        ListPage whatsApp(Wat_Ui::WhatsApp, &m_history, &whatsAppRecords);
        // Setting the insert time to 1 lets the check below see that listing the record again gave
        // it a newer one.
        record->setInsertTime(1);
        // The default folder is scanned twice, once as an empty folder and once by its absolute
        // path. The same backup is found both times and still makes only one record.
        QVERIFY(whatsApp.scan(QString()));
        QVERIFY(whatsApp.scan(QDir(defaultBackupFolder()).absolutePath()));
        QCOMPARE(whatsAppRecords.size(), size_t(1));
        // The pointer equality shows that the second list got the history's existing record, not a
        // new one.
        QCOMPARE(whatsAppRecords.front(), static_cast<IBaseChunk*>(record));
        QCOMPARE(record->appType(), Wat_Ui::WhatsApp | Wat_Ui::WhatsAppBusiness);
        QVERIFY(record->getInsertTime() > 1);
        QCOMPARE(whatsApp.page.sortModel()->rowCount(), 1);
        QVERIFY(!whatsApp.page.emptyView()->isVisible());
        QVERIFY(QDir(backup).removeRecursively());
    }

    void theFirstRefreshListsABackupMadeFromASimulatedIPhone()
    {
        SimulatedDeviceLab lab;
        const QString udid = QStringLiteral("00008110-00000000LIST38");
        // A simulated phone whose chat store holds a two-message chat; the rescan makes the
        // simulated device layer pick it up.
        QVERIFY(lab.addDevice(SimulatedDeviceLab::iPhone(udid, QStringLiteral("0x3838"))));
        QVERIFY(ravel::fixtures::LabChatStore::writeTwoMessageChat(ravel::fixtures::LabDevice(lab.labFolder(), udid),
                                                                  DEVDATA_CATEGORY_WHATSAPP, "Ines"));
        QVERIFY(devt_sim_rescan());
        QTKDeviceInfo device(lab.handle(udid));
        QBackupSynchronizerObject worker;
        QSignalSpy events(&worker, &QBackupSynchronizerObject::emitSynchronizerEvent);
        // The worker backs the phone up into the default folder, and the list only looks once the
        // last event is BackupFinished.
        QVERIFY(worker.startBackup(&device, defaultBackupFolder(), Wat_Ui::WhatsApp));
        WAIT_FOR(!events.isEmpty() && events.last().first().toInt() == TK_ENGINE::BackupFinished);

        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        // This answerer is expected to time out: a box reaching it would mean the first refresh
        // showed a message.
        QModalDialogAnswer anyMessage(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"), 1500);
        list.page.firstRefresh();
        // The record is waited for, not read at once, since firstRefresh returns before its scan
        // lists anything.
        WAIT_FOR_COMPARE(m_records.size(), size_t(1));
        const auto* record = static_cast<const QBackupChunk*>(m_records.front());
        QCOMPARE(QString::fromStdString(record->getUDID()), udid);
        QVERIFY(!record->getIsProtected());
        QVERIFY(list.page.emptyView()->isHidden());
        QVERIFY(list.page.startButton()->isEnabled());
        QCOMPARE(m_history.getChunk(QString::fromStdString(record->getBackupPath())), record);
        // A failure ending in "in time" means the answerer waited without any box showing.
        WAIT_FOR(anyMessage.failure().endsWith(QLatin1String("in time")));
        // The default folder outlives the test, so the backup made there is removed.
        QVERIFY(QDir(QString::fromStdString(record->getBackupPath())).removeRecursively());
    }

    void anEmptyScanTellsOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("interactive");
        QTest::newRow("import or refresh") << true;
        QTest::newRow("first automatic scan") << false;
    }

    void anEmptyScanTellsOnlyWhenAsked()
    {
        QFETCH(bool, interactive);
        // A folder whose only backup holds another app's chats.
        const QString empty = folder(QStringLiteral("line-only"));
        // Both data rows share this folder; the second finds it already written.
        if (!QFileInfo::exists(empty))
            QVERIFY(BackupFolderFixture::write(empty + QStringLiteral("/l"), backupOf("LINE-1", Wat_Ui::Line)));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        QString message;
        QModalDialogAnswer answer(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"), 3000);
        answer.setInspector([&message](QWidget* dialog) {
            if (auto* box = qobject_cast<QTextMessageBox*>(dialog))
                message = box->messageLabel()->text();
        });
        QVERIFY(list.page.scanBackupFile(empty, interactive));
        // Only an interactive scan shows the wait dialog.
        QCOMPARE(list.page.waitDialog()->isVisible(), interactive);
        // Either the message is answered or the answerer has waited in vain past the scan's end.
        WAIT_FOR(answer.answered() || answer.failure().endsWith(QLatin1String("in time")));
        if (interactive) {
            QVERIFY2(answer.answered(), qPrintable(answer.failure()));
            QCOMPARE(message, QStringLiteral("No WhatsApp data detected!"));
        } else {
            // The automatic scan stays silent but still ends with the empty view and Start
            // disabled.
            QVERIFY(!answer.answered());
        }
        QVERIFY(!list.page.waitDialog()->isVisible());
        QVERIFY(list.page.emptyView()->isVisible());
        QVERIFY(!list.page.startButton()->isEnabled());
    }

    // Three backups listed from elsewhere, none in the default folder: a refresh
    // finds nothing new, and says nothing of data not found.
    void aRefreshOverListedBackupsSaysNothingIsMissing()
    {
        // Three backups written outside both the default folder and the program's backup folder,
        // so only the first listing can find them.
        const QString elsewhere = folder(QStringLiteral("listed-elsewhere"));
        for (const QString& udid : {QStringLiteral("LISTED-1"), QStringLiteral("LISTED-2"), QStringLiteral("LISTED-3")})
            QVERIFY(BackupFolderFixture::write(elsewhere + QLatin1Char('/') + udid, backupOf(udid, Wat_Ui::WhatsApp)));
        // The program's backup folder is a path with no backups in it.
        QProjectSetting::current()->m_backupOutPath = folder(QStringLiteral("no-backups-yet"));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        listFolder(list, elsewhere);
        QCOMPARE(m_records.size(), size_t(3));
        QModalDialogAnswer answer(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"), 1500);
        QTest::mouseClick(list.page.refreshButton(), Qt::LeftButton);
        WAIT_FOR(list.page.refreshButton()->isEnabled());
        WAIT_FOR(answer.answered() || answer.failure().endsWith(QLatin1String("in time")));
        // The count stays at three: the refresh neither adds nor drops records listed from
        // elsewhere.
        QVERIFY2(!answer.answered(), "a message over a list of three backups");
        QCOMPARE(m_records.size(), size_t(3));
        QVERIFY(list.page.startButton()->isEnabled());
    }

    // A transfer backs the source up into a dated folder of the backup folder and
    // keeps it, with no record in the history: a refresh lists it. A link in the
    // backup folder is not followed.
    void aRefreshListsTheBackupATransferLeft()
    {
        SimulatedDeviceLab lab;
        const QString udid = QStringLiteral("00008110-0000000TRANSFER");
        QVERIFY(lab.addDevice(SimulatedDeviceLab::iPhone(udid, QStringLiteral("0x3839"))));
        QVERIFY(ravel::fixtures::LabChatStore::writeTwoMessageChat(ravel::fixtures::LabDevice(lab.labFolder(), udid),
                                                                  DEVDATA_CATEGORY_WHATSAPP, "Ines"));
        QVERIFY(devt_sim_rescan());
        const QString backups = folder(QStringLiteral("transfer-backups"));
        QProjectSetting::current()->m_backupOutPath = backups;
        // The run folder is named as the program names its dated runs, under the app's subfolder
        // of its backup folder; the worker puts the backup in a udid subfolder of it.
        const QString run = backups + QStringLiteral("/WhatsApp/") + backupRunFolderName(QDateTime::currentDateTime());
        QVERIFY(QDir().mkpath(run));
        QTKDeviceInfo device(lab.handle(udid));
        QBackupSynchronizerObject worker;
        QSignalSpy events(&worker, &QBackupSynchronizerObject::emitSynchronizerEvent);
        QVERIFY(worker.startBackup(&device, run, Wat_Ui::WhatsApp));
        WAIT_FOR(!events.isEmpty() && events.last().first().toInt() == TK_ENGINE::BackupFinished);
        // A dated name that is a link to a backup elsewhere.
        const QString aside = folder(QStringLiteral("linked-aside"));
        QVERIFY(BackupFolderFixture::write(aside + QStringLiteral("/LINKED-1"), backupOf("LINKED-1", Wat_Ui::WhatsApp)));
        // The link carries a dated run name but points at a folder outside. Only the real run is
        // listed, so there is one record, and its path is run/udid.
        QVERIFY(QFile::link(aside, backups + QStringLiteral("/WhatsApp/2020-01-01 00-00-00")));

        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        QModalDialogAnswer anyMessage(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"), 1500);
        QVERIFY(list.scan(QString()));
        QCOMPARE(m_records.size(), size_t(1));
        const auto* record = static_cast<const QBackupChunk*>(m_records.front());
        QCOMPARE(QString::fromStdString(record->getUDID()), udid);
        QCOMPARE(QString::fromStdString(record->getBackupPath()), run + QLatin1Char('/') + udid);
        QCOMPARE(m_history.getChunk(QString::fromStdString(record->getBackupPath())), record);
        QVERIFY(list.page.emptyView()->isHidden());
    }

    // Two backups of one phone read alike in every column: the tool tip over a
    // row tells which folder it is.
    void twoBackupsOfOnePhoneShowTheirFolders()
    {
        const QString first = folder(QStringLiteral("same-phone-a"));
        const QString second = folder(QStringLiteral("same-phone-b"));
        // The same udid and facts in two parents, so only the folder tells the two backups apart.
        for (const QString& parent : {first, second})
            QVERIFY(BackupFolderFixture::write(parent + QStringLiteral("/SAME-1"), backupOf("SAME-1", Wat_Ui::WhatsApp)));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.setDiskAccessCheck([] { return true; });
        list.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.page));
        listFolder(list, first);
        listFolder(list, second);
        QCOMPARE(m_records.size(), size_t(2));
        QTKDataTableView* table = list.page.tableView();
        QStringList folders;
        for (int row = 0; row < 2; ++row) {
            const QModelIndex model = list.page.sortModel()->index(row, QFileModel::ColumnModel);
            const auto* record = static_cast<const QBackupChunk*>(QTKViewRowData::chunk(model));
            QVERIFY(record);
            const QString folder = QDir::toNativeSeparators(QString::fromStdString(record->getBackupPath()));
            folders << folder;
            QTest::mouseMove(table->viewport(), table->visualRect(model).center());
            // The model's text, then the folder, under the mouse.
            WAIT_FOR(QToolTip::isVisible()
                     && QToolTip::text().contains(model.data().toString() + QLatin1Char('\n') + folder));
        }
        // Sorted, because the row order of the two is not what this test checks.
        folders.sort();
        QCOMPARE(folders, (QStringList{QDir::toNativeSeparators(first + QStringLiteral("/SAME-1")),
                                       QDir::toNativeSeparators(second + QStringLiteral("/SAME-1"))}));
    }

    void aDamagedBackupIsMarkedInItsRowAndTheOrderIsStable_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << int(TK_PRO::LANG_ENGLISH);
        QTest::newRow("German") << int(TK_PRO::LANG_GERMAN);
    }

    // A damaged copy beside a sound one of the same phone and date: its size
    // cell and its tool tip say it is damaged, and the rows keep one order
    // (date, then folder) whatever order the scans found them in.
    void aDamagedBackupIsMarkedInItsRowAndTheOrderIsStable()
    {
        QFETCH(int, language);
        // The language is switched before any text is translated or the page is retranslated.
        QTestInterfaceLanguage interfaceLanguage;
        QVERIFY(interfaceLanguage.isLoaded());
        interfaceLanguage.use(TK_PRO::LanguageType(language));
        const QString damagedText = interfaceLanguage.translated(
            QStringLiteral("The backup is damaged and cannot be opened."), TK_PRO::LanguageType(language));
        const QString damagedState = interfaceLanguage.translated(QStringLiteral("Damaged"), TK_PRO::LanguageType(language));
        // Each language gets its own parent folder, so the data rows never see each other's
        // backups.
        const QString parent = folder(QStringLiteral("marked-%1").arg(language));
        const QString sound = parent + QStringLiteral("/a-sound");
        const QString damaged = parent + QStringLiteral("/b-damaged");
        const QString older = parent + QStringLiteral("/c-older");
        // The sound and damaged backups share every fact, date included; the older one is 30 days
        // earlier.
        const Backup facts = backupOf("MARK-1", Wat_Ui::WhatsApp);
        Backup olderFacts = facts;
        olderFacts.date = facts.date.addDays(-30);
        QVERIFY(BackupFolderFixture::write(sound, facts));
        QVERIFY(writeJunkManifestBackup(damaged, facts));
        QVERIFY(BackupFolderFixture::write(older, olderFacts));

        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.setDiskAccessCheck([] { return true; });
        list.page.retranslateUi();
        list.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.page));
        // Found in the reverse of the order they are shown in.
        for (const QString& found : {damaged, sound, older})
            QVERIFY(list.scan(found));
        QCOMPARE(m_records.size(), size_t(3));
        // Expected order: the older date first, then the two of one date by folder, a-sound before
        // b-damaged.
        const QStringList expected{older, sound, damaged};
        // Reads each proxy row's record path, cleaned, in the order the page shows them.
        const auto shownOrder = [&list] {
            QStringList order;
            for (int row = 0; row < list.page.sortModel()->rowCount(); ++row) {
                const auto* record = static_cast<const QBackupChunk*>(
                    QTKViewRowData::chunk(list.page.sortModel()->index(row, QFileModel::ColumnName)));
                order << QDir::cleanPath(QString::fromStdString(record->getBackupPath()));
            }
            return order;
        };
        QCOMPARE(shownOrder(), expected);

        QTKDataTableView* table = list.page.tableView();
        for (int row = 0; row < 3; ++row) {
            const QModelIndex size = list.page.sortModel()->index(row, QFileModel::ColumnSize);
            const bool isDamaged = expected.at(row) == damaged;
            // Only the damaged row's size cell holds the translated state, and no row's size cell
            // is empty.
            QCOMPARE(size.data().toString() == damagedState, isDamaged);
            QVERIFY(!size.data().toString().isEmpty());
            const QModelIndex name = list.page.sortModel()->index(row, QFileModel::ColumnName);
            QTest::mouseMove(table->viewport(), table->visualRect(name).center());
            // The tip names the row's folder in native separators; the damaged text is looked for
            // HTML-escaped, as the tool tip carries it.
            WAIT_FOR(QToolTip::isVisible() && QToolTip::text().contains(QDir::toNativeSeparators(expected.at(row))));
            QCOMPARE(QToolTip::text().contains(damagedText.toHtmlEscaped()), isDamaged);
            // The tip is hidden so that the next row's wait sees that row's own tip.
            QToolTip::hideText();
        }

        // A second visit, and a refresh that finds them all again, keep the order.
        list.page.hide();
        list.page.show();
        // Scanning the parent finds all three again; the count shows that none was added twice.
        QVERIFY(list.scan(parent));
        QCOMPARE(m_records.size(), size_t(3));
        QCOMPARE(shownOrder(), expected);
    }

    void aBackupTheScanFoundDamagedIsRefusedWhenChosen_data()
    {
        QTest::addColumn<QString>("timing");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<int>("language");
        // Four timings, each with view and with start, each in two languages: sixteen rows.
        for (const char* timing : {"found by the scan", "listed before, found again by the scan",
                                   "listed before, chosen while the scan runs", "read back from the saved history"}) {
            for (const bool preview : {false, true}) {
                for (const int language : {int(TK_PRO::LANG_ENGLISH), int(TK_PRO::LANG_GERMAN)})
                    QTest::addRow("%s, %s, %s", timing, preview ? "view" : "start",
                                  language == TK_PRO::LANG_GERMAN ? "German" : "English")
                        << QString::fromLatin1(timing) << preview << language;
            }
        }
    }

    // A backup whose Manifest.db is junk is refused when it is chosen, with one
    // box in every language, never handed on to the start page or the preview,
    // whenever the scan that finds it damaged runs.
    void aBackupTheScanFoundDamagedIsRefusedWhenChosen()
    {
        QFETCH(QString, timing);
        QFETCH(bool, preview);
        QFETCH(int, language);
        QTestInterfaceLanguage interfaceLanguage;
        QVERIFY(interfaceLanguage.isLoaded());
        interfaceLanguage.use(TK_PRO::LanguageType(language));
        // The data tag, with spaces turned into dashes, names the parent, so each row writes its
        // own backup.
        const QString parent = folder(QStringLiteral("junk-%1-%2-%3").arg(QString(QTest::currentDataTag()).replace(' ', '-')));
        const QString backup = parent + QStringLiteral("/j");
        QVERIFY(writeJunkManifestBackup(backup, backupOf("JUNK-1", Wat_Ui::WhatsApp)));

        // As the history lists a backup before this run's scan reads it: sound when it was listed.
        if (timing.startsWith(QLatin1String("listed before"))) {
            // This hand-made record is sound and carries the backup's cleaned path, so the later
            // scan meets a record that is already listed; m_records owns it, so cleanup deletes
            // it.
            auto* listed = new QBackupChunk;
            listed->setName("Phone 1");
            listed->setBackupPath(QDir::cleanPath(backup).toStdString());
            listed->setAppType(Wat_Ui::WhatsApp);
            m_history.addChunk(listed);
            m_records.push_back(listed);
        }
        std::vector<IBaseChunk*> readBack;
        QBackupHistoryManager savedHistory;
        std::unique_ptr<ListPage> list;
        if (timing == QLatin1String("read back from the saved history")) {
            {
                // This page scans and is destroyed inside the inner block. The damaged record then
                // passes through a saved history file into a second history, which the list reads.
                ListPage scanning(Wat_Ui::WhatsApp, &m_history, &m_records);
                QVERIFY(scanning.scan(parent));
            }
            // One file for each combination of preview and language.
            const QString saved = folder(QStringLiteral("history-%1-%2.xml").arg(preview).arg(language));
            QVERIFY(m_history.saveHistory(saved));
            QVERIFY(savedHistory.readHistory(saved));
            std::vector<QBackupChunk*> records;
            savedHistory.getFileDatas(records);
            readBack.assign(records.begin(), records.end());
            // The history read back holds exactly the one damaged record.
            QCOMPARE(readBack.size(), size_t(1));
            list.reset(new ListPage(Wat_Ui::WhatsApp, &savedHistory, &readBack));
        } else {
            list.reset(new ListPage(Wat_Ui::WhatsApp, &m_history, &m_records));
        }
        list->page.setDiskAccessCheck([] { return true; });
        list->page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list->page));
        // In these two timings the scan completes before the choice is made.
        if (timing == QLatin1String("found by the scan") || timing == QLatin1String("listed before, found again by the scan"))
            QVERIFY(list->scan(parent));
        const bool whileScanning = timing == QLatin1String("listed before, chosen while the scan runs");
        // Here the scan starts non-interactively and is left running while the choice is made.
        if (whileScanning)
            QVERIFY(list->page.scanBackupFile(parent, false));

        QSignalSpy starts(&list->page, &QBackupFileListWgt::emitBtnStart);
        QSignalSpy scans(&list->page, &QBackupFileListWgt::emitBtnScan);
        DamagedBox box;
        // Row 0 is the only row; its actions cell becomes the current index, which Start and View
        // act on.
        const QModelIndex row = list->page.sortModel()->index(0, QFileModel::ColumnActions);
        QVERIFY(row.isValid());
        list->page.tableView()->setCurrentIndex(row);
        if (preview)
            list->page.onBtnPreview(row);
        else
            QTest::mouseClick(list->page.startButton(), Qt::LeftButton);
        // While the scan runs the choice waits for its end, and the box comes then.
        (void)EVENTUALLY(box.answer.answered());
        // The answerer's failure text explains a box that never came.
        QVERIFY2(box.answer.answered(), qPrintable(box.answer.failure()));
        QCOMPARE(box.text, interfaceLanguage.translated(QStringLiteral("The backup is damaged and cannot be opened."),
                                                        TK_PRO::LanguageType(language)));
        QVERIFY(list->page.refreshButton()->isEnabled());
        // Neither signal fired: the damaged backup reached neither the start page nor the preview.
        QCOMPARE(starts.count(), 0);
        QCOMPARE(scans.count(), 0);
        QVERIFY(list->page.waitDialog()->isHidden());
    }

    // A listed backup that a later scan finds damaged: the history is written
    // then, as the main window writes it whenever it changes, not when the program closes.
    void aDamageARefreshFindsIsWrittenWhenFound()
    {
        const QString parent = folder(QStringLiteral("damaged-later"));
        const QString backup = parent + QStringLiteral("/d");
        QVERIFY(BackupFolderFixture::write(backup, backupOf("LATER-1", Wat_Ui::WhatsApp)));
        const QString saved = folder(QStringLiteral("damaged-later.xml"));
        // Saves the history each time it reports a change. The scope guard disconnects this at the
        // end, so later tests' changes never write to this file.
        const QMetaObject::Connection writer = connect(&m_history, &QBackupHistoryManager::emitHistoryChanged, this,
                                                       [this, saved] { QVERIFY(m_history.saveHistory(saved)); });
        const auto disconnected = qScopeGuard([writer] { disconnect(writer); });
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        QVERIFY(list.scan(parent));
        QCOMPARE(m_records.size(), size_t(1));
        const auto* record = static_cast<const QBackupChunk*>(m_records.front());
        // The backup is sound on the first scan.
        QVERIFY(!record->getIsDamaged());

        QVERIFY(spoilManifest(backup));
        // The record is updated in place: the count stays at one, and the pointer read earlier now
        // reports damage.
        QVERIFY(list.scan(parent));
        QCOMPARE(m_records.size(), size_t(1));
        QVERIFY(record->getIsDamaged());
        QBackupHistoryManager readBack;
        // The file read back already carries the damage, so it was written when the scan found it.
        QVERIFY(readBack.readHistory(saved));
        std::vector<QBackupChunk*> written;
        readBack.getFileDatas(written);
        QCOMPARE(written.size(), size_t(1));
        QVERIFY(written.front()->getIsDamaged());
    }

    void theChoiceFollowsTheBackupThroughARefresh_data()
    {
        QTest::addColumn<bool>("olderArrives");
        QTest::newRow("the same backups found again") << false;
        QTest::newRow("an older backup arrives above it") << true;
    }

    // The middle one of three backups chosen: while a refresh finds them again
    // (and an older one, which takes the first row) and after it, the chosen
    // backup's row is the one highlighted and the one the start button hands on.
    void theChoiceFollowsTheBackupThroughARefresh()
    {
        QFETCH(bool, olderArrives);
        // The guard removes the choice backups from the default folder however the test ends.
        const auto removeBackups = qScopeGuard(&removeChoiceBackups);
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        listThreeAndChooseTheMiddle(list);
        if (olderArrives)
            QVERIFY(BackupFolderFixture::write(choiceBackup(0), backupOf("CHOICE-0", Wat_Ui::WhatsApp)));

        // What the list shows each time a row arrives or changes during the scan.
        QStringList seen;
        const auto record = [&seen, &list] { seen << chosenOf(list.page); };
        QSortFilterProxyModel* rows = list.page.sortModel();
        // Every insert, change, layout or reset signal the proxy sends during the refresh records
        // what is highlighted and handed on at that moment.
        for (const auto& changed : {connect(rows, &QAbstractItemModel::rowsInserted, this, record),
                                    connect(rows, &QAbstractItemModel::dataChanged, this, record),
                                    connect(rows, &QAbstractItemModel::layoutChanged, this, record),
                                    connect(rows, &QAbstractItemModel::modelReset, this, record)})
            QVERIFY(changed);
        QVERIFY(refresh(list));
        // Drops every connection from the proxy to this object, including the four above.
        disconnect(rows, nullptr, this, nullptr);
        QCOMPARE(m_records.size(), size_t(olderArrives ? 4 : 3));
        QVERIFY(!seen.isEmpty());
        // Every recorded moment must show Phone 2 both highlighted and handed on; when one does
        // not, the message lists them all.
        QVERIFY2(seen.filter(QStringLiteral("Phone 2|Phone 2")).size() == seen.size(), qPrintable(seen.join(QStringLiteral(" / "))));
        QCOMPARE(chosenOf(list.page), QStringLiteral("Phone 2|Phone 2"));
        QCOMPARE(rowOf(list.page, QStringLiteral("Phone 2")).row(), olderArrives ? 2 : 1);
        QVERIFY(list.page.startButton()->isEnabled());

        // A new language resets the rows too.
        list.page.retranslateUi();
        // The choice survives the reset, and Start still hands it on exactly once.
        QCOMPARE(chosenOf(list.page), QStringLiteral("Phone 2|Phone 2"));
        QSignalSpy starts(&list.page, &QBackupFileListWgt::emitBtnStart);
        QTest::mouseClick(list.page.startButton(), Qt::LeftButton);
        QCOMPARE(starts.count(), 1);
    }

    void nothingIsChosenOnceTheChosenBackupIsGone_data()
    {
        QTest::addColumn<bool>("deletedInTheList");
        QTest::newRow("its folder removed, then a refresh") << false;
        QTest::newRow("deleted from the list") << true;
    }

    // The chosen backup gone: no other row takes its place, Start is off, and a
    // refresh after it chooses nothing either.
    void nothingIsChosenOnceTheChosenBackupIsGone()
    {
        QFETCH(bool, deletedInTheList);
        const auto removeBackups = qScopeGuard(&removeChoiceBackups);
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        listThreeAndChooseTheMiddle(list);
        // The chosen backup's folder, read before it goes, for the checks against the disk and the
        // history.
        const QString chosen = QString::fromStdString(static_cast<QBackupChunk*>(list.page.getSelectChunk())->getBackupPath());
        if (deletedInTheList) {
            // Deleting in the list first asks in a QTKMessageBoxEx, answered with OK here.
            QModalDialogAnswer answer(QStringLiteral("btnOk"), QStringLiteral("QTKMessageBoxEx"));
            list.page.onBtnRemove(rowOf(list.page, QStringLiteral("Phone 2"), QFileModel::ColumnActions));
            QVERIFY2(answer.answered(), qPrintable(answer.failure()));
            QVERIFY(!QFileInfo::exists(chosen));
        } else {
            QVERIFY(QDir(chosen).removeRecursively());
            QVERIFY(refresh(list));
        }
        QCOMPARE(m_records.size(), size_t(2));
        QVERIFY(!m_history.getChunk(chosen));
        // "|" means no row is highlighted and nothing is handed on.
        QCOMPARE(chosenOf(list.page), QStringLiteral("|"));
        QVERIFY(!list.page.startButton()->isEnabled());
        // Neither another refresh nor a hide and show picks a row on its own.
        QVERIFY(refresh(list));
        list.page.hide();
        list.page.show();
        QCOMPARE(chosenOf(list.page), QStringLiteral("|"));
        QVERIFY(!list.page.startButton()->isEnabled());
    }

    // A size in the interface language's format, re-formatted when the language
    // changes, for rows listed before the change and read back from the history.
    void sizesFollowTheLanguage()
    {
        const QString parent = folder(QStringLiteral("sizes"));
        Backup facts = backupOf("SIZE-1", Wat_Ui::WhatsApp);
        // Two mebibytes of media, so the English size text reads "2." followed by two digits and
        // "MB".
        facts.mediaMebibytes = 2;
        QVERIFY(BackupFolderFixture::write(parent + QStringLiteral("/s"), facts));
        QTestInterfaceLanguage interfaceLanguage;
        QVERIFY(interfaceLanguage.isLoaded());
        interfaceLanguage.use(TK_PRO::LANG_ENGLISH);
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.retranslateUi();
        listFolder(list, parent);
        const QModelIndex size = list.page.sortModel()->index(0, QFileModel::ColumnSize);
        QVERIFY2(QRegularExpression(QStringLiteral("^2\\.\\d\\d MB$")).match(size.data().toString()).hasMatch(),
                 qPrintable(size.data().toString()));
        const QString english = size.data().toString();

        interfaceLanguage.use(TK_PRO::LANG_GERMAN);
        list.page.retranslateUi();
        // German differs only in the decimal mark: a text "2.xx MB" becomes "2,xx MB".
        QCOMPARE(list.page.sortModel()->index(0, QFileModel::ColumnSize).data().toString(),
                 QString(english).replace(QLatin1Char('.'), QLatin1Char(',')));
        // The same after a refresh that finds the backup again.
        QVERIFY(list.scan(parent));
        QCOMPARE(list.page.sortModel()->index(0, QFileModel::ColumnSize).data().toString(),
                 QString(english).replace(QLatin1Char('.'), QLatin1Char(',')));
        interfaceLanguage.use(TK_PRO::LANG_ENGLISH);
        list.page.retranslateUi();
        // Back in English, the original text returns.
        QCOMPARE(list.page.sortModel()->index(0, QFileModel::ColumnSize).data().toString(), english);
    }

    void cancelStopsTheScanSilently()
    {
        const QString one = folder(QStringLiteral("cancel"));
        QVERIFY(BackupFolderFixture::write(one + QStringLiteral("/b"), backupOf("CANCEL-1", Wat_Ui::WhatsApp)));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        QModalDialogAnswer answer(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"), 1500);
        // An interactive scan, so the wait dialog is up and the table is disabled.
        QVERIFY(list.page.scanBackupFile(one, true));
        QVERIFY(list.page.waitDialog()->isVisible());
        QVERIFY(!list.page.tableView()->isEnabled());
        // The cancel signal is emitted directly and the checks run at once, so the page must
        // restore its dialog, buttons and table before this call returns.
        emit list.page.waitDialog()->emitBtnCancel();
        QVERIFY(!list.page.waitDialog()->isVisible());
        QVERIFY(list.page.refreshButton()->isEnabled());
        QVERIFY(list.page.importButton()->isEnabled());
        QVERIFY(list.page.tableView()->isEnabled());
        // The answerer times out unanswered: cancelling brings no message.
        WAIT_FOR(answer.failure().endsWith(QLatin1String("in time")));
        QVERIFY(!answer.answered());
    }

    void deleteAsksThenRemovesTheFolderWithoutFollowingLinks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("cancel keeps everything") << "btnCancel" << false;
        QTest::newRow("delete removes folder and record") << "btnOk" << true;
    }

    void deleteAsksThenRemovesTheFolderWithoutFollowingLinks()
    {
        QFETCH(QString, button);
        QFETCH(bool, deleted);
        const QString scanned = folder(QStringLiteral("delete-") + QString::number(deleted));
        const QString backup = scanned + QStringLiteral("/b");
        QVERIFY(BackupFolderFixture::write(backup, backupOf("DELETE-1", Wat_Ui::WhatsApp)));
        // A link inside the backup to a file the user keeps elsewhere.
        const QString kept = folder(QStringLiteral("kept-") + QString::number(deleted) + QStringLiteral(".txt"));
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::WriteOnly));
        keptFile.write("mine");
        keptFile.close();
        // The link lives inside the backup folder; its target outside must survive the delete.
        QVERIFY(QFile::link(kept, backup + QStringLiteral("/link.txt")));

        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        listFolder(list, scanned);
        QSignalSpy jump(&list.page, &QBackupFileListWgt::emitJumpToBackup);
        QString question;
        // The inspector reads the OK and Cancel texts of the QTKMessageBoxEx that asks.
        QModalDialogAnswer answer(button);
        answer.setInspector([&question](QWidget* dialog) {
            if (auto* box = qobject_cast<QTKMessageBoxEx*>(dialog))
                question = box->getButtonOK()->text() + QLatin1Char('|') + box->getButtonCancel()->text();
        });
        list.page.onBtnRemove(list.page.sortModel()->index(0, QFileModel::ColumnActions));
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        QCOMPARE(question, QStringLiteral("Delete|Cancel"));

        QCOMPARE(QFileInfo::exists(backup), !deleted);
        QCOMPARE(m_records.empty(), deleted);
        QCOMPARE(m_history.getChunk(backup) == nullptr, deleted);
        // The link's target survives either way: the delete removes the link, not what it points
        // to.
        QVERIFY(QFileInfo::exists(kept));
        QCOMPARE(list.page.emptyView()->isVisible(), deleted);
        QCOMPARE(list.page.startButton()->isEnabled(), !deleted);
        if (deleted) {
            QVERIFY(list.page.emptyText()->text().contains(QStringLiteral("back up")));
            // On the empty page, the text's link sends the jump signal once.
            emit list.page.emptyText()->linkActivated(QStringLiteral("4"));
            QCOMPARE(jump.count(), 1);
        }
    }

    void deleteLeavesAFileSystemMountedInsideWhole_data()
    {
        QTest::addColumn<bool>("inDecryptedCopy");
        QTest::newRow("inside the backup folder") << false;
        QTest::newRow("inside a decrypted copy of the backup") << true;
    }

    // Delete removes the backup's trees through the one remover: a file system
    // mounted inside one is another disk's, and its files stay.
    void deleteLeavesAFileSystemMountedInsideWhole()
    {
        QFETCH(bool, inDecryptedCopy);
        // SmallDisk was mounted in initMain; without it the test is skipped.
        if (SmallDisk::folder().isEmpty())
            QSKIP(SmallDisk::kUnavailable);
        const QString scanned = folder(QStringLiteral("mounted-") + QString::number(inDecryptedCopy));
        const QString backup = scanned + QStringLiteral("/b");
        QVERIFY(BackupFolderFixture::write(backup, backupOf("MOUNT-1", Wat_Ui::WhatsApp)));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        listFolder(list, scanned);
        const auto* record = static_cast<const QBackupChunk*>(m_records.front());
        // The folder a preview would decrypt this backup into, derived from the app, the udid, the
        // date value and the size value.
        const QString copy = decryptWorkFolder(Wat_Ui::WhatsApp, QString::fromStdString(record->getUDID()),
                                               record->getDateTimeValue(), record->getSizeValue());
        const QString mounted = (inDecryptedCopy ? copy : backup) + QStringLiteral("/mounted");
        // The disk is mounted either inside the backup or inside its decrypted copy, and the copy
        // gets an empty Manifest.db either way.
        QVERIFY(QDir().mkpath(mounted) && QDir().mkpath(copy));
        QFile copied(copy + QStringLiteral("/Manifest.db"));
        QVERIFY(copied.open(QIODevice::WriteOnly));
        copied.close();
        if (!SmallDisk::mountAt(mounted))
            QSKIP("This process may not mount a file system inside a folder.");
        // The guard unmounts even when a check fails.
        const auto unmount = qScopeGuard([&mounted] { SmallDisk::unmountAt(mounted); });
        QFile kept(mounted + QStringLiteral("/kept.txt"));
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("another disk's") > 0);
        kept.close();

        QModalDialogAnswer confirm(QStringLiteral("btnOk"));
        std::unique_ptr<QModalDialogAnswer> failure;
        // The failure answerer is made only when the confirmation shows, so it waits for the next
        // box after the question.
        confirm.setInspector([&failure](QWidget*) {
            failure = std::make_unique<QModalDialogAnswer>(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"));
        });
        list.page.onBtnRemove(list.page.sortModel()->index(0, QFileModel::ColumnActions));
        QVERIFY2(confirm.answered(), qPrintable(confirm.failure()));
        // The mounted disk's file stays, and the backup's own Manifest.plist is gone in both
        // cases.
        QVERIFY(QFileInfo::exists(mounted + QStringLiteral("/kept.txt")));
        QVERIFY(!QFileInfo::exists(backup + QStringLiteral("/Manifest.plist")));
        // The backup folder that holds the mount cannot go whole: Delete says so.
        QVERIFY(failure);
        // Mounted in the backup: a box reports that the folder could not go, and the decrypted
        // copy is left. Mounted in the copy: no box comes, and the copy's manifest is removed.
        QCOMPARE(failure->answered(), !inDecryptedCopy);
        QCOMPARE(QFileInfo::exists(copied.fileName()), !inDecryptedCopy);
    }

    void aFolderThatIsNoBackupIsNeverDeleted_data()
    {
        QTest::addColumn<QString>("disguise");
        QTest::newRow("no Manifest.plist") << QString();
        QTest::newRow("Manifest.plist a link to the user's file") << "linked manifest";
        QTest::newRow("the folder a link to one that looks like a backup") << "linked folder";
    }

    void aFolderThatIsNoBackupIsNeverDeleted()
    {
        QFETCH(QString, disguise);
        const QString scanned = folder(QStringLiteral("not-a-backup-") + QString::fromLatin1(QTest::currentDataTag()));
        const QString backup = scanned + QStringLiteral("/b");
        // A real backup is listed first, and its record is then pointed elsewhere.
        QVERIFY(BackupFolderFixture::write(backup, backupOf("KEEP-1", Wat_Ui::WhatsApp)));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        listFolder(list, scanned);
        // The record now points at the user's own folder, as a damaged history could.
        QTemporaryDir home;
        const QString documents = home.filePath(QStringLiteral("documents"));
        QVERIFY(QDir().mkpath(documents));
        QFile letter(documents + QStringLiteral("/letter.txt"));
        QVERIFY(letter.open(QIODevice::WriteOnly));
        letter.close();
        // "linked manifest": documents holds a Manifest.plist that is a link to the letter.
        if (disguise == QLatin1String("linked manifest"))
            QVERIFY(QFile::link(letter.fileName(), documents + QStringLiteral("/Manifest.plist")));
        // "linked folder": documents holds a real backup's Manifest.plist, and the record reaches
        // documents only through a link.
        if (disguise == QLatin1String("linked folder"))
            QVERIFY(QFile::copy(backup + QStringLiteral("/Manifest.plist"), documents + QStringLiteral("/Manifest.plist")));
        const QString recorded = disguise == QLatin1String("linked folder") ? home.filePath(QStringLiteral("link"))
                                                                            : documents;
        if (recorded != documents)
            QVERIFY(QFile::link(documents, recorded));
        // The path changes after listing, so the delete acts on a folder the scan never saw.
        static_cast<QBackupChunk*>(m_records.front())->setBackupPath(recorded.toStdString());

        // The question is answered first; the failure message is the next modal dialog.
        QModalDialogAnswer confirm(QStringLiteral("btnOk"));
        std::unique_ptr<QModalDialogAnswer> failure;
        QString message;
        confirm.setInspector([&failure, &message](QWidget*) {
            // The failure answerer is set up from the confirmation's inspector, and its own
            // inspector copies the box's text.
            failure = std::make_unique<QModalDialogAnswer>(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"));
            failure->setInspector([&message](QWidget* dialog) {
                message = static_cast<QTextMessageBox*>(dialog)->messageLabel()->text();
            });
        });
        list.page.onBtnRemove(list.page.sortModel()->index(0, QFileModel::ColumnActions));
        QVERIFY2(confirm.answered(), qPrintable(confirm.failure()));
        QVERIFY(failure);
        QVERIFY2(failure->answered(), qPrintable(failure->failure()));
        QCOMPARE(message, QStringLiteral("The backup folder could not be deleted."));
        QVERIFY(QFileInfo::exists(documents + QStringLiteral("/letter.txt")));
        // The record stays, since nothing was deleted.
        QCOMPARE(m_records.size(), size_t(1));
    }

    void deleteTakesTheProgramsOwnDatedFolderOnlyWhenNothingElseIsInIt_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("moreInside");
        QTest::addColumn<bool>("parentGone");
        // Only this row meets every condition: it is inside "backups", under an app folder, has a
        // dated name and is empty once the backup goes. Each other row breaks one of them.
        QTest::newRow("own dated folder, empty after") << "backups/WhatsApp/2024-03-05 09-07-00" << false << true;
        QTest::newRow("own dated folder holding more") << "backups/WhatsApp/2024-03-05 09-08-00" << true << false;
        QTest::newRow("dated name outside the backup folder") << "elsewhere/WhatsApp/2024-03-05 09-09-00" << false
                                                              << false;
        QTest::newRow("undated folder") << "backups/WhatsApp/holiday" << false << false;
        QTest::newRow("no app of the program") << "backups/Mail/2024-03-05 09-10-00" << false << false;
    }

    void deleteTakesTheProgramsOwnDatedFolderOnlyWhenNothingElseIsInIt()
    {
        QFETCH(QString, parent);
        QFETCH(bool, moreInside);
        QFETCH(bool, parentGone);
        // The program's own backups go below "backups", one dated folder per run.
        QProjectSetting::current()->m_backupOutPath = folder(QStringLiteral("backups"));
        const QString dated = folder(parent);
        QVERIFY(BackupFolderFixture::write(dated + QStringLiteral("/00008030-DATED"),
                                           backupOf("00008030-DATED", Wat_Ui::WhatsApp)));
        if (moreInside) {
            // Opening a file WriteOnly creates it, so the dated folder is not empty after the
            // backup goes.
            QFile notes(dated + QStringLiteral("/notes.txt"));
            QVERIFY(notes.open(QIODevice::WriteOnly));
        }
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        listFolder(list, dated);
        QModalDialogAnswer answer(QStringLiteral("btnOk"));
        list.page.onBtnRemove(list.page.sortModel()->index(0, QFileModel::ColumnActions));
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        QVERIFY(m_records.empty());
        QVERIFY(!QFileInfo::exists(dated + QStringLiteral("/00008030-DATED")));
        // The dated folder is gone only in the rows where parentGone is set.
        QCOMPARE(!QFileInfo::exists(dated), parentGone);
        // Nothing above the dated folder is touched.
        QVERIFY(QFileInfo(QFileInfo(dated).absolutePath()).isDir());
    }

    void deleteTakesTheDecryptedCopyAtOnce()
    {
        const QString scanned = folder(QStringLiteral("decrypted"));
        QVERIFY(BackupFolderFixture::write(scanned + QStringLiteral("/d"),
                                           backupOf("00008030-COPY", Wat_Ui::WhatsApp, kPassword)));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        listFolder(list, scanned);
        const auto* record = static_cast<QBackupChunk*>(m_records.front());
        // The copy a preview decrypted, with a link out of it to a file the user keeps.
        const QString copy = decryptWorkFolder(Wat_Ui::WhatsApp, QString::fromStdString(record->getUDID()),
                                               record->getDateTimeValue(), record->getSizeValue());
        QVERIFY(QDir().mkpath(copy + QStringLiteral("/Documents")));
        QFile decrypted(copy + QStringLiteral("/Documents/ChatStorage.sqlite"));
        QVERIFY(decrypted.open(QIODevice::WriteOnly));
        decrypted.close();
        const QString kept = folder(QStringLiteral("kept-by-user.txt"));
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::WriteOnly));
        keptFile.close();
        // A link out of the copy, to a file in m_dir.
        QVERIFY(QFile::link(kept, copy + QStringLiteral("/link.txt")));
        // Another backup's copy stays.
        const QString other = decryptWorkFolder(Wat_Ui::WhatsApp, QStringLiteral("00008030-OTHER"),
                                                record->getDateTimeValue(), record->getSizeValue());
        QVERIFY(QDir().mkpath(other));

        QModalDialogAnswer answer(QStringLiteral("btnOk"));
        list.page.onBtnRemove(list.page.sortModel()->index(0, QFileModel::ColumnActions));
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        // The copy goes with the backup in the same delete, while the link's target and the other
        // backup's copy stay.
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(QFileInfo::exists(kept));
        QVERIFY(QFileInfo::exists(other));
    }

    void rowButtonsShowTheirOwnToolTips()
    {
        const QString scanned = folder(QStringLiteral("tips"));
        QVERIFY(BackupFolderFixture::write(scanned + QStringLiteral("/t"), backupOf("TIPS-1", Wat_Ui::WhatsApp)));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.setDiskAccessCheck([] { return true; });
        list.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.page));
        listFolder(list, scanned);
        QTKDataTableView* table = list.page.tableView();
        QWidget* viewport = table->viewport();
        const QModelIndex name = list.page.sortModel()->index(0, QFileModel::ColumnName);
        const QModelIndex actions = list.page.sortModel()->index(0, QFileModel::ColumnActions);
        // The buttons are drawn on the hovered row only.
        QTest::mouseMove(viewport, table->visualRect(name).center());
        // The tips met on a line through the cell, left to right; where the tip shows.
        QPoint pencil;
        // Sends a tool tip help event at every pixel along the cell's middle line. An unaccepted
        // event counts as no tip, and a tip equal to the previous one is not added again.
        const auto tipsAcross = [&](const QModelIndex& cell) {
            QStringList tips;
            const QRect rect = table->visualRect(cell);
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QPoint at(x, rect.center().y());
                QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
                QApplication::sendEvent(viewport, &help);
                const QString tip = help.isAccepted() ? QToolTip::text() : QString();
                // The first point with the rename tip is kept for the resting check below.
                if (tip == QLatin1String("Rename") && pencil.isNull())
                    pencil = at;
                if (!tip.isEmpty() && (tips.isEmpty() || tips.last() != tip))
                    tips << tip;
            }
            return tips;
        };
        // The actions cell shows three buttons, left to right, and the name cell shows only the
        // rename pencil.
        QCOMPARE(tipsAcross(actions), QStringList({"View", "Open Folder", "Delete"}));
        QCOMPARE(tipsAcross(name), QStringList({"Rename"}));
        // Resting over the pencil never brings up the name's tip in its place.
        QTest::mouseMove(viewport, pencil);
        // Waits long enough for a stray tip to appear; it must not carry the row's name.
        EventWait::letStraysShow(1400);
        QVERIFY(!QToolTip::text().contains(QLatin1String("Phone 1")));
    }

    // From the row's Delete button straight onto Import, over the header: the
    // row loses its hover look at once.
    void leavingTheRowsForTheImportButtonEndsTheirHover()
    {
        const QString scanned = folder(QStringLiteral("hover"));
        QVERIFY(BackupFolderFixture::write(scanned + QStringLiteral("/h"), backupOf("HOVER-1", Wat_Ui::WhatsApp)));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.setDiskAccessCheck([] { return true; });
        list.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.page));
        listFolder(list, scanned);
        QTKDataTableView* table = list.page.tableView();
        QWidget* viewport = table->viewport();
        const QModelIndex actions = list.page.sortModel()->index(0, QFileModel::ColumnActions);
        QRect row = table->visualRect(actions);
        // From the viewport's left edge to the actions cell's right edge: the whole row's strip.
        row.setLeft(0);
        // The mouse rests near the page's bottom-left corner, off the rows, while the plain look
        // is grabbed.
        QTest::mouseMove(&list.page, QPoint(2, list.page.height() - 2));
        const QImage plain = viewport->grab(row).toImage();

        QTest::mouseMove(viewport, table->visualRect(actions).center());
        QPoint onDelete;
        const QRect cell = table->visualRect(actions);
        for (int x = cell.left(); x <= cell.right() && onDelete.isNull(); ++x) {
            const QPoint at(x, cell.center().y());
            QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &help);
            // The first point with the Delete tip, moved 3 pixels to the right to sit inside the
            // button.
            if (help.isAccepted() && QToolTip::text() == QLatin1String("Delete"))
                onDelete = at + QPoint(3, 0);
        }
        QVERIFY(!onDelete.isNull());
        QTest::mouseMove(viewport, onDelete);
        // The delegate's hover row is 0, and the grabbed strip differs from the plain one.
        QCOMPARE(list.page.delegate()->hoverRow(), 0);
        QVERIFY(viewport->grab(row).toImage() != plain);

        WAIT_FOR(QToolTip::text() == QLatin1String("Delete"));
        // Moving straight onto Import must clear the hover: row -1, the tip gone, and the strip as
        // plain.
        QTest::mouseMove(list.page.importButton(), list.page.importButton()->rect().center());
        QVERIFY(list.page.importButton()->underMouse());
        QCOMPARE(list.page.delegate()->hoverRow(), -1);
        WAIT_FOR(!QToolTip::isVisible());
        QCOMPARE(viewport->grab(row).toImage(), plain);
    }

    void viewAsksTheEncryptedBackupsPassword_data()
    {
        QTest::addColumn<bool>("rightPassword");
        QTest::newRow("closed") << false;
        QTest::newRow("right password") << true;
    }

    void viewAsksTheEncryptedBackupsPassword()
    {
        QFETCH(bool, rightPassword);
        const QString scanned = folder(QStringLiteral("encrypted-") + QString::number(rightPassword));
        QVERIFY(BackupFolderFixture::write(scanned + QStringLiteral("/e"),
                                           backupOf("LOCKED-1", Wat_Ui::WhatsApp, kPassword)));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        listFolder(list, scanned);
        QSignalSpy scans(&list.page, &QBackupFileListWgt::emitBtnScan);
        // OK after the right password is typed; the close button otherwise.
        QModalDialogAnswer answer(rightPassword ? QStringLiteral("OK") : QStringLiteral("btnClose"),
                                  QStringLiteral("QCheckPasswordDlg"));
        answer.setInspector([rightPassword](QWidget* dialog) {
            if (rightPassword)
                static_cast<QCheckPasswordDlg*>(dialog)->passwordEdit()->setText(kPassword);
        });
        list.page.onBtnPreview(list.page.sortModel()->index(0, QFileModel::ColumnActions));
        if (!rightPassword) {
            QCOMPARE(scans.count(), 0);
            // When the dialog is closed, no scan is asked for and the test ends here.
            return;
        }
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        QCOMPARE(scans.count(), 1);
        // The scan signal carries true and the typed password.
        QCOMPARE(scans.first().at(0).toBool(), true);
        QCOMPARE(scans.first().at(1).toString(), kPassword);
    }

    void startHandsOnTheCurrentBackupOnly()
    {
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        QSignalSpy starts(&list.page, &QBackupFileListWgt::emitBtnStart);
        // With no record listed, Start emits nothing.
        list.page.onBtnStart();
        QCOMPARE(starts.count(), 0);

        const QString scanned = folder(QStringLiteral("start"));
        QVERIFY(BackupFolderFixture::write(scanned + QStringLiteral("/s"), backupOf("START-1", Wat_Ui::WhatsApp)));
        listFolder(list, scanned);
        // Listing sets a current index, so Start is enabled without any click on a row.
        QVERIFY(list.page.tableView()->currentIndex().isValid());
        QVERIFY(list.page.startButton()->isEnabled());
        QTest::mouseClick(list.page.startButton(), Qt::LeftButton);
        QCOMPARE(starts.count(), 1);
        // An unencrypted backup hands on false and an empty password.
        QCOMPARE(starts.first().at(0).toBool(), false);
        QCOMPARE(starts.first().at(1).toString(), QString());
        QCOMPARE(list.page.getSelectChunk(), m_records.front());
    }

    void aRecordWhoseFolderVanishedIsDroppedOnView()
    {
        const QString scanned = folder(QStringLiteral("vanishing"));
        QVERIFY(BackupFolderFixture::write(scanned + QStringLiteral("/v"), backupOf("GONE-1", Wat_Ui::WhatsApp)));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        listFolder(list, scanned);
        // The folder vanishes after listing and before View.
        QVERIFY(QDir(scanned + QStringLiteral("/v")).removeRecursively());
        QSignalSpy scans(&list.page, &QBackupFileListWgt::emitBtnScan);
        QModalDialogAnswer anyDialog(QStringLiteral("btnOk"), QStringLiteral("QTKMessageBox"), 500);
        list.page.onBtnPreview(list.page.sortModel()->index(0, QFileModel::ColumnActions));
        // View drops the record and shows the empty page, with no scan and no box.
        QCOMPARE(scans.count(), 0);
        QVERIFY(m_records.empty());
        QVERIFY(list.page.emptyView()->isVisible());
        WAIT_FOR(anyDialog.failure().endsWith(QLatin1String("in time")));
        QVERIFY(!anyDialog.answered());
    }

    void theRenameEditorRefusesPathCharactersAndKeepsEmptyNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "Holiday" << "Holiday";
        QTest::newRow("non-ASCII") << QString::fromUtf8("Zoë 日本") << QString::fromUtf8("Zoë 日本");
        QTest::newRow("path characters dropped") << "a\\b/c:d*e?f\"g<h>i|j" << "abcdefghij";
        // An empty entry leaves the old name, "Phone 1".
        QTest::newRow("empty keeps the name") << "" << "Phone 1";
    }

    void theRenameEditorRefusesPathCharactersAndKeepsEmptyNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // The tag's first five characters name the folder: "plain", "non-A", "path " and "empty",
        // one per row.
        const QString scanned = folder(QStringLiteral("rename-") + QString(QTest::currentDataTag()).left(5));
        if (!QFileInfo::exists(scanned))
            QVERIFY(BackupFolderFixture::write(scanned + QStringLiteral("/r"), backupOf("RENAME-1", Wat_Ui::WhatsApp)));
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.page));
        listFolder(list, scanned);
        QTKDataTableView* table = list.page.tableView();
        table->edit(list.page.sortModel()->index(0, QFileModel::ColumnName));
        // The editor is found as a line edit inside the viewport while editing is open.
        auto* editor = table->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Phone 1"));
        editor->selectAll();
        // The old name is selected and deleted before the new text is typed.
        QTest::keyClick(editor, Qt::Key_Delete);
        // One character at a time, as typing goes through the validator.
        for (const QChar character : typed)
            editor->insert(QString(character));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits after the editor has seen the key.
        WAIT_FOR(!table->viewport()->findChild<QLineEdit*>());
        const auto* record = static_cast<QBackupChunk*>(m_records.front());
        QCOMPARE(QString::fromStdString(record->getName()), stored);
        QCOMPARE(list.page.sortModel()->index(0, QFileModel::ColumnName).data().toString(), stored);
    }

    void grantingDiskAccessSwapsThePanelForTheStartButton()
    {
        std::atomic<bool> granted{false};
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        // The page asks this check, which reports the flag the test flips below.
        list.page.setDiskAccessCheck([&granted] { return granted.load(); });
        list.page.show();
        QVERIFY(list.page.diskAccessPanel()->isVisible());
        QVERIFY(list.page.permissionButton()->isVisible());
        QVERIFY(!list.page.startButton()->isVisible());
        // After 600 ms of stray events, the panel is still up while access is refused.
        EventWait::letStraysShow(600);
        QVERIFY(list.page.diskAccessPanel()->isVisible());
        granted = true;
        // Once access is granted, a later check swaps the panel and permission button for Start.
        WAIT_FOR(!list.page.diskAccessPanel()->isVisible());
        QVERIFY(!list.page.permissionButton()->isVisible());
        QVERIFY(list.page.startButton()->isVisible());
    }

    void hidingThePageEndsThePoll()
    {
        ListPage list(Wat_Ui::WhatsApp, &m_history, &m_records);
        list.page.setDiskAccessCheck([] { return false; });
        list.page.show();
        QVERIFY(list.page.permissionButton()->isVisible());
        list.page.hide();
        // Hiding the page hides the panel and the permission button.
        QVERIFY(list.page.diskAccessPanel()->isHidden());
        QVERIFY(list.page.permissionButton()->isHidden());
        list.page.setDiskAccessCheck([] { return true; });
        // On show the page checks at once, and with access granted no panel appears.
        list.page.show();
        QVERIFY(!list.page.diskAccessPanel()->isVisible());
        QVERIFY(!list.page.permissionButton()->isVisible());
        QVERIFY(list.page.startButton()->isVisible());
    }
};

// QTEST_MAIN calls initMain before it constructs the application, which lets SmallDisk mount while
// the process still has one thread.
QTEST_MAIN(TestBackupListPage)
#include "tst_backuplistpage.moc"
