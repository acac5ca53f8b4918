// The drawing steps every item delegate shares: image fitting, rounded
// corners, row background and frames, and how an item names its image.

#include "DelegateFixtures.h"
#include "HostileMedia.h"
#include "QBaseIconListDelegate.h"
#include "QTKBaseStyleDelegate.h"
#include "QTKViewImageRegistry.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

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

QImage canvas(QSize size = QSize(60, 60))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(kCanvas);
    return image;
}

bool near(QColor actual, QColor expected, int tolerance = 12)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QStyleOptionViewItem itemOption(QRect rect, QStyle::State state = QStyle::State_Enabled)
{
    QStyleOptionViewItem option;
    option.rect = rect;
    option.state = state;
    return option;
}

} // namespace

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
};

void TestDrawDelegate::fitsImageByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("expected");

    // The rect is (10, 10, 40 x 40) on a grey image background.
    QTest::newRow("natural: left band") << 0 << QPoint(11, 12) << kRed;
    QTest::newRow("natural: middle band") << 0 << QPoint(20, 15) << kGreen;
    QTest::newRow("natural: below the picture") << 0 << QPoint(30, 30) << kGrey;
    QTest::newRow("stretch: left") << 1 << QPoint(13, 30) << kRed;
    QTest::newRow("stretch: middle") << 1 << QPoint(30, 30) << kGreen;
    QTest::newRow("stretch: right") << 1 << QPoint(46, 30) << kBlue;
    QTest::newRow("fit: band above") << 2 << QPoint(30, 14) << kGrey;
    QTest::newRow("fit: left") << 2 << QPoint(13, 30) << kRed;
    QTest::newRow("fit: right") << 2 << QPoint(46, 30) << kBlue;
    QTest::newRow("crop: left edge is the centre") << 3 << QPoint(12, 30) << kGreen;
    QTest::newRow("crop: right edge is the centre") << 3 << QPoint(47, 30) << kGreen;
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
    QCOMPARE(target.pixelColor(5, 5), kCanvas);
}

void TestDrawDelegate::zeroSizedRectDrawsNothing()
{
    ImageDrawInfo info;
    info.bgShow = true;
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
    QCOMPARE(untouched, canvas());

    // Background first, then the tint over it.
    info.bgShow = true;
    info.fgColor = QColor(0, 0, 255, 128);
    QImage filled = canvas();
    {
        QPainter painter(&filled);
        QTKViewDrawDelegate::drawViewImage(&painter, &none, QRect(10, 10, 40, 40), QTKViewDrawDelegate::DrawFit, &info);
    }
    QVERIFY(near(filled.pixelColor(30, 30), QColor(64, 64, 191), 3));
    QCOMPARE(filled.pixelColor(5, 5), kCanvas);
}

void TestDrawDelegate::roundsImageCorners()
{
    const QColor corner(255, 0, 255);
    ImageDrawInfo info;
    info.radius = 8;
    info.cornerColor = corner;

    info.cornerByImage = true;
    QImage overlaid = canvas();
    QImage picture = bandedPicture();
    {
        QPainter painter(&overlaid);
        QTKViewDrawDelegate::drawViewImage(&painter, &picture, QRect(10, 10, 40, 40), QTKViewDrawDelegate::DrawCrop, &info);
    }
    QVERIFY(near(overlaid.pixelColor(10, 10), corner));
    QVERIFY(near(overlaid.pixelColor(49, 49), corner));
    QVERIFY(near(overlaid.pixelColor(30, 30), kGreen));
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
    QVERIFY(QDir::setCurrent(folder.path()));

    auto* registry = new QTKViewImageRegistry;
    QImage registered(8, 6, QImage::Format_ARGB32);
    registered.fill(kBlue);
    const quint64 id = registry->addImage(registered);

    ChunkTableModel model(1);
    QTKBaseStyleDelegate delegate;
    delegate.setImageRegistry(registry);
    const QModelIndex index = model.index(0, 0);
    auto imageFor = [&](const QString& text) {
        model.row(0).decoration = text;
        return delegate.getDrawImage(index);
    };

    QCOMPARE(imageFor(QTKViewImageRegistry::sourceText(id)), registered);
    QVERIFY(imageFor(QStringLiteral("0x7ffd5a3c1000")).isNull());
    QVERIFY(imageFor(QStringLiteral("0xbeef")).isNull());
    QCOMPARE(imageFor(QStringLiteral("0x0")).size(), QSize(40, 20));
    QCOMPARE(imageFor(QStringLiteral("0xcafe.png")).size(), QSize(40, 20));
    QVERIFY(imageFor(QStringLiteral("0xmissing.png")).isNull());
    QVERIFY(imageFor(QString()).isNull());
    QCOMPARE(imageFor(folder.filePath("0x0")).size(), QSize(40, 20));
    // A file from a backup declaring a huge picture is refused, not decoded whole.
    REQUIRE_HOSTILE_MEDIA();
    QVERIFY(imageFor(QFile::decodeName(hostileMedia("picture-huge.png"))).isNull());

    // A page that drops its registry leaves its rows without pictures.
    delete registry;
    QVERIFY(imageFor(QTKViewImageRegistry::sourceText(id)).isNull());
    QVERIFY(delegate.getDrawImage(QModelIndex()).isNull());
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
        QCOMPARE(target.pixelColor(30, 2), kCanvas);
    }
}

void TestDrawDelegate::storesMarginsAsSixteenBits()
{
    QTKBaseStyleDelegate delegate;
    delegate.setImageMargins(70000, -40000, 3, -4);
    QCOMPARE(delegate.ImageMargins(), QMargins(70000 - 65536, -40000 + 65536, 3, -4));
}

QTEST_MAIN(TestDrawDelegate)
#include "tst_drawdelegate.moc"
