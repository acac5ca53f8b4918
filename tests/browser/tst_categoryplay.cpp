// Playing from the category views over a real scan of a backup whose videos and
// voice notes are real clips: the play button of a thumbnail opens the player
// with the item's stream, Previous and Next step through the playable rows of
// the list (and always come to an end), the view gives back its hold on each
// stream, and a click on a bubble's play icon in the message viewer plays it;
// the viewer makes the pictures of the shown chat's attachments on its refresh
// worker. A photo, on its page or in a chat, carries no play button and opens no
// player. An animated sticker plays from its cell and its bubble, on the
// stickers' page or the photos' (where Kik files its stickers); a still one is
// a picture. Every kind that plays from its page plays from its bubble, in
// each app that keeps it: the video and the voice note.

#include "ClipsBackup.h"
#include "EventWait.h"
#include "MediaFixtures.h"
#include "QAppFileNode.h"
#include "QAppFileSortModel.h"
#include "QBaseMediaWgt.h"
#include "QBaseMessageWgt.h"
#include "QModalDialogAnswer.h"
#include "QMessageTreeView.h"
#include "QMessageTreeViewDelegate.h"
#include "QMsgTableView.h"
#include "QPlayIconListDelegate.h"
#include "QPlayerCtrlWgt.h"
#include "QPlayerDialog.h"
#include "QTKBaseTreeDelegate.h"
#include "QStreamPlayWidget.h"
#include "QTKBaseButton.h"
#include "QTKListView.h"
#include "QTKStyleButton.h"
#include "QTKViewImageRegistry.h"
#include "QTreeRefreshThread.h"
#include "ParseRecorder.h"
#include "PlayableBackup.h"
#include "QScanManager.h"
#include "ScannedBackup.h"
#include "TKViewRoles.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int kMessages = 1;
constexpr int kPhotos = 4;
constexpr int kVideos = 8;
constexpr int kAudios = 16;
constexpr int kStickers = 64;
constexpr int kMessageAttachments = 512;
const char* const kCinema = ClipsBackup::kCinema;
const char* const kPark = ClipsBackup::kPark;

std::string fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Whether this process holds the file open.
bool isOpen(const QString& path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == wanted)
            return true;
    }
    return false;
}

IBaseChunk* chunkOf(const QModelIndex& index)
{
    return static_cast<IBaseChunk*>(index.data(TK_UI::ChunkPointerRole).value<void*>());
}

QString nameOf(const QModelIndex& index) { return QString::fromStdString(dynamic_cast<QTreeNode*>(chunkOf(index))->getItemName()); }

QBaseIOSFileNode* fileOf(const QModelIndex& index) { return dynamic_cast<QBaseIOSFileNode*>(chunkOf(index)); }

// Clicks a button of a cell the way a user does: press and release on it.
void clickCellButton(QTKListView* view, const QModelIndex& index, const QTKStyleButton* button)
{
    const QPoint at = view->visualRect(index).topLeft() + button->getPos()
                      + QPoint(button->width() / 2, button->height() / 2);
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The middle of a bubble's play icon, which the delegate paints over the middle
// of the bubble's picture, in view coordinates.
QRect bubblePlayIcon(QMessageTreeView* view, const QModelIndex& index)
{
    auto* delegate = static_cast<QMessageTreeViewDelegate*>(view->itemDelegate());
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    option.font = view->font();
    QRect middle(0, 0, 16, 16);
    middle.moveCenter(delegate->getImgDrawRect(option, index).center());
    return middle;
}

// Clicks a bubble's play icon the way a user does: onto it, press and release.
void clickBubblePlay(QMessageTreeView* view, const QModelIndex& index)
{
    const QPoint at = bubblePlayIcon(view, index).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// What the player showed when it opened.
struct PlayerSeen
{
    QString title;
    bool playing = false;
};

void watchPlayer(QModalDialogAnswer& answer, PlayerSeen& seen)
{
    answer.setInspector([&seen](QWidget* shown) {
        auto* dialog = static_cast<QPlayerDialog*>(shown);
        seen.title = dialog->playFileName();
        seen.playing = dialog->playWidget()->isPlaying();
    });
}

// Clicks the bubble's play icon: the player opens, playing the bubble's file.
void playFromBubble(QMessageTreeView* view, const QModelIndex& bubble)
{
    view->scrollTo(bubble);
    QModalDialogAnswer answer("btnClose", "QPlayerDialog");
    PlayerSeen seen;
    watchPlayer(answer, seen);
    clickBubblePlay(view, bubble);
    QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    QCOMPARE(seen.title, QString::fromStdString(fileOf(bubble)->getItemName()));
    QVERIFY(seen.playing);
}

// A message viewer of the chats of a scan, shown, its first chat chosen.
std::unique_ptr<QBaseMessageWgt> viewerOf(const QList<ParseRecorder::Result>& results)
{
    std::unique_ptr<QBaseMessageWgt> viewer(
        dynamic_cast<QBaseMessageWgt*>(QBaseDisplayWgt::DisplayWgtFactory(kMessages, nullptr)));
    viewer->resize(1000, 700);
    viewer->scanningSet();
    for (const ParseRecorder::Result& result : results) {
        if (result.classify == kMessages)
            viewer->addDataNode(result.node);
    }
    viewer->scanFinishedSet();
    viewer->show();
    if (!QTest::qWaitForWindowExposed(viewer.get()))
        return nullptr;
    auto* chats = viewer->findChild<QMsgTableView*>();
    if (chats->model()->rowCount() == 0)
        return nullptr;
    chats->setCurrentIndex(chats->model()->index(0, 0));
    return viewer;
}

// Whether the area of the view is drawn otherwise with the in-cell controls than without them.
template <typename Delegate>
bool controlsDrawn(QAbstractItemView* view, Delegate* delegate, const QRect& area)
{
    const QImage shown = view->viewport()->grab(area).toImage();
    delegate->setHideCtrl(true);
    const QImage hidden = view->viewport()->grab(area).toImage();
    delegate->setHideCtrl(false);
    return shown != hidden;
}
} // namespace

class TestCategoryPlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void playIndexRefuses_data();
    void playIndexRefuses();
    void playButtonOpensThePlayerWithTheItem();
    void viewGivesBackItsHoldOnEachStream();
    void stepping_data();
    void stepping();
    void listWithoutPlayableRowReturnsAtOnce();
    void messageViewerPlaysFromItsBubbles();
    void messageViewerMakesPicturesOfTheShownChat();
    void pictureOfAnotherChatChangesNothing();
    void onlyVideoAndSoundCarryThePlayButton_data();
    void onlyVideoAndSoundCarryThePlayButton();
    void pictureBubbleCarriesNoPlayButton_data();
    void pictureBubbleCarriesNoPlayButton();
    void anAnimatedStickerPlaysFromItsCellAndItsBubble_data();
    void anAnimatedStickerPlaysFromItsCellAndItsBubble();
    void everyPlayableKindPlaysFromItsBubble_data();
    void everyPlayableKindPlaysFromItsBubble();

private:
    QBaseMediaWgt* videosPage();
    QBaseMediaWgt* mediaPage(int classify);
    QBaseMessageWgt* messagePage();
    QWhatsappMessageNode* chat(const char* name) const;
    // Makes the chat the current one of the chat list, as a click does.
    void showChat(QBaseMessageWgt* page, const char* name) const;
    QModelIndex messageRow(QBaseMessageWgt* page, const std::string& fileName) const;

    MediaFixtures m_fixtures;
    QTemporaryDir m_work;
    ClipsBackup m_backup;
    // A chat of two stickers, one still, one moving, written and scanned as the phone keeps them.
    QScanManager m_stickerScan;
    std::unique_ptr<ParseRecorder> m_stickers;
    std::unique_ptr<QBaseDisplayWgt> m_page;
    std::vector<std::unique_ptr<QAppFileNode>> m_made;
};

void TestCategoryPlay::initTestCase()
{
    qputenv("PARLOWE_AUDIO", "null");
    REQUIRE_MEDIA_FIXTURES(m_fixtures);
    QVERIFY(m_work.isValid());
    // A voice note is a sound without a picture.
    const ClipsBackup::Media media{fileBytes(m_fixtures.path("sound2s.mp4")), fileBytes(m_fixtures.path("tones.wav")),
                                   fileBytes(m_fixtures.path("cover.jpg"))};
    QVERIFY(!media.clip.empty() && !media.sound.empty() && !media.picture.empty());
    QString error;
    QVERIFY2(m_backup.load(m_work.filePath("backup"), media, error), qPrintable(error));
    QCOMPARE(m_backup.nodesOf(kVideos).size(), 4);
    QCOMPARE(m_backup.nodesOf(kAudios).size(), 2);

    m_stickers.reset(new ParseRecorder(m_stickerScan.scanFileObject()));
    QVERIFY2(ScannedBackup::writeAndScanStickers(m_stickerScan, m_work.filePath("stickers"),
                                                 fileBytes(m_fixtures.path("sticker.webp")),
                                                 fileBytes(m_fixtures.path("sticker-moving.webp")), error),
             qPrintable(error));
}

void TestCategoryPlay::cleanup()
{
    m_page.reset();
    m_made.clear();
    for (int category : {kVideos, kAudios}) {
        for (QTreeNode* node : m_backup.nodesOf(category))
            static_cast<QBaseIOSFileNode*>(node)->setIsPlayFile(true);
    }
}

QBaseMediaWgt* TestCategoryPlay::videosPage() { return mediaPage(kVideos); }

QBaseMediaWgt* TestCategoryPlay::mediaPage(int classify)
{
    auto* page = dynamic_cast<QBaseMediaWgt*>(QBaseDisplayWgt::DisplayWgtFactory(classify, nullptr));
    m_page.reset(page);
    page->resize(900, 600);
    page->scanningSet();
    for (QTreeNode* node : m_backup.nodesOf(classify))
        page->addDataNode(node);
    page->scanFinishedSet();
    // Names in falling order: d, c, b, a.
    page->sortModel()->sortMode(Wat_Browser::SortByName, Qt::DescendingOrder);
    page->show();
    if (!QTest::qWaitForWindowExposed(page))
        return nullptr;
    return page;
}

QBaseMessageWgt* TestCategoryPlay::messagePage()
{
    auto* page = dynamic_cast<QBaseMessageWgt*>(QBaseDisplayWgt::DisplayWgtFactory(kMessages, nullptr));
    m_page.reset(page);
    page->resize(1000, 700);
    page->scanningSet();
    for (const ParseRecorder::Result& result : m_backup.results()) {
        if (result.classify == kMessages)
            page->addDataNode(result.node);
    }
    page->scanFinishedSet();
    return page;
}

QWhatsappMessageNode* TestCategoryPlay::chat(const char* name) const { return m_backup.chat(name); }

void TestCategoryPlay::showChat(QBaseMessageWgt* page, const char* name) const
{
    auto* chats = page->findChild<QMsgTableView*>();
    for (int row = 0; row < chats->model()->rowCount(); ++row) {
        if (static_cast<QWhatsappMessageNode*>(chunkOf(chats->model()->index(row, 0))) == chat(name))
            chats->setCurrentIndex(chats->model()->index(row, 0));
    }
}

QModelIndex TestCategoryPlay::messageRow(QBaseMessageWgt* page, const std::string& fileName) const
{
    const QAbstractItemModel* model = page->findChild<QMessageTreeView*>()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const auto* file = fileOf(index);
        if (file && file->getFileName() == fileName)
            return index;
    }
    return QModelIndex();
}

void TestCategoryPlay::playIndexRefuses_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("no play list") << "no play list";
    QTest::newRow("invalid index") << "invalid index";
    QTest::newRow("row that does not play") << "not playable";
}

void TestCategoryPlay::playIndexRefuses()
{
    QFETCH(QString, situation);
    QBaseDisplayWgt* page = nullptr;
    QModelIndex index;
    if (situation == "no play list") {
        // The view of message attachments has no list of its own.
        m_page.reset(QBaseDisplayWgt::DisplayWgtFactory(kMessageAttachments, nullptr));
        page = m_page.get();
        QBaseMediaWgt* other = dynamic_cast<QBaseMediaWgt*>(QBaseDisplayWgt::DisplayWgtFactory(kVideos, nullptr));
        std::unique_ptr<QBaseMediaWgt> keep(other);
        other->scanningSet();
        other->addDataNode(m_backup.nodesOf(kVideos).first());
        other->scanFinishedSet();
        QVERIFY(!page->PlayIndex(other->sortModel()->index(0, 0)));
        QVERIFY(!page->playerDialog()->isVisible());
        return;
    }
    QBaseMediaWgt* videos = videosPage();
    QVERIFY(videos);
    page = videos;
    if (situation == "not playable") {
        index = videos->sortModel()->index(1, 0);
        fileOf(index)->setIsPlayFile(false);
    }
    // A dialog that opened by mistake is closed, so the test cannot hang.
    QModalDialogAnswer answer("btnClose", "QPlayerDialog", 1000);
    QVERIFY(!page->PlayIndex(index));
    QVERIFY(!answer.answered());
    QVERIFY(!page->playerDialog()->isVisible());
    QVERIFY(!page->playerDialog()->playWidget()->isPlaying());
}

void TestCategoryPlay::playButtonOpensThePlayerWithTheItem()
{
    QBaseMediaWgt* page = videosPage();
    QVERIFY(page);
    const QModelIndex second = page->sortModel()->index(1, 0);
    QCOMPARE(nameOf(second), QString("c-castle.mp4"));
    QVERIFY(page->delegate()->playButton());
    QCOMPARE(page->delegate()->playButton()->size(), QSize(36, 36));
    QModalDialogAnswer answer("btnClose", "QPlayerDialog");
    bool playing = false;
    QString title;
    int current = -1;
    answer.setInspector([&](QWidget* shown) {
        auto* dialog = static_cast<QPlayerDialog*>(shown);
        playing = dialog->playWidget()->isPlaying();
        title = dialog->playFileName();
        current = page->listView()->currentIndex().row();
    });
    clickCellButton(page->listView(), second, page->delegate()->playButton());
    QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    QCOMPARE(answer.dialog(), page->playerDialog());
    QVERIFY(playing);
    QCOMPARE(title, QString("c-castle.mp4"));
    QCOMPARE(current, 1);
    // Closing the window stops the playback.
    QVERIFY(!page->playerDialog()->isVisible());
    QVERIFY(!page->playerDialog()->playWidget()->isPlaying());
}

void TestCategoryPlay::viewGivesBackItsHoldOnEachStream()
{
    QBaseMediaWgt* page = videosPage();
    QVERIFY(page);
    QStringList paths;
    for (int row = 0; row < 2; ++row)
        paths << QString::fromStdString(fileOf(page->sortModel()->index(row, 0))->getSourceFilePath());
    QModalDialogAnswer answer("btnClose", "QPlayerDialog");
    bool firstOpen = false;
    bool secondOpen = false;
    answer.setInspector([&](QWidget* shown) {
        firstOpen = isOpen(paths.at(0));
        QTest::mouseClick(static_cast<QPlayerDialog*>(shown)->controlBar()->nextButton(), Qt::LeftButton);
        secondOpen = isOpen(paths.at(1));
    });
    QVERIFY(page->PlayIndex(page->sortModel()->index(0, 0)));
    QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    QVERIFY(firstOpen);
    QVERIFY(secondOpen);
    // The closed window keeps the player of the last item until its next play; nothing else holds a file.
    WAIT_FOR(!isOpen(paths.at(0)));
    m_page.reset();
    WAIT_FOR(!isOpen(paths.at(1)));
}

void TestCategoryPlay::stepping_data()
{
    // Rows in falling name order: d-dinner, c-castle, b-boat, a-arrival.
    QTest::addColumn<QString>("playable");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("played");
    QTest::newRow("previous from the first row wraps to the last") << "1111" << 0 << false << 3;
    QTest::newRow("next from the last row wraps to the first") << "1111" << 3 << true << 0;
    QTest::newRow("next goes one row down") << "1111" << 1 << true << 2;
    QTest::newRow("previous wraps to the last playable row") << "1100" << 0 << false << 1;
    QTest::newRow("next skips rows that do not play") << "1001" << 0 << true << 3;
    QTest::newRow("previous skips rows that do not play") << "1001" << 3 << false << 0;
    QTest::newRow("the only playable row plays again") << "0100" << 1 << true << 1;
}

void TestCategoryPlay::stepping()
{
    QFETCH(QString, playable);
    QFETCH(int, start);
    QFETCH(bool, next);
    QFETCH(int, played);
    QBaseMediaWgt* page = videosPage();
    QVERIFY(page);
    QTKBaseSortModel* rows = page->sortModel();
    for (int row = 0; row < rows->rowCount(); ++row)
        fileOf(rows->index(row, 0))->setIsPlayFile(playable.at(row) == '1');
    QModalDialogAnswer answer("btnClose", "QPlayerDialog");
    QString title;
    int current = -1;
    bool playing = false;
    answer.setInspector([&](QWidget* shown) {
        auto* dialog = static_cast<QPlayerDialog*>(shown);
        QPlayerCtrlWgt* bar = dialog->controlBar();
        QTest::mouseClick(next ? bar->nextButton() : bar->previousButton(), Qt::LeftButton);
        // The neighbour plays in the window that is already open.
        title = dialog->playFileName();
        playing = dialog->playWidget()->isPlaying();
        current = page->listView()->currentIndex().row();
    });
    QVERIFY(page->PlayIndex(rows->index(start, 0)));
    QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    QCOMPARE(title, nameOf(rows->index(played, 0)));
    QCOMPARE(current, played);
    QVERIFY(playing);
}

void TestCategoryPlay::listWithoutPlayableRowReturnsAtOnce()
{
    QBaseMediaWgt* page = videosPage();
    QVERIFY(page);
    QTKBaseSortModel* rows = page->sortModel();
    for (int row = 0; row < rows->rowCount(); ++row)
        fileOf(rows->index(row, 0))->setIsPlayFile(false);
    page->listView()->setCurrentIndex(rows->index(2, 0));
    QModalDialogAnswer answer("btnClose", "QPlayerDialog", 1000);
    page->OnBtnNextVideo();
    page->OnBtnPreVideo();
    QVERIFY(!answer.answered());
    QVERIFY(!page->playerDialog()->isVisible());
    // One round ends where it began.
    QCOMPARE(page->listView()->currentIndex().row(), 2);
    // Nothing happens without a current row either.
    page->listView()->setCurrentIndex(QModelIndex());
    page->OnBtnNextVideo();
    QVERIFY(!page->listView()->currentIndex().isValid());
}

void TestCategoryPlay::messageViewerPlaysFromItsBubbles()
{
    QBaseMessageWgt* page = messagePage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    showChat(page, kCinema);
    auto* view = page->findChild<QMessageTreeView*>();
    const QModelIndex voice = messageRow(page, "second.opus");
    QVERIFY(voice.isValid());
    playFromBubble(view, voice);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(view->currentIndex(), voice);
    // A click on a text message plays nothing.
    const QAbstractItemModel* model = voice.model();
    QModelIndex text;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QBaseIOSFileNode* message = fileOf(model->index(row, 0));
        if (message->isFile() && !message->getIsPlayFile())
            text = model->index(row, 0);
    }
    QVERIFY(text.isValid());
    view->scrollTo(text);
    QModalDialogAnswer none("btnClose", "QPlayerDialog", 1000);
    const QPoint inText = view->visualRect(text).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, inText);
    QVERIFY(!none.answered());
}

void TestCategoryPlay::messageViewerMakesPicturesOfTheShownChat()
{
    QBaseMessageWgt* page = messagePage();
    auto* chats = page->findChild<QMsgTableView*>();
    auto* messages = page->findChild<QMessageTreeView*>();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    // Show the cinema chat and let its bubbles paint.
    showChat(page, kCinema);
    QCOMPARE(static_cast<QWhatsappMessageNode*>(chunkOf(chats->currentIndex())), chat(kCinema));
    auto* poster = fileOf(messageRow(page, "poster.jpg"));
    auto* voice = fileOf(messageRow(page, "first.opus"));
    QVERIFY(poster && voice);
    messages->scrollTo(messageRow(page, "poster.jpg"));
    WAIT_FOR(QString::fromStdString(poster->GetImage()).startsWith("0x"));
    const quint64 id = QString::fromStdString(poster->GetImage()).mid(2).toULongLong(nullptr, 16);
    QVERIFY(!page->imageRegistry()->image(id).isNull());
    messages->scrollTo(messageRow(page, "first.opus"));
    // A sound has no picture: it is not asked for again.
    WAIT_FOR(!voice->getIsCanPreview());
    QVERIFY(voice->GetImage().empty());
    // Another chat takes a new worker; the old chat's pictures go with the old one.
    const QPointer<QTreeRefreshThread> before = page->refreshThread();
    showChat(page, kPark);
    // It goes once its threads let go of what they held.
    WAIT_FOR(before.isNull());
    QVERIFY(page->refreshThread());
    QVERIFY(poster->GetImage().empty());
    QVERIFY(page->imageRegistry()->image(id).isNull());
    auto* bench = fileOf(messageRow(page, "bench.jpg"));
    QVERIFY(bench);
    WAIT_FOR(QString::fromStdString(bench->GetImage()).startsWith("0x"));
    voice->setIsCanPreview(true);
}

void TestCategoryPlay::pictureOfAnotherChatChangesNothing()
{
    QBaseMessageWgt* page = messagePage();
    showChat(page, kPark);
    const QModelIndex bench = messageRow(page, "bench.jpg");
    QVERIFY(bench.isValid());
    QSignalSpy changed(page->findChild<QMessageTreeView*>()->model(), &QAbstractItemModel::dataChanged);
    page->treePaintIndex(bench);
    WAIT_FOR_COMPARE(changed.count(), 1);
    // A node of the chat that is not shown, even one painted before, repaints nothing.
    QBaseIOSFileNode* benchNode = fileOf(bench);
    showChat(page, kCinema);
    page->RefreshTreeIndex(benchNode);
    page->RefreshTreeIndex(nullptr);
    QCOMPARE(changed.count(), 1);
}

void TestCategoryPlay::onlyVideoAndSoundCarryThePlayButton_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("plays");
    // The player plays sound and moving pictures; a photo has nothing to play.
    QTest::newRow("photo") << kPhotos << false;
    QTest::newRow("video") << kVideos << true;
    QTest::newRow("voice note") << kAudios << true;
}

void TestCategoryPlay::onlyVideoAndSoundCarryThePlayButton()
{
    QFETCH(int, category);
    QFETCH(bool, plays);
    QBaseMediaWgt* page = mediaPage(category);
    QVERIFY(page);
    QTKListView* view = page->listView();
    QPlayIconListDelegate* delegate = page->delegate();
    const QModelIndex first = page->sortModel()->index(0, 0);
    QVERIFY(first.isValid());
    const QTKStyleButton* play = delegate->playButton();
    const QRect buttonRect(view->visualRect(first).topLeft() + play->getPos(), play->size());
    // Tried again: a thumbnail may land between the two pictures.
    WAIT_FOR_COMPARE(controlsDrawn(view, delegate, buttonRect), plays);

    QModalDialogAnswer answer("btnClose", "QPlayerDialog", plays ? 5000 : 1000);
    PlayerSeen seen;
    watchPlayer(answer, seen);
    clickCellButton(view, first, play);
    QCOMPARE(answer.answered(), plays);
    if (plays) {
        QCOMPARE(seen.title, nameOf(first));
        QVERIFY(seen.playing);
    } else {
        // Nor does the step through the list stop at it.
        QModalDialogAnswer none("btnClose", "QPlayerDialog", 1000);
        QVERIFY(!page->PlayIndex(first));
        QVERIFY(!none.answered());
    }
    QVERIFY(!page->playerDialog()->isVisible());
}

void TestCategoryPlay::pictureBubbleCarriesNoPlayButton_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("plays");
    QTest::newRow("picture") << "poster.jpg" << false;
    QTest::newRow("video") << "a-arrival.mp4" << true;
    QTest::newRow("voice note") << "first.opus" << true;
}

void TestCategoryPlay::pictureBubbleCarriesNoPlayButton()
{
    QFETCH(QString, file);
    QFETCH(bool, plays);
    QBaseMessageWgt* page = messagePage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    showChat(page, kCinema);
    const QModelIndex row = messageRow(page, file.toStdString());
    QVERIFY(row.isValid());
    auto* view = page->findChild<QMessageTreeView*>();
    view->scrollTo(row);
    auto* delegate = dynamic_cast<QTKBaseTreeDelegate*>(view->itemDelegate());
    QVERIFY(delegate);
    WAIT_FOR_COMPARE(controlsDrawn(view, delegate, bubblePlayIcon(view, row)), plays);
    QModalDialogAnswer answer("btnClose", "QPlayerDialog", plays ? 5000 : 1000);
    PlayerSeen seen;
    watchPlayer(answer, seen);
    clickBubblePlay(view, row);
    QCOMPARE(answer.answered(), plays);
    if (plays) {
        QCOMPARE(seen.title, QString::fromStdString(fileOf(row)->getItemName()));
        QVERIFY(seen.playing);
    }
    QVERIFY(!page->playerDialog()->isVisible());
}

void TestCategoryPlay::anAnimatedStickerPlaysFromItsCellAndItsBubble_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("plays");
    QTest::newRow("moving sticker") << kStickers << "moving.webp" << true;
    QTest::newRow("still sticker") << kStickers << "still.webp" << false;
    QTest::newRow("moving sticker filed as a photo") << kPhotos << "waving.webp" << true;
}

// The play button of a sticker's cell and the play icon of its bubble: the
// moving sticker plays in the player, the still one offers nothing to play.
void TestCategoryPlay::anAnimatedStickerPlaysFromItsCellAndItsBubble()
{
    QFETCH(int, category);
    QFETCH(QString, file);
    QFETCH(bool, plays);
    const auto named = [&file](const QList<QTreeNode*>& nodes) -> QTreeNode* {
        for (QTreeNode* node : nodes) {
            if (QString::fromStdString(node->getItemName()).endsWith(file))
                return node;
        }
        return nullptr;
    };
    QList<QTreeNode*> stickerNodes;
    for (const ParseRecorder::Result& result : m_stickers->results) {
        if (result.classify == category)
            stickerNodes << result.node;
    }
    QTreeNode* sticker = named(stickerNodes);
    QVERIFY(sticker);

    auto* page = dynamic_cast<QBaseMediaWgt*>(QBaseDisplayWgt::DisplayWgtFactory(category, nullptr));
    m_page.reset(page);
    page->resize(900, 600);
    page->scanningSet();
    for (QTreeNode* node : stickerNodes)
        page->addDataNode(node);
    page->scanFinishedSet();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QModelIndex cell;
    for (int row = 0; row < page->sortModel()->rowCount(); ++row) {
        if (chunkOf(page->sortModel()->index(row, 0)) == sticker)
            cell = page->sortModel()->index(row, 0);
    }
    QVERIFY(cell.isValid());
    const QTKStyleButton* play = page->delegate()->playButton();
    const QRect buttonRect(page->listView()->visualRect(cell).topLeft() + play->getPos(), play->size());
    WAIT_FOR_COMPARE(controlsDrawn(page->listView(), page->delegate(), buttonRect), plays);
    {
        QModalDialogAnswer answer("btnClose", "QPlayerDialog", plays ? 5000 : 1000);
        PlayerSeen seen;
        watchPlayer(answer, seen);
        clickCellButton(page->listView(), cell, play);
        QCOMPARE(answer.answered(), plays);
        if (plays) {
            QCOMPARE(seen.title, nameOf(cell));
            QVERIFY(seen.playing);
        }
    }
    QVERIFY(!page->playerDialog()->isVisible());
    const std::string stickerFile = static_cast<QBaseIOSFileNode*>(sticker)->getSourceFilePath();

    // The same sticker as a bubble of its chat in the message viewer.
    m_page.reset();
    std::unique_ptr<QBaseMessageWgt> viewer = viewerOf(m_stickers->results);
    QVERIFY(viewer);
    QModelIndex bubble;
    const QAbstractItemModel* messages = viewer->findChild<QMessageTreeView*>()->model();
    for (int row = 0; row < messages->rowCount(); ++row) {
        const QModelIndex index = messages->index(row, 0);
        const QBaseIOSFileNode* message = fileOf(index);
        if (message && message->getSourceFilePath() == stickerFile)
            bubble = index;
    }
    QVERIFY(bubble.isValid());
    auto* bubbles = viewer->findChild<QMessageTreeView*>();
    bubbles->scrollTo(bubble);
    QModalDialogAnswer answer("btnClose", "QPlayerDialog", plays ? 5000 : 1000);
    PlayerSeen seen;
    watchPlayer(answer, seen);
    clickBubblePlay(bubbles, bubble);
    QCOMPARE(answer.answered(), plays);
    if (plays)
        QVERIFY(seen.playing);
    QVERIFY(!viewer->playerDialog()->isVisible());
}

void TestCategoryPlay::everyPlayableKindPlaysFromItsBubble_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<int>("kind");
    const std::pair<Wat_Ui::RecoveryAppType, const char*> apps[] = {{Wat_Ui::WhatsApp, "WhatsApp"},
                                                                    {Wat_Ui::WhatsAppBusiness, "WhatsApp Business"},
                                                                    {Wat_Ui::Kik, "Kik"},
                                                                    {Wat_Ui::Line, "LINE"},
                                                                    {Wat_Ui::Viber, "Viber"}};
    for (const auto& [app, name] : apps) {
        QTest::addRow("%s video", name) << int(app) << int(TK_ENGINE::AttachmentVideo);
        // Kik has no voice notes.
        if (app != Wat_Ui::Kik)
            QTest::addRow("%s voice note", name) << int(app) << int(TK_ENGINE::AttachmentVoiceMessage);
    }
}

// A click on the play icon of the bubble of each playable kind, in the chats
// of each app as its own database keeps them.
void TestCategoryPlay::everyPlayableKindPlaysFromItsBubble()
{
    QFETCH(int, app);
    QFETCH(int, kind);
    PlayableBackup backup;
    QString error;
    QVERIFY2(backup.load(Wat_Ui::RecoveryAppType(app), m_work.filePath(QTest::currentDataTag()),
                         fileBytes(m_fixtures.path("sound2s.mp4")), fileBytes(m_fixtures.path("tones.wav")), error),
             qPrintable(error));
    // The viewer goes before the backup's nodes it shows.
    std::unique_ptr<QBaseMessageWgt> viewer = viewerOf(backup.results());
    QVERIFY(viewer);
    auto* bubbles = viewer->findChild<QMessageTreeView*>();
    QModelIndex bubble;
    for (int row = 0; row < bubbles->model()->rowCount(); ++row) {
        const QModelIndex index = bubbles->model()->index(row, 0);
        const auto* message = dynamic_cast<QMessageNode*>(chunkOf(index));
        if (message && message->getAttachmentType() == static_cast<unsigned long long>(kind))
            bubble = index;
    }
    QVERIFY(bubble.isValid());
    playFromBubble(bubbles, bubble);
    QVERIFY(!viewer->playerDialog()->isVisible());
}

QTEST_MAIN(TestCategoryPlay)
#include "tst_categoryplay.moc"
