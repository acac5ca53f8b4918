/*
 * Checks the static drawing helpers on 2x stored pictures, where both destination and source
 * rectangles are given in logical pixels. Plain image and pixmap drawing must agree, nine-slice
 * button backgrounds must keep corners whose size comes from the cell and the target, and the
 * non-nine-slice case must stretch the whole picture. It also checks the rounded-rectangle path
 * and the framed picture builder. Pictures are built in memory with one colour per region and read
 * back pixel by pixel from white canvases.
 */
#include "QBaseImageDraw.h"

#include <QPainter>
#include <QtTest>

namespace {

// Four distinct colours let each nine-slice piece, and the untouched canvas, be told apart after
// drawing.
const QColor kCorner(200, 30, 30);
const QColor kEdge(30, 160, 30);
const QColor kCentre(30, 30, 200);
const QColor kBlank(255, 255, 255);

// A stored (2x) picture of side px pixels with a frame band pixels wide: the
// corners in one colour, the edges in another, the middle in a third.
QImage nineSlicePicture(int px, int band)
{
    QImage image(px, px, QImage::Format_ARGB32);
    const int third = band;
    for (int y = 0; y < px; ++y) {
        for (int x = 0; x < px; ++x) {
            // A pixel in the outer band along both axes is corner, along one axis is edge, and
            // otherwise centre. With px 60 and band 20, columns 0 to 19 and 40 to 59 are side.
            const bool sideX = x < third || x >= px - third;
            const bool sideY = y < third || y >= px - third;
            image.setPixelColor(x, y, sideX && sideY ? kCorner : (sideX || sideY ? kEdge : kCentre));
        }
    }
    return image;
}

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(kBlank);
    return image;
}

// Four quadrants of a 2x picture in four colours.
QImage quadrantPicture()
{
    // 40 stored pixels are 20 logical, so each quadrant is 10 logical pixels wide.
    QImage image(40, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 20, 20, Qt::red);
    painter.fillRect(20, 0, 20, 20, Qt::green);
    painter.fillRect(0, 20, 20, 20, Qt::blue);
    painter.fillRect(20, 20, 20, 20, Qt::yellow);
    return image;
}

} // namespace

class TestImageDraw : public QObject
{
    Q_OBJECT

private slots:
    void drawsStoredPictureAtHalfItsPixelSize()
    {
        QImage picture = quadrantPicture();
        QImage target = canvas(20, 20);
        QPainter painter(&target);
        // The source (0, 0, 20, 20) is logical, so it covers the whole 40-pixel picture.
        QBaseImageDraw::drawImage(painter, QRect(0, 0, 20, 20), QRect(0, 0, 20, 20), picture);
        painter.end();

        // 40 pixels of picture become 20 logical pixels: each quadrant is 10 wide.
        QCOMPARE(target.pixelColor(4, 4), QColor(Qt::red));
        QCOMPARE(target.pixelColor(15, 4), QColor(Qt::green));
        QCOMPARE(target.pixelColor(4, 15), QColor(Qt::blue));
        QCOMPARE(target.pixelColor(15, 15), QColor(Qt::yellow));
    }

    void sourceRectangleIsInLogicalPixels_data()
    {
        QTest::addColumn<QRect>("source");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("top-left cell") << QRect(0, 0, 10, 10) << QColor(Qt::red);
        // The logical rect (10, 0, 10, 10) is stored pixels (20, 0, 20, 20), the green quadrant.
        // The points 1, 5 and 8 sampled below stay off the borders of the 10-pixel target.
        QTest::newRow("top-right cell") << QRect(10, 0, 10, 10) << QColor(Qt::green);
        QTest::newRow("bottom-right cell") << QRect(10, 10, 10, 10) << QColor(Qt::yellow);
    }

    void sourceRectangleIsInLogicalPixels()
    {
        QFETCH(QRect, source);
        QFETCH(QColor, expected);
        QImage picture = quadrantPicture();
        QPixmap pixmap = QPixmap::fromImage(picture);

        QImage viaImage = canvas(10, 10);
        QImage viaPixmap = canvas(10, 10);
        QPainter imagePainter(&viaImage);
        QBaseImageDraw::drawImage(imagePainter, QRect(0, 0, 10, 10), source, picture);
        imagePainter.end();
        QPainter pixmapPainter(&viaPixmap);
        // The pixmap path must give the same colours as the image path for the same rectangles.
        QBaseImageDraw::drawPixmap(pixmapPainter, QRect(0, 0, 10, 10), source, pixmap);
        pixmapPainter.end();

        for (const QPoint& p : {QPoint(1, 1), QPoint(5, 5), QPoint(8, 8)}) {
            QCOMPARE(viaImage.pixelColor(p), expected);
            QCOMPARE(viaPixmap.pixelColor(p), expected);
        }
    }

    void nineSliceKeepsCornersAndStretchesTheRest_data()
    {
        QTest::addColumn<int>("picturePixels");
        QTest::addColumn<QSize>("targetSize");
        QTest::addColumn<int>("corner");
        // The corner is a third of the smaller of cell and target, in logical pixels.
        QTest::newRow("wide target, 60 px cell") << 60 << QSize(200, 60) << 10;
        QTest::newRow("30 wide from a 60 px cell") << 60 << QSize(30, 90) << 10;
        QTest::newRow("target smaller than the cell") << 120 << QSize(45, 45) << 15;
        QTest::newRow("large cell, larger target") << 120 << QSize(300, 150) << 20;
    }

    void nineSliceKeepsCornersAndStretchesTheRest()
    {
        QFETCH(int, picturePixels);
        QFETCH(QSize, targetSize);
        QFETCH(int, corner);
        // A band of corner * 2 stored pixels is exactly corner logical pixels, so the picture's
        // frame matches the expected corner size.
        QImage picture = nineSlicePicture(picturePixels, corner * 2);
        // A 10-pixel white margin around the target shows any spill.
        QImage target = canvas(targetSize.width() + 20, targetSize.height() + 20);
        const QRect r(QPoint(10, 10), targetSize);
        QPainter painter(&target);
        QBaseImageDraw::drawBtnImageBg(painter, r, picture, true);
        painter.end();

        // Well inside each piece, away from the seams that smoothing may blend.
        const int in = corner / 2;
        QCOMPARE(target.pixelColor(r.left() + in, r.top() + in), kCorner);
        QCOMPARE(target.pixelColor(r.right() - in, r.top() + in), kCorner);
        QCOMPARE(target.pixelColor(r.left() + in, r.bottom() - in), kCorner);
        QCOMPARE(target.pixelColor(r.right() - in, r.bottom() - in), kCorner);
        QCOMPARE(target.pixelColor(r.center().x(), r.top() + in), kEdge);
        QCOMPARE(target.pixelColor(r.left() + in, r.center().y()), kEdge);
        QCOMPARE(target.pixelColor(r.right() - in, r.center().y()), kEdge);
        QCOMPARE(target.pixelColor(r.center()), kCentre);
        // Corners keep their size: the pixel just past a corner is already edge.
        QCOMPARE(target.pixelColor(r.left() + corner + 1, r.top() + 1), kEdge);
        // corner + 1 and corner - 2 leave about a pixel on either side of the seam at left +
        // corner.
        QCOMPARE(target.pixelColor(r.left() + corner - 2, r.top() + 1), kCorner);
        // Nothing is drawn outside the target.
        QCOMPARE(target.pixelColor(r.left() - 1, r.top() - 1), kBlank);
        QCOMPARE(target.pixelColor(r.right() + 1, r.bottom() + 1), kBlank);
    }

    void nineSliceSkipsPiecesWithoutExtent()
    {
        // A 3-pixel-high target from a 60 px cell: corners of 1 pixel, a 1-pixel
        // middle row; nothing may spill out of the target rectangle.
        QImage picture = nineSlicePicture(60, 20);
        QImage target = canvas(40, 10);
        QPainter painter(&target);
        // The target spans rows 5 to 7, so rows 4 and 8, checked below, are just outside it. The
        // corner is 3 / 3 = 1.
        QBaseImageDraw::drawBtnImageBg(painter, QRect(5, 5, 30, 3), picture, true);
        painter.end();
        for (int x = 0; x < 40; ++x) {
            QCOMPARE(target.pixelColor(x, 4), kBlank);
            QCOMPARE(target.pixelColor(x, 8), kBlank);
        }
    }

    void withoutNineSliceThePictureIsStretched()
    {
        QImage picture = quadrantPicture();
        QImage target = canvas(100, 50);
        QPainter painter(&target);
        // false stretches the whole picture over the 100 by 50 rect, making each quadrant 50 by
        // 25. So (40, 20) falls in red and (60, 30) in yellow.
        QBaseImageDraw::drawBtnImageBg(painter, QRect(0, 0, 100, 50), picture, false);
        painter.end();
        QCOMPARE(target.pixelColor(40, 20), QColor(Qt::red));
        QCOMPARE(target.pixelColor(60, 20), QColor(Qt::green));
        QCOMPARE(target.pixelColor(40, 30), QColor(Qt::blue));
        QCOMPARE(target.pixelColor(60, 30), QColor(Qt::yellow));
    }

    void roundedPathRadiusIsBoundedByTheShorterSide_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("expected");
        // The bound is half the shorter side, so 40 gives 20. The 31-wide rectangle expects 15,
        // not 15.5.
        QTest::newRow("small radius kept") << QRectF(0, 0, 100, 40) << 4.0 << 4.0;
        QTest::newRow("large radius bounded") << QRectF(0, 0, 100, 40) << 100.0 << 20.0;
        QTest::newRow("tall rectangle") << QRectF(10, 20, 31, 200) << 50.0 << 15.0;
    }

    void roundedPathRadiusIsBoundedByTheShorterSide()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, radius);
        QFETCH(double, expected);
        const QPainterPath path = QBaseImageDraw::GetRoundedRectanglePath(rect, radius);
        // The path starts on the top edge one radius in from the right corner and first runs left
        // to one radius in from the left corner.
        QCOMPARE(QPointF(path.elementAt(0)), QPointF(rect.right() - expected, rect.top()));
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(rect.left() + expected, rect.top()));
        // Ends where it started.
        QCOMPARE(QPointF(path.currentPosition()), QPointF(path.elementAt(0)));
        QVERIFY(path.controlPointRect().contains(rect.center()));
    }

    void framePictureHasFrameFillAndCorners()
    {
        const QRect rect(0, 0, 60, 40);
        // Only the last flag differs. With it the corner pixel (0, 0) is transparent; without it
        // the pixel is blue. The top middle is red and the centre green either way.
        const QImage kept = QBaseImageDraw::createImage(rect, 10, 2, Qt::red, Qt::blue, Qt::green, false);
        const QImage cleared = QBaseImageDraw::createImage(rect, 10, 2, Qt::red, Qt::blue, Qt::green, true);
        QCOMPARE(kept.size(), rect.size());
        QCOMPARE(kept.pixelColor(30, 20), QColor(Qt::green));
        QCOMPARE(kept.pixelColor(30, 0), QColor(Qt::red));
        QCOMPARE(kept.pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(cleared.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(cleared.pixelColor(30, 20), QColor(Qt::green));
    }
};

QTEST_MAIN(TestImageDraw)
#include "tst_imagedraw.moc"
