/*
 * Checks the picture tool from outside by running it as a separate process on an SVG written into
 * a temporary folder, then reading back the GIF it writes. One test checks the animation itself:
 * its frame count, its delay and loop count, and one pixel per frame. The other checks that a busy
 * image decodes to exactly the pixels that QSvgRenderer draws from the same source.
 */
#include "EventWait.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the picture tool on an SVG source; empty when it failed.
QString draw(const QTemporaryDir& dir, const QByteArray& svg, const QString& target)
{
    const QString source = dir.filePath(QStringLiteral("source.svg"));
    QFile file(source);
    // A short write counts as a failure, so the tool never runs on a partly written source.
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
        return QString();
    file.close();
    QProcess tool;
    tool.start(QStringLiteral(PARLOWE_PICTUREGEN), {source, dir.filePath(target)});
    // waitForFinished returns false once the deadline passes, so a tool that hangs yields an empty
    // name, just as a non-zero exit code does.
    if (!tool.waitForFinished(EventWait::kDeadlineMs) || tool.exitCode() != 0)
        return QString();
    return dir.filePath(target);
}

QImage rendered(const QByteArray& svg)
{
    QSvgRenderer renderer(svg);
    // RGB32 on a black fill matches the format the decoded GIF is converted to, so QCOMPARE
    // compares like with like.
    QImage image(renderer.defaultSize(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace

class tst_PictureGen : public QObject
{
    Q_OBJECT

private slots:
    // Each cell becomes one frame, shown for the source's delay, looping for ever.
    void animationHasOneFramePerCell()
    {
        QTemporaryDir dir;
        const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>\n"
                               "<!-- parlowe-delay 70 -->\n"
                               "<!-- parlowe-cells\nred\nblue #ff0000=>#0000ff\n-->\n"
                               "<rect width='20' height='10' fill='#ff0000'/></svg>\n";
        const QString gif = draw(dir, svg, QStringLiteral("spin.gif"));
        QVERIFY(!gif.isEmpty());
        QImageReader reader(gif);
        QCOMPARE(reader.format(), QByteArray("gif"));
        QCOMPARE(reader.imageCount(), 2);
        // In QImageReader, -1 means the animation loops for ever.
        QCOMPARE(reader.loopCount(), -1);
        const QImage red = reader.read();
        // The delay is asked for after the first read, so it belongs to the first frame.
        QCOMPARE(reader.nextImageDelay(), 70);
        QCOMPARE(red.size(), QSize(20, 10));
        QCOMPARE(red.pixelColor(5, 5), QColor(255, 0, 0));
        QVERIFY(reader.jumpToNextImage() || reader.canRead());
        QCOMPARE(reader.read().pixelColor(5, 5), QColor(0, 0, 255));
    }

    // A busy frame needs more codes than the table holds, so the encoder starts
    // the table anew on the way; the decoded pixels still equal the drawn ones.
    void busyFrameDecodesToTheDrawnPixels()
    {
        // crispEdges stops antialiasing from blending neighbouring blocks, so the picture holds
        // only the five listed colours.
        QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='160' height='120' shape-rendering='crispEdges'>\n";
        const char* const colours[] = {"#2782e1", "#2fb673", "#f0483e", "#ffffff", "#393939"};
        // A fixed seed makes every run draw the same picture.
        QRandomGenerator random(7);
        // The 2-pixel steps give 80 by 60 blocks, 4800 rects in all.
        for (int y = 0; y < 120; y += 2) {
            for (int x = 0; x < 160; x += 2) {
                svg += QStringLiteral("<rect x='%1' y='%2' width='2' height='2' fill='%3'/>\n")
                           .arg(x).arg(y).arg(QLatin1String(colours[random.bounded(5)])).toUtf8();
            }
        }
        svg += "</svg>\n";
        QTemporaryDir dir;
        const QString gif = draw(dir, svg, QStringLiteral("busy.gif"));
        QVERIFY(!gif.isEmpty());
        QCOMPARE(QImage(gif).convertToFormat(QImage::Format_RGB32), rendered(svg));
    }
};

QTEST_MAIN(tst_PictureGen)
#include "tst_picturegen.moc"
