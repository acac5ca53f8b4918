// The preview's Messages page over a scan that keeps each chat as its outline:
// a chat opened shows its messages as a whole scan built them, once read; a
// chat left while it is read stays unread; a chat whose database became
// unreadable says so; counts and sizes are those of the built chats; a search
// finds a word in a chat never opened, also in one that arrives after it; an export writes the ticked messages
// of an opened chat and every message of one never opened; and a database
// changed, swapped or spoilt after the scan is never read for the chat it was.

#include "AppChoice.h"
#include "BackupDamage.h"
#include "EventWait.h"
#include "LongChatFixture.h"
#include "ParseRecorder.h"
#include "QBackupExportManager.h"
#include "QBackupPreviewWgt.h"
#include "QBaseMessageWgt.h"
#include "QBaseTreeViewModel.h"
#include "QCategoryToolWgt.h"
#include "QChatRowsToCome.h"
#include "QDataParserObject.h"
#include "QExportPages.h"
#include "QMessageSortModel.h"
#include "QMessageTableModel.h"
#include "QMessageTreeFilterModel.h"
#include "QMessageTreeView.h"
#include "QMessageTreeViewDelegate.h"
#include "QMsgTableView.h"
#include "QTKCheckBox.h"
#include "QTKLineEdit.h"
#include "QTestInterfaceLanguage.h"
#include "QTreeRelease.h"
#include "QWhatsappMessageNode.h"
#include "SmallDisk.h"
#include "TKCheckState.h"
#include "TemporaryFolderAt.h"
#include "WhatsAppBackupWriter.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ravel::fixtures::ChatStorageBuilder;

constexpr int kLena = 25000;

// Lena's long chat; Max's short one; Ines's, which alone holds the word "marigold".
void fillChats(ChatStorageBuilder& db)
{
    LongChatFixture::addLena(db, kLena);
    const auto max = db.addChat("491577@s.whatsapp.net", "Max");
    const auto ines = db.addChat("491588@s.whatsapp.net", "Ines");
    for (int i = 0; i < 40; ++i) {
        ChatStorageBuilder::Message message;
        message.text = "max " + std::to_string(i);
        message.date = ChatStorageBuilder::appleTime(2024, 11, 1 + i / 10, 9, i % 10);
        if (i % 8 == 5) {
            message.type = 1;
            message.mediaPath = "Media/m/" + std::to_string(i) + ".jpg";
        }
        db.addMessage(max, message);
    }
    for (int i = 0; i < 30; ++i) {
        ChatStorageBuilder::Message message;
        message.text = i == 17 ? "a marigold for you" : "ines " + std::to_string(i);
        message.date = ChatStorageBuilder::appleTime(2024, 10, 2, 8, i);
        db.addMessage(ines, message);
    }
}

// Chats whose words only a row's attachment or date shows, or that are not
// plain ASCII; Quinn's card names "Marigold" in content no row shows. Rita's,
// the latest, is the one shown first.
void fillChatsOfHiddenWords(ChatStorageBuilder& db)
{
    const auto add = [&](const char* jid, const char* name, int year, int month, int day,
                         const std::function<void(ChatStorageBuilder::Message&, int)>& shape) {
        const auto chat = db.addChat(jid, name);
        for (int i = 0; i < 12; ++i) {
            ChatStorageBuilder::Message message;
            message.text = std::string(name) + " says " + std::to_string(i);
            message.date = ChatStorageBuilder::appleTime(year, month, day, 10, i);
            shape(message, i);
            db.addMessage(chat, message);
        }
    };
    // A link without words: its row shows the address.
    add("491601@s.whatsapp.net", "Nora", 2024, 5, 6, [](ChatStorageBuilder::Message& message, int i) {
        if (i == 7) {
            message.text.clear();
            message.type = 7;
            message.url = "https://marigold.example/seeds";
        }
    });
    add("491602@s.whatsapp.net", "Otto", 2019, 3, 7, [](ChatStorageBuilder::Message&, int) {});
    add("491603@s.whatsapp.net", "Pia", 2024, 5, 6, [](ChatStorageBuilder::Message& message, int i) {
        if (i == 4)
            message.text = "Ein Gru\xc3\x9f aus K\xc3\xb6ln";
    });
    add("491604@s.whatsapp.net", "Quinn", 2024, 5, 6, [](ChatStorageBuilder::Message& message, int i) {
        if (i == 2) {
            message.text.clear();
            message.type = 4;
            message.vcardName = "Marigold Smith";
            message.vcardString = "BEGIN:VCARD\nFN:Marigold Smith\nTEL:+49 151 0000\nEND:VCARD";
        }
    });
    add("491605@s.whatsapp.net", "Rita", 2025, 1, 2, [](ChatStorageBuilder::Message&, int) {});
}

std::map<std::string, std::string> media()
{
    std::map<std::string, std::string> files = LongChatFixture::lenaPictures();
    for (int i = 5; i < 40; i += 8)
        files["Media/m/" + std::to_string(i) + ".jpg"] = std::string(2000 + i, 'q');
    return files;
}

QString storagePath(const QString& backup, const QString& path)
{
    const QString id = QString::fromLatin1(
        QCryptographicHash::hash(QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsApp.shared-%1").arg(path).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex());
    return backup + '/' + id.left(2) + '/' + id;
}

// Runs sql on the database at path, as another program would change it.
bool changeDatabase(const QString& path, const QByteArray& sql)
{
    sqlite3* database = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK
        && sqlite3_exec(database, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(database);
    return ok;
}

const QByteArray kLenasLastRows = "SELECT Z_PK FROM ZWAMESSAGE WHERE ZCHATSESSION = (SELECT Z_PK FROM ZWACHATSESSION"
                                  " WHERE ZPARTNERNAME = 'Lena') ORDER BY Z_PK DESC LIMIT 3";
const QByteArray kLenaLosesRows = "DELETE FROM ZWAMESSAGE WHERE Z_PK IN (" + kLenasLastRows + ");";
const QByteArray kLenaGainsRows = "CREATE TEMP TABLE spare AS SELECT * FROM ZWAMESSAGE WHERE Z_PK IN (" + kLenasLastRows
    + "); UPDATE spare SET Z_PK = Z_PK + 1000000; INSERT INTO ZWAMESSAGE SELECT * FROM spare;";

// A copy of the database at path without Lena's last rows, in scratch.
QString lenaShortOf(const QString& path, const QString& scratch)
{
    const QString copy = scratch + "/short.sqlite";
    return QFile::copy(path, copy) && changeDatabase(copy, "PRAGMA journal_mode = DELETE; " + kLenaLosesRows) ? copy
                                                                                                             : QString();
}

// A -wal beside the database at path that, read with it, takes Lena's last rows away.
bool addLogTakingRows(const QString& path, const QString& scratch)
{
    const QString copy = scratch + "/logged.sqlite";
    sqlite3* database = nullptr;
    bool ok = QFile::copy(path, copy) && sqlite3_open(QFile::encodeName(copy).constData(), &database) == SQLITE_OK
        && sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK
        && sqlite3_exec(database, "PRAGMA journal_mode = WAL; " + kLenaLosesRows, nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_close(database);
    QFile::remove(path + "-wal");
    return ok && QFile::copy(copy + "-wal", path + "-wal");
}

// What is done to the chat database the preview reads again, after its scan.
enum class Change {
    PageOverwritten,
    RowsGone,
    RowsAdded,
    RowsGoneBehindTheIndex,
    JournalTakingRows,
    LogTakingRows,
    LinkInItsPlace,
    FifoInItsPlace,
    Removed,
    TemporaryDiskFull
};

bool applyChange(Change change, const QString& path, const QString& scratch)
{
    switch (change) {
    case Change::PageOverwritten:
        return BackupDamage::spoilDatabase(path, "ZWAMESSAGE", BackupDamage::LeafPageOverwritten);
    case Change::RowsGone:
        return changeDatabase(path, kLenaLosesRows);
    case Change::RowsAdded:
        return changeDatabase(path, kLenaGainsRows);
    case Change::RowsGoneBehindTheIndex:
        return BackupDamage::changeBehindIndex(path, "ZWAMESSAGE", kLenaLosesRows);
    case Change::JournalTakingRows: {
        QFile shortened(lenaShortOf(path, scratch));
        return shortened.open(QIODevice::ReadOnly) && BackupDamage::addJournal(path, shortened.readAll());
    }
    case Change::LogTakingRows:
        return addLogTakingRows(path, scratch);
    case Change::LinkInItsPlace: {
        const QString shortened = lenaShortOf(path, scratch);
        return !shortened.isEmpty() && QFile::remove(path) && QFile::link(shortened, path);
    }
    case Change::FifoInItsPlace:
        return QFile::remove(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Change::Removed:
        return QFile::remove(path);
    case Change::TemporaryDiskFull:
        return true;
    }
    return false;
}

// The names that are opened or made in some folders from now on (inotify):
// a database read again by its name shows here, whatever SQLite then makes of it.
class OpensIn
{
public:
    explicit OpensIn(const QStringList& folders)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString& folder : folders)
            m_watched += ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CREATE) >= 0;
        m_watched = m_watched == folders.size() ? m_watched : -1;
    }
    ~OpensIn() { ::close(m_fd); }
    OpensIn(const OpensIn&) = delete;
    OpensIn& operator=(const OpensIn&) = delete;

    bool watches() const { return m_fd >= 0 && m_watched > 0; }

    // Those of names opened or made so far.
    QStringList opened(const QStringList& names) const
    {
        QStringList opened;
        alignas(inotify_event) char events[16384];
        for (ssize_t got = 0; (got = ::read(m_fd, events, sizeof events)) > 0;) {
            for (const char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (names.contains(name) && !opened.contains(name))
                    opened << name;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opened;
    }

private:
    const int m_fd;
    int m_watched = 0;
};

// What the preview makes of a chat whose database changed since its scan.
enum class Outcome { ReadAsScanned, Unreadable, NoRoom };

// A message row as the view and the tests tell it: its text and date.
QString rowText(const QTreeNode* node)
{
    const auto* message = dynamic_cast<const QMessageNode*>(node);
    return message ? QStringLiteral("%1|%2").arg(QString::fromStdString(message->getMessage())).arg(message->getMsgDateValue())
                   : QString();
}

// The rows of a built chat, day by day.
QStringList rowsOf(const QTreeNode& chat)
{
    QStringList rows;
    for (const QTreeNode* day : chat.getChildrenList()) {
        for (const QTreeNode* row : day->getChildrenList())
            rows << rowText(row);
    }
    return rows;
}

// The texts of the messages an export into folder wrote on its pages.
QStringList writtenRows(const QString& folder)
{
    QStringList written;
    const QRegularExpression row(QStringLiteral("<td>((lena|max|ines) \\d+)</td>"));
    for (int page = 1; QFileInfo::exists(folder + "/" + QExportPages("Messages", 1, 0).fileName(page)); ++page) {
        QFile file(folder + "/" + QExportPages("Messages", 1, 0).fileName(page));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        auto match = row.globalMatch(QString::fromUtf8(file.readAll()));
        while (match.hasNext())
            written << match.next().captured(1);
    }
    return written;
}

// The preview in export mode over a backup, its Messages page shown.
struct Preview
{
    Preview()
        : subject(Wat_Ui::WhatsApp, 1)
    {
        subject.attach(&page);
        page.updateToChange();
        page.resize(1200, 760);
        page.showRecoveryModel(true);
    }

    bool scan(const QString& folder, const QString& work)
    {
        QSignalSpy finished(&page, &QBackupPreviewWgt::emitScanShown);
        page.setBackupFileInfo(folder, 4096);
        page.StartScanSet(true);
        if (!page.startScan(folder, work, QString()) || !(finished.count() > 0 || finished.wait(EventWait::kDeadlineMs)))
            return false;
        page.showWorkDlg(Wat_Ui::Classify_Messages);
        page.show();
        messages = static_cast<QBaseMessageWgt*>(page.getDisplayWgt(Wat_Ui::Classify_Messages));
        chats = messages->findChild<QMsgTableView*>();
        view = messages->findChild<QMessageTreeView*>();
        return QTest::qWaitForWindowExposed(&page) && chats && view;
    }

    QWhatsappMessageNode* chat(const std::string& name) const
    {
        for (QTreeNode* node : messages->rootNode()->getChildrenList()) {
            auto* chat = dynamic_cast<QWhatsappMessageNode*>(node);
            if (chat && !chat->getIsStarred() && chat->getMessageName() == name)
                return chat;
        }
        return nullptr;
    }

    QWhatsappMessageNode* starred() const
    {
        for (QTreeNode* node : messages->rootNode()->getChildrenList()) {
            auto* chat = dynamic_cast<QWhatsappMessageNode*>(node);
            if (chat && chat->getIsStarred())
                return chat;
        }
        return nullptr;
    }

    QModelIndex rowOf(const QTreeNode* chat) const
    {
        auto* proxy = qobject_cast<QSortFilterProxyModel*>(chats->model());
        for (int row = 0; row < proxy->rowCount(); ++row) {
            const QModelIndex index = proxy->index(row, 0);
            if (static_cast<IBaseChunk*>(proxy->mapToSource(index).internalPointer()) == chat)
                return index;
        }
        return QModelIndex();
    }

    // A click on the box of the chat's row in the list; true when it left the chat so.
    bool tick(const QTreeNode* chat, int state)
    {
        const QModelIndex row = rowOf(chat);
        if (!row.isValid())
            return false;
        chats->scrollTo(row);
        QTest::mouseClick(chats->viewport(), Qt::LeftButton, Qt::NoModifier,
                          chats->visualRect(row.sibling(row.row(), 0)).center());
        return chat->GetCheck() == state;
    }

    // A click on the chat's row of the list.
    bool open(const QTreeNode* chat)
    {
        const QModelIndex row = rowOf(chat);
        if (!row.isValid())
            return false;
        chats->scrollTo(row);
        // On its name, away from its box.
        QTest::mouseClick(chats->viewport(), Qt::LeftButton, Qt::NoModifier,
                          chats->visualRect(row.sibling(row.row(), 2)).center());
        return chats->currentIndex().row() == row.row();
    }

    const QMessageTreeFilterModel& shownRows() const { return *qobject_cast<QMessageTreeFilterModel*>(view->model()); }

    // The messages the view shows, in its order.
    QStringList shown() const
    {
        QStringList rows;
        const QMessageTreeFilterModel& model = shownRows();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            if (!model.isDayRow(index))
                rows << rowText(QBaseTreeViewModel::dataForIndex(index));
        }
        return rows;
    }

    // The text shown in place of the messages; empty when they show.
    QString loadState() const
    {
        for (QLabel* label : messages->findChildren<QLabel*>()) {
            if (label->isVisible() && label->geometry() == view->geometry())
                return label->text();
        }
        return QString();
    }

    // Opens the chat and waits until its messages show.
    bool openAndWait(QWhatsappMessageNode* chat)
    {
        return open(chat) && EVENTUALLY(!QChatRowsToCome::of(*chat) && loadState().isEmpty()
                                        && shownRows().isFiltered() && shown().size() == chat->getFileCount());
    }

    AppChoice subject;
    QBackupPreviewWgt page;
    QBaseMessageWgt* messages = nullptr;
    QMsgTableView* chats = nullptr;
    QMessageTreeView* view = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Outcome)

class TestOutlineChats : public QObject
{
    Q_OBJECT

public:
    static void initMain() { SmallDisk::mount(); }

private slots:
    void initTestCase();
    void cleanup();
    void anOpenedChatShowsItsMessagesAsTheWholeScanBuiltThem();
    void aChatLeftWhileItIsReadStaysUnread();
    void aChatWhoseDatabaseBecameUnreadableSaysSo();
    void countsAndSizesOfOutlinesAreThoseOfTheBuiltChats();
    void aSearchFindsAWordInAChatNeverOpened_data();
    void aSearchFindsAWordInAChatNeverOpened();
    void theShownChatStaysWhereItWasScrolledWhenASearchEnds();
    void aSearchFindsWhatOnlyARowsAttachmentOrDateShows_data();
    void aSearchFindsWhatOnlyARowsAttachmentOrDateShows();
    void aChatArrivingAfterASearchIsSearchedToo_data();
    void aChatArrivingAfterASearchIsSearchedToo();
    void anExportWritesTheTickedRowsOfAnOpenedChatAndAllOfAnother();
    void aChatOfHalfAMillionIsCountedTickedAndSearched();
    void aDatabaseChangedSinceTheScanIsNeverTakenForTheChat_data();
    void aDatabaseChangedSinceTheScanIsNeverTakenForTheChat();

private:
    // A copy of the backup of its own, for a test that damages it.
    QString copyOfTheBackup(const QString& name);

    QTemporaryDir m_work;
    QString m_backup;
    QTestInterfaceLanguage m_language;
};

void TestOutlineChats::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(m_language.isLoaded());
    m_language.use(TK_PRO::LANG_ENGLISH);
    m_backup = copyOfTheBackup("backup");
    QVERIFY(!m_backup.isEmpty());
}

void TestOutlineChats::cleanup() { QTreeRelease::waitForAll(); }

QString TestOutlineChats::copyOfTheBackup(const QString& name)
{
    const QString folder = m_work.filePath(name);
    std::string error;
    if (!WhatsAppBackupWriter::write(folder.toStdString(), &fillChats, media(), nullptr, error)) {
        qWarning("%s", error.c_str());
        return QString();
    }
    return folder;
}

void TestOutlineChats::anOpenedChatShowsItsMessagesAsTheWholeScanBuiltThem()
{
    // The same backup scanned whole, as the preview did before it kept outlines.
    QDataParserObject whole;
    ParseRecorder built(&whole);
    QVERIFY(whole.startParser(Wat_Ui::WhatsApp, m_backup, Wat_Ui::Recovery_All, false));
    QVERIFY(EVENTUALLY(built.finishes == 1));

    Preview preview;
    QVERIFY(preview.scan(m_backup, m_work.filePath("work-opened")));
    for (const std::string name : {"Lena", "Max", "Ines"}) {
        QWhatsappMessageNode* chat = preview.chat(name);
        QVERIFY(chat);
        QVERIFY2(QChatRowsToCome::of(*chat), "every chat comes as its outline");
        QVERIFY(preview.open(chat));
        QCOMPARE(preview.loadState(), QStringLiteral("Loading messages..."));
        QVERIFY(preview.openAndWait(chat));
        const QStringList expected = rowsOf(*built.chat(name));
        QCOMPARE(preview.shown(), expected);
        QCOMPARE(rowsOf(*chat), expected);
        QCOMPARE(chat->getChildrenCount(), built.chat(name)->getChildrenCount());
    }
    // Shown again, a built chat is not read again.
    QWhatsappMessageNode* lena = preview.chat("Lena");
    QVERIFY(preview.open(preview.chat("Max")));
    QVERIFY(preview.open(lena));
    QCOMPARE(preview.loadState(), QString());
    QVERIFY(EVENTUALLY(preview.shown().size() == lena->getFileCount()));
}

void TestOutlineChats::aChatLeftWhileItIsReadStaysUnread()
{
    Preview preview;
    QVERIFY(preview.scan(m_backup, m_work.filePath("work-left")));
    QWhatsappMessageNode* lena = preview.chat("Lena");
    QWhatsappMessageNode* max = preview.chat("Max");
    QVERIFY(lena && max);
    // No event runs between the clicks: Lena's read is under way when Max is opened.
    QVERIFY(preview.open(lena));
    QVERIFY(preview.open(max));
    QVERIFY(preview.openAndWait(max));
    QCOMPARE(preview.shown(), rowsOf(*max));
    EventWait::letStraysShow(200);
    QVERIFY2(QChatRowsToCome::of(*lena), "Lena's read was let go");
    QCOMPARE(preview.shown(), rowsOf(*max));
    QVERIFY(preview.openAndWait(lena));
    QCOMPARE(preview.shown().size(), lena->getFileCount());
}

void TestOutlineChats::aChatWhoseDatabaseBecameUnreadableSaysSo()
{
    const QString backup = copyOfTheBackup("cut");
    QVERIFY(!backup.isEmpty());
    Preview preview;
    QVERIFY(preview.scan(backup, m_work.filePath("work-cut")));
    QWhatsappMessageNode* lena = preview.chat("Lena");
    QVERIFY(lena);
    const int counted = preview.messages->getFileCount();
    QCOMPARE(::truncate(QFile::encodeName(storagePath(backup, "ChatStorage.sqlite")).constData(), 0), 0);
    QVERIFY(preview.open(lena));
    QVERIFY(EVENTUALLY(preview.loadState()
                       == QStringLiteral("The messages of this chat could not be read: the backup may have changed.")));
    QVERIFY(QChatRowsToCome::of(*lena));
    QCOMPARE(preview.shownRows().rowCount(), 0);
    QCOMPARE(preview.messages->getFileCount(), counted);
}

void TestOutlineChats::countsAndSizesOfOutlinesAreThoseOfTheBuiltChats()
{
    Preview preview;
    QVERIFY(preview.scan(m_backup, m_work.filePath("work-counts")));
    QBaseMessageWgt& page = *preview.messages;
    QWhatsappMessageNode* lena = preview.chat("Lena");
    QWhatsappMessageNode* max = preview.chat("Max");
    QVERIFY(lena && max);
    // Max unticked, the rest ticked, before any chat is read.
    preview.page.onCheckAppChange(true);
    QVERIFY(EVENTUALLY(!page.checkAllUnderWay()));
    QVERIFY(preview.tick(max, TK_UI::Unchecked));
    const auto totals = [&page, &preview] {
        return QStringList{QString::number(page.getFileCount()), QString::number(page.getFileCheckedCount()),
                           QString::number(page.getFileSize()), QString::number(page.getFileCheckedSize()),
                           preview.page.sizeLabel()->text()};
    };
    const QStringList outlines = totals();
    QVERIFY(page.getFileSize() > 0);
    QVERIFY(page.getFileCheckedSize() > 0);
    QVERIFY(page.getFileCheckedSize() < page.getFileSize());
    QVERIFY(page.getFileCheckedCount() == page.getFileCount() - max->getFileCount());
    for (QWhatsappMessageNode* chat : {lena, max, preview.chat("Ines")})
        QVERIFY(preview.openAndWait(chat));
    QVERIFY(EVENTUALLY(totals() == outlines));
    QCOMPARE(max->getCheckCount(), 0);
    QCOMPARE(lena->getCheckCount(), lena->getFileCount());
}

// With Lena's long chat opened, it is walked a slice at a time on the GUI
// thread while the chats never opened are read beside it.
void TestOutlineChats::aSearchFindsAWordInAChatNeverOpened_data()
{
    QTest::addColumn<bool>("lenaOpened");
    QTest::newRow("no chat opened") << false;
    QTest::newRow("a long chat opened, walked meanwhile") << true;
}

void TestOutlineChats::aSearchFindsAWordInAChatNeverOpened()
{
    QFETCH(bool, lenaOpened);
    Preview preview;
    QVERIFY(preview.scan(m_backup, m_work.filePath(lenaOpened ? "work-search-walked" : "work-search")));
    QWhatsappMessageNode* ines = preview.chat("Ines");
    QWhatsappMessageNode* lena = preview.chat("Lena");
    QVERIFY(ines && lena);
    if (lenaOpened)
        QVERIFY(preview.openAndWait(lena));
    auto* tool = preview.messages->findChild<QCategoryToolWgt*>();
    auto* searched = qobject_cast<QMessageSortModel*>(preview.chats->model());
    QVERIFY(tool && searched);
    QSignalSpy found(searched, &QMessageSortModel::emitSearched);
    bool outlineWhenFound = false;
    connect(searched, &QMessageSortModel::emitSearched, this,
            [&] { outlineWhenFound = QChatRowsToCome::of(*ines) && searched->rowCount() == 1; });
    QTest::keyClicks(tool->searchEdit(), "marigold");
    // The chat list says why it waits while the chats are read again, and no longer once found.
    QLabel* searching = nullptr;
    for (QLabel* label : preview.messages->findChildren<QLabel*>()) {
        if (label->text() == "Searching messages...")
            searching = label;
    }
    QVERIFY2(searching && !searching->isHidden(), "the chat list says it searches");
    QVERIFY(EVENTUALLY(searched->isSearched() && found.count() > 0));
    QVERIFY(searching->isHidden());
    QCOMPARE(searched->rowCount(), 1);
    QVERIFY(preview.rowOf(ines).isValid());
    QVERIFY2(outlineWhenFound, "found while it was its outline");
    // Shown, the chat's matching message alone shows.
    QVERIFY(EVENTUALLY(!QChatRowsToCome::of(*ines) && preview.shownRows().isFiltered()
                       && preview.shown().size() == 1));
    QVERIFY(preview.shown().first().startsWith("a marigold for you|"));
}

// Max's chat, opened, is searched at once; the others are read again meanwhile.
// The user scrolls Max's matches before the search ends: its end leaves the
// view there, and only a new word brings its first match into view.
void TestOutlineChats::theShownChatStaysWhereItWasScrolledWhenASearchEnds()
{
    Preview preview;
    QVERIFY(preview.scan(m_backup, m_work.filePath("work-scrolled")));
    QWhatsappMessageNode* max = preview.chat("Max");
    QVERIFY(max && preview.openAndWait(max));
    auto* tool = preview.messages->findChild<QCategoryToolWgt*>();
    auto* searched = qobject_cast<QMessageSortModel*>(preview.chats->model());
    QVERIFY(tool && searched);
    QTest::keyClicks(tool->searchEdit(), "max");
    QVERIFY(preview.shownRows().isFiltered());
    QCOMPARE(preview.shown().size(), max->getFileCount());
    QScrollBar* bar = preview.view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The wheel, a notch at a time, to the middle of the chat.
    const QPoint middle = preview.view->viewport()->rect().center();
    for (int notch = 0; notch < 100 && bar->value() < bar->maximum() / 2; ++notch) {
        QWheelEvent wheel(middle, preview.view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(preview.view->viewport(), &wheel);
    }
    const int scrolled = bar->value();
    QVERIFY(scrolled > 0);
    QVERIFY2(!searched->isSearched(), "scrolled while the search reads the chats not opened");
    QVERIFY(EVENTUALLY(searched->isSearched()));
    QVERIFY(preview.rowOf(max).isValid());
    QCOMPARE(bar->value(), scrolled);
    QCOMPARE(preview.shown().size(), max->getFileCount());
    // A new word shows the chat from its first match.
    QTest::keyClick(tool->searchEdit(), Qt::Key_Backspace);
    QVERIFY(EVENTUALLY(searched->isSearched() && preview.shownRows().isFiltered()));
    QCOMPARE(bar->value(), 0);
}

void TestOutlineChats::aSearchFindsWhatOnlyARowsAttachmentOrDateShows_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("a link's address") << "marigold" << QStringList{"Nora"};
    QTest::newRow("a link's address, in capitals") << "MARIGOLD.EXAMPLE" << QStringList{"Nora"};
    QTest::newRow("a day") << "2019/03/07" << QStringList{"Otto"};
    QTest::newRow("a day and a time") << "2019/03/07 10:05" << QStringList{"Otto"};
    QTest::newRow("a time of every chat") << "10:11" << QStringList{"Nora", "Otto", "Pia", "Quinn", "Rita"};
    QTest::newRow("other than ASCII, in capitals") << QString::fromUtf8("K\xc3\x96LN") << QStringList{"Pia"};
    QTest::newRow("other than ASCII") << QString::fromUtf8("gru\xc3\x9f") << QStringList{"Pia"};
    QTest::newRow("no row's") << "zebra" << QStringList();
}

// Chats never opened, found by what their rows show and nothing else: their
// texts are not all the rows show, nor is all they hold shown.
void TestOutlineChats::aSearchFindsWhatOnlyARowsAttachmentOrDateShows()
{
    QFETCH(QString, word);
    QFETCH(QStringList, found);
    const QString backup = m_work.filePath("hidden-words");
    std::string error;
    if (!QFileInfo::exists(backup))
        QVERIFY2(WhatsAppBackupWriter::write(backup.toStdString(), &fillChatsOfHiddenWords, {}, nullptr, error),
                 error.c_str());
    Preview preview;
    QVERIFY(preview.scan(backup, m_work.filePath("hidden-words-work-" + QString::number(qHash(word)))));
    auto* tool = preview.messages->findChild<QCategoryToolWgt*>();
    auto* searched = qobject_cast<QMessageSortModel*>(preview.chats->model());
    QVERIFY(tool && searched);
    QSignalSpy done(searched, &QMessageSortModel::emitSearched);
    tool->searchEdit()->setText(word);
    QVERIFY(EVENTUALLY(searched->isSearched() && done.count() > 0));
    QStringList listed;
    for (const char* name : {"Nora", "Otto", "Pia", "Quinn", "Rita"}) {
        QWhatsappMessageNode* chat = preview.chat(name);
        QVERIFY(chat && (QChatRowsToCome::of(*chat) || name == std::string("Rita")));
        if (preview.rowOf(chat).isValid())
            listed << name;
    }
    QCOMPARE(listed, found);
}

void TestOutlineChats::aChatArrivingAfterASearchIsSearchedToo_data()
{
    QTest::addColumn<bool>("searchDone");
    QTest::newRow("after the search is done") << true;
    QTest::newRow("while the search reads the others") << false;
}

// While a scan runs, chats join the list after a search: one that holds the
// word shows once it is read, one that does not stays hidden.
void TestOutlineChats::aChatArrivingAfterASearchIsSearchedToo()
{
    QFETCH(bool, searchDone);
    Preview preview;
    QVERIFY(preview.scan(m_backup, m_work.filePath("work-late")));
    QWhatsappMessageNode* lena = preview.chat("Lena");
    QWhatsappMessageNode* max = preview.chat("Max");
    QWhatsappMessageNode* ines = preview.chat("Ines");
    QVERIFY(lena && max && ines && QChatRowsToCome::of(*ines));
    auto* pageList = qobject_cast<QMessageSortModel*>(preview.chats->model());
    QVERIFY(pageList);
    // A chat list of the scan's chats, as the page's, whose rows come as the scan hands them over.
    std::vector<IBaseChunk*> rows{lena};
    QMessageTableModel chats;
    chats.setHeaderList({"1", "2", "3"});
    chats.setDatas(&rows);
    QMessageSortModel list;
    list.setSourceModel(&chats);
    list.setDynamicSortFilter(true);
    list.setFilterKeyColumn(2);
    list.setFilterCatagory(pageList->filterCatagory());
    QSignalSpy searching(&list, &QMessageSortModel::emitSearching);
    list.search(QRegExp("marigold", Qt::CaseInsensitive, QRegExp::FixedString));
    // Lena, still her outline, is read off the GUI thread.
    QVERIFY(!list.isSearched());
    if (searchDone) {
        QVERIFY(EVENTUALLY(list.isSearched()));
        QCOMPARE(list.rowCount(), 0);
    }
    // In one run of arrivals, as the page adds them.
    rows.push_back(ines);
    rows.push_back(max);
    chats.insertRefeshLastRows(2);
    QVERIFY(!list.isSearched());
    QVERIFY(EVENTUALLY(list.isSearched() && list.rowCount() == 1));
    QCOMPARE(static_cast<IBaseChunk*>(list.mapToSource(list.index(0, 0)).internalPointer()),
             static_cast<IBaseChunk*>(ines));
    QCOMPARE(searching.count(), 1);
    QVERIFY(QChatRowsToCome::of(*ines));
}

void TestOutlineChats::anExportWritesTheTickedRowsOfAnOpenedChatAndAllOfAnother()
{
    Preview preview;
    QVERIFY(preview.scan(m_backup, m_work.filePath("work-export")));
    preview.page.onCheckAppChange(true);
    QVERIFY(EVENTUALLY(!preview.messages->checkAllUnderWay()));
    QWhatsappMessageNode* max = preview.chat("Max");
    QWhatsappMessageNode* lena = preview.chat("Lena");
    QVERIFY(max && lena);
    QVERIFY(preview.tick(preview.chat("Ines"), TK_UI::Unchecked));
    // The starred entry's copies of Lena's rows are written as its own.
    QVERIFY(preview.tick(preview.starred(), TK_UI::Unchecked));
    QVERIFY(preview.openAndWait(max));
    // The first three messages of Max unticked by clicks on their boxes.
    auto* delegate = qobject_cast<QMessageTreeViewDelegate*>(preview.view->itemDelegate());
    QVERIFY(delegate);
    QStringList unticked;
    for (int row = 0; unticked.size() < 3 && row < preview.shownRows().rowCount(); ++row) {
        const QModelIndex index = preview.shownRows().index(row, 0);
        if (preview.shownRows().isDayRow(index))
            continue;
        QStyleOptionViewItem option;
        option.initFrom(preview.view);
        option.rect = preview.view->visualRect(index);
        option.font = preview.view->font();
        const QRect box = delegate->getMsgCheckboxRect(option, index);
        QTest::mouseClick(preview.view->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
        const auto* message = dynamic_cast<const QMessageNode*>(QBaseTreeViewModel::dataForIndex(index));
        QVERIFY(message);
        QCOMPARE(message->GetCheck(), int(TK_UI::Unchecked));
        unticked << QString::fromStdString(message->getMessage());
    }
    QCOMPARE(max->getCheckCount(), max->getFileCount() - 3);
    QVERIFY(QChatRowsToCome::of(*lena));

    QMap<Wat_Ui::typeClassify, QTreeNode*> trees;
    preview.page.getSelectDatas(trees);
    QBackupExportManager manager;
    QSignalSpy finished(&manager, &QBackupExportManager::emitExportFinish);
    const QString folder = m_work.filePath("export");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(manager.startExport(trees, folder, m_backup));
    QVERIFY(finished.count() > 0 || finished.wait(EventWait::kDeadlineMs));
    QVERIFY(finished.last().at(0).toBool());
    QStringList written = writtenRows(folder);
    // A picture's row shows the picture, not the text.
    QStringList expected;
    for (int i = 0; i < kLena; ++i) {
        if (i % 11 != 0)
            expected << QStringLiteral("lena %1").arg(i);
    }
    for (int i = 0; i < 40; ++i) {
        const QString text = QStringLiteral("max %1").arg(i);
        if (i % 8 != 5 && !unticked.contains(text))
            expected << text;
    }
    QCOMPARE(unticked, (QStringList{"max 0", "max 1", "max 2"}));
    written.sort();
    expected.sort();
    QCOMPARE(written.size(), expected.size());
    QCOMPARE(written, expected);
    // Lena was read again for the export, not built under the page.
    QVERIFY(QChatRowsToCome::of(*lena));
}

// A heavy user's chat of half a million messages, never built until shown:
// counted, ticked by a tick of everything, found by a search that reads it
// again, then shown filtered to its matches, every message ticked.
void TestOutlineChats::aChatOfHalfAMillionIsCountedTickedAndSearched()
{
    constexpr int kMessages = 500000;
    const QString backup = m_work.filePath("half-a-million");
    std::string error;
    QVERIFY2(WhatsAppBackupWriter::write(
                 backup.toStdString(), [](ChatStorageBuilder& db) { LongChatFixture::addLena(db, kMessages); },
                 LongChatFixture::lenaPictures(), nullptr, error),
             error.c_str());
    Preview preview;
    QVERIFY(preview.scan(backup, m_work.filePath("work-half-a-million")));
    QWhatsappMessageNode* lena = preview.chat("Lena");
    QVERIFY(lena);
    QVERIFY(QChatRowsToCome::of(*lena));
    QBaseMessageWgt& page = *preview.messages;
    // With the starred entry's copies of Lena's starred texts.
    QVERIFY(preview.starred());
    const int all = kMessages + preview.starred()->getFileCount();
    QCOMPARE(page.getFileCount(), all);
    QCOMPARE(lena->getFileCount(), kMessages);
    // Everything ticked by the box over the categories.
    if (preview.page.headerCheckBox()->isChecked())
        preview.page.headerCheckBox()->click();
    preview.page.headerCheckBox()->click();
    QVERIFY(EVENTUALLY(!page.checkAllUnderWay()));
    QCOMPARE(page.getFileCheckedCount(), all);
    QCOMPARE(lena->getCheckCount(), kMessages);
    // The messages whose number holds 4999.
    int holding = 0;
    for (int i = 0; i < kMessages; ++i)
        holding += QString::number(i).contains("4999") ? 1 : 0;
    auto* tool = page.findChild<QCategoryToolWgt*>();
    auto* searched = qobject_cast<QMessageSortModel*>(preview.chats->model());
    QVERIFY(tool && searched);
    bool outlineWhenFound = false;
    connect(searched, &QMessageSortModel::emitSearched, this,
            [&] { outlineWhenFound = QChatRowsToCome::of(*lena) && preview.rowOf(lena).isValid(); });
    // Pasted: each letter typed would search on its own.
    tool->searchEdit()->setText("4999");
    QVERIFY(EVENTUALLY(searched->isSearched() && outlineWhenFound));
    QVERIFY(preview.open(lena));
    QVERIFY(EVENTUALLY(!QChatRowsToCome::of(*lena) && preview.shownRows().isFiltered()));
    QCOMPARE(preview.shown().size(), holding);
    bool allHoldIt = true;
    for (const QString& row : preview.shown())
        allHoldIt = allHoldIt && row.section('|', 0, 0).contains("4999");
    QVERIFY(allHoldIt);
    QCOMPARE(lena->getFileCount(), kMessages);
    QCOMPARE(lena->getCheckCount(), kMessages);
    QCOMPARE(page.getFileCheckedCount(), all);
}

void TestOutlineChats::aDatabaseChangedSinceTheScanIsNeverTakenForTheChat_data()
{
    QTest::addColumn<bool>("withLog");
    QTest::addColumn<Change>("change");
    QTest::addColumn<Outcome>("outcome");
    const struct
    {
        const char* name;
        Change change;
        Outcome outcome;
    } changes[] = {
        {"a page of its rows overwritten", Change::PageOverwritten, Outcome::Unreadable},
        {"rows it counted deleted", Change::RowsGone, Outcome::Unreadable},
        {"rows it did not count added", Change::RowsAdded, Outcome::Unreadable},
        {"rows it counted deleted behind their index", Change::RowsGoneBehindTheIndex, Outcome::Unreadable},
        {"a hot journal beside it that takes rows away", Change::JournalTakingRows, Outcome::ReadAsScanned},
        {"a -wal beside it that takes rows away", Change::LogTakingRows, Outcome::ReadAsScanned},
        {"a link in its place to a database without some rows", Change::LinkInItsPlace, Outcome::ReadAsScanned},
        {"a FIFO in its place", Change::FifoInItsPlace, Outcome::ReadAsScanned},
        {"removed", Change::Removed, Outcome::ReadAsScanned},
        {"the temporary folder's disk full", Change::TemporaryDiskFull, Outcome::NoRoom},
    };
    // A backup's database alone is read where it lies; one with its -wal from the scan's copy.
    for (bool withLog : {false, true}) {
        for (const auto& change : changes)
            QTest::addRow("%s, %s", withLog ? "the scan's copy" : "the backup's file", change.name)
                << withLog << change.change << change.outcome;
    }
}

// The chat read again, when opened, searched unopened or exported, is the chat
// the scan counted, or the user is told it could not be read: never fewer or
// other rows, nor a file opened at the database's name (a link followed, a FIFO
// waited on, a journal or log read that the scan did not read). Counts and
// ticks stay those of the outline.
void TestOutlineChats::aDatabaseChangedSinceTheScanIsNeverTakenForTheChat()
{
    QFETCH(bool, withLog);
    QFETCH(Change, change);
    QFETCH(Outcome, outcome);
    if (change == Change::TemporaryDiskFull && SmallDisk::fullFolder().isEmpty())
        QSKIP(SmallDisk::kUnavailable);
    const QString name = QStringLiteral("changed-%1-%2").arg(withLog).arg(int(change));
    const QString backup = m_work.filePath(name);
    std::string error;
    const auto withSoundLog = [](const std::string& database) {
        return BackupDamage::spoilDatabase(QString::fromStdString(database), "ZWAMESSAGE", BackupDamage::SoundLog);
    };
    QVERIFY2(WhatsAppBackupWriter::write(backup.toStdString(), &fillChats, media(), nullptr, error,
                                         withLog ? std::function<bool(const std::string&)>(withSoundLog) : nullptr),
             error.c_str());
    const QString temporary = m_work.filePath(name + "-tmp");
    const QString scratch = m_work.filePath(name + "-scratch");
    QVERIFY(QDir().mkpath(temporary) && QDir().mkpath(scratch));
    std::optional<TemporaryFolderAt> temporaryFolder(temporary);
    Preview preview;
    QVERIFY(preview.scan(backup, m_work.filePath(name + "-work")));
    QWhatsappMessageNode* lena = preview.chat("Lena");
    QVERIFY(lena && QChatRowsToCome::of(*lena));
    QBaseMessageWgt& page = *preview.messages;
    preview.page.onCheckAppChange(true);
    QVERIFY(EVENTUALLY(!page.checkAllUnderWay()));
    // Its copies of Lena's starred rows would be written as rows of their own.
    QVERIFY(preview.tick(preview.starred(), TK_UI::Unchecked));
    const auto counts = [&] {
        return QStringList{QString::number(page.getFileCount()), QString::number(page.getFileCheckedCount()),
                           QString::number(lena->getFileCount()), QString::number(lena->getCheckCount())};
    };
    const QStringList counted = counts();

    QString read = storagePath(backup, "ChatStorage.sqlite");
    if (withLog) {
        const QStringList copies = QDir(temporary).entryList({"ravel-chat-*"}, QDir::Dirs);
        QCOMPARE(copies.size(), 1);
        read = temporary + '/' + copies.first() + "/ChatStorage.sqlite";
    }
    QVERIFY(QFileInfo(read).isFile());
    QVERIFY(applyChange(change, read, scratch));
    if (change == Change::TemporaryDiskFull)
        temporaryFolder.emplace(SmallDisk::fullFolder());
    // Nothing at the database's name or beside it, nor what a link there leads to, is opened again.
    const QString database = QFileInfo(read).fileName();
    const QStringList names{database, database + "-wal", database + "-journal", database + "-shm", "short.sqlite"};
    const OpensIn opens({QFileInfo(read).path(), scratch});
    QVERIFY(opens.watches());

    // A search over chats never opened: a word no chat holds. A chat that
    // could not be read stays listed, not taken to hold none. The search
    // reads the table through, sorting nothing: a full temporary folder
    // keeps it from nothing.
    auto* tool = page.findChild<QCategoryToolWgt*>();
    auto* searched = qobject_cast<QMessageSortModel*>(preview.chats->model());
    QVERIFY(tool && searched);
    QSignalSpy found(searched, &QMessageSortModel::emitSearched);
    tool->searchEdit()->setText("zebra");
    QVERIFY(EVENTUALLY(searched->isSearched() && found.count() > 0));
    QCOMPARE(preview.rowOf(lena).isValid(), outcome == Outcome::Unreadable);
    QVERIFY(QChatRowsToCome::of(*lena));
    tool->searchEdit()->setText(QString());
    QVERIFY(EVENTUALLY(searched->isSearched() && preview.rowOf(lena).isValid()));
    QCOMPARE(counts(), counted);

    // The export from the preview, of everything ticked.
    QMap<Wat_Ui::typeClassify, QTreeNode*> trees;
    preview.page.getSelectDatas(trees);
    QBackupExportManager manager;
    QSignalSpy finished(&manager, &QBackupExportManager::emitExportFinish);
    const QString folder = m_work.filePath(name + "-export");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(manager.startExport(trees, folder, backup));
    QVERIFY(finished.count() > 0 || finished.wait(EventWait::kDeadlineMs));
    QCOMPARE(finished.last().at(0).toBool(), outcome == Outcome::ReadAsScanned);
    const QBackupExportManager::Failure failures[] = {QBackupExportManager::NoFailure,
                                                      QBackupExportManager::AppDataDamaged,
                                                      QBackupExportManager::NoSpace};
    QCOMPARE(manager.failure(), failures[int(outcome)]);
    if (outcome == Outcome::ReadAsScanned) {
        // Lena's rows written are those counted: a picture's row shows the picture, not the text.
        const QStringList lenas = writtenRows(folder).filter(QRegularExpression("^lena "));
        QCOMPARE(lenas.size(), kLena - (kLena + 10) / 11);
    }
    QVERIFY(QChatRowsToCome::of(*lena));
    QCOMPARE(counts(), counted);

    // Opened by a click.
    const QString states[] = {QString(),
                              "The messages of this chat could not be read: the backup may have changed.",
                              "The messages of this chat could not be read: the disk of the temporary folder is full."};
    QVERIFY(preview.open(lena));
    if (outcome == Outcome::ReadAsScanned) {
        QVERIFY(preview.openAndWait(lena));
    } else {
        QVERIFY(EVENTUALLY(preview.loadState() == states[int(outcome)]));
        QVERIFY(QChatRowsToCome::of(*lena));
        QCOMPARE(preview.shownRows().rowCount(), 0);
    }
    QCOMPARE(counts(), counted);
    QCOMPARE(opens.opened(names), QStringList());
}

QTEST_MAIN(TestOutlineChats)
#include "tst_outlinechats.moc"
