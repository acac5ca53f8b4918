// The Restore and Export functions end to end over the real engine: backups
// written by the backup writer, found by the list's scan, previewed, restored
// onto a simulated iPhone or exported as HTML; and the page states of both flows.

#include "BackupDamage.h"
#include "BackupFolderFixture.h"
#include "ChatDataCases.h"
#include "ChatStorageBuilder.h"
#include "CancelWaitWatch.h"
#include "EventWait.h"
#include "ExportTree.h"
#include "PrivacyChecks.h"
#include "QAppNaming.h"
#include "QBackupChunk.h"
#include "QBackupFileListWgt.h"
#include "QBackupFileSortModel.h"
#include "QBackupHistoryManager.h"
#include "QBackupPreviewWgt.h"
#include "QBaseDisplayWgt.h"
#include "QBaseIOSFileNode.h"
#include "QCheckPasswordDlg.h"
#include "QDesktopRecorder.h"
#include "QExportFailWgt.h"
#include "QExportInitWgt.h"
#include "QExportProgressWgt.h"
#include "QExportStartWgt.h"
#include "QExportSuccessWgt.h"
#include "QFileModel.h"
#include "QFunctionVBarWgt.h"
#include "QIconCheckBox.h"
#include "QModalDialogAnswer.h"
#include "QNoteMessageBox.h"
#include "QPasswordEdit.h"
#include "QProjectSetting.h"
#include "QRestoreFailWgt.h"
#include "QRestoreInitWgt.h"
#include "QRestoreProgressWgt.h"
#include "QRestoreStartWgt.h"
#include "QRestoreSuccessWgt.h"
#include "QRichTextName.h"
#include "QScanDataEmptyWgt.h"
#include "QTestInterfaceLanguage.h"
#include "QShowComboBox.h"
#include "QTKBaseButton.h"
#include "QTKCheckBox.h"
#include "QTKDataTableView.h"
#include "QTKMessageBoxEx.h"
#include "QTextMessageBox.h"
#include "QTKProjectSetting.h"
#include "QTreeNode.h"
#include "QWaitIndicatorDlgEx.h"
#include "PageTexts.h"
#include "QLanguageList.h"
#include "StartPageLab.h"
#include "WhatsAppBackupWriter.h"

#include <cerrno>
#include "ravel_device_sim.h"
#include "ShowWatcher.h"
#include "SmallDisk.h"
#include "TemporaryFolderAt.h"

#include <QBuffer>
#include <QPointer>
#include <QSemaphore>
#include <optional>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ravel::fixtures::ChatStorageBuilder;

const QString kPhone = QStringLiteral("00008110-00FLOWS0000044");
const QString kPassword = QStringLiteral("Harbour-Lime-7731");
const char* const kChats[] = {"Ines Varga", "Tomas Lind", "Olek Brandt"};
const char* const kPhotos[] = {"harbour.png", "lime.png", "tower.png"};

std::string pngBytes(const QColor& colour)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

using DatabaseEdit = std::function<bool(const std::string& database)>;

// Three chats; the first holds the three photos. edit, when given, changes
// the chat database before it goes into the backup.
// chatter: that many more messages in the last chat.
bool writeChats(const QString& folder, const QString& password, const DatabaseEdit& edit, int chatter = 0)
{
    std::map<std::string, std::string> media;
    int shade = 0;
    for (const char* photo : kPhotos)
        media.emplace(std::string("Media/ines/") + photo, pngBytes(QColor(40 * ++shade, 90, 160)));
    const auto fill = [chatter](ChatStorageBuilder& db) {
        int minute = 0;
        for (const char* name : kChats) {
            const auto chat = db.addChat("4915100000" + std::to_string(minute) + "@s.whatsapp.net", name);
            ChatStorageBuilder::Message message;
            message.date = ChatStorageBuilder::appleTime(2024, 4, 2, 10, minute++);
            message.text = std::string("Hello from ") + name;
            db.addMessage(chat, message);
            if (name == kChats[std::size(kChats) - 1]) {
                for (int i = 0; i < chatter; ++i) {
                    message.date += 60;
                    message.text = "Message " + std::to_string(i) + " about the harbour walk and the ferry times";
                    db.addMessage(chat, message);
                }
            }
            if (minute != 1)
                continue;
            for (const char* photo : kPhotos) {
                ChatStorageBuilder::Message picture;
                picture.type = 1;
                picture.date = ChatStorageBuilder::appleTime(2024, 4, 2, 11, minute++);
                picture.mediaPath = std::string("Media/ines/") + photo;
                db.addMessage(chat, picture);
            }
        }
    };
    ravel::BackupEncryption encryption;
    encryption.password = password.toStdString();
    encryption.passwordRounds = 1000;
    encryption.keyRounds = 10;
    std::string error;
    return WhatsAppBackupWriter::write(folder.toStdString(), fill, media, password.isEmpty() ? nullptr : &encryption,
                                       error, edit);
}

// withLog: the chat database comes with a sound write-ahead log, so that its check reads a copy.
bool writeChatsWithPhotos(const QString& folder, const QString& password, bool withLog = false, int chatter = 0)
{
    const auto addLog = [](const std::string& database) {
        return BackupDamage::spoilDatabase(QString::fromStdString(database), QStringLiteral("ZWAMESSAGE"),
                                           BackupDamage::SoundLog);
    };
    return writeChats(folder, password, withLog ? DatabaseEdit(addLog) : nullptr, chatter);
}

// Records whether a widget was shown, without touching it.
class ShowRecorder : public QObject
{
public:
    explicit ShowRecorder(QWidget* watched)
    {
        watched->installEventFilter(this);
    }
    bool shown = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            shown = true;
        return false;
    }
};

// A flow set up as the page switcher does it: told of the app, with the
// device listener, the shared records and the history.
class FlowUnderTest
{
public:
    FlowUnderTest(bool restore, AppChoice& app, QDeviceListenerObject* listener)
        : m_app(app)
    {
        if (restore)
            m_flow = new QRestoreStartWgt;
        else
            m_flow = new QExportStartWgt;
        m_app.attach(m_flow);
        m_flow->getOperateList(m_pages);
        for (QBaseOperateWgt* page : m_pages)
            m_app.attach(page);
        m_app.setAppType(Wat_Ui::WhatsApp);
        m_flow->setDeviectListener(listener);
        m_flow->setFileDatas(&m_records);
        m_flow->setBackupHistoryManager(&m_history);
        m_flow->retranslateUi();
        m_flow->resize(1000, 640);
        m_flow->show();
        showState(1);
    }
    ~FlowUnderTest()
    {
        for (QBaseOperateWgt* page : m_pages)
            m_app.detach(page);
        m_app.detach(m_flow);
        delete m_flow;
    }

    QBackupFileFunctionWgt* operator->() const { return m_flow; }
    QBackupFileFunctionWgt* flow() const { return m_flow; }
    QRestoreStartWgt* restore() const { return qobject_cast<QRestoreStartWgt*>(m_flow); }
    QExportStartWgt* exporter() const { return qobject_cast<QExportStartWgt*>(m_flow); }
    QBaseOperateWgt* startPage() const { return m_pages.at(0); }
    QBaseTransferWgt* failPage() const { return static_cast<QBaseTransferWgt*>(m_pages.at(1)); }
    QBaseOperateWgt* progressPage() const { return m_pages.at(2); }
    QBaseTransferWgt* successPage() const { return static_cast<QBaseTransferWgt*>(m_pages.at(3)); }
    QBackupFileListWgt* list() const { return m_flow->fileListWgt(); }
    QBackupPreviewWgt* preview() const { return m_flow->previewWgt(); }
    QTKBaseButton* doneButton() const
    {
        return restore() ? restore()->successWgt()->doneButton() : exporter()->successWgt()->doneButton();
    }
    QTKBaseButton* retryButton() const
    {
        return restore() ? restore()->failWgt()->retryButton() : exporter()->failWgt()->retryButton();
    }
    const std::vector<IBaseChunk*>& records() const { return m_records; }
    QBackupHistoryManager& history() { return m_history; }
    // Through the function's own named state call, as the page switcher does.
    void showState(int state) const
    {
        if (restore())
            restore()->showRestoreSate(QRestoreStartWgt::RestoreState(state));
        else
            exporter()->showExportSate(QExportStartWgt::ExportState(state));
    }

    // Lists the backups under folder as a new backup folder the program was told of.
    bool listBackupsOf(const QString& folder, size_t count)
    {
        m_flow->addBackupFile(folder);
        return EVENTUALLY(m_records.size() == count && list()->getSelectChunk());
    }

    // Which pages show, in the order list, preview, start, progress, success, fail, and the bar.
    QString shownPages() const
    {
        QString shown;
        for (QWidget* page : {static_cast<QWidget*>(list()), static_cast<QWidget*>(preview()),
                              static_cast<QWidget*>(startPage()), static_cast<QWidget*>(progressPage()),
                              static_cast<QWidget*>(successPage()), static_cast<QWidget*>(failPage()),
                              static_cast<QWidget*>(m_flow->getVBarWgt())})
            shown += page->isVisible() ? QLatin1Char('x') : QLatin1Char('.');
        return shown;
    }

private:
    AppChoice& m_app;
    QBackupFileFunctionWgt* m_flow = nullptr;
    QList<QBaseOperateWgt*> m_pages;
    QBackupHistoryManager m_history;
    std::vector<IBaseChunk*> m_records;
};

// What the user ticked in the preview: two of the three chats and two of the three photos.
struct PreviewChoice
{
    QStringList chats;
    QStringList photos;
    QString leftChat;
};

bool tickTwoOfThree(QBackupPreviewWgt* preview, PreviewChoice& choice)
{
    QBaseDisplayWgt* messages = preview->getDisplayWgt(Wat_Ui::Classify_Messages);
    QBaseDisplayWgt* photos = preview->getDisplayWgt(Wat_Ui::Classify_Photos);
    if (!messages || !photos || messages->rootNode()->getChildrenCount() != 3
        || photos->rootNode()->getChildrenCount() != 3)
        return false;
    for (int i = 0; i < 2; ++i) {
        auto* chat = static_cast<QTreeNode*>(messages->rootNode()->getChildren(i));
        chat->SetCheck(2);
        chat->setCheckAllItem(true);
        choice.chats << QString::fromStdString(chat->getItemName());
        auto* photo = static_cast<QBaseIOSFileNode*>(photos->rootNode()->getChildren(i));
        photo->SetCheck(2);
        choice.photos << QString::fromStdString(photo->getItemName());
    }
    messages->itemCheckChange();
    photos->itemCheckChange();
    choice.leftChat =
        QString::fromStdString(static_cast<QTreeNode*>(messages->rootNode()->getChildren(2))->getItemName());
    choice.photos.sort();
    return true;
}

// The export folder holds the ticked chats and photos and nothing else.
void verifyExportedChoice(const QString& exported, const PreviewChoice& choice)
{
    const QByteArray chats = readFile(exported + QStringLiteral("/Messages.html"));
    for (const QString& chat : choice.chats)
        QVERIFY2(chats.contains(chat.toUtf8()), qPrintable(chat));
    QVERIFY2(!chats.contains(choice.leftChat.toUtf8()), qPrintable(choice.leftChat));
    QVERIFY(readFile(exported + QStringLiteral("/Photos.html")).contains("<h2>Photos(2)</h2>"));
    QStringList photoFiles = QDir(exported + QStringLiteral("/Photos")).entryList(QDir::Files);
    photoFiles.sort();
    QCOMPARE(photoFiles, choice.photos);
    QVERIFY(!QFileInfo::exists(exported + QStringLiteral("/Videos.html")));
}

// The fail page's words for a run that found the disk of folder full.
QString noSpaceIssue(const QString& folder)
{
    return QStringLiteral("There is not enough free space in %1. Free some space and try again.").arg(folder);
}

// Opens the preview of the listed backup and waits for its scan: the text the
// preview shows in place of the backup's data, "" when it shows the data.
// Whether a cell's text is painted in the red of warnings, as the view shows it.
bool paintedInRed(QTableView* view, const QModelIndex& index)
{
    const QImage cell = view->viewport()->grab(view->visualRect(index)).toImage();
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const QColor colour = cell.pixelColor(x, y);
            if (colour.red() > 200 && colour.green() < 140 && colour.blue() < 110)
                return true;
        }
    }
    return false;
}

QString previewFailure(FlowUnderTest& flow)
{
    QSignalSpy scanned(flow.preview(), &QBackupPreviewWgt::emitScanShown);
    flow.list()->onBtnPreview(flow.list()->sortModel()->index(0, QFileModel::ColumnActions));
    if (flow->pageState() != 2 || !(scanned.count() > 0 || scanned.wait(EventWait::kDeadlineMs)))
        return QStringLiteral("(no preview shown)");
    QCoreApplication::processEvents();
    const QScanDataEmptyWgt* empty = flow.preview()->emptyView();
    return empty->isVisible() ? shownText(empty->findChild<QLabel*>()) : QString();
}

// The reason the preview and the export give for an app version they cannot read; %1 is the app.
const char kVersionText[] = "This version of %1's data cannot be read, so its chats cannot be shown or exported. "
                            "The backup is not damaged: it can still be restored to a phone.";

// The fail page gives english (with arg for its %1, when given) in every language of the table.
void failPageFollowsTheLanguage(FlowUnderTest& flow, const QString& english, const QString& arg = QString())
{
    QTestInterfaceLanguage language;
    QVERIFY(language.isLoaded());
    const QLanguageList& languages = QLanguageList::shipped();
    for (const QLanguageEntry& entry : languages.entries()) {
        const TK_PRO::LanguageType other = entry.type;
        if (other == languages.english().type)
            continue;
        language.use(other);
        flow->retranslateUi();
        const QString translated = language.translated(english, other);
        QVERIFY(!translated.isEmpty() && translated != english);
        const QString shown = arg.isEmpty() ? translated : translated.arg(arg);
        QVERIFY2(labelTexts(flow.failPage()).contains(shown), qPrintable(labelTexts(flow.failPage()).join('|')));
    }
}

// The start page tells the flow what to show, as it does when its run moves on.
void startPageSays(const FlowUnderTest& flow, const char* signal)
{
    QVERIFY(QMetaObject::invokeMethod(flow.startPage(), signal, Qt::DirectConnection));
}

// A backup (encrypted with password, when given) whose chat database has that damage.
bool writeSpoiltBackup(const QString& backup, int damage, const QString& password)
{
    BackupFolderFixture::Backup facts;
    facts.password = password;
    return BackupFolderFixture::write(backup, facts)
        && BackupDamage::spoil(backup, QLatin1String(BackupFolderFixture::kWhatsAppDomain),
                               QLatin1String(BackupFolderFixture::kChatStore), BackupDamage::Kind(damage), password);
}

// The two ways a user stops a running flow.
void addStopRoads()
{
    QTest::addColumn<bool>("byWindow");
    QTest::newRow("Back, then Yes") << false;
    QTest::newRow("the window closes") << true;
}

// Stops the flow's run as the user does: by closing the window once Exit was
// chosen, or by the progress page's Back answered with Yes.
bool stopByUser(FlowUnderTest& flow, bool byWindow)
{
    if (byWindow) {
        flow->StopOperate();
        return true;
    }
    QModalDialogAnswer yes(QStringLiteral("Yes"));
    QTest::mouseClick(flow.progressPage()->backButton(), Qt::LeftButton);
    if (!yes.answered())
        qWarning("%s", qPrintable(yes.failure()));
    return yes.answered();
}

// Every write of the export waits at the gate until it opens, then fails as
// on a full disk, or with fails false goes through; the gate opens at the
// latest when this goes, so that no export thread is left waiting.
class GatedWrite
{
public:
    explicit GatedWrite(bool fails)
        : m_fails(fails)
    {
    }
    ~GatedWrite() { open(); }
    QExportWrite::Function function()
    {
        return [this](int fd, const void* data, size_t size) -> ssize_t {
            m_entered = true;
            m_gate.acquire();
            m_gate.release();
            if (!m_fails)
                return ::write(fd, data, size);
            ++m_failures;
            errno = ENOSPC;
            return -1;
        };
    }
    bool entered() const { return m_entered; }
    int failures() const { return m_failures; }
    void open()
    {
        if (!m_opened.exchange(true))
            m_gate.release();
    }

private:
    const bool m_fails;
    QSemaphore m_gate;
    std::atomic<bool> m_entered{false};
    std::atomic<bool> m_opened{false};
    std::atomic<int> m_failures{0};
};

const char kDeviceWritingText[] = "The data is already being written to the device, so the restore can no longer be "
                                  "stopped. Please wait until it is finished...";

// Writes a plain backup whose second photo is damage (a BackupDamage::Kind),
// or a FIFO in its place at -1.
bool writeChatsWithAPhotoNotWhole(const QString& backup, int damage)
{
    if (!writeChatsWithPhotos(backup, QString()))
        return false;
    const QString domain = QLatin1String(BackupFolderFixture::kWhatsAppDomain);
    if (damage >= 0)
        return BackupDamage::spoil(backup, domain, QLatin1String(kPhotos[1]), BackupDamage::Kind(damage));
    const QString stored = BackupDamage::storedFile(backup, domain, QLatin1String(kPhotos[1]));
    return !stored.isEmpty() && QFile::remove(stored) && ::mkfifo(QFile::encodeName(stored).constData(), 0600) == 0;
}

// Answers the backup's password dialog with OK over the password given.
class PasswordAnswer : public QModalDialogAnswer
{
public:
    explicit PasswordAnswer(const QString& password)
        : QModalDialogAnswer(QStringLiteral("OK"), QStringLiteral("QCheckPasswordDlg"))
    {
        setInspector([password](QWidget* dialog) {
            static_cast<QCheckPasswordDlg*>(dialog)->passwordEdit()->setText(password);
        });
    }
};

} // namespace

class tst_BackupFileFlows : public QObject
{
    Q_OBJECT

public:
    // Before the application starts a thread: the mount namespace is the process's own.
    static void initMain() { SmallDisk::mount(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageStates_data();
    void pageStates();
    void titlesFollowTheAppAndTheLanguage_data();
    void titlesFollowTheAppAndTheLanguage();
    void anEmptyPathAddsNothing();
    void aBackupThatCannotBeOpenedLeavesTheListUsable();
    void backWhileRestoringAsksTheRunningQuestion();
    void stoppingTheFlowEndsItsRestore_data();
    void stoppingTheFlowEndsItsRestore();
    void stoppingTheFlowEndsItsExport_data();
    void stoppingTheFlowEndsItsExport();
    void anExportStoppedWhileWritingEndsTheWaitAndLeavesNothing_data();
    void anExportStoppedWhileWritingEndsTheWaitAndLeavesNothing();
    void aPhoneUnpluggedDuringTheRestoreLeavesRetryOffered();
    void exportOfTheTickedItemsOfAnEncryptedBackup();
    void theSecondExportAfterBackWritesTheSameChoice_data();
    void theSecondExportAfterBackWritesTheSameChoice();
    void exportFromTheListTakesTheWholeBackup();
    void exportFailPageSaysWhy();
    void anExportMarksAPhotoTheBackupDoesNotHoldWhole_data();
    void anExportMarksAPhotoTheBackupDoesNotHoldWhole();
    void aRestoreNamesAPhotoTheBackupDoesNotHoldWhole_data();
    void aRestoreNamesAPhotoTheBackupDoesNotHoldWhole();
    void restoreOntoASecondIPhone();
    void theOverwriteQuestionNamesTheChosenBackup_data();
    void theOverwriteQuestionNamesTheChosenBackup();
    void aDamagedBackupsExportSaysWhatItsRestoreSays_data();
    void aDamagedBackupsExportSaysWhatItsRestoreSays();
    void anExportSaysHowManyStatusMessagesItLeftOut();
    void aDamagedBackupNeverReachesThePhone_data();
    void aDamagedBackupNeverReachesThePhone();
    void eachDamagedPartOfABackupIsNamed_data();
    void eachDamagedPartOfABackupIsNamed();
    void aFullTemporaryFolderIsNamedWhereTheBackupIsRead_data();
    void aFullTemporaryFolderIsNamedWhereTheBackupIsRead();
    void thePreviewsNoSpaceTextWrapsWithinItsPage_data();
    void thePreviewsNoSpaceTextWrapsWithinItsPage();
    void aNewerAppVersionIsNamedNotRead_data();
    void aNewerAppVersionIsNamedNotRead();
    void aChatDatabaseReplacedAfterThePreviewNeverReachesThePhone_data();
    void aChatDatabaseReplacedAfterThePreviewNeverReachesThePhone();

private:
    QString folder(const QString& name) const { return m_dir.filePath(name); }
    // Starts the restore on the start page and answers the overwrite and the logged-in questions.
    bool startRestore(FlowUnderTest& flow);
    // Chooses the listed plain backup and starts its restore, held by the phone as its last step begins.
    bool startHeldRestore(FlowUnderTest& flow);
    // Exports a new backup with photos named name from the list, its files and
    // pages written through write: true once the progress page shows.
    bool startExportThrough(FlowUnderTest& flow, const QString& name, const QExportWrite::Function& write);

    QTemporaryDir m_dir;
    QString m_plainFolder;
    QString m_plainBackup;
    std::unique_ptr<StartPageLab> m_lab;
    AppChoice m_app;
    QProjectSetting* m_setting = nullptr;
    QString m_exportRoot;
};

void tst_BackupFileFlows::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_plainFolder = folder(QStringLiteral("plain"));
    m_plainBackup = m_plainFolder + QStringLiteral("/b");
    QVERIFY(QDir().mkpath(m_plainFolder));
    BackupFolderFixture::Backup backup;
    backup.deviceName = QStringLiteral("Ines's iPhone");
    QVERIFY(BackupFolderFixture::write(m_plainBackup, backup));
    m_setting = new QProjectSetting;
    QTKProjectSetting::projectInstance()->setProDataConfig(m_setting);
}

void tst_BackupFileFlows::init()
{
    m_lab.reset(new StartPageLab);
    m_exportRoot = folder(QStringLiteral("exports-%1").arg(QDateTime::currentMSecsSinceEpoch()));
    QVERIFY(QDir().mkpath(m_exportRoot));
    m_setting->m_exportOutPath = m_exportRoot;
    m_setting->m_autoOpenExport = true;
}

void tst_BackupFileFlows::cleanup()
{
    devt_sim_hold_at(kPhone.toUtf8().constData(), -1);
    devt_sim_fail_at(kPhone.toUtf8().constData(), -1);
    m_lab.reset();
}

bool tst_BackupFileFlows::startRestore(FlowUnderTest& flow)
{
    QRestoreInitWgt* start = flow.restore()->startWgt();
    if (start->deviceCombo()->currentData(Qt::UserRole).toString().isEmpty())
        return false;
    QModalDialogAnswer overwrite(QStringLiteral("Continue"));
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QString());
    QTest::mouseClick(start->startButton(), Qt::LeftButton);
    return overwrite.answered() && loggedIn.answered();
}

void tst_BackupFileFlows::pageStates_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("restore") << true;
    QTest::newRow("export") << false;
}

void tst_BackupFileFlows::pageStates()
{
    QFETCH(bool, restore);
    // No iPhone: the restore's retry cannot start.
    FlowUnderTest flow(restore, m_app, &m_lab->listener());
    QCOMPARE(flow->pageState(), 1);
    QCOMPARE(flow.shownPages(), QStringLiteral("x.....x"));
    QCOMPARE(flow->getVBarWgt()->geometry(), QRect(0, 0, 84, 640));
    QCOMPARE(flow.list()->geometry(), QRect(89, 0, 1000 - 89, 640));
    QCOMPARE(flow.startPage()->geometry(), QRect(0, 0, 1000, 640));
    QVERIFY(flow.listBackupsOf(m_plainFolder, 1));

    // The list's start button skips the preview; Back from the start page returns to the list.
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 3);
    QCOMPARE(flow.shownPages(), QStringLiteral("..x...."));
    emit flow.startPage()->emitBack();
    QCOMPARE(flow->pageState(), 1);

    // View: the preview, and Back to the list.
    QSignalSpy scanned(flow.preview(), &QBackupPreviewWgt::emitScanShown);
    flow.list()->onBtnPreview(flow.list()->sortModel()->index(0, QFileModel::ColumnActions));
    QCOMPARE(flow->pageState(), 2);
    QCOMPARE(flow.shownPages(), QStringLiteral(".x....."));
    QVERIFY(scanned.wait(EventWait::kDeadlineMs));
    QCoreApplication::processEvents();
    // A backup that gives every file says nothing of files left out.
    QVERIFY(flow.preview()->filesLeftOutLabel()->isHidden());
    emit flow.preview()->emitBack();
    QCOMPARE(flow->pageState(), 1);

    // Progress, success, fail: Back leads to the start page, not to the list.
    const QList<QPair<int, QString>> ends = {{5, QStringLiteral("....x..")}, {6, QStringLiteral(".....x.")}};
    for (const auto& end : ends) {
        flow.showState(3);
        startPageSays(flow, "emitShowProgress");
        QCOMPARE(flow->pageState(), 4);
        QCOMPARE(flow.shownPages(), QStringLiteral("...x..."));
        emit flow.progressPage()->emitBack();
        QCOMPARE(flow->pageState(), 3);
        startPageSays(flow, "emitShowProgress");
        startPageSays(flow, end.first == 5 ? "emitShowSuccess" : "emitShowFail");
        QCOMPARE(flow->pageState(), end.first);
        QCOMPARE(flow.shownPages(), end.second);
        QCOMPARE(flow.successPage()->geometry(), QRect(0, 0, 1000, 640));
        emit (end.first == 5 ? flow.successPage() : flow.failPage())->emitBack();
        QCOMPARE(flow->pageState(), 3);
    }

    // Done leads to the list.
    startPageSays(flow, "emitShowSuccess");
    QCOMPARE(flow->pageState(), 5);
    QTest::mouseClick(flow.doneButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 1);

    // Retry shows the progress page first, then the start page's retry decides.
    startPageSays(flow, "emitShowFail");
    QCOMPARE(flow->pageState(), 6);
    ShowRecorder progressShown(flow.progressPage());
    // The restore asks for the device that is missing and goes back to its start page;
    // the export has nothing to repeat and fails again.
    QModalDialogAnswer missingDevice(QStringLiteral("btnOk"), QString(), restore ? 5000 : 300);
    QTest::mouseClick(flow.retryButton(), Qt::LeftButton);
    QVERIFY(progressShown.shown);
    QCOMPARE(missingDevice.answered(), restore);
    QCOMPARE(flow->pageState(), restore ? 3 : 6);

    // The function's own named slots show its pages by the same numbers.
    const QString function = restore ? QStringLiteral("Restore") : QStringLiteral("Export");
    const QStringList named = {"Start", "Progress", "Success", "Fail"};
    for (int i = 0; i < named.size(); ++i) {
        const QByteArray slot = ("show" + function + named.at(i)).toLatin1();
        QVERIFY2(QMetaObject::invokeMethod(flow.flow(), slot.constData(), Qt::DirectConnection), slot.constData());
        QCOMPARE(flow->pageState(), 3 + i);
    }
    flow.showState(restore ? 3 : 6);

    // Asking for the state the flow is in changes nothing.
    flow.showState(flow->pageState());
    QCOMPARE(flow.shownPages(), restore ? QStringLiteral("..x....") : QStringLiteral(".....x."));
}

void tst_BackupFileFlows::titlesFollowTheAppAndTheLanguage_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::newRow("restore") << true << "Restore <a style='color: #2782e1;'>%1</a> data to device"
                             << "Restore to Device";
    QTest::newRow("export") << false << "Export <a style='color: #2782e1;'>%1</a> data to computer"
                            << "Export to Computer";
}

void tst_BackupFileFlows::titlesFollowTheAppAndTheLanguage()
{
    QFETCH(bool, restore);
    QFETCH(QString, title);
    QFETCH(QString, button);
    FlowUnderTest flow(restore, m_app, restore ? &m_lab->listener() : nullptr);
    QCOMPARE(flow.list()->titleLabel()->text(), title.arg(QStringLiteral("WhatsApp")));
    QCOMPARE(flow.list()->startButton()->text(), button);
    QCOMPARE(flow->getVBarWgt()->findChildren<QTKBaseButton*>().size(), 5);
    m_app.setAppType(Wat_Ui::Viber);
    QCOMPARE(flow.list()->titleLabel()->text(), title.arg(QStringLiteral("Viber")));
    flow->retranslateUi();
    QCOMPARE(flow.list()->titleLabel()->text(), title.arg(QStringLiteral("Viber")));
    QCOMPARE(flow.list()->startButton()->text(), button);
}

void tst_BackupFileFlows::anEmptyPathAddsNothing()
{
    FlowUnderTest flow(false, m_app, nullptr);
    flow->addBackupFile(QString());
    EventWait::letStraysShow(300);
    QVERIFY(flow.records().empty());
    QVERIFY(!flow.list()->getSelectChunk());
    QCOMPARE(flow->pageState(), 1);
}

void tst_BackupFileFlows::aBackupThatCannotBeOpenedLeavesTheListUsable()
{
    const QString parent = folder(QStringLiteral("damaged"));
    QVERIFY(QDir().mkpath(parent));
    const QString backup = parent + QStringLiteral("/d");
    BackupFolderFixture::Backup facts;
    facts.udid = QStringLiteral("00008110-00000000DAMAGED1");
    QVERIFY(BackupFolderFixture::write(backup, facts));
    FlowUnderTest flow(false, m_app, nullptr);
    QVERIFY(flow.listBackupsOf(parent, 1));
    // The database goes after the list found the backup.
    QVERIFY(QFile::remove(backup + QStringLiteral("/Manifest.db")));
    QModalDialogAnswer told(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"));
    flow.list()->onBtnPreview(flow.list()->sortModel()->index(0, QFileModel::ColumnActions));
    QVERIFY2(told.answered(), qPrintable(told.failure()));
    QCOMPARE(flow->pageState(), 1);
    QVERIFY(flow.list()->isVisible());
    QVERIFY(flow.preview()->isHidden());
    QVERIFY(flow.preview()->waitDialog()->isHidden());
    QVERIFY(flow.preview()->backButton()->isEnabled());
    QVERIFY(flow.list()->startButton()->isEnabled());
}

bool tst_BackupFileFlows::startHeldRestore(FlowUnderTest& flow)
{
    if (!flow.listBackupsOf(m_plainFolder, 1))
        return false;
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QSignalSpy progress(flow.restore()->startWgt(), &QBaseStartWgt::emitProgressChange);
    return devt_sim_hold_at(kPhone.toUtf8().constData(), 99) && startRestore(flow)
        && EVENTUALLY(!progress.isEmpty() && progress.last().at(0).toFloat() >= 99.0f);
}

bool tst_BackupFileFlows::startExportThrough(FlowUnderTest& flow, const QString& name,
                                             const QExportWrite::Function& write)
{
    const QString parent = folder(name);
    if (!QDir().mkpath(parent) || !writeChatsWithPhotos(parent + QStringLiteral("/w"), QString())
        || !flow.listBackupsOf(parent, 1))
        return false;
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    if (flow->pageState() != 3)
        return false;
    QExportInitWgt* start = flow.exporter()->startWgt();
    start->exportManager()->setWriteFunction(write);
    QTest::mouseClick(start->startButton(), Qt::LeftButton);
    return flow->pageState() == 4;
}

void tst_BackupFileFlows::backWhileRestoringAsksTheRunningQuestion()
{
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Eva's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    FlowUnderTest flow(true, m_app, &m_lab->listener());
    QVERIFY(startHeldRestore(flow));
    QCOMPARE(flow->pageState(), 4);
    QVERIFY(flow->isRunning());

    QString question;
    const auto inspect = [&question](QWidget* dialog) {
        if (auto* box = qobject_cast<QTKMessageBoxEx*>(dialog))
            question = box->getMessage() + QLatin1Char('|') + box->getButtonOK()->text() + QLatin1Char('|')
                + box->getButtonCancel()->text();
    };
    {
        QModalDialogAnswer no(QStringLiteral("No"));
        no.setInspector(inspect);
        emit flow.progressPage()->emitBack();
        QVERIFY2(no.answered(), qPrintable(no.failure()));
    }
    QCOMPARE(question, QStringLiteral("The program is running. Are you sure you want to stop?|Yes|No"));
    QCOMPARE(flow->pageState(), 4);
    QVERIFY(flow->isRunning());

    QModalDialogAnswer yes(QStringLiteral("Yes"));
    emit flow.progressPage()->emitBack();
    QVERIFY2(yes.answered(), qPrintable(yes.failure()));
    QCOMPARE(flow->pageState(), 3);
    QVERIFY(!flow->isRunning());
}

void tst_BackupFileFlows::stoppingTheFlowEndsItsExport_data()
{
    addStopRoads();
}

// An export stopped while it reads the backup, by the progress page's Back or
// by closing the window, is told as a stop: "Canceling, please wait..." until
// it has ended, then its start page; never the fail page's "Failed! Please
// re-plug the device", nor the success page, and no page of it written.
void tst_BackupFileFlows::stoppingTheFlowEndsItsExport()
{
    QFETCH(bool, byWindow);
    const QString parent = folder(QStringLiteral("stopped-export-%1").arg(byWindow));
    BackupFolderFixture::Backup slow;
    slow.password = kPassword;
    // Its decryption lasts long enough to stop the export while it reads.
    slow.passwordRounds = BackupFolderFixture::kSlowPasswordRounds;
    QVERIFY(BackupFolderFixture::write(parent + QStringLiteral("/s"), slow));
    QDesktopRecorder desktop;
    FlowUnderTest flow(false, m_app, nullptr);
    ShowRecorder failShown(flow.failPage());
    ShowRecorder successShown(flow.successPage());
    QVERIFY(flow.listBackupsOf(parent, 1));
    {
        PasswordAnswer password(kPassword);
        QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
        QVERIFY2(password.answered(), qPrintable(password.failure()));
    }
    QCOMPARE(flow->pageState(), 3);
    QExportInitWgt* start = flow.exporter()->startWgt();
    QTest::mouseClick(start->startButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 4);

    ShowWatcher cancel(QStringLiteral("exportCancelDlg"));
    QVERIFY(stopByUser(flow, byWindow));
    QVERIFY2(anyContains(cancel.texts(), QStringLiteral("Canceling, please wait...")),
             qPrintable(cancel.texts().join(QLatin1Char('|'))));
    // The stop returned once the export had ended.
    QVERIFY(!flow->isRunning());
    QCOMPARE(flow->pageState(), 3);
    QCoreApplication::processEvents();
    QCOMPARE(flow->pageState(), 3);
    QVERIFY(!failShown.shown);
    QVERIFY(!successShown.shown);
    QCOMPARE(QDir(start->exportPath()).entryList({QStringLiteral("*.html")}), QStringList());
    // Nor the folder made for it.
    QCOMPARE(listTree(m_exportRoot), QStringList());
}

void tst_BackupFileFlows::anExportStoppedWhileWritingEndsTheWaitAndLeavesNothing_data()
{
    QTest::addColumn<bool>("byWindow");
    QTest::addColumn<bool>("fails");
    for (const bool fails : {false, true}) {
        for (const bool byWindow : {false, true})
            QTest::addRow("%s; its writes %s", byWindow ? "the window closes" : "Back, then Yes",
                          fails ? "fail" : "go on")
                << byWindow << fails;
    }
}

// An export stopped while it writes its pages and files, whose writes go on,
// or fail, once the user stopped it and "Canceling, please wait..." is up:
// the dialog closes on the run's end, whatever its outcome, and never waits
// for its fallback; when the end reaches the flow the dialog is already
// closed, and the flow shows its start page. The stopped export takes back
// what it wrote, as a failed export does: no page cut short is left to pass
// for the whole export.
void tst_BackupFileFlows::anExportStoppedWhileWritingEndsTheWaitAndLeavesNothing()
{
    QFETCH(bool, byWindow);
    QFETCH(bool, fails);
    FlowUnderTest flow(false, m_app, nullptr);
    ShowRecorder failShown(flow.failPage());
    ShowRecorder successShown(flow.successPage());
    GatedWrite write(fails);
    QVERIFY(startExportThrough(flow, QStringLiteral("stopped-while-writing-%1-%2").arg(byWindow).arg(fails),
                               write.function()));
    QExportInitWgt* start = flow.exporter()->startWgt();
    WAIT_FOR(write.entered());

    // The writes go on once the dialog shows.
    QStringList atTheStop;
    CancelWaitWatch cancel(QStringLiteral("exportCancelDlg"), [&] {
        atTheStop = listTree(m_exportRoot);
        write.open();
    });
    std::optional<bool> openAtTheEnd;
    QObject context;
    connect(start->exportManager(), &QBackupExportManager::emitExportFinish, &context,
            [&cancel, &openAtTheEnd] { openAtTheEnd = cancel.open(); });
    QVERIFY(stopByUser(flow, byWindow));
    WAIT_FOR(cancel.closed());
    WAIT_FOR(openAtTheEnd.has_value());
    QVERIFY2(!*openAtTheEnd, "the dialog was still up when the export's end reached the flow");
    // A write failed while the dialog was up (a stop outranks the failure it met).
    QCOMPARE(write.failures() > 0, fails);
    QVERIFY(!flow->isRunning());
    QCOMPARE(flow->pageState(), 3);
    QVERIFY(!failShown.shown);
    QVERIFY(!successShown.shown);
    // The stop came once the export had begun its pages.
    QVERIFY2(!atTheStop.filter(QStringLiteral("/Messages")).isEmpty(), qPrintable(atTheStop.join('|')));
    QCOMPARE(listTree(m_exportRoot), QStringList());
}

void tst_BackupFileFlows::stoppingTheFlowEndsItsRestore_data()
{
    QTest::addColumn<int>("holdAt");
    QTest::addColumn<bool>("byWindow");
    QTest::addColumn<bool>("breaks");
    QTest::newRow("before the copy") << 0 << false << false;
    QTest::newRow("during the copy") << 50 << false << false;
    QTest::newRow("copied, the phone not written yet; Back, then Yes") << 99 << false << false;
    QTest::newRow("copied, the phone not written yet; the window closes") << 99 << true << false;
    QTest::newRow("the phone being written; Back, then Yes") << 100 << false << false;
    QTest::newRow("the phone being written; the window closes") << 100 << true << false;
    QTest::newRow("the phone being written, then its connection breaks") << 100 << false << true;
}

// However the user stops a running restore, by the progress page's Back or by
// closing the window, the page and the phone agree with what the user is told.
// The phone holds at each step of the restore while the user stops it, and is
// let go once the wait shows. A stop before the phone's data is replaced is
// told as a stop: "Canceling, please wait..." until the phone has ended the
// run, then the start page, never the fail page's "Failed! Please re-plug the
// device", and the phone as it was. Once the phone is being written the wait
// says so at once, the restore goes on, and it is told as what it is: the
// success page, with the phone changed, or the fail page when the connection
// breaks before the new data is in place, the phone as it was; the wait ends
// on that end.
void tst_BackupFileFlows::stoppingTheFlowEndsItsRestore()
{
    QFETCH(int, holdAt);
    QFETCH(bool, byWindow);
    QFETCH(bool, breaks);
    const bool writing = holdAt == 100;
    const bool written = writing && !breaks;
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Eva's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    const QString phone = m_lab->lab().deviceFolder(kPhone);
    const QMap<QString, QByteArray> before = BackupDamage::folderDigest(phone);
    FlowUnderTest flow(true, m_app, &m_lab->listener());
    ShowRecorder failShown(flow.failPage());
    ShowRecorder successShown(flow.successPage());
    QVERIFY(flow.listBackupsOf(m_plainFolder, 1));
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QRestoreInitWgt* start = flow.restore()->startWgt();
    QSignalSpy progress(start, &QBaseStartWgt::emitProgressChange);
    QSignalSpy deviceWriting(start, &QRestoreInitWgt::emitDeviceWriting);
    QVERIFY(devt_sim_hold_at(kPhone.toUtf8().constData(), holdAt));
    QVERIFY(devt_sim_fail_at(kPhone.toUtf8().constData(), breaks ? 100 : -1));
    QVERIFY(startRestore(flow));
    if (writing)
        WAIT_FOR(!deviceWriting.isEmpty());
    else
        WAIT_FOR(!progress.isEmpty() && progress.last().at(0).toFloat() >= float(holdAt));
    QCOMPARE(flow->pageState(), 4);

    ShowWatcher cancel(QStringLiteral("restoreCancelDlg"));
    CancelWaitWatch letGo(QStringLiteral("restoreCancelDlg"),
                          [] { devt_sim_release_hold(kPhone.toUtf8().constData()); });
    ShowRecorder startShown(flow.startPage());
    QSignalSpy stopped(start, &QRestoreInitWgt::emitRestoreStopped);
    QVERIFY(stopByUser(flow, byWindow));
    // The wait ended on the phone's end of the run, not on its fallback timer.
    QCOMPARE(stopped.count(), writing ? 0 : 1);
    QVERIFY(letGo.closed());
    QVERIFY(cancel.wasModal());
    const QString waitSaid = cancel.texts().join(QLatin1Char('|'));
    QVERIFY2(waitSaid.contains(QLatin1String(kDeviceWritingText)) == writing, qPrintable(waitSaid));
    QVERIFY2(waitSaid.contains(QStringLiteral("Canceling, please wait...")) != writing, qPrintable(waitSaid));
    QVERIFY(!flow->isRunning());
    const int shownPage = !writing ? 3 : breaks ? 6 : 5;
    QCOMPARE(flow->pageState(), shownPage);
    QCoreApplication::processEvents();
    QCOMPARE(flow->pageState(), shownPage);
    QCOMPARE(startShown.shown, !writing);
    QCOMPARE(successShown.shown, written);
    QCOMPARE(failShown.shown, breaks);
    const QMap<QString, QByteArray> after = BackupDamage::folderDigest(phone);
    if (written)
        QVERIFY(after != before);
    else
        QCOMPARE(after, before);
}

// A phone that went away can come back: the fail page offers Retry.
void tst_BackupFileFlows::aPhoneUnpluggedDuringTheRestoreLeavesRetryOffered()
{
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Eva's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    FlowUnderTest flow(true, m_app, &m_lab->listener());
    QVERIFY(startHeldRestore(flow));
    {
        // The page tells the user the phone went away; the run ends on the fail
        // page (one told as the user's stop ends otherwise, and fails here at once).
        QSignalSpy fail(flow.restore()->startWgt(), &QBaseStartWgt::emitShowFail);
        QSignalSpy back(flow.restore()->startWgt(), &QBaseStartWgt::emitBackToStart);
        QSignalSpy stopped(flow.restore()->startWgt(), &QRestoreInitWgt::emitRestoreStopped);
        QModalDialogAnswer told(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"));
        QVERIFY(m_lab->unplug(kPhone));
        WAIT_FOR(fail.count() + back.count() + stopped.count() > 0);
        QCOMPARE(fail.count(), 1);
        WAIT_FOR(flow->pageState() == 6);
        QVERIFY2(told.answered(), qPrintable(told.failure()));
    }
    QVERIFY(flow.retryButton()->isVisible());
    QVERIFY(labelTexts(flow.failPage()).contains(
        QStringLiteral("Please re-plug the device and try again, or give us your feedback.")));
}

void tst_BackupFileFlows::exportOfTheTickedItemsOfAnEncryptedBackup()
{
    const QString parent = folder(QStringLiteral("encrypted"));
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(writeChatsWithPhotos(parent + QStringLiteral("/e"), kPassword));
    QDesktopRecorder desktop;
    FlowUnderTest flow(false, m_app, nullptr);
    QVERIFY(flow.listBackupsOf(parent, 1));
    auto* backup = static_cast<QBackupChunk*>(flow.list()->getSelectChunk());
    QVERIFY(backup->getIsProtected());

    // View asks the backup's password; the preview decrypts into the backup's own work folder.
    QSignalSpy scanned(flow.preview(), &QBackupPreviewWgt::emitScanShown);
    PasswordAnswer password(kPassword);
    flow.list()->onBtnPreview(flow.list()->sortModel()->index(0, QFileModel::ColumnActions));
    QVERIFY2(password.answered(), qPrintable(password.failure()));
    QCOMPARE(flow->pageState(), 2);
    QVERIFY(scanned.count() > 0 || scanned.wait(EventWait::kDeadlineMs));
    QCoreApplication::processEvents();
    const QString work = decryptWorkFolder(Wat_Ui::WhatsApp, QString::fromStdString(backup->getUDID()),
                                          backup->getDateTimeValue(), backup->getSizeValue());
    QVERIFY2(isPrivateFolder(work), qPrintable(work));

    PreviewChoice choice;
    QVERIFY(tickTwoOfThree(flow.preview(), choice));

    QTest::mouseClick(flow.preview()->exportButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 3);
    QExportInitWgt* start = flow.exporter()->startWgt();
    QCOMPARE(start->categoryBox(Wat_Ui::Classify_Messages)->checkState(), Qt::PartiallyChecked);
    QCOMPARE(start->categoryBox(Wat_Ui::Classify_Photos)->checkState(), Qt::PartiallyChecked);
    QCOMPARE(start->categoryBox(Wat_Ui::Classify_Videos)->checkState(), Qt::Unchecked);

    ShowRecorder progressShown(flow.progressPage());
    QTest::mouseClick(start->startButton(), Qt::LeftButton);
    QVERIFY(progressShown.shown);
    WAIT_FOR(flow->pageState() != 4);
    QCOMPARE(flow->pageState(), 5);
    const QString exported = start->exportPath();
    QVERIFY(exported.startsWith(m_exportRoot + QLatin1Char('/')));
    QCOMPARE(desktop.shownItems, QStringList{exported});

    verifyExportedChoice(exported, choice);

    QTest::mouseClick(flow.doneButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 1);
}

void tst_BackupFileFlows::theSecondExportAfterBackWritesTheSameChoice_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("failed") << false;
    QTest::newRow("stopped") << true;
}

void tst_BackupFileFlows::theSecondExportAfterBackWritesTheSameChoice()
{
    QFETCH(bool, stopped);
    const QString parent = folder(QStringLiteral("again-%1").arg(stopped));
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(writeChatsWithPhotos(parent + QStringLiteral("/a"), QString()));
    QDesktopRecorder desktop;
    FlowUnderTest flow(false, m_app, nullptr);
    QVERIFY(flow.listBackupsOf(parent, 1));
    QSignalSpy scanned(flow.preview(), &QBackupPreviewWgt::emitScanShown);
    flow.list()->onBtnPreview(flow.list()->sortModel()->index(0, QFileModel::ColumnActions));
    QCOMPARE(flow->pageState(), 2);
    QVERIFY(scanned.count() > 0 || scanned.wait(EventWait::kDeadlineMs));
    QCoreApplication::processEvents();
    PreviewChoice choice;
    QVERIFY(tickTwoOfThree(flow.preview(), choice));
    QTest::mouseClick(flow.preview()->exportButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 3);
    QExportInitWgt* start = flow.exporter()->startWgt();

    if (stopped) {
        // The user stops the run at once; the flow comes back to the start page.
        QTest::mouseClick(start->startButton(), Qt::LeftButton);
        start->StopOperate(true);
        WAIT_FOR(!start->isRuning());
        QCOMPARE(flow->pageState(), 3);
    } else {
        // An export root that is a file: the export fails; Back on the fail page.
        const QString blocked = folder(QStringLiteral("blocked-root"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_setting->m_exportOutPath = blocked;
        QTest::mouseClick(start->startButton(), Qt::LeftButton);
        QCOMPARE(flow->pageState(), 6);
        m_setting->m_exportOutPath = m_exportRoot;
        QTest::mouseClick(flow.failPage()->backButton(), Qt::LeftButton);
        QCOMPARE(flow->pageState(), 3);
    }
    // The boxes stay as the preview left them, and Export writes that choice again.
    QCOMPARE(start->categoryBox(Wat_Ui::Classify_Messages)->checkState(), Qt::PartiallyChecked);
    QCOMPARE(start->categoryBox(Wat_Ui::Classify_Photos)->checkState(), Qt::PartiallyChecked);
    QCOMPARE(start->categoryBox(Wat_Ui::Classify_Videos)->checkState(), Qt::Unchecked);
    QTest::mouseClick(start->startButton(), Qt::LeftButton);
    WAIT_FOR(flow->pageState() != 4);
    QCOMPARE(flow->pageState(), 5);
    verifyExportedChoice(start->exportPath(), choice);
}

void tst_BackupFileFlows::exportFromTheListTakesTheWholeBackup()
{
    const QString parent = folder(QStringLiteral("whole"));
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(writeChatsWithPhotos(parent + QStringLiteral("/w"), QString()));
    QDesktopRecorder desktop;
    FlowUnderTest flow(false, m_app, nullptr);
    QVERIFY(flow.listBackupsOf(parent, 1));
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 3);
    QExportInitWgt* start = flow.exporter()->startWgt();
    QVERIFY(start->timeLabel()->text().contains(QStringLiteral("Backup Time:")));
    // Every category stays ticked; Videos is left out by the user.
    QTest::mouseClick(start->categoryBox(Wat_Ui::Classify_Videos)->checkBox(), Qt::LeftButton);
    QTest::mouseClick(start->startButton(), Qt::LeftButton);
    WAIT_FOR(flow->pageState() != 4);
    QCOMPARE(flow->pageState(), 5);
    const QString exported = start->exportPath();
    const QByteArray chats = readFile(exported + QStringLiteral("/Messages.html"));
    for (const char* chat : kChats)
        QVERIFY2(chats.contains(chat), chat);
    QVERIFY(readFile(exported + QStringLiteral("/Photos.html")).contains("<h2>Photos(3)</h2>"));
    QCOMPARE(QDir(exported + QStringLiteral("/Photos")).entryList(QDir::Files).size(), 3);
    // Nothing was left out: the success page says nothing of it.
    QVERIFY(!labelTexts(flow.successPage()).join('|').contains(QStringLiteral("left out")));
}

// One flow, failing by one road after another: each fail page gives the
// reason of its own failure, whether the export ran or never started.
void tst_BackupFileFlows::exportFailPageSaysWhy()
{
    const QString parent = folder(QStringLiteral("failing-in-turn"));
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(writeChatsWithPhotos(parent + QStringLiteral("/w"), QString()));
    FlowUnderTest flow(false, m_app, nullptr);
    QVERIFY(flow.listBackupsOf(parent, 1));
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QExportInitWgt* start = flow.exporter()->startWgt();
    const QString blocked = folder(QStringLiteral("blocked-export-root"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The export's own folder filled: the write of its every file fails.
    const QString name = QString::fromStdString(static_cast<QBackupChunk*>(flow.list()->getSelectChunk())->getName());
    const QStringList reasons = {
        noSpaceIssue(m_exportRoot + QLatin1Char('/') + name + QStringLiteral("/WhatsApp")),
        QStringLiteral("The export could not be written to the chosen folder. Choose another folder and try again."),
        QStringLiteral("The backup could not be found. It may have been moved or deleted."),
    };
    for (int road = 0; road < reasons.size(); ++road) {
        m_setting->m_exportOutPath = road == 1 ? blocked : m_exportRoot;
        start->exportManager()->setWriteFunction([](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        });
        if (road == 2)
            QVERIFY(QDir(parent + QStringLiteral("/w")).removeRecursively());
        QTest::mouseClick(start->startButton(), Qt::LeftButton);
        WAIT_FOR(flow->pageState() != 4 && flow->pageState() != 3);
        QCOMPARE(flow->pageState(), 6);
        const QStringList texts = labelTexts(flow.failPage());
        for (int other = 0; other < reasons.size(); ++other)
            QVERIFY2(texts.contains(reasons.at(other)) == (other == road), qPrintable(texts.join('|')));
        QVERIFY(!texts.contains(QStringLiteral("Please re-plug the device and try again, or give us your feedback.")));
        // Nothing of the failed export stays in the export folder.
        QCOMPARE(QDir(m_exportRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QTest::mouseClick(flow.failPage()->backButton(), Qt::LeftButton);
        QCOMPARE(flow->pageState(), 3);
    }
    m_setting->m_exportOutPath = m_exportRoot;
}

void tst_BackupFileFlows::anExportMarksAPhotoTheBackupDoesNotHoldWhole_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("missing") << int(BackupDamage::Missing);
    QTest::newRow("cut short") << int(BackupDamage::CutShort);
    QTest::newRow("a FIFO in its place") << -1;
}

// A photo stored shorter than the manifest records, or no regular file, is
// marked in the export as a missing one is, never copied cut short as if it
// were whole; the success page says how many files were left out, each once
// though two pages name it.
void tst_BackupFileFlows::anExportMarksAPhotoTheBackupDoesNotHoldWhole()
{
    QFETCH(int, damage);
    const QString parent = folder(QStringLiteral("part-of-a-photo-%1").arg(damage));
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(writeChatsWithAPhotoNotWhole(parent + QStringLiteral("/p"), damage));
    FlowUnderTest flow(false, m_app, nullptr);
    QVERIFY(flow.listBackupsOf(parent, 1));
    // The preview shows the chats and says, as the export will, that a file could not be read.
    QCOMPARE(previewFailure(flow), QString());
    const QLabel* note = flow.preview()->filesLeftOutLabel();
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(),
             QStringLiteral("Files that could not be read from the backup: 1. An export leaves them out."));
    emit flow.preview()->emitBack();
    QCOMPARE(flow->pageState(), 1);
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 3);
    QExportInitWgt* start = flow.exporter()->startWgt();
    QTest::mouseClick(start->startButton(), Qt::LeftButton);
    WAIT_FOR(flow->pageState() != 4);
    QCOMPARE(flow->pageState(), 5);
    const QString exported = start->exportPath();
    const QByteArray photos = readFile(exported + QStringLiteral("/Photos.html"));
    QVERIFY2(photos.contains("<td>lime.png (Not in the backup)</td>"), photos.constData());
    QVERIFY(!photos.contains("lime.png\""));
    QVERIFY(readFile(exported + QStringLiteral("/Messages.html")).contains("lime.png (Not in the backup)"));
    QStringList copied = QDir(exported + QStringLiteral("/Photos")).entryList(QDir::Files);
    copied.sort();
    QCOMPARE(copied, (QStringList{QStringLiteral("harbour.png"), QStringLiteral("tower.png")}));
    const QStringList said = labelTexts(flow.successPage());
    QVERIFY2(said.contains(QStringLiteral("Files that could not be read from the backup and were left out: 1. "
                                          "The pages mark them \"Not in the backup\".")),
             qPrintable(said.join('|')));
}

void tst_BackupFileFlows::aRestoreNamesAPhotoTheBackupDoesNotHoldWhole_data()
{
    QTest::addColumn<bool>("fromPreview");
    QTest::addColumn<int>("damage");
    QTest::newRow("list, missing") << false << int(BackupDamage::Missing);
    QTest::newRow("list, cut short") << false << int(BackupDamage::CutShort);
    QTest::newRow("list, a FIFO in its place") << false << -1;
    QTest::newRow("preview, cut short") << true << int(BackupDamage::CutShort);
    QTest::newRow("preview, a FIFO in its place") << true << -1;
}

// The restore needs every file and refuses such a backup, the phone as it was,
// but tells the fact the preview and the export tell, naming the file: not
// that the chats are damaged. Reading it again cannot help: no Retry.
void tst_BackupFileFlows::aRestoreNamesAPhotoTheBackupDoesNotHoldWhole()
{
    QFETCH(bool, fromPreview);
    QFETCH(int, damage);
    const QString parent = folder(QStringLiteral("restore-part-of-a-photo-%1-%2").arg(fromPreview).arg(damage));
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(writeChatsWithAPhotoNotWhole(parent + QStringLiteral("/p"), damage));
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Eva's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    const QString phone = m_lab->lab().deviceFolder(kPhone);
    const QMap<QString, QByteArray> before = BackupDamage::folderDigest(phone);
    FlowUnderTest flow(true, m_app, &m_lab->listener());
    QVERIFY(flow.listBackupsOf(parent, 1));
    if (fromPreview) {
        QCOMPARE(previewFailure(flow), QString());
        QVERIFY(flow.preview()->filesLeftOutLabel()->isVisible());
        QVERIFY(flow.preview()->restoreButton()->isEnabled());
        QTest::mouseClick(flow.preview()->restoreButton(), Qt::LeftButton);
    } else {
        QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    }
    QCOMPARE(flow->pageState(), 3);
    QVERIFY(startRestore(flow));
    WAIT_FOR(flow->pageState() != 4);
    QCOMPARE(flow->pageState(), 6);
    const QStringList texts = labelTexts(flow.failPage());
    QVERIFY2(texts.contains(QStringLiteral("Files that could not be read from the backup: 1 (lime.png). A restore "
                                           "needs every file, so nothing on any device was changed.")),
             qPrintable(texts.join('|')));
    QVERIFY(!anyContains(texts, QStringLiteral("damaged")));
    QVERIFY(!anyContains(texts, QStringLiteral("re-plug")));
    QCOMPARE(BackupDamage::folderDigest(phone), before);
    QVERIFY(!flow.retryButton()->isVisible());
    QVERIFY(flow.restore()->failWgt()->feedbackButton()->isVisible());
    // Its chats are whole: the backup is not marked damaged, and Back leads to its start page.
    QTest::mouseClick(flow.failPage()->backButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 3);
}

// The messages of status updates belong to no chat: the export leaves them
// out, and its success page says how many, in a line of its own.
void tst_BackupFileFlows::anExportSaysHowManyStatusMessagesItLeftOut()
{
    const QString parent = folder(QStringLiteral("status-updates"));
    QVERIFY(QDir().mkpath(parent));
    qint64 moved = 0;
    const auto toStatus = [&moved](const std::string& database) {
        const QString file = QString::fromStdString(database);
        moved = ChatDataCases::rowCount(file, QStringLiteral("ZWAMESSAGE"));
        const bool edited = ChatDataCases::runSql(file, ChatDataCases::statusUpdatesSql(), true);
        moved -= ChatDataCases::rowCount(file, QStringLiteral("ZWAMESSAGE WHERE ZCHATSESSION <> 999998"));
        return edited;
    };
    QVERIFY(writeChats(parent + QStringLiteral("/s"), QString(), toStatus, 0));
    QVERIFY(moved > 0);
    FlowUnderTest flow(false, m_app, nullptr);
    QVERIFY(flow.listBackupsOf(parent, 1));
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 3);
    QTest::mouseClick(flow.exporter()->startWgt()->startButton(), Qt::LeftButton);
    WAIT_FOR(flow->pageState() != 4);
    QCOMPARE(flow->pageState(), 5);
    const QString line = QStringLiteral("Messages of status updates, which belong to no chat, were left out: %1.");
    QVERIFY2(labelTexts(flow.successPage()).contains(line.arg(moved)), qPrintable(labelTexts(flow.successPage()).join('|')));

    // A backup without them: no such line.
    const QString plain = folder(QStringLiteral("no-status-updates"));
    QVERIFY(QDir().mkpath(plain));
    QVERIFY(writeChats(plain + QStringLiteral("/p"), QString(), nullptr, 0));
    FlowUnderTest again(false, m_app, nullptr);
    QVERIFY(again.listBackupsOf(plain, 1));
    QTest::mouseClick(again.list()->startButton(), Qt::LeftButton);
    QTest::mouseClick(again.exporter()->startWgt()->startButton(), Qt::LeftButton);
    WAIT_FOR(again->pageState() != 4);
    QCOMPARE(again->pageState(), 5);
    QVERIFY(!anyContains(labelTexts(again.successPage()), QStringLiteral("status updates")));
}

void tst_BackupFileFlows::restoreOntoASecondIPhone()
{
    QVERIFY(m_lab->addIPhone(QStringLiteral("00008110-0000000000000001"), {{"name", "Ines's iPhone"}}));
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Eva's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    const QString store = m_lab->lab().deviceFolder(kPhone) + QLatin1Char('/')
        + QLatin1String(BackupFolderFixture::kWhatsAppDomain) + QLatin1Char('/')
        + QLatin1String(BackupFolderFixture::kChatStore);
    FlowUnderTest flow(true, m_app, &m_lab->listener());
    QVERIFY(flow.listBackupsOf(m_plainFolder, 1));
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 3);
    QRestoreInitWgt* start = flow.restore()->startWgt();
    QShowComboBox* combo = start->deviceCombo();
    const int destination = combo->findData(m_lab->idOf(kPhone), Qt::UserRole);
    QVERIFY(destination >= 0);
    combo->setCurrentIndex(destination);
    QVERIFY(start->sizeLabel()->text().contains(QStringLiteral("Backup Size:")));

    QSignalSpy progress(start, &QBaseStartWgt::emitProgressChange);
    QVERIFY(startRestore(flow));
    WAIT_FOR(flow->pageState() != 4);
    QCOMPARE(flow->pageState(), 5);
    QCOMPARE(progress.last().at(0).toFloat(), 100.0f);
    QVERIFY(anyContains(labelTexts(flow.successPage()),
                        QStringLiteral("</a> will restart and you will see the WhatsApp data.")));
    QVERIFY(anyContains(labelTexts(flow.successPage()), QStringLiteral(">Eva's iPhone")));
    QCOMPARE(readFile(store),
             BackupFolderFixture::chatStore(m_plainBackup, QLatin1String(BackupFolderFixture::kWhatsAppDomain)));

    QTest::mouseClick(flow.doneButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 1);
    QCOMPARE(flow.shownPages(), QStringLiteral("x.....x"));
}

void tst_BackupFileFlows::theOverwriteQuestionNamesTheChosenBackup_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << int(TK_PRO::LANG_ENGLISH);
    QTest::newRow("German") << int(TK_PRO::LANG_GERMAN);
    QTest::newRow("Japanese") << int(TK_PRO::LANG_JAPANESE);
}

// Backups of two phones listed, the older one chosen: after the list has read
// their folder again, the restore's overwrite question names the chosen backup
// by its phone and its date, and answering No leaves the phone as it was.
void tst_BackupFileFlows::theOverwriteQuestionNamesTheChosenBackup()
{
    QFETCH(int, language);
    QTestInterfaceLanguage interfaceLanguage;
    QVERIFY(interfaceLanguage.isLoaded());
    interfaceLanguage.use(TK_PRO::LanguageType(language));
    const QString parent = folder(QStringLiteral("named-in-question-%1").arg(language));
    BackupFolderFixture::Backup mara;
    mara.udid = QStringLiteral("00008110-000000000000MARA");
    mara.deviceName = QStringLiteral("Mara's iPhone");
    BackupFolderFixture::Backup jonas = mara;
    jonas.udid = QStringLiteral("00008110-00000000000JONAS");
    jonas.deviceName = QStringLiteral("Jonas's iPhone");
    jonas.date = mara.date.addDays(3);
    QVERIFY(BackupFolderFixture::write(parent + QStringLiteral("/mara"), mara));
    QVERIFY(BackupFolderFixture::write(parent + QStringLiteral("/jonas"), jonas));
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Eva's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    const QString store = m_lab->lab().deviceFolder(kPhone) + QLatin1Char('/')
        + QLatin1String(BackupFolderFixture::kWhatsAppDomain) + QLatin1Char('/')
        + QLatin1String(BackupFolderFixture::kChatStore);
    const QByteArray before = readFile(store);

    FlowUnderTest flow(true, m_app, &m_lab->listener());
    flow->retranslateUi();
    QVERIFY(flow.listBackupsOf(parent, 2));
    QBackupFileListWgt* list = flow.list();
    QModelIndex maraRow;
    for (int row = 0; row < list->sortModel()->rowCount(); ++row) {
        if (list->sortModel()->index(row, QFileModel::ColumnName).data().toString() == mara.deviceName)
            maraRow = list->sortModel()->index(row, QFileModel::ColumnName);
    }
    QVERIFY(maraRow.isValid());
    // The pointer comes onto the row, then clicks it.
    const QPoint onRow = list->tableView()->visualRect(maraRow.siblingAtColumn(QFileModel::ColumnDate)).center();
    QTest::mouseMove(list->tableView()->viewport(), onRow - QPoint(0, 1));
    QTest::mouseMove(list->tableView()->viewport(), onRow);
    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
    QCOMPARE(QString::fromStdString(static_cast<const QBackupChunk*>(list->getSelectChunk())->getName()), mara.deviceName);
    QVERIFY(list->scanBackupFile(parent, true));
    WAIT_FOR(list->refreshButton()->isEnabled());
    const auto* chosen = static_cast<const QBackupChunk*>(list->getSelectChunk());
    QVERIFY(chosen);
    const QString date = QDateTime::fromSecsSinceEpoch(chosen->getDateTimeValue(), Qt::UTC)
                             .toLocalTime()
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm"));

    QTest::mouseClick(list->startButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 3);
    QRestoreInitWgt* start = flow.restore()->startWgt();
    start->deviceCombo()->setCurrentIndex(start->deviceCombo()->findData(m_lab->idOf(kPhone), Qt::UserRole));
    QString question;
    QModalDialogAnswer answer(interfaceLanguage.translated(QStringLiteral("Cancel"), TK_PRO::LanguageType(language)),
                              QStringLiteral("QNoteMessageBox"));
    answer.setInspector([&question](QWidget* box) { question = static_cast<QNoteMessageBox*>(box)->messageLabel()->text(); });
    QTest::mouseClick(start->startButton(), Qt::LeftButton);
    QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    // The translated question, whatever the destination phone is called in it.
    const QString asked = interfaceLanguage.translated(
        QStringLiteral("%1 data on %2 will be overwritten with the backup of %3 from %4, sure to continue?"),
        TK_PRO::LanguageType(language));
    QVERIFY(!asked.isEmpty());
    const QStringList filled{QStringLiteral("WhatsApp"), QStringLiteral("<a [^>]*>Eva's iPhone[^<]*</a>"),
                             QRegularExpression::escape(QRichTextName::accent(mara.deviceName)),
                             QRegularExpression::escape(date)};
    QString pattern;
    int at = 0;
    for (QRegularExpressionMatchIterator places = QRegularExpression(QStringLiteral("%([1-4])")).globalMatch(asked);
         places.hasNext();) {
        const QRegularExpressionMatch place = places.next();
        pattern += QRegularExpression::escape(asked.mid(at, place.capturedStart() - at))
            + filled.at(place.captured(1).toInt() - 1);
        at = place.capturedEnd();
    }
    pattern += QRegularExpression::escape(asked.mid(at));
    QVERIFY2(QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')).match(question).hasMatch(),
             qPrintable(question));
    QCOMPARE(flow->pageState(), 3);
    QCOMPARE(readFile(store), before);
}

void tst_BackupFileFlows::aDamagedBackupsExportSaysWhatItsRestoreSays_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("password");
    for (const QString& password : {QString(), kPassword}) {
        for (int damage = BackupDamage::Scrambled; damage <= BackupDamage::CutShort; ++damage)
            QTest::addRow("%s, %s", password.isEmpty() ? "plain" : "encrypted",
                          qPrintable(BackupDamage::kindNames().at(damage)))
                << damage << password;
    }
}

// The export of a backup whose chat database is damaged, from the list, names
// the app's data damaged in the words the preview, the restore and the
// transfer give, and leaves nothing in the export folder.
void tst_BackupFileFlows::aDamagedBackupsExportSaysWhatItsRestoreSays()
{
    QFETCH(int, damage);
    QFETCH(QString, password);
    const QString parent = folder(QStringLiteral("spoilt-export-%1-%2").arg(damage).arg(!password.isEmpty()));
    QVERIFY(writeSpoiltBackup(parent + QStringLiteral("/s"), damage, password));
    FlowUnderTest flow(false, m_app, nullptr);
    QVERIFY(flow.listBackupsOf(parent, 1));
    PasswordAnswer asked(password);
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QCOMPARE(asked.answered(), !password.isEmpty());
    QCOMPARE(flow->pageState(), 3);
    QTest::mouseClick(flow.exporter()->startWgt()->startButton(), Qt::LeftButton);
    WAIT_FOR(!flow->isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(flow->pageState(), 6);
    const QStringList texts = labelTexts(flow.failPage());
    QVERIFY2(texts.contains(QStringLiteral("The WhatsApp data in this backup is damaged, so its chats cannot be shown, "
                                           "exported or restored. Nothing on any device was changed.")),
             qPrintable(texts.join(QLatin1Char('|'))));
    QCOMPARE(QDir(m_exportRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void tst_BackupFileFlows::aDamagedBackupNeverReachesThePhone_data()
{
    QTest::addColumn<bool>("fromPreview");
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("password");
    for (const bool fromPreview : {false, true}) {
        for (const QString& password : {QString(), kPassword}) {
            for (int damage = BackupDamage::Scrambled; damage <= BackupDamage::CutShort; ++damage)
                QTest::addRow("%s, %s, %s", fromPreview ? "preview" : "list", password.isEmpty() ? "plain" : "encrypted",
                              qPrintable(BackupDamage::kindNames().at(damage)))
                    << fromPreview << damage << password;
        }
    }
}

// Restore from the list or from the preview: each refuses a backup whose chat database
// is damaged before anything reaches the phone, and the fail page says why, offering no Retry.
void tst_BackupFileFlows::aDamagedBackupNeverReachesThePhone()
{
    QFETCH(bool, fromPreview);
    QFETCH(int, damage);
    QFETCH(QString, password);
    const QString parent = folder(QStringLiteral("spoilt-%1-%2-%3").arg(fromPreview).arg(damage).arg(!password.isEmpty()));
    QVERIFY(writeSpoiltBackup(parent + QStringLiteral("/s"), damage, password));
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Eva's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    const QString phone = m_lab->lab().deviceFolder(kPhone);
    const QString store = phone + QLatin1Char('/') + QLatin1String(BackupFolderFixture::kWhatsAppDomain) + QLatin1Char('/')
        + QLatin1String(BackupFolderFixture::kChatStore);
    QVERIFY(QDir().mkpath(QFileInfo(store).path()));
    QFile old(store);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(BackupFolderFixture::newChatStore({QStringLiteral("Old Chat")})) > 0);
    old.close();
    const QMap<QString, QByteArray> before = BackupDamage::folderDigest(phone);

    FlowUnderTest flow(true, m_app, &m_lab->listener());
    QVERIFY(flow.listBackupsOf(parent, 1));
    QSignalSpy historyChanged(&flow.history(), &QBackupHistoryManager::emitHistoryChanged);
    PasswordAnswer asked(password);
    if (fromPreview) {
        // Only read, not restored: the preview names no failed export or restore.
        QCOMPARE(previewFailure(flow), QStringLiteral("The WhatsApp data in this backup is damaged, so its chats cannot be "
                                                      "shown, exported or restored. Nothing on any device was changed."));
        QVERIFY(!flow.preview()->restoreButton()->isEnabled());
        // The button is off; the flow's own road from the preview is tried all the same.
        emit flow.preview()->emitBtnRestore();
    } else {
        QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    }
    QCOMPARE(asked.answered(), !password.isEmpty());
    QCOMPARE(flow->pageState(), 3);
    const QString damaged = QStringLiteral("The WhatsApp data in this backup is damaged, so its chats cannot be shown, "
                                           "exported or restored. Nothing on any device was changed.");
    QVERIFY(startRestore(flow));
    WAIT_FOR(flow->pageState() != 4);
    QCOMPARE(flow->pageState(), 6);
    QVERIFY2(labelTexts(flow.failPage()).contains(damaged), qPrintable(labelTexts(flow.failPage()).join('|')));
    QCOMPARE(BackupDamage::folderDigest(phone), before);

    QVERIFY(!labelTexts(flow.failPage()).contains(
        QStringLiteral("Please re-plug the device and try again, or give us your feedback.")));
    // Reading the same backup again cannot help: no Retry, Feedback and the way back stay.
    QVERIFY(!flow.retryButton()->isVisible());
    QVERIFY(flow.restore()->failWgt()->feedbackButton()->isVisible());
    QVERIFY(flow.failPage()->backButton()->isVisible());

    // Back at the list the backup's row says it is damaged, as for a damaged
    // manifest, and so does the history written and read back.
    const QString path = QString::fromStdString(static_cast<const QBackupChunk*>(flow.records().front())->getBackupPath());
    flow.showState(1);
    QCOMPARE(flow.list()->sortModel()->index(0, QFileModel::ColumnSize).data().toString(), QStringLiteral("Damaged"));
    // The chosen row says it in red, as every damaged row does.
    const QModelIndex sizeCell = flow.list()->sortModel()->index(0, QFileModel::ColumnSize);
    QVERIFY(flow.list()->tableView()->selectionModel()->isSelected(sizeCell));
    QVERIFY(paintedInRed(flow.list()->tableView(), sizeCell));
    // The history was told when the damage was found, once, to write it at once.
    QCOMPARE(historyChanged.count(), 1);
    const QString saved = parent + QStringLiteral("-history.xml");
    QVERIFY(flow.history().saveHistory(saved));
    QBackupHistoryManager readBack;
    QVERIFY(readBack.readHistory(saved));
    QVERIFY(readBack.getChunk(path) && readBack.getChunk(path)->getIsDamaged());
    flow.showState(6);

    failPageFollowsTheLanguage(flow, QString(damaged).replace(QLatin1String("WhatsApp"), QLatin1String("%1")),
                               QStringLiteral("WhatsApp"));

    // Back leads to the list, never to a start page that would restore the damaged backup again;
    // and the list refuses to choose it.
    QTest::mouseClick(flow.failPage()->backButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 1);
    QModalDialogAnswer refused(QStringLiteral("OK"), QStringLiteral("QTextMessageBox"));
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QVERIFY(refused.answered());
    QCOMPARE(flow->pageState(), 1);
}

void tst_BackupFileFlows::eachDamagedPartOfABackupIsNamed_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("issue");
    const QString damaged = QStringLiteral("The WhatsApp data in this backup is damaged, so its chats cannot be shown, "
                                           "exported or restored. Nothing on any device was changed.");
    // A plain backup's chat database is found whole: the photo is named, as the preview and the export count it.
    const QString lacksPhoto = QStringLiteral("Files that could not be read from the backup: 1 (lime.png). A restore "
                                              "needs every file, so nothing on any device was changed.");
    QTest::newRow("a photo cut short, plain") << "photo cut short" << QString() << lacksPhoto;
    QTest::newRow("a photo missing, plain") << "photo missing" << QString() << lacksPhoto;
    QTest::newRow("a photo cut short, encrypted") << "photo cut short" << kPassword << damaged;
    // A restore reads its own copy of the chat database, made in the temporary
    // folder, which the full folder refuses, with or without its log.
    QTest::newRow("a sound backup, the temporary folder full")
        << "temporary folder full" << QString() << noSpaceIssue(SmallDisk::folder());
    QTest::newRow("a sound backup with its log, the temporary folder full")
        << "temporary folder full, with a log" << QString() << noSpaceIssue(SmallDisk::folder());
    // The decrypted copy's folder cannot even be made: its disk has no room at all.
    // The folder is named after the listed backup: %1 stands for it.
    QTest::newRow("an encrypted backup, the decrypt folder's disk full")
        << "decrypt folder full" << kPassword << noSpaceIssue(QStringLiteral("%1"));
    // The list names these as they are opened, before a restore can start.
    const QString unreadable = QStringLiteral("The backup is damaged and cannot be opened.");
    QTest::newRow("Manifest.db scrambled, plain") << "Manifest.db scrambled" << QString() << unreadable;
    QTest::newRow("Manifest.db scrambled, encrypted") << "Manifest.db scrambled" << kPassword << unreadable;
    QTest::newRow("Manifest.plist cut short, plain") << "Manifest.plist cut short" << QString() << unreadable;
}

// A backup whose attachments or manifest are damaged is named damaged: never a
// wrong password, a re-plug or no backup at all, and the phone stays as it was.
void tst_BackupFileFlows::eachDamagedPartOfABackupIsNamed()
{
    QFETCH(QString, damage);
    QFETCH(QString, password);
    QFETCH(QString, issue);
    const bool fullTemporaryFolder = damage.startsWith(QLatin1String("temporary folder full"));
    const bool fullDecryptFolder = damage == QLatin1String("decrypt folder full");
    if ((fullTemporaryFolder || fullDecryptFolder) && SmallDisk::fullFolder().isEmpty())
        QSKIP(SmallDisk::kUnavailable);
    const QString parent = folder(QStringLiteral("named-%1-%2").arg(QString(QTest::currentDataTag()).replace(' ', '-'))
                                      .arg(!password.isEmpty()));
    const QString backup = parent + QStringLiteral("/n");
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(writeChatsWithPhotos(backup, password, damage.endsWith(QLatin1String("with a log"))));
    const QString domain = QLatin1String(BackupFolderFixture::kWhatsAppDomain);
    const bool manifest = damage.startsWith(QLatin1String("Manifest"));
    if (damage.startsWith(QLatin1String("photo"))) {
        QVERIFY(BackupDamage::spoil(backup, domain, QLatin1String(kPhotos[1]),
                                    damage == QLatin1String("photo missing") ? BackupDamage::Missing
                                                                             : BackupDamage::CutShort,
                                    password));
    } else if (manifest) {
        QFile file(backup + QLatin1Char('/') + damage.section(QLatin1Char(' '), 0, 0));
        const qint64 size = file.size();
        QVERIFY(size > 0 && file.open(QIODevice::ReadWrite));
        QByteArray scrambled(int(size), '\0');
        for (char& byte : scrambled)
            byte = char(QRandomGenerator::global()->bounded(256));
        QVERIFY(damage.endsWith(QLatin1String("scrambled")) ? file.write(scrambled) == size : file.resize(size / 2));
        file.close();
    } else if (fullTemporaryFolder) {
        // The chat database does not fit where the check copies it.
        QVERIFY(BackupFolderFixture::chatStore(backup, domain).size() > 16 * 1024);
    }
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Eva's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    const QString phone = m_lab->lab().deviceFolder(kPhone);
    const QMap<QString, QByteArray> before = BackupDamage::folderDigest(phone);

    FlowUnderTest flow(true, m_app, &m_lab->listener());
    QVERIFY2(flow.listBackupsOf(parent, 1), "a damaged backup stays in the list");
    PasswordAnswer asked(password);
    QString told;
    QModalDialogAnswer toldDamaged(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"));
    toldDamaged.setInspector([&told](QWidget* box) { told = static_cast<QTextMessageBox*>(box)->messageLabel()->text(); });
    // A password dialog that asks again after the right password would never end the click below.
    QTimer askingAgain;
    askingAgain.setSingleShot(true);
    connect(&askingAgain, &QTimer::timeout, [] {
        if (QWidget* left = QModalDialogAnswer::findModal(QStringLiteral("QCheckPasswordDlg")))
            static_cast<QDialog*>(left)->reject();
    });
    askingAgain.start(25000);
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QCOMPARE(asked.answered(), !password.isEmpty());
    if (manifest) {
        QVERIFY2(toldDamaged.answered(), qPrintable(toldDamaged.failure()));
        QCOMPARE(told, issue);
        QCOMPARE(flow->pageState(), 1);
        QVERIFY(!QModalDialogAnswer::findModal(QStringLiteral("QCheckPasswordDlg")));
        QCOMPARE(BackupDamage::folderDigest(phone), before);
        return;
    }
    QCOMPARE(flow->pageState(), 3);
    // The decrypted copies' folder leads onto a disk without room for a folder.
    const QString decryptRoot = decryptRootFolder();
    const auto unlinkDecryptRoot = qScopeGuard([&] {
        if (fullDecryptFolder)
            QFile::remove(decryptRoot);
    });
    if (fullDecryptFolder) {
        const auto* record = static_cast<QBackupChunk*>(flow.list()->getSelectChunk());
        issue = issue.arg(decryptWorkFolder(Wat_Ui::WhatsApp, QString::fromStdString(record->getUDID()),
                                            record->getDateTimeValue(), record->getSizeValue()));
        QVERIFY(QDir(decryptRoot).removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(decryptRoot).path()));
        QVERIFY(QFile::link(SmallDisk::fullFolder(), decryptRoot));
    }
    std::optional<TemporaryFolderAt> temporary;
    if (fullTemporaryFolder)
        temporary.emplace(SmallDisk::folder());
    const bool started = startRestore(flow);
    const bool ended = started && EVENTUALLY(flow->pageState() != 4);
    temporary.reset();
    QVERIFY(ended);
    if (issue.isEmpty()) {
        QCOMPARE(flow->pageState(), 5);
        return;
    }
    QCOMPARE(flow->pageState(), 6);
    const QStringList texts = labelTexts(flow.failPage());
    QVERIFY2(texts.contains(issue), qPrintable(texts.join('|')));
    QVERIFY(!anyContains(texts, QStringLiteral("re-plug")));
    QCOMPARE(BackupDamage::folderDigest(phone), before);
}

void tst_BackupFileFlows::aFullTemporaryFolderIsNamedWhereTheBackupIsRead_data()
{
    QTest::addColumn<bool>("fromPreview");
    QTest::addColumn<bool>("longChat");
    QTest::newRow("export from the list") << false << false;
    QTest::newRow("preview") << true << false;
    QTest::newRow("export from the list, a long chat") << false << true;
    QTest::newRow("preview, a long chat") << true << true;
}

// A plain backup's chat database with its log is read from a copy in the
// temporary folder. When that folder is full, the export and the preview say
// so and where, never that the backup could not be opened. One without a log
// is read where it lies, each chat in its order, which SQLite sorts in its
// files there for a long chat: the preview, which outlines each chat as it
// comes, needs that room as the export does.
void tst_BackupFileFlows::aFullTemporaryFolderIsNamedWhereTheBackupIsRead()
{
    QFETCH(bool, fromPreview);
    QFETCH(bool, longChat);
    if (SmallDisk::folder().isEmpty())
        QSKIP(SmallDisk::kUnavailable);
    const QString parent = folder(QStringLiteral("temporary-full-%1-%2").arg(fromPreview).arg(longChat));
    const QString backup = parent + QStringLiteral("/t");
    QVERIFY(QDir().mkpath(parent));
    // About 2 MB of rows to sort: more than SQLite sorts in memory.
    QVERIFY(writeChatsWithPhotos(backup, QString(), !longChat, longChat ? 40000 : 0));
    const QString issue = noSpaceIssue(SmallDisk::folder());
    // The chat database does not fit where the parse copies it.
    QVERIFY(BackupFolderFixture::chatStore(backup, QLatin1String(BackupFolderFixture::kWhatsAppDomain)).size()
            > 16 * 1024);
    FlowUnderTest flow(false, m_app, nullptr);
    QVERIFY(flow.listBackupsOf(parent, 1));
    const TemporaryFolderAt temporary(SmallDisk::folder());
    if (fromPreview) {
        QCOMPARE(previewFailure(flow), issue);
        QCOMPARE(flow.preview()->exportButton()->isEnabled(), issue.isEmpty());
        return;
    }
    QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 3);
    QTest::mouseClick(flow.exporter()->startWgt()->startButton(), Qt::LeftButton);
    WAIT_FOR(flow->pageState() != 4 && flow->pageState() != 3);
    QCOMPARE(flow->pageState(), issue.isEmpty() ? 5 : 6);
    if (issue.isEmpty())
        return;
    const QStringList texts = labelTexts(flow.failPage());
    QVERIFY2(texts.contains(issue), qPrintable(texts.join('|')));
    QVERIFY(!anyContains(texts, QStringLiteral("could not be opened")));
    QVERIFY(!anyContains(texts, QStringLiteral("re-plug")));
    QCOMPARE(QDir(m_exportRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void tst_BackupFileFlows::aNewerAppVersionIsNamedNotRead_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");  // empty: the table renamed
    QTest::addColumn<QString>("password");
    const struct
    {
        const char* name;
        const char* table;
        const char* column;
    } renames[] = {{"its text column renamed", "ZWAMESSAGE", "ZTEXT"}};
    for (const char* road : {"preview, then restore", "export", "restore from the list"}) {
        for (const auto& rename : renames) {
            for (const QString& password : {QString(), kPassword})
                QTest::addRow("%s, %s, %s", road, rename.name, password.isEmpty() ? "plain" : "encrypted")
                    << road << rename.table << rename.column << password;
        }
    }
}

// A chat database SQLite finds sound, still the app's store, without a column
// the program reads: the preview and the export name the app's version, show and export
// nothing of it and never call it damaged; a restore takes it to the phone,
// whose app reads its own data.
void tst_BackupFileFlows::aNewerAppVersionIsNamedNotRead()
{
    QFETCH(QString, road);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, password);
    const QString parent = folder(QStringLiteral("version-%1").arg(QString(QTest::currentDataTag()).replace(' ', '-')
                                                                     .remove(',')));
    const QString backup = parent + QStringLiteral("/v");
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(writeChats(backup, password, [&](const std::string& database) {
        return BackupDamage::renameInSchema(QString::fromStdString(database), table, column);
    }));
    const QString named = QString::fromLatin1(kVersionText).arg(QStringLiteral("WhatsApp"));
    const bool restores = road != QLatin1String("export");
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Eva's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    const QString phone = m_lab->lab().deviceFolder(kPhone);
    const QMap<QString, QByteArray> before = BackupDamage::folderDigest(phone);

    FlowUnderTest flow(restores, m_app, &m_lab->listener());
    QVERIFY(flow.listBackupsOf(parent, 1));
    PasswordAnswer asked(password);
    if (road.startsWith(QLatin1String("preview"))) {
        QCOMPARE(previewFailure(flow), named);
        QVERIFY(!flow.preview()->exportButton()->isEnabled());
        QVERIFY(flow.preview()->restoreButton()->isEnabled());
        QTest::mouseClick(flow.preview()->restoreButton(), Qt::LeftButton);
    } else {
        QTest::mouseClick(flow.list()->startButton(), Qt::LeftButton);
    }
    QCOMPARE(asked.answered(), !password.isEmpty());
    QCOMPARE(flow->pageState(), 3);
    if (restores) {
        QVERIFY(startRestore(flow));
        WAIT_FOR(flow->pageState() != 4);
        QCOMPARE(flow->pageState(), 5);
        QVERIFY(BackupDamage::folderDigest(phone) != before);
        return;
    }
    QTest::mouseClick(flow.exporter()->startWgt()->startButton(), Qt::LeftButton);
    WAIT_FOR(flow->pageState() != 4 && flow->pageState() != 3);
    QCOMPARE(flow->pageState(), 6);
    const QStringList texts = labelTexts(flow.failPage());
    QVERIFY2(texts.contains(named), qPrintable(texts.join('|')));
    QVERIFY(!anyContains(texts, QStringLiteral("could not be opened")));
    QVERIFY(!anyContains(texts, QStringLiteral("damaged and")));
    QVERIFY(!flow.retryButton()->isVisible());
    QCOMPARE(QDir(m_exportRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    failPageFollowsTheLanguage(flow, kVersionText, QStringLiteral("WhatsApp"));
}

void tst_BackupFileFlows::aChatDatabaseReplacedAfterThePreviewNeverReachesThePhone_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << QString();
    QTest::newRow("encrypted, in its decrypted copy") << kPassword;
}

// A sound chat database of the same size, holding other chats, renamed over
// the one the preview read (an encrypted backup's in the decrypted copy the
// preview reads and the restore writes from) once the preview has read it:
// the restore from the preview refuses it in the damage words and the phone
// keeps every byte; it never writes chats the user was not shown.
void tst_BackupFileFlows::aChatDatabaseReplacedAfterThePreviewNeverReachesThePhone()
{
    QFETCH(QString, password);
    const QString parent = folder(QStringLiteral("replaced-%1").arg(!password.isEmpty()));
    const QString backup = parent + QStringLiteral("/r");
    QVERIFY(QDir().mkpath(parent));
    // A size of its own: a decrypted copy is named after the device, date and size of its backup.
    QVERIFY(writeChatsWithPhotos(backup, password, false, 400));
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Eva's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    const QString phone = m_lab->lab().deviceFolder(kPhone);
    const QMap<QString, QByteArray> before = BackupDamage::folderDigest(phone);

    FlowUnderTest flow(true, m_app, &m_lab->listener());
    QVERIFY(flow.listBackupsOf(parent, 1));
    PasswordAnswer asked(password);
    QCOMPARE(previewFailure(flow), QString());
    QString read = backup;
    if (!password.isEmpty()) {
        const auto* record = static_cast<QBackupChunk*>(flow.list()->getSelectChunk());
        read = decryptWorkFolder(Wat_Ui::WhatsApp, QString::fromStdString(record->getUDID()),
                                 record->getDateTimeValue(), record->getSizeValue());
    }
    const QString stored = BackupDamage::storedFile(read, QLatin1String(BackupFolderFixture::kWhatsAppDomain),
                                                    QLatin1String(BackupFolderFixture::kChatStore));
    QVERIFY(!stored.isEmpty());
    const QString other = stored + QStringLiteral(".other");
    QVERIFY(QFile::copy(stored, other));
    QVERIFY(BackupDamage::rewrite(other, "UPDATE ZWACHATSESSION SET ZPARTNERNAME = 'Someone Else'"));
    QCOMPARE(QFileInfo(other).size(), QFileInfo(stored).size());
    QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(stored).constData()) == 0);

    QVERIFY(flow.preview()->restoreButton()->isEnabled());
    QTest::mouseClick(flow.preview()->restoreButton(), Qt::LeftButton);
    QCOMPARE(flow->pageState(), 3);
    QVERIFY(startRestore(flow));
    WAIT_FOR(flow->pageState() != 4);
    QCOMPARE(flow->pageState(), 6);
    const QString damaged = QStringLiteral("The WhatsApp data in this backup is damaged, so its chats cannot be shown, "
                                           "exported or restored. Nothing on any device was changed.");
    QVERIFY2(labelTexts(flow.failPage()).contains(damaged), qPrintable(labelTexts(flow.failPage()).join('|')));
    QCOMPARE(BackupDamage::folderDigest(phone), before);
}

void tst_BackupFileFlows::thePreviewsNoSpaceTextWrapsWithinItsPage_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << int(TK_PRO::LANG_ENGLISH);
    QTest::newRow("German") << int(TK_PRO::LANG_GERMAN);
    QTest::newRow("Japanese") << int(TK_PRO::LANG_JAPANESE);
}

// A full temporary folder under a long name: the preview names it in lines
// that stay within the page, as the end pages do, not one line cut off at both ends.
void tst_BackupFileFlows::thePreviewsNoSpaceTextWrapsWithinItsPage()
{
    QFETCH(int, language);
    if (SmallDisk::folder().isEmpty())
        QSKIP("This process may not mount a small disk (it needs root).");
    const QString longParent = SmallDisk::folder() + QStringLiteral("/WhatsApp-exports-of-the-family-and-the-")
        + QString(60, QLatin1Char('x'));
    const QString longFolder = longParent + QStringLiteral("/en");
    QVERIFY(QDir().mkpath(longFolder));
    const auto removeLongFolder = qScopeGuard([&] { QDir(longParent).removeRecursively(); });
    const QString parent = folder(QStringLiteral("wrapped-%1").arg(language));
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(writeChatsWithPhotos(parent + QStringLiteral("/w"), QString(), true));
    QTestInterfaceLanguage interfaceLanguage;
    QVERIFY(interfaceLanguage.isLoaded());
    interfaceLanguage.use(TK_PRO::LanguageType(language));
    FlowUnderTest flow(false, m_app, nullptr);
    QVERIFY(flow.listBackupsOf(parent, 1));
    const TemporaryFolderAt temporary(longFolder);
    const QString issue = previewFailure(flow);
    QVERIFY2(issue.contains(longFolder), qPrintable(issue));
    if (language == TK_PRO::LANG_ENGLISH)
        QCOMPARE(issue, noSpaceIssue(longFolder));

    const QScanDataEmptyWgt* empty = flow.preview()->emptyView();
    const auto* label = empty->findChild<QLabel*>();
    QVERIFY(empty->isVisible() && label->isVisible());
    // Within the view, which lies within the page, and tall enough for all of its lines.
    QVERIFY2(empty->rect().contains(label->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                                      .arg(label->x()).arg(label->y())
                                                                      .arg(label->width()).arg(label->height())
                                                                      .arg(empty->width()).arg(empty->height())));
    QVERIFY(flow.preview()->rect().contains(empty->geometry()));
    QVERIFY(label->minimumSizeHint().width() <= label->width());
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
    QVERIFY(label->height() > 2 * label->fontMetrics().height());
}

QTEST_MAIN(tst_BackupFileFlows)
#include "tst_backupfileflows.moc"
