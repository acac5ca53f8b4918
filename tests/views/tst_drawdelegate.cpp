// The drawing steps every item delegate shares: image fitting, rounded
// corners, row background and frames, and how an item names its image.

#include "DelegateFixtures.h"
#include "EventWait.h"
#include "HostileMedia.h"
#include "QBaseIconListDelegate.h"
#include "QBoundedImageReader.h"
#include "QPictureLoader.h"
#include "QTKBaseStyleDelegate.h"
#include "QTKViewImageRegistry.h"

#include <QAtomicInt>
#include <QDir>
#include <QTableView>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

// Reference colours for pixel checks: kCanvas is the untouched target, and kGrey is the image
// background given through ImageDrawInfo.
const QColor kCanvas(255, 255, 255);
const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);

// 40 x 20 pixels (20 x 10 displayed): a red, a green and a blue band, 10, 20 and 10 pixels wide.
QImage bandedPicture()
{
    QImage picture(40, 20, QImage::Format_ARGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 10, 20, kRed);
    painter.fillRect(10, 0, 20, 20, kGreen);
    painter.fillRect(30, 0, 10, 20, kBlue);
    return picture;
}

// A blank target filled with kCanvas; comparing with a fresh one shows whether anything was drawn.
QImage canvas(QSize size = QSize(60, 60))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(kCanvas);
    return image;
}

// Compares channel by channel within the tolerance, 12 by default, so smoothing at band edges and
// alpha blends still match; alpha itself is ignored.
bool near(QColor actual, QColor expected, int tolerance = 12)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// Waits for the picture loader's "picture in" of a file, its call back once the
// file is read, and gives what it read.
bool waitForPictureIn(const QByteArray& fileName, QImage* picture)
{
    QObject asker;
    bool in = false;
    // take answers true with the picture once it has been read; otherwise it calls back on asker
    // when the read ends, and the loop waits for that call and asks again. If EventWait times out,
    // the function gives false.
    while (!QPictureLoader::shared().take(fileName, QSize(), &asker, [&in] { in = true; }, picture)) {
        if (!EventWait::until([&in] { return in; }, "the picture loader's picture in"))
            return false;
        in = false;
    }
    return true;
}

// Builds the option a delegate paints from; only rect and state are set, and the state is enabled
// by default.
QStyleOptionViewItem itemOption(QRect rect, QStyle::State state = QStyle::State_Enabled)
{
    QStyleOptionViewItem option;
    option.rect = rect;
    option.state = state;
    return option;
}

} // namespace

// Pixel tests for drawViewImage and the style delegates: each paints on a plain image and reads
// colours back at chosen points.
class TestDrawDelegate : public QObject
{
    Q_OBJECT

private slots:
    void fitsImageByMode_data();
    void fitsImageByMode();
    void zeroSizedRectDrawsNothing();
    void nullImageFollowsBackgroundFlag();
    void roundsImageCorners();
    void namesImagesByRegistryOrFile();
    void defaultRowLook();
    void frameFollowsSelectionThenHover();
    void storesMarginsAsSixteenBits();
    void paintsWhilePictureServerIsStopped_data();
    void paintsWhilePictureServerIsStopped();
};

void TestDrawDelegate::fitsImageByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("expected");

    // The rect is (10, 10, 40 x 40) on a grey image background.
    QTest::newRow("natural: left band") << 0 << QPoint(11, 12) << kRed;
    // Natural puts the displayed 20 x 10 at the rect's top-left: red x 10 to 14, green 15 to 24,
    // blue 25 to 29, rows 10 to 19, so (30, 30) falls on the background.
    QTest::newRow("natural: middle band") << 0 << QPoint(20, 15) << kGreen;
    QTest::newRow("natural: below the picture") << 0 << QPoint(30, 30) << kGrey;
    // Stretch fills 40 x 40 and ignores aspect: red x 10 to 19, green 20 to 39, blue 40 to 49.
    QTest::newRow("stretch: left") << 1 << QPoint(13, 30) << kRed;
    QTest::newRow("stretch: middle") << 1 << QPoint(30, 30) << kGreen;
    QTest::newRow("stretch: right") << 1 << QPoint(46, 30) << kBlue;
    // Fit keeps 2:1, giving 40 x 20 centred at y 20 to 39, so y 14 is background.
    QTest::newRow("fit: band above") << 2 << QPoint(30, 14) << kGrey;
    QTest::newRow("fit: left") << 2 << QPoint(13, 30) << kRed;
    QTest::newRow("fit: right") << 2 << QPoint(46, 30) << kBlue;
    // Crop fills the rect keeping aspect, scaled to 80 x 40, and keeps the middle 40 columns (20
    // to 59 of the scaled picture), which are all green.
    QTest::newRow("crop: left edge is the centre") << 3 << QPoint(12, 30) << kGreen;
    QTest::newRow("crop: right edge is the centre") << 3 << QPoint(47, 30) << kGreen;
    // Centred keeps the displayed 20 x 10 size at the rect's centre: x 20 to 39, y 25 to 34, with
    // red at x 20 to 24.
    QTest::newRow("centred: left band") << 4 << QPoint(21, 27) << kRed;
    QTest::newRow("centred: middle") << 4 << QPoint(30, 30) << kGreen;
    QTest::newRow("centred: corner of the rect") << 4 << QPoint(14, 14) << kGrey;
}

void TestDrawDelegate::fitsImageByMode()
{
    QFETCH(int, mode);
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);

    QImage target = canvas();
    QImage picture = bandedPicture();
    ImageDrawInfo info;
    info.bgColor = kGrey;
    {
        QPainter painter(&target);
        QTKViewDrawDelegate::drawViewImage(&painter, &picture, QRect(10, 10, 40, 40),
                                           QTKViewDrawDelegate::drawPhotoType(mode), &info);
    }
    QVERIFY2(near(target.pixelColor(point), expected), qPrintable(target.pixelColor(point).name()));
    // The rect bounds the drawing: (5, 5) lies outside and stays canvas.
    QCOMPARE(target.pixelColor(5, 5), kCanvas);
}

void TestDrawDelegate::zeroSizedRectDrawsNothing()
{
    ImageDrawInfo info;
    info.bgShow = true;
    // A zero width or zero height draws nothing in any of the five modes, even with bgShow set.
    for (QRect rect : {QRect(10, 10, 0, 40), QRect(10, 10, 40, 0)}) {
        for (int mode = 0; mode <= 4; ++mode) {
            QImage target = canvas();
            QImage picture = bandedPicture();
            {
                QPainter painter(&target);
                QTKViewDrawDelegate::drawViewImage(&painter, &picture, rect,
                                                   QTKViewDrawDelegate::drawPhotoType(mode), &info);
            }
            QCOMPARE(target, canvas());
        }
    }
}

void TestDrawDelegate::nullImageFollowsBackgroundFlag()
{
    QImage none;
    ImageDrawInfo info;
    info.bgColor = kGrey;
    QImage untouched = canvas();
    {
        QPainter painter(&untouched);
        QTKViewDrawDelegate::drawViewImage(&painter, &none, QRect(10, 10, 40, 40), QTKViewDrawDelegate::DrawFit, &info);
    }
    // With bgShow false and a null image, nothing is drawn.
    QCOMPARE(untouched, canvas());

    // Background first, then the tint over it.
    info.bgShow = true;
    info.fgColor = QColor(0, 0, 255, 128);
    QImage filled = canvas();
    {
        QPainter painter(&filled);
        QTKViewDrawDelegate::drawViewImage(&painter, &none, QRect(10, 10, 40, 40), QTKViewDrawDelegate::DrawFit, &info);
    }
    // Blue at alpha 128 over grey 128 gives red and green about 128 × 127/255 ≈ 64 and blue about
    // 128 + 64 ≈ 192, within 3 of the expected colour.
    QVERIFY(near(filled.pixelColor(30, 30), QColor(64, 64, 191), 3));
    QCOMPARE(filled.pixelColor(5, 5), kCanvas);
}

void TestDrawDelegate::roundsImageCorners()
{
    const QColor corner(255, 0, 255);
    ImageDrawInfo info;
    info.radius = 8;
    info.cornerColor = corner;

    // cornerByImage set paints the corners over with cornerColor; cleared, it clips them so the
    // target shows through.
    info.cornerByImage = true;
    QImage overlaid = canvas();
    QImage picture = bandedPicture();
    {
        QPainter painter(&overlaid);
        QTKViewDrawDelegate::drawViewImage(&painter, &picture, QRect(10, 10, 40, 40), QTKViewDrawDelegate::DrawCrop, &info);
    }
    // Opposite corners of the 40 x 40 rect, at 10 and 49, fall outside radius 8 and take the
    // corner colour.
    QVERIFY(near(overlaid.pixelColor(10, 10), corner));
    QVERIFY(near(overlaid.pixelColor(49, 49), corner));
    QVERIFY(near(overlaid.pixelColor(30, 30), kGreen));
    // (30, 10) is the middle of the top edge, away from the rounding.
    QVERIFY(near(overlaid.pixelColor(30, 10), kGreen));

    info.cornerByImage = false;
    QImage clipped = canvas();
    {
        QPainter painter(&clipped);
        QTKViewDrawDelegate::drawViewImage(&painter, &picture, QRect(10, 10, 40, 40), QTKViewDrawDelegate::DrawCrop, &info);
    }
    QCOMPARE(clipped.pixelColor(10, 10), kCanvas);
    QVERIFY(near(clipped.pixelColor(30, 30), kGreen));
}

// The decoration text is looked up as a registry id first and otherwise as a file path, relative
// to the current directory.
void TestDrawDelegate::namesImagesByRegistryOrFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Files whose names look like the in-memory form: "0x0" is no id and is
    // read as a file; "0xbeef" is an id and never a file or an address.
    QVERIFY(bandedPicture().save(folder.filePath("0x0"), "PNG"));
    QVERIFY(bandedPicture().save(folder.filePath("0xbeef"), "PNG"));
    QVERIFY(bandedPicture().save(folder.filePath("0xcafe.png")));
    const QString previous = QDir::currentPath();
    // Relative names below resolve in the temporary folder; the old directory is restored at the
    // end.
    QVERIFY(QDir::setCurrent(folder.path()));

    auto* registry = new QTKViewImageRegistry;
    QImage registered(8, 6, QImage::Format_ARGB32);
    registered.fill(kBlue);
    const quint64 id = registry->addImage(registered);

    ChunkTableModel model(1);
    QTKBaseStyleDelegate delegate;
    delegate.setImageRegistry(registry);
    const QModelIndex index = model.index(0, 0);
    QStyleOptionViewItem option;
    // Sets row 0's decoration to text, waits for the loader, then asks the delegate for the image.
    auto imageFor = [&](const QString& text) {
        model.row(0).decoration = text;
        // A file's picture is read away from the paint: it is null until read.
        QImage read;
        // The wait's outcome is discarded; only the delegate's answer is checked.
        static_cast<void>(waitForPictureIn(QFile::encodeName(text), &read));
        return delegate.getDrawImage(option, index);
    };

    // sourceText gives the text form of a registry id, and the delegate returns the registered
    // image itself.
    QCOMPARE(imageFor(QTKViewImageRegistry::sourceText(id)), registered);
    // A hex text that is neither a registered id nor a file in the folder gives a null image.
    QVERIFY(imageFor(QStringLiteral("0x7ffd5a3c1000")).isNull());
    QVERIFY(imageFor(QStringLiteral("0xbeef")).isNull());
    // The file named 0x0 is read at its full 40 x 20.
    QCOMPARE(imageFor(QStringLiteral("0x0")).size(), QSize(40, 20));
    QCOMPARE(imageFor(QStringLiteral("0xcafe.png")).size(), QSize(40, 20));
    // A missing file and an empty text both give null.
    QVERIFY(imageFor(QStringLiteral("0xmissing.png")).isNull());
    QVERIFY(imageFor(QString()).isNull());
    // An absolute path reads the same file.
    QCOMPARE(imageFor(folder.filePath("0x0")).size(), QSize(40, 20));
    // A file from a backup declaring a huge picture is refused, not decoded whole.
    REQUIRE_HOSTILE_MEDIA();
    QVERIFY(imageFor(QFile::decodeName(hostileMedia("picture-huge.png"))).isNull());

    // A page that drops its registry leaves its rows without pictures.
    delete registry;
    // Once the registry is deleted, the same id gives null; an invalid index also gives null.
    QVERIFY(imageFor(QTKViewImageRegistry::sourceText(id)).isNull());
    QVERIFY(delegate.getDrawImage(option, QModelIndex()).isNull());
    QDir::setCurrent(previous);
}

void TestDrawDelegate::defaultRowLook()
{
    ChunkTableModel model(1);
    model.row(0).background = QColor(250, 230, 200);
    model.row(0).text.clear();
    QBaseIconListDelegate delegate;
    const QModelIndex index = model.index(0, 0);

    QImage plain = canvas();
    {
        QPainter painter(&plain);
        // DrawBackground fills with the row's own background, and the default frame leaves even
        // the corner pixel at that colour.
        delegate.DrawBackground(&painter, itemOption(QRect(0, 0, 60, 60)), index);
        delegate.DrawItemFrame(&painter, itemOption(QRect(0, 0, 60, 60)), index);
    }
    QCOMPARE(plain.pixelColor(0, 0), QColor(250, 230, 200));
    QCOMPARE(plain.pixelColor(30, 30), QColor(250, 230, 200));

    QImage selected = canvas();
    {
        QPainter painter(&selected);
        delegate.DrawBackground(&painter, itemOption(QRect(0, 0, 60, 60), QStyle::State_Selected), index);
    }
    // A selected row takes the delegate's selection colour in place of its own background.
    QCOMPARE(selected.pixelColor(30, 30), QColor(135, 135, 135));

    // A transparent selection colour keeps the row's own background.
    delegate.setSelectedBackgroundColor(QColor(0, 0, 0, 0));
    QImage transparentSelection = canvas();
    {
        QPainter painter(&transparentSelection);
        delegate.DrawBackground(&painter, itemOption(QRect(0, 0, 60, 60), QStyle::State_Selected), index);
    }
    QCOMPARE(transparentSelection.pixelColor(30, 30), QColor(250, 230, 200));

    // The view background shows outside the item's rounded corners.
    QTKDrawViewRoundedInfo rounded;
    rounded.radius = 10;
    rounded.cornerColor = QColor(240, 240, 240);
    delegate.setDrawRoundedInfo(rounded);
    QImage roundedRow = canvas();
    {
        QPainter painter(&roundedRow);
        delegate.DrawBackground(&painter, itemOption(QRect(0, 0, 60, 60)), index);
    }
    QCOMPARE(roundedRow.pixelColor(0, 0), QColor(240, 240, 240));
    QCOMPARE(roundedRow.pixelColor(30, 0), QColor(250, 230, 200));
}

void TestDrawDelegate::frameFollowsSelectionThenHover()
{
    ChunkTableModel model(2);
    QBaseIconListDelegate delegate;
    // Frame width 0 means a row that is only selected gets no frame; the 2-pixel hover frame
    // covers x and y 0 to 1 and 58 to 59.
    delegate.setFrameWidth(0);
    delegate.setHoverFrameWidth(2);
    delegate.setHoverFrameColor(kBlue);
    delegate.setHoverRow(0);

    struct Case
    {
        int row;
        QColor edge;
    };
    // Row 0 is selected and hovered: the hover frame. Row 1 is only selected: none.
    for (const Case& c : {Case{0, kBlue}, Case{1, kCanvas}}) {
        QImage target = canvas();
        {
            QPainter painter(&target);
            delegate.DrawItemFrame(&painter, itemOption(QRect(0, 0, 60, 60), QStyle::State_Selected),
                                   model.index(c.row, 0));
        }
        QCOMPARE(target.pixelColor(30, 1), c.edge);
        QCOMPARE(target.pixelColor(58, 30), c.edge);
        // (30, 2) is just inside the hover frame, so it stays canvas in both cases.
        QCOMPARE(target.pixelColor(30, 2), kCanvas);
    }
}

void TestDrawDelegate::storesMarginsAsSixteenBits()
{
    QTKBaseStyleDelegate delegate;
    delegate.setImageMargins(70000, -40000, 3, -4);
    // Margins are kept in 16 signed bits: 70000 wraps to 70000 − 65536 = 4464 and −40000 to −40000
    // + 65536 = 25536, while small values pass through.
    QCOMPARE(delegate.ImageMargins(), QMargins(70000 - 65536, -40000 + 65536, 3, -4));
}

namespace {

// The worker servers of this process (its children), stopped until released:
// a picture asked of them meanwhile has no answer. A watchdog releases them
// after a long while, so a paint that waits for them ends, and says so.
class StoppedServers
{
public:
    // Lists the /proc entries, keeps those whose parent is this process and that are not zombies,
    // then stops each with SIGSTOP.
    StoppedServers()
    {
        const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // The process name in /proc/<pid>/stat is in parentheses and can hold spaces, so
            // fields are split after the last ')': field 0 is the state and field 1 the parent id.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(0) != "Z" && fields.at(1).toInt() == getpid())
                m_servers.push_back(entry.toInt());
        }
        for (const pid_t server : m_servers)
            ::kill(server, SIGSTOP);
        // The watchdog polls every 100 ms, up to 300 times (30 s); if nothing has released the
        // children by then, it claims the release and records that it did.
        m_watchdog = std::thread([this] {
            for (int tenths = 0; tenths < 300 && !m_released.loadAcquire(); ++tenths)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // testAndSetOrdered lets only one of release and the watchdog send SIGCONT.
            if (m_released.testAndSetOrdered(0, 1)) {
                m_byWatchdog.storeRelease(1);
                continueServers();
            }
        });
    }
    ~StoppedServers()
    {
        // Releasing first ends the watchdog's wait early, so join returns promptly and every
        // listed child is continued.
        release();
        m_watchdog.join();
    }
    // Copies are deleted because the watchdog thread captures this.
    StoppedServers(const StoppedServers&) = delete;
    StoppedServers& operator=(const StoppedServers&) = delete;

    bool any() const { return !m_servers.empty(); }
    bool releasedByWatchdog() const { return m_byWatchdog.loadAcquire() == 1; }
    void release()
    {
        if (m_released.testAndSetOrdered(0, 1))
            continueServers();
    }

private:
    void continueServers()
    {
        for (const pid_t server : m_servers)
            ::kill(server, SIGCONT);
    }

    // Child process ids found at construction and signalled on stop and release.
    std::vector<pid_t> m_servers;
    // 0 until release or the watchdog claims the release, then 1.
    QAtomicInt m_released;
    // 1 only when the watchdog, not release, continued the children.
    QAtomicInt m_byWatchdog;
    std::thread m_watchdog;
};

// Counts a widget's paints made once picture is read.
class PaintsWithPicture : public QObject
{
public:
    explicit PaintsWithPicture(const QString& picture)
        : m_picture(picture)
    {
    }
    // Paint events seen while the picture was already read.
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        QImage read;
        // take with no asker and no callback only checks whether the picture is already read.
        if (event->type() == QEvent::Paint && QPictureLoader::shared().take(QFile::encodeName(m_picture), QSize(), nullptr, {}, &read))
            ++count;
        // Returning false lets the paint go on unchanged.
        return false;
    }

private:
    const QString m_picture;
};

} // namespace

void TestDrawDelegate::paintsWhilePictureServerIsStopped_data()
{
    // Either the view is shown and must repaint once the picture is in, or it is deleted before
    // the read ends.
    QTest::addColumn<bool>("deleteView");
    QTest::newRow("the row shows its picture once in") << false;
    QTest::newRow("a view deleted while its picture is read") << true;
}

void TestDrawDelegate::paintsWhilePictureServerIsStopped()
{
    QFETCH(bool, deleteView);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString warmUp = folder.filePath("warm-up.png");
    QVERIFY(bandedPicture().save(warmUp, "PNG"));
    // The picture server runs before it is stopped.
    QVERIFY(!QBoundedImageReader::read(warmUp).isNull());
    QImage blue(80, 80, QImage::Format_RGB32);
    blue.fill(kBlue);
    const QString picture = folder.filePath("blue.png");
    QVERIFY(blue.save(picture, "PNG"));

    ChunkTableModel model(1);
    model.row(0).decoration = picture;
    QTKBaseStyleDelegate delegate;
    delegate.setDrawImageColumn(0);
    delegate.setImageDrawType(QTKViewDrawDelegate::DrawStretch);
    auto* view = new QTableView;
    view->setModel(&model);
    view->setItemDelegate(&delegate);
    view->resize(200, 120);
    view->setColumnWidth(0, 80);
    view->setRowHeight(0, 80);
    const QRect cell = view->visualRect(model.index(0, 0));
    const QPoint middle = cell.center();

    // From here every child process is stopped, so the picture cannot be read until release.
    StoppedServers stopped;
    QVERIFY(stopped.any());
    // grab paints right away; if that paint had blocked on the stopped children, only the watchdog
    // could have ended it, which the next check reports.
    const QImage placeholder = view->viewport()->grab().toImage();
    QVERIFY2(!stopped.releasedByWatchdog(), "the paint waited for the picture server");
    // grab's image is in device pixels, so the logical point is scaled; the cell shows something
    // other than the blue picture.
    QVERIFY(placeholder.pixelColor(middle * placeholder.devicePixelRatio()) != kBlue);
    if (deleteView) {
        delete view;
        QVERIFY2(!stopped.releasedByWatchdog(), "deleting the view waited for the picture server");
        // Releasing after deletion lets the pending read finish for a view that no longer exists.
        stopped.release();
        // The picture comes in for a view that is gone.
        QImage read;
        QVERIFY(waitForPictureIn(QFile::encodeName(picture), &read));
        QCOMPARE(read.size(), QSize(80, 80));
        return;
    }
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // The filter is installed after exposure and before release, so it counts paints once the
    // picture is read.
    PaintsWithPicture paints(picture);
    view->viewport()->installEventFilter(&paints);
    stopped.release();
    // The view repaints by itself once the picture is in.
    WAIT_FOR(paints.count > 0);
    WAIT_FOR_COMPARE(view->viewport()->grab().toImage().pixelColor(middle), kBlue);
    // The view is deleted before the model and delegate on the stack go away.
    delete view;
}

QTEST_MAIN(TestDrawDelegate)
#include "tst_drawdelegate.moc"
