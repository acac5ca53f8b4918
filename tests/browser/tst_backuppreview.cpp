// The backup preview page over backups made by the backup writer and scanned
// by the real scan manager: rows per app, the scan's states, counts and
// totals, the check rules, Back, a start that fails and the cache folder.

#include "AppChoice.h"
#include "BackupDamage.h"
#include "BackupFolderFixture.h"
#include "ChatStorageBuilder.h"
#include "EventWait.h"
#include "QAppNaming.h"
#include "QAppMessageWgt.h"
#include "QMsgTableView.h"
#include "QBackupPreviewWgt.h"
#include "QBaseDisplayWgt.h"
#include "QBaseIOSFileNode.h"
#include "QDataParserObject.h"
#include "QModalDialogAnswer.h"
#include "QRecoveryTypeChunk.h"
#include "QRecoveryTypeDelegate.h"
#include "QScanDataEmptyWgt.h"
#include "QScanManager.h"
#include "QTKBaseButton.h"
#include "QTKBaseSortModel.h"
#include "QTKCheckBox.h"
#include "QTKTableView.h"
#include "QTKMessageBoxEx.h"
#include "QTextMessageBox.h"
#include "QTKProjectPath.h"
#include "QTestInterfaceLanguage.h"
#include "QTreeNode.h"
#include "QTreeRelease.h"
#include "QWaitIndicatorDlgEx.h"
#include "QWhatsappMessageNode.h"
#include "TKCheckState.h"
#include "WhatsAppBackupWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

using Backup = BackupFolderFixture::Backup;

// Drives the backup preview page through scans of generated backup folders and checks what it
// shows: category rows per app, the wait dialog and status text while reading, the empty, stopped
// and damaged states, the check and size rules, Back and its question, and how handed-over trees
// reach the views and are freed. Each test builds a PreviewPage, then calls setBackupFileInfo,
// StartScanSet and startScan in that order, mostly through scan(), and waits for emitScanShown.
// Backups are written under one QTemporaryDir and reused by folder name across tests and rows.
// kPassword locks every encrypted backup here.
const QString kPassword = QStringLiteral("tide & moon");
// What the preview says of a backup it could not read, on either road.
const QString kDamagedText = QStringLiteral("The %1 data in this backup is damaged, so its chats cannot be shown, "
                                           "exported or restored. Nothing on any device was changed.");

// A page of one app, as a flow sets it up.
struct PreviewPage
{
    // The page is attached to the AppChoice, updated from it and sized to 1000 by 640 before the
    // mode is set. Later geometry checks depend on that size, such as the empty view's expected
    // 1000 by 576 rectangle.
    PreviewPage(int app, bool exportMode)
        : subject(app, 1)
    {
        subject.attach(&page);
        page.updateToChange();
        page.resize(1000, 640);
        page.showRecoveryModel(exportMode);
    }

    // Reads the row's title as the delegate paints it, from column 2 of the sort model, e.g.
    // "Messages (0)". It does not read the model's raw data.
    QString rowText(int row) const
    {
        return QRecoveryTypeDelegate::titleText(page.sortModel()->index(row, 2));
    }

    // Unpacks the chunk pointer stored under Qt::UserRole + 3 in column 0 and returns its check
    // value. checkRules pairs 2 with a fully ticked row and header, 1 with a partial row and 0
    // with a cleared one.
    int rowCheck(int row) const
    {
        const QVariant chunk = page.sortModel()->index(row, 0).data(Qt::UserRole + 3);
        return static_cast<IBaseChunk*>(chunk.value<void*>())->GetCheck();
    }

    // Declared before page, so it is built first and is ready for attach() in the constructor.
    AppChoice subject;
    QBackupPreviewWgt page;
};

// Runs a call when its event comes: posted at a priority, it goes ahead of
// the events already queued at a lower one.
class EventCall : public QObject
{
public:
    // The call is kept and run on every matching event, so one EventCall can be posted more than
    // once.
    explicit EventCall(std::function<void()> call)
        : m_call(std::move(call))
    {
    }
    // Qt's queue takes ownership of the new QEvent. A higher priority places it ahead of queued
    // events of lower priority, which is how a close can run before the scan's queued hand-overs.
    void post(Qt::EventPriority priority) { QCoreApplication::postEvent(this, new QEvent(QEvent::User), priority); }

protected:
    // Only QEvent::User runs the call. Every other event goes to QObject so the object still
    // behaves normally.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_call();
        return true;
    }

private:
    std::function<void()> m_call;
};

// One chat of three pictures (1,000, 2,000 and 4,000 bytes) and a document
// (8,000 bytes): each file shown in Messages and in Photos or Documents.
bool writeSharedFilesBackup(const QString& folder, std::string& error)
{
    using ravel::fixtures::ChatStorageBuilder;
    // Four media files with their byte sizes: the pictures total 7,000 bytes and all four total
    // 15,000. exportSizeCountsEachFileOnce checks exactly these sums.
    const std::vector<std::pair<std::string, int>> files = {
        {"Media/p/1.jpg", 1000}, {"Media/p/2.jpg", 2000}, {"Media/p/3.jpg", 4000}, {"Media/p/d.pdf", 8000}};
    std::map<std::string, std::string> media;
    for (const auto& file : files)
        media[file.first] = std::string(static_cast<size_t>(file.second), 'f');
    return WhatsAppBackupWriter::write(
        folder.toStdString(),
        [&files](ChatStorageBuilder& db) {
            // One chat holds every message. Each file therefore sits in Messages and also in the
            // category its type puts it in.
            const auto chat = db.addChat("491577@s.whatsapp.net", "Greta");
            int minute = 0;
            for (const auto& file : files) {
                ChatStorageBuilder::Message message;
                // Only "Media/p/d.pdf" ends in 'f' and gets type 8. The three .jpg paths end in
                // 'g' and get type 1, and the test expects three files in Photos.
                message.type = file.first.back() == 'f' ? 8 : 1;
                // The pre-increment gives minutes 1 to 4, so the messages keep the order of the
                // list.
                message.date = ChatStorageBuilder::appleTime(2024, 5, 9, 10, ++minute);
                message.mediaPath = file.first;
                db.addMessage(chat, message);
            }
        },
        media, nullptr, error);
}

// A chat of one day's messages, as the scan hands one over.
QTreeNode* handedOverChat(const std::string& name, int messages)
{
    // Builds chat -> one day node -> messages, with filter category 1 on each node. A chat made
    // with n messages adds n to the view's file count but one child to its root, e.g. 3 + 4
    // messages in two chats give 7 files and 2 children.
    auto* chat = new QWhatsappMessageNode(name);
    chat->setMessageName(name);
    chat->setFilterCategory(1);
    auto* day = new QWhatsappMessageNode("day");
    day->setFilterCategory(1);
    chat->addChildren(day);
    for (int m = 0; m < messages; ++m) {
        // Messages get an empty node name. Their text is the chat name plus their index, and each
        // is marked as a file so it counts.
        auto* message = new QWhatsappMessageNode(std::string());
        message->setIsFile(true);
        message->setMessage(name + " " + std::to_string(m));
        message->setFilterCategory(1);
        day->addChildren(message);
    }
    return chat;
}

} // namespace

// Each slot is a Qt Test case. A slot ending in _data supplies the rows for the slot of the same
// name without the suffix.
class TestBackupPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsPerApp_data();
    void rowsPerApp();
    void factory_data();
    void factory();
    void scanShowsTheCategories_data();
    void scanShowsTheCategories();
    void backupWithoutData();
    void theScanSaysItIsStillReading_data();
    void theScanSaysItIsStillReading();
    void theWaitDialogSaysHowFarTheReadIs_data();
    void theWaitDialogSaysHowFarTheReadIs();
    void stopInTheWaitDialogGoesBack();
    void aStopWhileReadingLeavesThePageUsable();
    void failedStartLeavesBackUsable();
    void aDecryptionThatFailsIsNoEmptyBackup_data();
    void aDecryptionThatFailsIsNoEmptyBackup();
    void aDamagedChatDatabaseIsNoEmptyBackup_data();
    void aDamagedChatDatabaseIsNoEmptyBackup();
    void largeCountsWidenTheCategoryList_data();
    void largeCountsWidenTheCategoryList();
    void checkRules();
    void selectedData();
    void eachPreviewLetsTheLastTreesGo();
    void closingThePageWhileTheScanHandsOverNodes();
    void handedOverTreesReachTheViewsFromTheEventLoop();
    void treesInLineGoWithTheirScan();
    void back_data();
    void back();
    void sizeLabel_data();
    void sizeLabel();
    void exportSizeCountsEachFileOnce();
    void privateCacheFolder();
    void refusedCacheFolderGetsNoThumbnailFolder_data();
    void refusedCacheFolderGetsNoThumbnailFolder();

private:
    // Returns an existing folder unchanged, so every caller of a given name must ask for the same
    // app, password and chats. The first caller's content wins. An empty string means the fixture
    // failed to write.
    QString writeBackup(const QString& name, Wat_Ui::RecoveryAppTypes app, const QString& password,
                        const QStringList& chats = {QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")});
    // Runs the scan as the flow does and waits for its end.
    bool scan(PreviewPage& preview, const QString& folder, const QString& password = QString());

    // Holds every backup, work folder and decrypted copy for the whole run, and is removed when
    // the test object goes.
    QTemporaryDir m_work;
};

void TestBackupPreview::initTestCase()
{
    // Every later test writes into m_work, so a failed temporary directory stops the run here.
    QVERIFY(m_work.isValid());
}

QString TestBackupPreview::writeBackup(const QString& name, Wat_Ui::RecoveryAppTypes app, const QString& password,
                                       const QStringList& chats)
{
    // Also the reuse check: e.g. "app1-plain" is written once and later tests scan that same
    // folder.
    const QString folder = m_work.filePath(name);
    if (QFileInfo::exists(folder))
        return folder;
    Backup backup;
    backup.apps = app;
    backup.password = password;
    backup.chats = chats;
    if (!BackupFolderFixture::write(folder, backup))
        return QString();
    return folder;
}

bool TestBackupPreview::scan(PreviewPage& preview, const QString& folder, const QString& password)
{
    // The spy is set up before startScan, because the finish may already be emitted while
    // startScan runs. The return line accepts a signal that is already recorded and waits only if
    // none has come yet.
    QSignalSpy finished(&preview.page, &QBackupPreviewWgt::emitScanShown);
    // The same order as the flow: backup info, then StartScanSet, then startScan. The work folder
    // is named after the backup, e.g. "work-app1-plain".
    preview.page.setBackupFileInfo(folder, 4096);
    preview.page.StartScanSet(true);
    if (!preview.page.startScan(folder, m_work.filePath(QStringLiteral("work-") + QFileInfo(folder).fileName()),
                                password))
        return false;
    return !finished.isEmpty() || finished.wait(EventWait::kDeadlineMs);
}

void TestBackupPreview::rowsPerApp_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<QStringList>("rows");
    // WhatsApp and WhatsApp Business show nine categories; Kik, LINE and Viber show six, without
    // Contacts, Stickers and Links. All counts are 0 before any scan.
    const QStringList nine = {"Messages (0)",  "Contacts (0)", "Photos (0)", "Videos (0)", "Audios (0)",
                              "Documents (0)", "Stickers (0)", "Links (0)",  "Others (0)"};
    const QStringList six = {"Messages (0)", "Photos (0)", "Videos (0)", "Audios (0)", "Documents (0)", "Others (0)"};
    QTest::newRow("WhatsApp") << int(Wat_Ui::WhatsApp) << nine;
    QTest::newRow("WhatsApp Business") << int(Wat_Ui::WhatsAppBusiness) << nine;
    QTest::newRow("Kik") << int(Wat_Ui::Kik) << six;
    QTest::newRow("LINE") << int(Wat_Ui::Line) << six;
    QTest::newRow("Viber") << int(Wat_Ui::Viber) << six;
}

void TestBackupPreview::rowsPerApp()
{
    QFETCH(int, app);
    QFETCH(QStringList, rows);
    PreviewPage preview(app, false);
    QStringList shown;
    for (int row = 0; row < preview.page.sortModel()->rowCount(); ++row)
        shown << preview.rowText(row);
    QCOMPARE(shown, rows);
    // Restore mode sets the first two columns to 10 and 40 pixels. Switching to export mode widens
    // column 0 to 36.
    QCOMPARE(preview.page.categoryTable()->columnWidth(0), 10);
    QCOMPARE(preview.page.categoryTable()->columnWidth(1), 40);
    preview.page.showRecoveryModel(true);
    QCOMPARE(preview.page.categoryTable()->columnWidth(0), 36);
    // Idle: the empty view covers the page and nothing can be decided yet.
    QVERIFY(preview.page.emptyView()->isVisibleTo(&preview.page));
    QVERIFY(!preview.page.restoreButton()->isEnabled());
    QVERIFY(!preview.page.exportButton()->isEnabled());
}

void TestBackupPreview::factory_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    // Types 0, 3 and 1024 yield no view (null). 512 yields a plain QBaseDisplayWgt and 1 yields a
    // QAppMessageWgt.
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("3") << 3 << QString();
    QTest::newRow("1024") << 1024 << QString();
    QTest::newRow("attachments") << 512 << QStringLiteral("QBaseDisplayWgt");
    QTest::newRow("messages") << 1 << QStringLiteral("QAppMessageWgt");
}

void TestBackupPreview::factory()
{
    QFETCH(int, type);
    QFETCH(QString, className);
    QWidget parent;
    QBaseDisplayWgt* view = QBaseDisplayWgt::DisplayWgtFactory(type, &parent);
    // A null view is mapped to an empty class name so that it matches the rows that expect none.
    QCOMPARE(view ? QString::fromLatin1(view->metaObject()->className()) : QString(), className);
    if (view) {
        // A view that is built must hang under the given parent and report back the type it was
        // made for.
        QCOMPARE(view->parent(), &parent);
        QCOMPARE(view->getType(), type);
    }
}

void TestBackupPreview::scanShowsTheCategories_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<QString>("password");
    QTest::newRow("WhatsApp") << int(Wat_Ui::WhatsApp) << QString();
    QTest::newRow("WhatsApp encrypted") << int(Wat_Ui::WhatsApp) << kPassword;
    QTest::newRow("WhatsApp Business") << int(Wat_Ui::WhatsAppBusiness) << QString();
    QTest::newRow("Viber") << int(Wat_Ui::Viber) << QString();
    QTest::newRow("Viber encrypted") << int(Wat_Ui::Viber) << kPassword;
}

void TestBackupPreview::scanShowsTheCategories()
{
    QFETCH(int, app);
    QFETCH(QString, password);
    // Folder names tie the backup to its app and lock state, e.g. "app%1-locked". The reuse in
    // writeBackup therefore never mixes a plain backup with a locked one.
    const QString folder = writeBackup(QStringLiteral("app%1-%2").arg(app).arg(password.isEmpty() ? "plain" : "locked"),
                                       static_cast<Wat_Ui::RecoveryAppType>(app), password);
    QVERIFY(!folder.isEmpty());
    PreviewPage preview(app, true);
    QBackupPreviewWgt& page = preview.page;
    QSignalSpy finished(&page, &QBackupPreviewWgt::emitScanShown);
    // Every chat handed over is in its view when the page shows the scan's end.
    int chatsHandedOver = 0;
    // A direct connection counts each chat at the moment the parser emits it, before any queued
    // delivery to the page. The counts are compared with what the views hold when the page reports
    // the end.
    connect(page.scanManager()->scanFileObject(), &QDataParserObject::emitParserData, &page,
            [&](int category, QTreeNode* node) {
                if (category == Wat_Ui::Classify_Messages && node)
                    ++chatsHandedOver;
            }, Qt::DirectConnection);
    int messagesAtTheFinish = -1;
    int chatsAtTheFinish = -1;
    // Reads the view's counts at the moment emitScanShown fires, so the test proves nothing is
    // still queued when the end is announced.
    connect(&page, &QBackupPreviewWgt::emitScanShown, &page, [&] {
        messagesAtTheFinish = page.getDisplayWgt(Wat_Ui::Classify_Messages)->getFileCount();
        chatsAtTheFinish = page.getDisplayWgt(Wat_Ui::Classify_Messages)->rootNode()->getChildrenCount();
    });
    page.setBackupFileInfo(folder, 4096);
    page.StartScanSet(true);
    // Once StartScanSet has run, Back and Export stay off until the scan's end.
    QVERIFY(!page.backButton()->isEnabled());
    QVERIFY(!page.exportButton()->isEnabled());
    // Until the first category arrives one blank view covers the page, the category column too:
    // "No data found." would be premature.
    for (const QPoint& point : {QPoint(100, 300), QPoint(600, 40), QPoint(600, 300)})
        QCOMPARE(page.childAt(point), static_cast<QWidget*>(page.emptyView()));
    // The empty view covers the page but its label stays hidden, so no text appears while nothing
    // is known.
    QVERIFY(!page.emptyView()->findChild<QLabel*>()->isVisibleTo(&page));
    QVERIFY(page.startScan(folder, m_work.filePath(QStringLiteral("decrypted%1").arg(app)), password));
    // Busy until the first category arrives.
    QVERIFY(!page.waitDialog()->isHidden());
    QVERIFY(finished.wait(EventWait::kDeadlineMs));

    QVERIFY(page.waitDialog()->isHidden());
    QVERIFY(page.backButton()->isEnabled());
    QVERIFY(page.exportButton()->isEnabled());
    QVERIFY(page.headerCheckBox()->isCheckable());
    QVERIFY(!page.emptyView()->isVisibleTo(&page));
    QBaseDisplayWgt* messages = page.getDisplayWgt(Wat_Ui::Classify_Messages);
    QVERIFY(messages);
    QCOMPARE(page.currentDisplayWgt(), messages);
    QVERIFY(messages->isVisibleTo(&page));
    const int chats = messages->getFileCount();
    // The default writeBackup gives two chats. The count is printed on failure so that a short
    // read can be seen.
    QVERIFY2(chats >= 2, qPrintable(QString::number(chats)));
    QCOMPARE(messagesAtTheFinish, chats);
    QVERIFY(chatsHandedOver > 0);
    QCOMPARE(chatsAtTheFinish, chatsHandedOver);
    QCOMPARE(preview.rowText(0), QStringLiteral("Messages (%1)").arg(chats));
    // After the scan the Messages row is current and its table has a current row, so the user
    // lands on a chat.
    QCOMPARE(page.categoryTable()->currentIndex().row(), 0);
    QVERIFY(messages->findChild<QMsgTableView*>()->currentIndex().isValid());
    // Categories whose view this build lacks stay at 0 and crash nothing.
    QCOMPARE(preview.rowText(1).right(4), QStringLiteral(" (0)"));
    // Nothing is ticked after a scan, so the label reads 0 over the chat count, e.g. "0/2".
    QCOMPARE(page.selectLabel()->text(),
             QStringLiteral("Select:<a style='color: #2782e1;'>0</a>/%1").arg(chats));
    QVERIFY(page.selectLabel()->isVisibleTo(&page));
}

void TestBackupPreview::backupWithoutData()
{
    // An empty chat list gives a backup that scans but holds nothing. It is reused later by back()
    // under the name "empty".
    const QString folder = writeBackup(QStringLiteral("empty"), Wat_Ui::WhatsApp, QString(), {});
    QVERIFY(!folder.isEmpty());
    PreviewPage preview(Wat_Ui::WhatsApp, true);
    QVERIFY(scan(preview, folder));
    QBackupPreviewWgt& page = preview.page;
    QVERIFY(page.emptyView()->isVisibleTo(&page));
    // 640 - 64: the empty view fills the page's full width and all but the bottom 64 pixels.
    QCOMPARE(page.emptyView()->geometry(), QRect(0, 0, 1000, 640 - 64));
    QCOMPARE(page.emptyView()->findChild<QLabel*>()->text(), QStringLiteral("No data found."));
    QVERIFY(page.emptyView()->findChild<QLabel*>()->isVisibleTo(&page));
    QCOMPARE(page.selectLabel()->text(), QStringLiteral("Select:<a style='color: #2782e1;'>0</a>/0"));
    QVERIFY(page.waitDialog()->isHidden());
    // Export stays enabled after an empty result.
    QVERIFY(page.exportButton()->isEnabled());
}

void TestBackupPreview::theScanSaysItIsStillReading_data()
{
    QTest::addColumn<bool>("exportMode");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("button");
    // The German row still names the English button text. The test translates both the button text
    // and the sentences with inLanguage before comparing.
    QTest::newRow("export, English") << true << int(TK_PRO::LANG_ENGLISH) << "Export to Computer";
    QTest::newRow("restore, English") << false << int(TK_PRO::LANG_ENGLISH) << "Restore to Device";
    QTest::newRow("export, German") << true << int(TK_PRO::LANG_GERMAN) << "Export to Computer";
}

// While the scan reads on, its counts still growing and the decision button
// greyed, the page says so beside the button, in the interface's language.
void TestBackupPreview::theScanSaysItIsStillReading()
{
    QFETCH(bool, exportMode);
    QFETCH(int, language);
    QFETCH(QString, button);
    // The language helper must load before use() can switch it, and the page is retranslated after
    // it is built so its texts follow the chosen language.
    QTestInterfaceLanguage interfaceLanguage;
    QVERIFY(interfaceLanguage.isLoaded());
    interfaceLanguage.use(TK_PRO::LanguageType(language));
    const QString folder = writeBackup(QStringLiteral("app1-plain"), Wat_Ui::WhatsApp, QString());
    PreviewPage preview(Wat_Ui::WhatsApp, exportMode);
    QBackupPreviewWgt& page = preview.page;
    page.retranslateUi();
    QLabel* status = page.scanStatusLabel();
    QVERIFY(!status->isVisibleTo(&page));
    QSignalSpy finished(&page, &QBackupPreviewWgt::emitScanShown);
    // Each category as it arrives: the page is browsable, the scan still reads.
    QStringList said;
    // Records the status text, or an empty string if hidden, at each hand-over. Every entry must
    // then equal the two-line message, so a hidden status during reading fails too.
    connect(page.scanManager()->scanFileObject(), &QDataParserObject::emitParserData, &page,
            [&] { said << (status->isVisibleTo(&page) ? status->text() : QString()); }, Qt::DirectConnection);
    page.setBackupFileInfo(folder, 4096);
    page.StartScanSet(true);
    QVERIFY(page.startScan(folder, m_work.filePath(QStringLiteral("reading")), QString()));
    QVERIFY(finished.count() > 0 || finished.wait(EventWait::kDeadlineMs));
    // English returns the text as given. Any other language looks the text up through the test's
    // translation helper.
    const auto inLanguage = [&](const QString& english) {
        return language == TK_PRO::LANG_ENGLISH ? english
                                                : interfaceLanguage.translated(english, TK_PRO::LanguageType(language));
    };
    const QString expected = inLanguage(QStringLiteral("Still reading the backup...")) + QLatin1Char('\n')
        + inLanguage(QStringLiteral("\"%1\" becomes available when it is done.")).arg(inLanguage(button));
    // Guards the comparison itself: a translation that left "%1" unfilled, or an empty button
    // name, would make the expected text meaningless.
    QVERIFY(!expected.contains(QLatin1String("\n%1")) && !inLanguage(button).isEmpty());
    QVERIFY(!said.isEmpty());
    for (const QString& text : qAsConst(said))
        QCOMPARE(text, expected);
    // Between the back button and the decision button, whole.
    const QTKBaseButton* decision = exportMode ? page.exportButton() : page.restoreButton();
    // The label sits strictly between Back and the decision button, and its width equals its size
    // hint, so the text is not clipped.
    QVERIFY(status->geometry().right() < decision->x());
    QVERIFY(status->x() > page.backButton()->geometry().right());
    QCOMPARE(status->width(), status->sizeHint().width());
    // Read to the end: the page says nothing more.
    QVERIFY(!status->isVisibleTo(&page));
}

void TestBackupPreview::theWaitDialogSaysHowFarTheReadIs_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("language");
    QTest::newRow("plain, English") << QString() << int(TK_PRO::LANG_ENGLISH);
    QTest::newRow("encrypted, English") << kPassword << int(TK_PRO::LANG_ENGLISH);
    QTest::newRow("plain, German") << QString() << int(TK_PRO::LANG_GERMAN);
}

// "Loading backup..." says how far the scan has read, in the interface's
// language, from the decryption to the last chat read.
void TestBackupPreview::theWaitDialogSaysHowFarTheReadIs()
{
    QFETCH(QString, password);
    QFETCH(int, language);
    QTestInterfaceLanguage interfaceLanguage;
    QVERIFY(interfaceLanguage.isLoaded());
    interfaceLanguage.use(TK_PRO::LanguageType(language));
    const auto inLanguage = [&](const QString& english) {
        return language == TK_PRO::LANG_ENGLISH ? english
                                                : interfaceLanguage.translated(english, TK_PRO::LanguageType(language));
    };
    const QString folder = writeBackup(password.isEmpty() ? QStringLiteral("app1-plain") : QStringLiteral("app1-locked"),
                                       Wat_Ui::WhatsApp, password);
    PreviewPage preview(Wat_Ui::WhatsApp, true);
    QBackupPreviewWgt& page = preview.page;
    page.retranslateUi();
    // Gathers the texts of all labels in the wait dialog. The checks only ask whether the expected
    // line is among them.
    const auto dialogSays = [&] {
        QStringList texts;
        for (const QLabel* label : page.waitDialog()->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    QVERIFY(dialogSays().contains(inLanguage(QStringLiteral("Loading backup..."))));
    // What the dialog says at each step of the scan, while it shows.
    QList<int> percents;
    QStringList said;
    // Progress that comes while the dialog is hidden is skipped. Each shown step stores an empty
    // string on a match, or a diagnostic joining what the dialog said, so one loop can report the
    // first wrong text.
    const auto record = [&](float percent) {
        if (page.waitDialog()->isHidden())
            return;
        percents << int(percent);
        const QString expected = inLanguage(QStringLiteral("Loading backup... %1% read")).arg(int(percent));
        said << (dialogSays().contains(expected) ? QString() : dialogSays().join('|') + " for " + expected);
    };
    // Both the scan's and the read's progress signals feed the same record, so the list holds the
    // whole sequence in order.
    connect(page.scanManager(), &QScanManager::emitScanPro, &page, record);
    connect(page.scanManager(), &QScanManager::emitReadPro, &page, record);
    QVERIFY(scan(preview, folder, password));
    QVERIFY(!percents.isEmpty());
    for (const QString& wrong : qAsConst(said))
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The decryption's share first, then the chats' read to its end.
    QCOMPARE(percents.first() < 20, !password.isEmpty());
    QCOMPARE(percents.last(), 100);
    // is_sorted accepts equal neighbours, so repeated percentages pass but any drop fails.
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
}

void TestBackupPreview::stopInTheWaitDialogGoesBack()
{
    const QString folder = writeBackup(QStringLiteral("app1-plain"), Wat_Ui::WhatsApp, QString());
    PreviewPage preview(Wat_Ui::WhatsApp, false);
    QSignalSpy back(&preview.page, &QBaseOperateWgt::emitBack);
    // A size of 1 is enough here: only the cancel path is checked, not the size label.
    preview.page.setBackupFileInfo(folder, 1);
    preview.page.StartScanSet(true);
    QVERIFY(preview.page.startScan(folder, m_work.filePath("stop"), QString()));
    QTKBaseButton* cancel = preview.page.waitDialog()->findChild<QTKBaseButton*>();
    QVERIFY(cancel);
    // Cancel in the wait dialog emits emitBack at once, with no event loop between, and hides the
    // dialog.
    cancel->click();
    QCOMPARE(back.count(), 1);
    QVERIFY(preview.page.waitDialog()->isHidden());
    QVERIFY(preview.page.backButton()->isEnabled());
}

// A stop from outside the page (the function left, the window closed) while
// the backup is read: no finish comes after it, so the page itself says the
// reading stopped and gives Back again, never "Still reading" for good.
void TestBackupPreview::aStopWhileReadingLeavesThePageUsable()
{
    const QString folder = writeBackup(QStringLiteral("app1-plain"), Wat_Ui::WhatsApp, QString());
    PreviewPage preview(Wat_Ui::WhatsApp, true);
    QBackupPreviewWgt& page = preview.page;
    page.setBackupFileInfo(folder, 1);
    page.StartScanSet(true);
    QVERIFY(page.startScan(folder, m_work.filePath("stopped"), QString()));
    QVERIFY(!page.backButton()->isEnabled());
    // Called straight after startScan, while the read is under way, so no finish arrives after the
    // stop.
    page.StopOperate();
    QVERIFY(page.backButton()->isEnabled());
    QVERIFY(page.waitDialog()->isHidden());
    // Nothing was fully read, so Export stays off even though Back is on again.
    QVERIFY(!page.exportButton()->isEnabled());
    QVERIFY(page.emptyView()->isVisibleTo(&page));
    QCOMPARE(page.emptyView()->findChild<QLabel*>()->text(), QStringLiteral("Reading the backup was stopped."));
    QVERIFY(!page.scanStatusLabel()->isVisibleTo(&page));
}

void TestBackupPreview::failedStartLeavesBackUsable()
{
    PreviewPage preview(Wat_Ui::WhatsApp, true);
    QBackupPreviewWgt& page = preview.page;
    // The folder is never created, so startScan fails to open it.
    const QString missing = m_work.filePath(QStringLiteral("gone"));
    page.setBackupFileInfo(missing, 1);
    page.StartScanSet(true);
    QVERIFY(!page.backButton()->isEnabled());
    QString shown;
    // Presses the button named "btnOk" on the QTextMessageBox that startScan shows. The inspector
    // captures its message before the press.
    QModalDialogAnswer answer(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"));
    answer.setInspector([&shown](QWidget* dialog) {
        if (auto* box = qobject_cast<QTextMessageBox*>(dialog))
            shown = box->messageLabel()->text();
    });
    // startScan returns false, and the answer object must have found and closed the modal box
    // while it ran.
    QVERIFY(!page.startScan(missing, m_work.filePath("gone-work"), QString()));
    QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    QCOMPARE(shown, QStringLiteral("The backup could not be opened."));
    QVERIFY(page.backButton()->isEnabled());
    QVERIFY(page.waitDialog()->isHidden());
    QVERIFY(!page.exportButton()->isEnabled());
}

void TestBackupPreview::aDecryptionThatFailsIsNoEmptyBackup_data()
{
    QTest::addColumn<bool>("exportMode");
    QTest::addColumn<QString>("failure");
    // Only read, neither exported nor restored: one text on both roads.
    QTest::newRow("export") << true << kDamagedText.arg(QStringLiteral("WhatsApp"));
    QTest::newRow("restore") << false << kDamagedText.arg(QStringLiteral("WhatsApp"));
}

// The password is right, but the files behind it are damaged: the copy the
// decryption makes holds no chats, and the page says so instead of "No data found.".
void TestBackupPreview::aDecryptionThatFailsIsNoEmptyBackup()
{
    QFETCH(bool, exportMode);
    QFETCH(QString, failure);
    // The mode is in the name, e.g. "damaged-1", so each row damages its own copy and cannot touch
    // the shared "app1-locked" backup.
    const QString folder = writeBackup(QStringLiteral("damaged-%1").arg(exportMode), Wat_Ui::WhatsApp, kPassword);
    QVERIFY(!folder.isEmpty());
    int damaged = 0;
    // Truncates to zero bytes every file inside each subfolder of the backup. Files at the
    // folder's top level are left as they were. At least one file must be hit.
    for (const QFileInfo& bucket : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QFileInfo& file : QDir(bucket.filePath()).entryInfoList(QDir::Files)) {
            QVERIFY(QFile::resize(file.filePath(), 0));
            ++damaged;
        }
    }
    QVERIFY(damaged > 0);
    PreviewPage preview(Wat_Ui::WhatsApp, exportMode);
    QBackupPreviewWgt& page = preview.page;
    QVERIFY(scan(preview, folder, kPassword));
    // Either flag is accepted: the zeroed files may show up as a failed decryption or as a damaged
    // backup.
    QVERIFY(page.scanManager()->decryptionFailed() || page.scanManager()->backupDamaged());
    QVERIFY(page.emptyView()->isVisibleTo(&page));
    QCOMPARE(page.emptyView()->findChild<QLabel*>()->text(), failure);
    QVERIFY(!page.exportButton()->isEnabled());
    QVERIFY(!page.restoreButton()->isEnabled());
    // The select label is hidden here as well, so no "0/0" count suggests that an empty backup was
    // read.
    QVERIFY(!page.selectLabel()->isVisibleTo(&page));
    QVERIFY(page.waitDialog()->isHidden());
    // Back leaves without a question: nothing was read, nothing is lost.
    QSignalSpy back(&page, &QBaseOperateWgt::emitBack);
    QVERIFY(page.backButton()->isEnabled());
    page.backButton()->click();
    // An empty name asks whether any modal is open. None may be, since nothing was ticked.
    QVERIFY(!QModalDialogAnswer::findModal(QString()));
    QCOMPARE(back.count(), 1);
    // The next scan starts from a clean page again.
    page.StartScanSet(true);
    QCOMPARE(page.emptyView()->findChild<QLabel*>()->text(), QStringLiteral("No data found."));
}

void TestBackupPreview::aDamagedChatDatabaseIsNoEmptyBackup_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("password");
    // Per app, the backup domain and the database file that BackupDamage spoils. The strings are
    // passed unchanged to BackupDamage::spoil.
    const struct
    {
        Wat_Ui::RecoveryAppType app;
        const char* domain;
        const char* database;
    } apps[] = {
        {Wat_Ui::WhatsApp, "AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite"},
        {Wat_Ui::WhatsAppBusiness, "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared", "ChatStorage.sqlite"},
        {Wat_Ui::Kik, "AppDomainGroup-group.com.kik.chat", "kik.sqlite"},
        {Wat_Ui::Line, "AppDomainGroup-group.com.linecorp.line", "Line.sqlite"},
        {Wat_Ui::Viber, "AppDomainGroup-group.viber.share.container", "Contacts.data"},
    };
    const QStringList kinds = BackupDamage::kindNames();
    for (const auto& app : apps) {
        // Every kind from Scrambled to WithoutTables, so the loop relies on that order of the Kind
        // values. Row names come from appTypeName and kindNames at the same index.
        for (int damage = BackupDamage::Scrambled; damage <= BackupDamage::WithoutTables; ++damage)
            QTest::addRow("%s, %s", qPrintable(appTypeName(app.app)), qPrintable(kinds.at(damage)))
                << int(app.app) << app.domain << app.database << damage << QString();
    }
    // The encrypted rows cover WhatsApp only, and only the kinds from Scrambled to CutShort.
    for (int damage = BackupDamage::Scrambled; damage <= BackupDamage::CutShort; ++damage)
        QTest::addRow("encrypted, %s", qPrintable(kinds.at(damage)))
            << int(Wat_Ui::WhatsApp) << apps[0].domain << apps[0].database << damage << kPassword;
}

// A chat database that does not open, is missing or is cut short is never
// shown as an empty backup: nothing can be exported or restored, and the page
// names the app's data damaged. One whose tables carry other names passes
// SQLite's check, but no version of the app opens it: damaged too.
void TestBackupPreview::aDamagedChatDatabaseIsNoEmptyBackup()
{
    QFETCH(int, app);
    QFETCH(QString, domain);
    QFETCH(QString, database);
    QFETCH(int, damage);
    QFETCH(QString, password);
    // Each app, kind and lock state gets its own folder, so spoiling one row never affects
    // another.
    const QString folder = writeBackup(QStringLiteral("spoilt-%1-%2-%3").arg(app).arg(damage).arg(!password.isEmpty()),
                                       Wat_Ui::RecoveryAppType(app), password);
    QVERIFY(!folder.isEmpty());
    QVERIFY(BackupDamage::spoil(folder, domain, database, BackupDamage::Kind(damage), password));
    // One spoiled backup is scanned once in each mode, with a fresh page each time. Both must show
    // the damaged text and keep export and restore off.
    for (const bool exportMode : {true, false}) {
        PreviewPage preview(app, exportMode);
        QBackupPreviewWgt& page = preview.page;
        QVERIFY(scan(preview, folder, password));
        // The damage must not be read as an unknown app version. The damaged flag alone must be
        // set.
        QVERIFY(!page.scanManager()->appVersionUnknown());
        QVERIFY(page.scanManager()->backupDamaged());
        QCOMPARE(page.emptyView()->findChild<QLabel*>()->text(), kDamagedText.arg(appTypeName(app)));
        QVERIFY(page.emptyView()->isVisibleTo(&page));
        QVERIFY(!page.exportButton()->isEnabled());
        QVERIFY(!page.restoreButton()->isEnabled());
    }
}

void TestBackupPreview::largeCountsWidenTheCategoryList_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << int(TK_PRO::LANG_ENGLISH);
    QTest::newRow("German") << int(TK_PRO::LANG_GERMAN);
}

// "Messages (201800)" and "Nachrichten (201800)" keep their last digits and
// their bracket: the list widens, the views move right of it.
void TestBackupPreview::largeCountsWidenTheCategoryList()
{
    QFETCH(int, language);
    QTestInterfaceLanguage interfaceLanguage;
    QVERIFY(interfaceLanguage.isLoaded());
    interfaceLanguage.use(TK_PRO::LanguageType(language));
    PreviewPage preview(Wat_Ui::WhatsApp, true);
    QBackupPreviewWgt& page = preview.page;
    page.retranslateUi();
    // Small counts keep the list at its usual width.
    QCOMPARE(page.categoryTable()->width(), 225);

    const QFontMetrics metrics(QRecoveryTypeDelegate::titleFont());
    for (int count : {201800, 2018000}) {
        for (int row = 0; row < page.sortModel()->rowCount(); ++row) {
            // Sets every row's count directly through its chunk, cast to QRecoveryTypeChunk. No
            // scan is needed to reach the large numbers.
            const QVariant chunk = page.sortModel()->index(row, 0).data(Qt::UserRole + 3);
            static_cast<QRecoveryTypeChunk*>(static_cast<IBaseChunk*>(chunk.value<void*>()))->setCount(count);
        }
        // As the language changes under counts this large, twice: the list
        // widens to fit, and no further (the page, hidden at first, lays its
        // table out only when it shows).
        page.retranslateUi();
        // The second retranslate must leave the width where the first set it. Growing on every
        // call would soon fail the under-325 bound below.
        page.retranslateUi();
        page.show();
        // The check waits until the window is exposed and events are processed, because the table
        // is only laid out once the page shows.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        QTKTableView* table = page.categoryTable();
        QVERIFY2(table->width() < 225 + 100, qPrintable(QString::number(table->width())));
        for (int row = 0; row < page.sortModel()->rowCount(); ++row) {
            const QModelIndex title = page.sortModel()->index(row, 2);
            // Each title must fit in its cell minus 10 pixels, measured with the delegate's own
            // title font, e.g. "Messages (2018000)".
            const int room = table->visualRect(title).width() - 10;
            QVERIFY2(metrics.horizontalAdvance(preview.rowText(row)) <= room,
                     qPrintable(QStringLiteral("%1 in %2 px").arg(preview.rowText(row)).arg(room)));
        }
        QVERIFY(table->width() > 225);
        // The Messages view starts one pixel right of the widened table, and the empty view still
        // spans the whole page.
        QCOMPARE(page.getDisplayWgt(Wat_Ui::Classify_Messages)->x(), table->width() + 1);
        QCOMPARE(page.emptyView()->width(), page.width());
    }
}

void TestBackupPreview::checkRules()
{
    const QString folder = writeBackup(QStringLiteral("app1-plain"), Wat_Ui::WhatsApp, QString());
    PreviewPage preview(Wat_Ui::WhatsApp, true);
    QVERIFY(scan(preview, folder));
    QBackupPreviewWgt& page = preview.page;
    QBaseDisplayWgt* messages = page.getDisplayWgt(Wat_Ui::Classify_Messages);
    const int rows = page.sortModel()->rowCount();
    const int chats = messages->getFileCount();

    // A click on the header ticks every row and every chat. The label then reads the chat count
    // over itself, e.g. "2/2".
    page.headerCheckBox()->click();
    QCOMPARE(page.headerCheckBox()->checkState(), Qt::Checked);
    for (int row = 0; row < rows; ++row)
        QCOMPARE(preview.rowCheck(row), 2);
    QCOMPARE(messages->getFileCheckedCount(), chats);
    QCOMPARE(page.selectLabel()->text(),
             QStringLiteral("Select:<a style='color: #2782e1;'>%1</a>/%1").arg(chats));

    // One chat cleared in the view: its row and the header become partial.
    QTreeNode* chat = messages->rootNode()->getChildren(0);
    // Clears one chat and its items, then itemCheckChange passes the change up. The Messages row
    // becomes partial (1) and the header partially checked, e.g. "1/2".
    chat->SetCheck(0);
    chat->setCheckAllItem(false);
    messages->itemCheckChange();
    QCOMPARE(preview.rowCheck(0), 1);
    QCOMPARE(page.headerCheckBox()->checkState(), Qt::PartiallyChecked);
    QCOMPARE(page.selectLabel()->text(),
             QStringLiteral("Select:<a style='color: #2782e1;'>%1</a>/%2").arg(chats - 1).arg(chats));

    // The row's box clears the whole category.
    emit page.rowDelegate()->emitCheckStateChange(page.sortModel()->index(0, 0), 0);
    QCOMPARE(preview.rowCheck(0), 0);
    QCOMPARE(messages->getFileCheckedCount(), 0);
    QCOMPARE(page.headerCheckBox()->checkState(), Qt::PartiallyChecked);

    // false unticks every row, and the header becomes unchecked.
    page.onCheckAppChange(false);
    QCOMPARE(page.headerCheckBox()->checkState(), Qt::Unchecked);
    for (int row = 0; row < rows; ++row)
        QCOMPARE(preview.rowCheck(row), 0);
}

void TestBackupPreview::selectedData()
{
    const QString folder = writeBackup(QStringLiteral("app1-plain"), Wat_Ui::WhatsApp, QString());
    PreviewPage preview(Wat_Ui::WhatsApp, true);
    QVERIFY(scan(preview, folder));
    // Ticks everything before reading the selection, so every category's root is reported.
    preview.page.onCheckAppChange(true);
    QMap<Wat_Ui::typeClassify, QTreeNode*> chosen;
    preview.page.getSelectDatas(chosen);
    // Every category with a view takes part.
    const QList<Wat_Ui::typeClassify> categories{
        Wat_Ui::Classify_Messages, Wat_Ui::Classify_Contacts,  Wat_Ui::Classify_Photos,
        Wat_Ui::Classify_Videos,   Wat_Ui::Classify_Audios,    Wat_Ui::Classify_Documents,
        Wat_Ui::Classify_Stickers, Wat_Ui::Classify_Links,     Wat_Ui::Classify_Others};
    // QMap returns its keys in ascending order, so this comparison needs the list to follow the
    // ascending values of the categories.
    QCOMPARE(chosen.keys(), categories);
    QTreeNode* root = chosen.value(Wat_Ui::Classify_Messages);
    // The selection hands out the view's own root node itself, and its check value shows it fully
    // ticked (2).
    QCOMPARE(root, static_cast<QTreeNode*>(preview.page.getDisplayWgt(Wat_Ui::Classify_Messages)->rootNode()));
    QCOMPARE(root->GetCheck(), 2);
}

void TestBackupPreview::eachPreviewLetsTheLastTreesGo()
{
    const QString folder = writeBackup(QStringLiteral("app1-plain"), Wat_Ui::WhatsApp, QString());
    PreviewPage preview(Wat_Ui::WhatsApp, true);
    QBackupPreviewWgt& page = preview.page;
    QVERIFY(scan(preview, folder));
    const QBaseDisplayWgt* messages = page.getDisplayWgt(Wat_Ui::Classify_Messages);
    // A weak pointer watches the first scan's root without keeping it alive.
    std::weak_ptr<QBaseIOSFileNode> first = messages->shareRootNode();
    QVERIFY(first.lock()->getChildrenCount() > 0);

    // A new preview frees the last one's trees with their root, on the release thread.
    QVERIFY(scan(preview, folder));
    QTreeRelease::waitForAll();
    QVERIFY(first.expired());

    // An export that holds the roots keeps them, whole, past the next preview and the close.
    QPreviewTrees held;
    // shareSelectDatas gives shared ownership of the roots. The held Messages root must keep its
    // chats and file counts through the next scan and through ReleaseScanData.
    page.shareSelectDatas(held);
    const std::shared_ptr<QTreeNode> chats = held.value(Wat_Ui::Classify_Messages);
    const int chatCount = chats->getChildrenCount();
    const int messageCount = chats->getFileCount();
    QVERIFY(messageCount > 0);
    QVERIFY(scan(preview, folder));
    const std::weak_ptr<QBaseIOSFileNode> third = page.getDisplayWgt(Wat_Ui::Classify_Messages)->shareRootNode();
    QVERIFY(third.lock() != chats);
    // Releasing frees only the page's own current roots. The view then reports 0 files while the
    // held tree stays whole.
    page.ReleaseScanData();
    QTreeRelease::waitForAll();
    QVERIFY(third.expired());
    QCOMPARE(chats->getChildrenCount(), chatCount);
    QCOMPARE(chats->getFileCount(), messageCount);
    QCOMPARE(page.getDisplayWgt(Wat_Ui::Classify_Messages)->getFileCount(), 0);
    // The raw roots the flow's signature hands out are the held ones.
    QMap<Wat_Ui::typeClassify, QTreeNode*> raw;
    QVERIFY(scan(preview, folder));
    // After a fresh scan, getSelectDatas gives raw pointers that equal the view's current root
    // node.
    page.getSelectDatas(raw);
    QCOMPARE(raw.value(Wat_Ui::Classify_Messages),
             static_cast<QTreeNode*>(page.getDisplayWgt(Wat_Ui::Classify_Messages)->rootNode()));
}

void TestBackupPreview::closingThePageWhileTheScanHandsOverNodes()
{
    QStringList chats;
    // 400 chats spread the hand-overs over many queued events, so the close can land while some
    // are still waiting.
    for (int chat = 0; chat < 400; ++chat)
        chats << QStringLiteral("Chat %1").arg(chat);
    const QString folder = writeBackup(QStringLiteral("many-chats"), Wat_Ui::WhatsApp, QString(), chats);
    QVERIFY(!folder.isEmpty());
    auto preview = std::make_unique<PreviewPage>(Wat_Ui::WhatsApp, true);
    QBackupPreviewWgt& page = preview->page;
    // At the first nodes handed over the page is closed from the event loop,
    // as the user's click would be, ahead of the hand-overs still queued.
    EventCall close([&preview] { preview.reset(); });
    std::weak_ptr<QBaseIOSFileNode> shown;
    int chatsAtClose = -1;
    // Runs only at the first hand-over: it remembers the shown root and its chat count, then posts
    // the close at high priority so it runs before the hand-overs still queued.
    connect(page.scanManager()->scanFileObject(), &QDataParserObject::emitParserData, &page, [&] {
        if (chatsAtClose >= 0)
            return;
        shown = page.getDisplayWgt(Wat_Ui::Classify_Messages)->shareRootNode();
        chatsAtClose = shown.lock()->getChildrenCount();
        close.post(Qt::HighEventPriority);
    });
    page.setBackupFileInfo(folder, 4096);
    page.StartScanSet(true);
    QVERIFY(page.startScan(folder, m_work.filePath(QStringLiteral("work-closed")), QString()));
    // Waits until the close has run. A count under 400 proves the page closed in mid-scan and did
    // not wait for the end.
    WAIT_FOR(!preview);
    QVERIFY(chatsAtClose < chats.size());
    // The trees went with the page, freed beside the GUI thread.
    QVERIFY(shown.expired());
    QTreeRelease::waitForAll();

    // The next page reads the backup whole.
    PreviewPage next(Wat_Ui::WhatsApp, true);
    QVERIFY(scan(next, folder));
    // A new page reads all 400 chats from the same folder, so the closed scan left nothing
    // half-done behind.
    QCOMPARE(next.page.getDisplayWgt(Wat_Ui::Classify_Messages)->rootNode()->getChildrenCount(), chats.size());
}

void TestBackupPreview::handedOverTreesReachTheViewsFromTheEventLoop()
{
    PreviewPage preview(Wat_Ui::WhatsApp, true);
    QBackupPreviewWgt& page = preview.page;
    page.StartScanSet(true);
    QBaseDisplayWgt* messages = page.getDisplayWgt(Wat_Ui::Classify_Messages);
    QVERIFY(messages);
    QSignalSpy shown(&page, &QBackupPreviewWgt::emitScanShown);
    // Trees are handed over by hand, without a backup. Each is queued, so neither is in the view
    // when the calls return.
    page.ScanFileInfo(Wat_Ui::Classify_Messages, handedOverChat("First", 3));
    page.ScanFileInfo(Wat_Ui::Classify_Messages, handedOverChat("Second", 4));
    // In line: the window's own events come before the trees reach their view.
    QCOMPARE(messages->rootNode()->getChildrenCount(), 0);
    // The scan's end waits for them.
    page.onScanFinish();
    QCOMPARE(shown.count(), 0);
    QVERIFY(!page.exportButton()->isEnabled());
    QVERIFY(shown.wait(EventWait::kDeadlineMs));
    QCOMPARE(messages->rootNode()->getChildrenCount(), 2);
    // 3 + 4 messages give 7 files under 2 chats, and the row and select label show 7.
    QCOMPARE(messages->getFileCount(), 7);
    QCOMPARE(preview.rowText(0), QStringLiteral("Messages (7)"));
    QCOMPARE(page.selectLabel()->text(), QStringLiteral("Select:<a style='color: #2782e1;'>0</a>/7"));
    QVERIFY(page.exportButton()->isEnabled());
    QVERIFY(!page.emptyView()->isVisibleTo(&page));
}

void TestBackupPreview::treesInLineGoWithTheirScan()
{
    PreviewPage preview(Wat_Ui::WhatsApp, true);
    QBackupPreviewWgt& page = preview.page;
    page.StartScanSet(true);
    page.ScanFileInfo(Wat_Ui::Classify_Messages, handedOverChat("Last scan's", 5));
    page.onScanFinish();
    // A new scan before the last one's trees reached their view: they never do.
    page.StartScanSet(true);
    QSignalSpy shown(&page, &QBackupPreviewWgt::emitScanShown);
    page.ScanFileInfo(Wat_Ui::Classify_Messages, handedOverChat("New", 2));
    page.onScanFinish();
    QVERIFY(shown.wait(EventWait::kDeadlineMs));
    QCOMPARE(shown.count(), 1);
    QBaseDisplayWgt* messages = page.getDisplayWgt(Wat_Ui::Classify_Messages);
    QCOMPARE(messages->rootNode()->getChildrenCount(), 1);
    QCOMPARE(static_cast<QWhatsappMessageNode*>(messages->rootNode()->getChildren(0u))->getMessageName(),
             std::string("New"));
    QCOMPARE(messages->getFileCount(), 2);
    // A stop lets the trees in line go too: the page stays as the stop left it.
    page.StartScanSet(true);
    page.ScanFileInfo(Wat_Ui::Classify_Messages, handedOverChat("Stopped", 1));
    // A stop drops the queued "Stopped" tree too. After the events run, the view is empty and
    // shows the stopped text, and waitForAll lets the dropped tree be freed.
    page.StopOperate();
    QCoreApplication::processEvents();
    QCOMPARE(messages->rootNode()->getChildrenCount(), 0);
    QCOMPARE(page.emptyView()->findChild<QLabel*>()->text(), QStringLiteral("Reading the backup was stopped."));
    QTreeRelease::waitForAll();
}

void TestBackupPreview::back_data()
{
    QTest::addColumn<bool>("exportMode");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<bool>("ticked");
    // "No" keeps the page and "Yes" leaves it. Rows without a question must leave at once.
    QTest::addColumn<QString>("answer"); // empty: no question
    QTest::addColumn<bool>("leaves");
    QTest::newRow("export, ticked data, No") << true << true << true << QStringLiteral("No") << false;
    QTest::newRow("export, ticked data, Yes") << true << true << true << QStringLiteral("Yes") << true;
    QTest::newRow("export, nothing ticked") << true << true << false << QString() << true;
    QTest::newRow("export, no data") << true << false << true << QString() << true;
    QTest::newRow("restore, data") << false << true << true << QString() << true;
}

void TestBackupPreview::back()
{
    QFETCH(bool, exportMode);
    QFETCH(bool, withData);
    QFETCH(bool, ticked);
    QFETCH(QString, answer);
    QFETCH(bool, leaves);
    // withData picks the two-chat backup or the empty one, both shared by name with other tests.
    const QString folder = withData ? writeBackup(QStringLiteral("app1-plain"), Wat_Ui::WhatsApp, QString())
                                    : writeBackup(QStringLiteral("empty"), Wat_Ui::WhatsApp, QString(), {});
    PreviewPage preview(Wat_Ui::WhatsApp, exportMode);
    QVERIFY(scan(preview, folder));
    // Only a choice is lost by going back: nothing ticked, no question.
    if (exportMode)
        preview.page.onCheckAppChange(ticked);
    QSignalSpy back(&preview.page, &QBaseOperateWgt::emitBack);
    QString question;
    // A reply is made only when a question is expected, and its inspector records message, OK text
    // and Cancel text joined by '|'.
    std::unique_ptr<QModalDialogAnswer> reply;
    if (!answer.isEmpty()) {
        reply = std::make_unique<QModalDialogAnswer>(answer);
        reply->setInspector([&question](QWidget* dialog) {
            if (auto* box = qobject_cast<QTKMessageBoxEx*>(dialog))
                question = box->getMessage() + QLatin1Char('|') + box->getButtonOK()->text() + QLatin1Char('|')
                    + box->getButtonCancel()->text();
        });
    }
    preview.page.backButton()->click();
    if (reply) {
        QVERIFY2(reply->answered(), qPrintable(reply->failure()));
        QCOMPARE(question,
                 QStringLiteral("Going back will not save the selected content. Are you sure to go back?|Yes|No"));
    } else {
        // Without a question, no modal of any name may be open after the click.
        QVERIFY(!QModalDialogAnswer::findModal(QString()));
    }
    QCOMPARE(back.count(), leaves ? 1 : 0);
    // The empty view is hidden exactly when the backup had data, whichever way Back went.
    QCOMPARE(preview.page.emptyView()->isHidden(), withData);
}

void TestBackupPreview::sizeLabel_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    const int english = TK_PRO::LANG_ENGLISH;
    // 1024 bytes stays in B. 1025 bytes switches to KB with two decimals: 1025 / 1024 = 1.0009,
    // shown as 1.00.
    QTest::newRow("1024") << english << qint64(1024) << QStringLiteral("Size: <a style='color: #2782e1;'>1024</a> B");
    QTest::newRow("1025") << english << qint64(1025) << QStringLiteral("Size: <a style='color: #2782e1;'>1.00</a> KB");
    // 1048576 / 1024 = 1024.00 KB: no larger unit is used at this size.
    QTest::newRow("1 MiB") << english << qint64(1048576)
                           << QStringLiteral("Size: <a style='color: #2782e1;'>1024.00</a> KB");
    // The language's decimal comma, and no group separator in 1024,00.
    QTest::newRow("German") << int(TK_PRO::LANG_GERMAN) << qint64(647864)
                            << QStringLiteral("Gr\u00f6\u00dfe: <a style='color: #2782e1;'>632,68</a> KB");
    QTest::newRow("French 1 MiB") << int(TK_PRO::LANG_FRENCH) << qint64(1048576)
                                  << QStringLiteral("Taille : <a style='color: #2782e1;'>1024,00</a> KB");
}

void TestBackupPreview::sizeLabel()
{
    QFETCH(int, language);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QTestInterfaceLanguage interfaceLanguage;
    QVERIFY(interfaceLanguage.isLoaded());
    interfaceLanguage.use(static_cast<TK_PRO::LanguageType>(language));
    // Restore mode keeps the backup's own size.
    PreviewPage preview(Wat_Ui::Viber, false);
    preview.page.setBackupFileInfo(m_work.filePath(QStringLiteral("sized")), bytes);
    preview.page.onScanFinish();
    QCOMPARE(preview.page.sizeLabel()->text(), text);
}

// What is ticked is what the export writes: a file that two categories show is written once.
void TestBackupPreview::exportSizeCountsEachFileOnce()
{
    QTestInterfaceLanguage interfaceLanguage;
    QVERIFY(interfaceLanguage.isLoaded());
    interfaceLanguage.use(TK_PRO::LANG_ENGLISH);
    const QString folder = m_work.filePath(QStringLiteral("shared-files"));
    std::string error;
    QVERIFY2(writeSharedFilesBackup(folder, error), error.c_str());
    PreviewPage preview(Wat_Ui::WhatsApp, true);
    QVERIFY(scan(preview, folder));
    // Ticks every category. The document and the three pictures then count once, although each
    // also sits in Messages.
    preview.page.onCheckAppChange(true);
    QCOMPARE(preview.page.getDisplayWgt(Wat_Ui::Classify_Photos)->getFileCount(), 3);
    // 15,000 bytes, counted once.
    QCOMPARE(preview.page.sizeLabel()->text(), QStringLiteral("Size: <a style='color: #2782e1;'>14.65</a> KB"));
    // Photos alone: their 7,000 bytes.
    preview.page.onCheckAppChange(false);
    int photos = 0;
    // Finds the Photos row by its title prefix, since the row order is not assumed here.
    while (photos < preview.page.sortModel()->rowCount() && !preview.rowText(photos).startsWith("Photos"))
        ++photos;
    preview.page.checkStateChanged(preview.page.sortModel()->index(photos, 0), TK_UI::Checked);
    // Only Photos ticked: 7,000 / 1024 = 6.836, shown as 6.84 KB.
    QCOMPARE(preview.page.sizeLabel()->text(), QStringLiteral("Size: <a style='color: #2782e1;'>6.84</a> KB"));
}

void TestBackupPreview::privateCacheFolder()
{
    PreviewPage preview(Wat_Ui::WhatsApp, false);
    // The "ü" in the name makes the digest depend on the UTF-8 bytes of the path.
    const QString backup = m_work.filePath(QStringLiteral("Backüp"));
    preview.page.setBackupFileInfo(backup, 1);
    // The expected folder is the app data path, then "/Temp/caches/WhatsApp/", then the hex MD5
    // digest of the backup path's UTF-8 bytes.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(backup.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString expected = QTKProjectPath::getAppDataPath() + QStringLiteral("/Temp/caches/WhatsApp/") + digest;
    QCOMPARE(QDir::cleanPath(preview.page.cacheFolder()), QDir::cleanPath(expected));
    // StartScanSet creates the folder and its "Messages" subfolder, which must exist afterwards.
    preview.page.StartScanSet(true);
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString& folder : {expected, expected + QStringLiteral("/Messages")}) {
        const QFileInfo info(folder);
        QVERIFY2(info.isDir(), qPrintable(folder));
        // The User bits are masked out and what remains must be exactly the owner's read, write
        // and execute, with no group or other bits.
        QCOMPARE(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), owner);
    }
    QCOMPARE(preview.page.getDisplayWgt(Wat_Ui::Classify_Messages)->tempPath(),
             QDir::cleanPath(expected + QStringLiteral("/Messages")));
}

void TestBackupPreview::refusedCacheFolderGetsNoThumbnailFolder_data()
{
    QTest::addColumn<bool>("atCaches");
    // The link is planted either at this backup's own cache folder or at the shared caches folder.
    QTest::newRow("a link at the backup's cache folder") << false;
    QTest::newRow("another user's link at the caches folder") << true;
}

void TestBackupPreview::refusedCacheFolderGetsNoThumbnailFolder()
{
    QFETCH(bool, atCaches);
    // lchown to another user needs root, so that row is skipped for anyone else.
    if (atCaches && ::getuid() != 0)
        QSKIP("only root can plant a link of another user");
    PreviewPage preview(Wat_Ui::WhatsApp, false);
    const QString backup = m_work.filePath(atCaches ? QStringLiteral("Caches linked") : QStringLiteral("Linked"));
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(backup.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString caches = QTKProjectPath::getAppDataPath() + QStringLiteral("/Temp/caches");
    const QString planted = atCaches ? caches : caches + QStringLiteral("/WhatsApp/") + digest;
    QTemporaryDir elsewhere;
    // Clears the caches folder first, so the planted link is the only entry the page finds there.
    QVERIFY(QDir(caches).removeRecursively());
    QVERIFY(QDir().mkpath(QFileInfo(planted).path()));
    // Links the planted path to a separate temporary folder. That folder must stay empty, proving
    // nothing was written through the link.
    QVERIFY(QFile::link(elsewhere.path(), planted));
    if (atCaches)
        QCOMPARE(::lchown(QFile::encodeName(planted).constData(), 65534, 65534), 0);

    preview.page.setBackupFileInfo(backup, 1);
    preview.page.StartScanSet(true);
    // Removed only after StartScanSet. Success shows the link was still in place after the page
    // ran.
    const bool removed = QFile::remove(planted);
    int views = 0;
    // Steps through categories by doubling, from Messages to Others. Values with no view return
    // null and are skipped.
    for (int category = Wat_Ui::Classify_Messages; category <= Wat_Ui::Classify_Others; category <<= 1) {
        if (QBaseDisplayWgt* view = preview.page.getDisplayWgt(Wat_Ui::typeClassify(category))) {
            // Every view that exists must get an empty temp path, and more than one view must be
            // checked.
            QVERIFY2(view->tempPath().isEmpty(), qPrintable(view->tempPath()));
            ++views;
        }
    }
    QVERIFY(views > 1);
    QVERIFY(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    QVERIFY(removed);
}

// Creates the application object the widgets need and runs every private slot of
// TestBackupPreview, each _data slot first.
QTEST_MAIN(TestBackupPreview)
#include "tst_backuppreview.moc"
