// The thumbnail pages of the media categories: the photos of a real scan get
// their thumbnails, a long category shows its first rows at once on every
// scan and the rest as the view fetches them, the three sizes, check boxes
// only in export mode, a search that takes its text literally, the search's
// check box over rows not fetched yet, names as tool tips, a name cut to fit in
// the middle of its cell, and stickers, still
// and moving, shown over the view's background as the phone showed them.

#include "EventWait.h"
#include "QAppFileNode.h"
#include "QAppFileSortModel.h"
#include "QAppMediaModel.h"
#include "QBaseMediaWgt.h"
#include "QMediaToolWgt.h"
#include "QPlayIconListDelegate.h"
#include "QTKLineEdit.h"
#include "QTKListView.h"
#include "QTKViewImageRegistry.h"
#include "QTreeRefreshThread.h"
#include "TKCheckState.h"
#include "TKViewRoles.h"
#include "MediaFixtures.h"
#include "ParseRecorder.h"
#include "QScanManager.h"
#include "ScannedBackup.h"
#include "ViewerBackup.h"

#include <QHelpEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {
// The category numbers are passed to the page factory and to nodesOf; factoryMakesThumbnailPages
// checks that each page's getType returns the number it was made with.
constexpr int kPhotos = 4;
constexpr int kVideos = 8;
constexpr int kAudios = 16;
constexpr int kStickers = 64;

// A chunk counts as having a thumbnail once its image string starts with "0x". The pages'
// DecorationRole carries the same kind of text; the tests drop those two characters and read the
// rest as a hexadecimal key into the image registry. cleanup sets the string back to empty, which
// counts as no picture.
bool hasPicture(const IBaseChunk* chunk) { return QString::fromStdString(chunk->GetImage()).startsWith("0x"); }
} // namespace

// newPage replaces m_page, so only the most recent page lives. cleanup drops it after each test
// function, together with the nodes made by newFiles.
class TestMediaPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void factoryMakesThumbnailPages_data();
    void factoryMakesThumbnailPages();
    void photosOfTheScanGetThumbnails();
    void firstRowsAtOnceOnEveryScan();
    void sizeModes_data();
    void sizeModes();
    void checkBoxesOnlyInExportMode();
    void searchTakesItsTextLiterally_data();
    void searchTakesItsTextLiterally();
    void thumbnailOfAnotherTreeChangesNothing();
    void thumbnailAfterTheRowsChangedRepaintsOnlyItsOwnRow();
    void sizeSortOrdersByBytes();
    void searchCheckTicksEveryFoundFileLoadedOrNot();
    void longNamesShowWholeAsToolTip();
    void cutNamesSitInTheMiddleOfTheirCell_data();
    void cutNamesSitInTheMiddleOfTheirCell();
    void stickersShowOverTheViewsBackground();

private:
    QBaseMediaWgt* newPage(int type);
    QList<QTreeNode*> newFiles(const QStringList& names);
    void scan(const QList<QTreeNode*>& nodes);

    QTemporaryDir m_work;
    ViewerBackup m_backup;
    QString m_picturePath;
    std::unique_ptr<QBaseMediaWgt> m_page;
    std::vector<std::unique_ptr<QAppFileNode>> m_made;
};

// The backup is loaded once for all tests. The 40 by 30 PNG is the source file of every node made
// by newFiles, so thumbnails can be made from it.
void TestMediaPages::initTestCase()
{
    QVERIFY(m_work.isValid());
    QString error;
    QVERIFY2(m_backup.load(m_work.filePath("backup"), error), qPrintable(error));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    m_picturePath = m_work.filePath("picture.png");
    QVERIFY(picture.save(m_picturePath));
}

// The page is reset before the made nodes are cleared, so it never outlives the nodes it shows.
// Clearing the backup photos' images lets the next test start with no pictures on them.
void TestMediaPages::cleanup()
{
    m_page.reset();
    m_made.clear();
    for (QTreeNode* node : m_backup.nodesOf(kPhotos))
        node->setImage(std::string());
}

// dynamic_cast gives null when the factory's widget is not a media page; m_page then holds null
// and the callers' QVERIFY catches it. Resetting m_page deletes the previous page.
QBaseMediaWgt* TestMediaPages::newPage(int type)
{
    m_page.reset(dynamic_cast<QBaseMediaWgt*>(QBaseDisplayWgt::DisplayWgtFactory(type, nullptr)));
    if (m_page)
        m_page->resize(800, 600);
    return m_page.get();
}

// m_made owns the nodes; the raw pointers returned here stay valid until cleanup. Every node is a
// file whose source is the shared test picture.
QList<QTreeNode*> TestMediaPages::newFiles(const QStringList& names)
{
    QList<QTreeNode*> nodes;
    for (const QString& name : names) {
        m_made.push_back(std::make_unique<QAppFileNode>(QAppFileNode::AppFileImage, name.toStdString()));
        m_made.back()->setSourceFilePath(m_picturePath.toStdString());
        m_made.back()->setIsFile(true);
        nodes << m_made.back().get();
    }
    return nodes;
}

// A scan is bracketed by scanningSet and scanFinishedSet. photosOfTheScanGetThumbnails shows that
// scanningSet also drops the pictures made by the previous scan.
void TestMediaPages::scan(const QList<QTreeNode*>& nodes)
{
    m_page->scanningSet();
    for (QTreeNode* node : nodes)
        m_page->addDataNode(node);
    m_page->scanFinishedSet();
}

void TestMediaPages::factoryMakesThumbnailPages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    QTest::newRow("photos") << kPhotos << "QAppImageWgt";
    QTest::newRow("videos") << kVideos << "QAppVideoWgt";
    QTest::newRow("audios") << kAudios << "QAppAudioWgt";
    QTest::newRow("stickers") << kStickers << "QAppStickerWgt";
}

void TestMediaPages::factoryMakesThumbnailPages()
{
    QFETCH(int, type);
    QFETCH(QString, className);
    QBaseMediaWgt* page = newPage(type);
    QVERIFY(page);
    QCOMPARE(QString(page->metaObject()->className()), className);
    QCOMPARE(page->getType(), type);
    // Column 0 holds the name and column 1 the size; photosOfTheScanGetThumbnails reads the size
    // from column 1.
    QCOMPARE(page->model()->columnCount(), 2);
}

void TestMediaPages::photosOfTheScanGetThumbnails()
{
    QBaseMediaWgt* page = newPage(kPhotos);
    const QList<QTreeNode*> photos = m_backup.nodesOf(kPhotos);
    // The loaded backup holds exactly two photos.
    QCOMPARE(photos.size(), 2);
    scan(photos);
    QCOMPARE(page->sortModel()->rowCount(), 2);
    for (QTreeNode* photo : photos)
        WAIT_FOR(hasPicture(photo));
    const QModelIndex first = page->sortModel()->index(0, 0);
    // The decoration text, minus its "0x" prefix, is parsed as a hexadecimal key; a non-null
    // registry image under that key proves the thumbnail was stored.
    QVERIFY(!page->imageRegistry()->image(first.data(Qt::DecorationRole).toString().mid(2).toULongLong(nullptr, 16))
                 .isNull());
    const auto* shown = static_cast<QBaseIOSFileNode*>(
        static_cast<IBaseChunk*>(first.data(TK_UI::ChunkPointerRole).value<void*>()));
    // The size column shows the file size in bytes as a plain decimal string.
    QCOMPARE(first.siblingAtColumn(1).data().toString(), QString::number(shown->getFileSize()));
    QVERIFY(shown->getFileSize() > 0);
    // A new scan drops the old worker and its pictures.
    page->scanningSet();
    for (QTreeNode* photo : photos)
        QVERIFY(!hasPicture(photo));
}

void TestMediaPages::firstRowsAtOnceOnEveryScan()
{
    QStringList names;
    // Names are zero-padded to three digits (file000 to file099), so name order and number order
    // agree.
    for (int number = 0; number < 100; ++number)
        names << QString("file%1.png").arg(number, 3, 10, QChar('0'));
    const QList<QTreeNode*> files = newFiles(names);
    QBaseMediaWgt* page = newPage(kPhotos);
    // The second round scans the same nodes again: it must show only kShownAtOnce rows again, not
    // keep the 100 rows fetched in the first round.
    for (int round = 0; round < 2; ++round) {
        scan(files);
        QCOMPARE(page->model()->rowCount(), QBaseMediaWgt::kShownAtOnce);
        // Rows 30 to 40 are made without being shown; later ones wait for painting.
        WAIT_FOR(hasPicture(files.at(QBaseMediaWgt::kMadeAtOnce - 1)));
        QVERIFY(!hasPicture(files.at(QBaseMediaWgt::kMadeAtOnce)));
        QVERIFY(page->model()->canFetchMore(QModelIndex()));
        page->model()->fetchMore(QModelIndex());
        QCOMPARE(page->model()->rowCount(), 100);
    }
}

void TestMediaPages::sizeModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("textPixels");
    QTest::addColumn<bool>("drawText");
    QTest::addColumn<QPoint>("checkbox");
    // The grid is the side plus 6 for medium and small, and plus 8 for large. The check box's x is
    // the side minus 21 for medium and large (118 - 21 = 97), and the side minus 18 for small.
    // Small cells draw no text.
    QTest::newRow("medium") << int(Wat_Browser::SizeMedium) << 118 << 124 << 14 << true << QPoint(97, 5);
    QTest::newRow("large") << int(Wat_Browser::SizeLarge) << 240 << 248 << 28 << true << QPoint(219, 5);
    QTest::newRow("small") << int(Wat_Browser::SizeSmall) << 60 << 66 << 14 << false << QPoint(42, 2);
}

void TestMediaPages::sizeModes()
{
    QFETCH(int, mode);
    QFETCH(int, side);
    QFETCH(int, grid);
    QFETCH(int, textPixels);
    QFETCH(bool, drawText);
    QFETCH(QPoint, checkbox);
    QBaseMediaWgt* page = newPage(kPhotos);
    // Emitting the tool bar's signal by hand drives the page the same way a menu choice would.
    // Model, view and delegate must all pick up the new size.
    emit page->toolWgt()->emitSizeModelChange(static_cast<Wat_Browser::ViewSizeMode>(mode));
    QCOMPARE(page->model()->itemSize(), QSize(side, side));
    QCOMPARE(page->listView()->gridSize(), QSize(grid, grid));
    QCOMPARE(page->delegate()->itemSize(), QSize(side, side));
    QCOMPARE(page->delegate()->getFont().pixelSize(), textPixels);
    QCOMPARE(page->delegate()->drawText(), drawText);
    QCOMPARE(page->delegate()->checkboxPos(), checkbox);
    // The mask is twice the cell side: 236 by 236 for the 118 px medium cell.
    QCOMPARE(page->delegate()->maskImage().size(), QSize(2 * side, 2 * side));
    // Corners in the page colour, the middle clear.
    QCOMPARE(page->delegate()->maskImage().pixelColor(0, 0), QColor(239, 239, 239));
    QCOMPARE(page->delegate()->maskImage().pixelColor(side, side).alpha(), 0);
    // Every view with cells of that size shows the one mask.
    QBaseMediaWgt* videos = newPage(kVideos);
    emit videos->toolWgt()->emitSizeModelChange(static_cast<Wat_Browser::ViewSizeMode>(mode));
    QCOMPARE(videos->delegate()->maskImage().cacheKey(), page->delegate()->maskImage().cacheKey());
}

// A check image counts as absent when its pointer is null or its image is null.
void TestMediaPages::checkBoxesOnlyInExportMode()
{
    QBaseMediaWgt* page = newPage(kVideos);
    page->showExportView(false);
    QVERIFY(!page->delegate()->unCheckedImage() || page->delegate()->unCheckedImage()->isNull());
    page->showExportView(true);
    QVERIFY(page->delegate()->unCheckedImage() && !page->delegate()->unCheckedImage()->isNull());
    QVERIFY(page->delegate()->checkedImage() && !page->delegate()->checkedImage()->isNull());
    page->showExportView(false);
    QVERIFY(!page->delegate()->checkedImage() || page->delegate()->checkedImage()->isNull());
}

void TestMediaPages::searchTakesItsTextLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // "BEACH" finds "Beach.png", so case is ignored. "a*b" finds only "a*b.png" and not "axb.png",
    // so the asterisk is no wildcard. "a?b" finds nothing, because no name holds a literal
    // question mark. Empty text shows all three files.
    QTest::newRow("other case") << "BEACH" << QStringList{"Beach.png"};
    QTest::newRow("asterisk") << "a*b" << QStringList{"a*b.png"};
    QTest::newRow("question mark") << "a?b" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{"Beach.png", "a*b.png", "axb.png"};
}

void TestMediaPages::searchTakesItsTextLiterally()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QBaseMediaWgt* page = newPage(kPhotos);
    scan(newFiles({"a*b.png", "axb.png", "Beach.png"}));
    emit page->toolWgt()->emitSearchTextChange(text);
    QStringList names;
    for (int row = 0; row < page->sortModel()->rowCount(); ++row)
        names << page->sortModel()->index(row, 0).data().toString();
    // The names are sorted before comparing, because this test sets no sort order.
    names.sort();
    QCOMPARE(names, found);
}

// A node whose stored index points at row 0 but is not the node shown there triggers no
// dataChanged. m_made.front() is "one.png", the node actually in row 0, and it triggers exactly
// one.
void TestMediaPages::thumbnailOfAnotherTreeChangesNothing()
{
    QBaseMediaWgt* page = newPage(kPhotos);
    scan(newFiles({"one.png"}));
    const QList<QTreeNode*> stranger = newFiles({"stranger.png"});
    static_cast<QBaseIOSFileNode*>(stranger.first())->setModelIndex(page->sortModel()->index(0, 0));
    QSignalSpy changed(page->sortModel(), &QAbstractItemModel::dataChanged);
    page->RefreshTreeIndex(stranger.first());
    QCOMPARE(changed.count(), 0);
    static_cast<QBaseIOSFileNode*>(m_made.front().get())->setModelIndex(page->sortModel()->index(0, 0));
    page->RefreshTreeIndex(m_made.front().get());
    QCOMPARE(changed.count(), 1);
}

void TestMediaPages::thumbnailAfterTheRowsChangedRepaintsOnlyItsOwnRow()
{
    QBaseMediaWgt* page = newPage(kPhotos);
    scan(newFiles({"a.png", "b.png", "c.png", "d.png"}));
    // With false, the rows run a, b, c, d, so row 1 holds b.png.
    emit page->toolWgt()->emitSortModelChange(Wat_Browser::SortByName, false);
    auto* second = static_cast<QBaseIOSFileNode*>(
        static_cast<IBaseChunk*>(page->sortModel()->index(1, 0).data(TK_UI::ChunkPointerRole).value<void*>()));
    QCOMPARE(second->getItemName(), std::string("b.png"));
    second->setModelIndex(page->sortModel()->index(1, 0));
    QSignalSpy changed(page->sortModel(), &QAbstractItemModel::dataChanged);
    // Row 1 now shows another file, then no row 1 is left at all.
    emit page->toolWgt()->emitSortModelChange(Wat_Browser::SortByName, true);
    page->RefreshTreeIndex(second);
    emit page->toolWgt()->emitSearchTextChange("d");
    page->RefreshTreeIndex(second);
    QCOMPARE(changed.count(), 0);
    emit page->toolWgt()->emitSearchTextChange("");
    // Restoring the empty search and the first order puts b.png back in row 1, so one refresh
    // gives exactly one dataChanged.
    emit page->toolWgt()->emitSortModelChange(Wat_Browser::SortByName, false);
    page->RefreshTreeIndex(second);
    QCOMPARE(changed.count(), 1);
}

void TestMediaPages::sizeSortOrdersByBytes()
{
    QBaseMediaWgt* page = newPage(kPhotos);
    const QList<QTreeNode*> files = newFiles({"big.png", "small.png", "middle.png"});
    // The sizes are chosen so that byte order differs from text order: as text, "10000" < "120" <
    // "9" would put big.png first, but by bytes the order is 9, 120, 10000.
    const long long sizes[] = {10000, 9, 120};
    for (int at = 0; at < files.size(); ++at)
        static_cast<QBaseIOSFileNode*>(files.at(at))->setFileSize(sizes[at]);
    scan(files);
    emit page->toolWgt()->emitSortModelChange(Wat_Browser::SortBySize, false);
    QStringList names;
    for (int row = 0; row < page->sortModel()->rowCount(); ++row)
        names << page->sortModel()->index(row, 0).data().toString();
    QCOMPARE(names, (QStringList{"small.png", "middle.png", "big.png"}));
}

void TestMediaPages::searchCheckTicksEveryFoundFileLoadedOrNot()
{
    // More beaches than the page shows at once: the last ones are not fetched yet.
    QStringList names;
    // 40 beach files (beach00 to beach39) plus one that does not match; the export view is
    // switched on so that check states are counted.
    for (int number = 0; number < 40; ++number)
        names << QString("beach%1.png").arg(number, 2, 10, QChar('0'));
    names << "harbour.png";
    const QList<QTreeNode*> files = newFiles(names);
    QBaseMediaWgt* page = newPage(kPhotos);
    page->showExportView(true);
    scan(files);
    QVERIFY(page->model()->rowCount() < files.size());
    QSignalSpy states(page, &QBaseDisplayWgt::emitItemCheckState);
    page->toolWgt()->searchEdit()->setText("beach");
    // The search check must reach all 40 beach files, including those not fetched into the model
    // yet, and leave harbour.png unchecked.
    page->toolWgt()->onClickSearchCheck(true);
    for (int i = 0; i < 40; ++i)
        QCOMPARE(files.at(i)->GetCheck(), int(TK_UI::Checked));
    QCOMPARE(files.last()->GetCheck(), int(TK_UI::Unchecked));
    QCOMPARE(page->getFileCheckedCount(), 40);
    // 40 of 41 files are checked, so the page reports PartlyChecked; unchecking everything brings
    // it back to Unchecked.
    QCOMPARE(states.last().at(0).toInt(), int(TK_UI::PartlyChecked));
    page->toolWgt()->onClickSearchCheck(false);
    QCOMPARE(page->getFileCheckedCount(), 0);
    QCOMPARE(states.last().at(0).toInt(), int(TK_UI::Unchecked));
}

void TestMediaPages::longNamesShowWholeAsToolTip()
{
    const QString name = "a holiday picture whose name is far too long for its tile.png";
    QBaseMediaWgt* page = newPage(kPhotos);
    scan(newFiles({name}));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QTKListView* view = page->findChild<QTKListView*>();
    // Over the name, below the picture.
    const QPoint label = view->visualRect(page->sortModel()->index(0, 0)).bottomLeft() + QPoint(12, -8);
    QTest::mouseMove(view->viewport(), label);
    // A second move of 1 px inside the same cell follows the first before the tool tip is awaited.
    QTest::mouseMove(view->viewport(), label + QPoint(1, 0));
    WAIT_FOR_COMPARE(QToolTip::text(), name);
}

void TestMediaPages::cutNamesSitInTheMiddleOfTheirCell_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("medium") << int(Wat_Browser::SizeMedium);
    QTest::newRow("large") << int(Wat_Browser::SizeLarge);
}

// A phone's file name, too long for its cell, is cut in the middle and keeps
// the same room on either side: it never runs into the cell's right edge.
void TestMediaPages::cutNamesSitInTheMiddleOfTheirCell()
{
    // The name is made without spaces, so it cannot wrap and must be cut to fit in both sizes.
    QFETCH(int, mode);
    QBaseMediaWgt* page = newPage(kPhotos);
    emit page->toolWgt()->emitSizeModelChange(static_cast<Wat_Browser::ViewSizeMode>(mode));
    const QList<QTreeNode*> files = newFiles({"35f4fe40-d93d-070d-8ebe-cdc1c28b5310.jpg"});
    scan(files);
    WAIT_FOR(hasPicture(files.first()));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    const QRect cell = page->listView()->visualRect(page->sortModel()->index(0, 0))
                           .translated(page->listView()->viewport()->mapTo(page, QPoint(0, 0)));
    const QImage shown = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The name is light over the darkened foot of a dark picture; the rows
    // searched stop above the foot's rounded corners, which show the page.
    const int foot = page->delegate()->drawTextMargins().top();
    QRect name;
    // Pixels brighter than gray 150 form the name's bounding box. The search starts at the text's
    // top margin and stops 10 px above the cell's bottom.
    for (int y = cell.top() + foot; y <= cell.bottom() - 10; ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            if (qGray(shown.pixel(x, y)) > 150)
                name |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!name.isEmpty());
    const int left = name.left() - cell.left();
    const int right = cell.right() - name.right();
    const QString room = QString("%1 px left, %2 px right").arg(left).arg(right);
    QVERIFY2(right >= 4, qPrintable(room));
    // The room on the two sides may differ by at most 2 px: 10 px left with 11 px right passes, 10
    // px left with 13 px right fails.
    QVERIFY2(qAbs(left - right) <= 2, qPrintable(room));
}

QTEST_MAIN(TestMediaPages)

namespace {

// Strong blue with little red or green: the square's colour, whatever lies around it.
bool isBlue(QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60; }

// The box around the blue pixels of a picture.
QRect blueBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isBlue(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

// A chat's stickers (a blue square on a transparent canvas, one still, one
// moving) in the stickers page of a scanned backup: each row's thumbnail is
// transparent around the square, so that the view shows its own background
// there, never the colour the transparent pixels hide.
void TestMediaPages::stickersShowOverTheViewsBackground()
{
    // The sticker files come from the media fixtures and are read whole into strings for
    // writeAndScanStickers.
    MediaFixtures media;
    REQUIRE_MEDIA_FIXTURES(media);
    QFile still(media.path("sticker.webp"));
    QFile moving(media.path("sticker-moving.webp"));
    QVERIFY(still.open(QIODevice::ReadOnly) && moving.open(QIODevice::ReadOnly));
    QScanManager scanner;
    // ParseRecorder collects the nodes the scanner's file object produces; nodesOf then picks out
    // the sticker category.
    ParseRecorder nodes(scanner.scanFileObject());
    // The page goes before the nodes it shows.
    const auto dropPage = qScopeGuard([this] { m_page.reset(); });
    QString error;
    QVERIFY2(ScannedBackup::writeAndScanStickers(scanner, m_work.filePath("stickers"), still.readAll().toStdString(),
                                                 moving.readAll().toStdString(), error),
             qPrintable(error));
    const QList<QTreeNode*> stickers = nodes.nodesOf(kStickers);
    QCOMPARE(stickers.size(), 2);
    QBaseMediaWgt* page = newPage(kStickers);
    scan(stickers);
    for (QTreeNode* sticker : stickers)
        WAIT_FOR(hasPicture(sticker));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = page->sortModel()->index(row, 0);
        const QImage thumbnail
            = page->imageRegistry()->image(index.data(Qt::DecorationRole).toString().mid(2).toULongLong(nullptr, 16));
        QVERIFY(!thumbnail.isNull());
        // The thumbnail needs an alpha channel, or its transparent area could not let the view's
        // background through.
        QVERIFY2(thumbnail.hasAlphaChannel(), qPrintable(QString::number(row)));
    }
    // The view as it is painted: each blue square sits in its thumbnail's
    // transparent margin, which shows what lies around the thumbnail.
    WAIT_FOR(!blueBox(page->grab().toImage()).isEmpty());
    const QImage shown = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int squares = 0;
    for (int row = 0; row < 2; ++row) {
        const QRect cell = page->listView()->visualRect(page->sortModel()->index(row, 0))
                               .translated(page->listView()->viewport()->mapTo(page, QPoint(0, 0)));
        const QRect square = blueBox(shown.copy(cell)).translated(cell.topLeft());
        // A cell with no blue is skipped here, but the final count still requires both squares to
        // have been found.
        if (square.isEmpty())
            continue;
        ++squares;
        // A quarter of the sticker's side around its square is transparent.
        const int margin = square.width() / 2;
        const QPoint inside(square.left() - margin / 2, square.center().y());
        const QPoint outside(square.left() - margin - 3, square.center().y());
        QCOMPARE(shown.pixel(inside), shown.pixel(outside));
    }
    QCOMPARE(squares, 2);
}

#include "tst_mediapages.moc"
