/*
 * Tests QAudioDataWidget and TransData: how samples become per-bar levels, the bar and row layout
 * in both draw styles, the pixels of bars, peaks and a level line, peak gravity, the half-rate cut
 * of a block, the logo, and timer redraws. Each widget test builds a PCM block, feeds it through
 * setAudioData and then grabs the widget to read its pixels.
 */
#include "QAudioDataWidget.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <vector>

namespace {

// A PCM block as the codec hands it out: a 44-byte header and the samples.
QByteArray pcmBlock(const std::vector<unsigned short>& samples)
{
    // 40 zero bytes, then the 4-byte little-endian data size at offset 40. For 16 samples the size
    // is 32.
    QByteArray block(40, '\0');
    uchar size[4];
    qToLittleEndian(quint32(samples.size() * 2), size);
    block.append(reinterpret_cast<const char*>(size), 4);
    for (unsigned short sample : samples) {
        uchar le[2];
        qToLittleEndian(sample, le);
        block.append(reinterpret_cast<const char*>(le), 2);
    }
    return block;
}

// Shown, so that the resize that restarts the levels is behind us.
bool showAt(QAudioDataWidget& widget, int width, int height)
{
    widget.resize(width, height);
    widget.show();
    return QTest::qWaitForWindowExposed(&widget);
}

void feed(QAudioDataWidget& widget, QByteArray block, int halfRate = 8000)
{
    // The block is taken by value, so data() hands out a writable buffer that belongs to this
    // copy.
    widget.setAudioData(reinterpret_cast<unsigned char*>(block.data()), halfRate);
}

// On a 40 px wide widget these bars give 8 bars, with bar i covering x 5i to 5i+3. Blocks are 2 px
// high with a 1 px gap.
AudioDataAttribute barLook()
{
    AudioDataAttribute look;
    look.barWidth = 4;
    look.barSpacing = 1;
    look.heightScale = 2;
    look.blockGap = 1;
    look.barColor = Qt::red;
    look.peakColor = Qt::green;
    return look;
}

} // namespace

class tst_AudioDataWidget : public QObject
{
    Q_OBJECT

private slots:
    void levelConversion_data();
    void levelConversion();
    void layout_data();
    void layout();
    void barsOfBlocks();
    void levelLine();
    void nullBlockClearsTheMeter();
    void peaksFallWithGravity();
    void halfRateShortensTheBlock();
    void logoAndBackground();
    void refreshRedrawsTheLastLevels();
};

void tst_AudioDataWidget::levelConversion_data()
{
    QTest::addColumn<QVector<unsigned short>>("samples");
    QTest::addColumn<int>("bars");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("silenceCheck");
    QTest::addColumn<QVector<unsigned int>>("levels");
    QTest::addColumn<bool>("silent");
    // 2 bars over 4 samples average pairs: (2+4)/2 = 3 and (10+20)/2 = 15. Scale 0 leaves the
    // means unscaled.
    QTest::newRow("means per bar") << QVector<unsigned short>{2, 4, 10, 20} << 2 << 0 << false
                                   << QVector<unsigned int>{3, 15} << false;
    // With 8 rows a mean maps to mean*8/65536, rounded down: 65535 gives 7 and 32768 gives 4.
    QTest::newRow("scaled to rows") << QVector<unsigned short>{65535, 65535, 32768, 32768} << 2 << 8 << false
                                    << QVector<unsigned int>{7, 4} << false;
    // With more bars than samples, each sample fills two bars.
    QTest::newRow("more bars than samples") << QVector<unsigned short>{100, 300} << 4 << 0 << false
                                            << QVector<unsigned int>{100, 100, 300, 300} << false;
    QTest::newRow("zeros are silent") << QVector<unsigned short>{0, 0, 0, 0} << 2 << 0 << false
                                      << QVector<unsigned int>{0, 0} << true;
    // Silence is judged against the first sample, 500; here 510 and 490 both lie 10 away. The
    // means are 505 and (490+505)/2 = 497.
    QTest::newRow("within 10 of the first is silent")
        << QVector<unsigned short>{500, 510, 490, 505} << 2 << 0 << true << QVector<unsigned int>{505, 497} << true;
    // 489 lies 11 from 500, so the block counts as sound even though the levels are the same.
    QTest::newRow("11 away is sound") << QVector<unsigned short>{500, 510, 489, 505} << 2 << 0 << true
                                      << QVector<unsigned int>{505, 497} << false;
    QTest::newRow("no samples") << QVector<unsigned short>{} << 2 << 8 << true << QVector<unsigned int>{0, 0}
                                << true;
}

void tst_AudioDataWidget::levelConversion()
{
    QFETCH(QVector<unsigned short>, samples);
    QFETCH(int, bars);
    QFETCH(int, scale);
    QFETCH(bool, silenceCheck);
    QFETCH(QVector<unsigned int>, levels);
    QFETCH(bool, silent);
    // Filled with 999, so every expected entry must actually have been written.
    QVector<unsigned int> out(bars, 999);
    QCOMPARE(TransData(samples.constData(), samples.size(), out.data(), bars, scale, silenceCheck), silent);
    QCOMPARE(out, levels);
    // With 0 bars the call reports silence, whatever the samples are.
    QVERIFY(TransData(samples.constData(), samples.size(), out.data(), 0, scale, silenceCheck));
}

void tst_AudioDataWidget::layout_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("bars");
    QTest::addColumn<int>("rows");
    // 100 x 50 pixels, bars 5 wide and 4 apart, blocks 3 high and 2 apart.
    QTest::newRow("level bars") << 0 << 11 << 10;
    // The line style leaves out spacing and gap: 100/5 = 20 bars and 50/3 = 16 rows.
    QTest::newRow("level line: one bar per bar width") << 1 << 20 << 16;
}

void tst_AudioDataWidget::layout()
{
    QFETCH(int, style);
    QFETCH(int, bars);
    QFETCH(int, rows);
    AudioDataAttribute look;
    look.drawStyle = style;
    look.barWidth = 5;
    look.barSpacing = 4;
    look.heightScale = 3;
    look.blockGap = 2;
    QAudioDataWidget widget(nullptr, &look);
    QVERIFY(showAt(widget, 100, 50));
    QCOMPARE(widget.barCount(), bars);
    QCOMPARE(widget.blockRows(), rows);
    // One level is kept per bar.
    QCOMPARE(widget.levels().size(), bars);
}

void tst_AudioDataWidget::barsOfBlocks()
{
    AudioDataAttribute look = barLook();
    look.showPeak = true;
    QAudioDataWidget widget(nullptr, &look);
    widget.setBackgroundColor(Qt::black);
    QVERIFY(showAt(widget, 40, 20));
    // 7 rows; full scale gives 6 blocks, half scale 3.
    std::vector<unsigned short> samples(16, 65535);
    // Samples 0 to 7 fill the first four bars at full scale; samples 8 to 15 fill the last four at
    // half scale.
    std::fill(samples.begin() + 8, samples.end(), 32768);
    feed(widget, pcmBlock(samples));
    QCOMPARE(widget.blockRows(), 7);
    const QImage image = widget.grab().toImage();
    const QColor red(Qt::red), black(Qt::black), green(Qt::green);
    QCOMPARE(image.pixelColor(1, 18), red);   // lowest block of the first bar
    QCOMPARE(image.pixelColor(1, 2), red);    // its sixth block
    QCOMPARE(image.pixelColor(1, 4), black);  // the gap between blocks
    QCOMPARE(image.pixelColor(4, 18), black); // the gap between bars
    QCOMPARE(image.pixelColor(1, 1), green);  // peak mark above 6 blocks: 17 pixels high
    QCOMPARE(image.pixelColor(1, 0), black);
    QCOMPARE(image.pixelColor(36, 11), red);  // third block of the last bar
    QCOMPARE(image.pixelColor(36, 8), black);
    // Peaks are counted in pixels: 17 for the full bars and 8 for the half ones.
    QCOMPARE(widget.peaks().first(), 17);
    QCOMPARE(widget.peaks().last(), 8);
}

void tst_AudioDataWidget::levelLine()
{
    AudioDataAttribute look;
    look.drawStyle = QAudioDataWidget::kStyleLine;
    look.barWidth = 2;
    look.barSpacing = 7;
    look.barColor = Qt::blue;
    QAudioDataWidget widget(nullptr, &look);
    widget.setBackgroundColor(Qt::white);
    QVERIFY(showAt(widget, 40, 20));
    // 20 rows; half scale gives level 10, drawn 10 pixels above the baseline.
    feed(widget, pcmBlock(std::vector<unsigned short>(40, 32768)));
    const QImage image = widget.grab().toImage();
    QCOMPARE(image.pixelColor(20, 9), QColor(Qt::blue));
    // Rows 15 and 3 stay white, so a line is drawn rather than a filled bar.
    QCOMPARE(image.pixelColor(20, 15), QColor(Qt::white));
    QCOMPARE(image.pixelColor(20, 3), QColor(Qt::white));
}

void tst_AudioDataWidget::nullBlockClearsTheMeter()
{
    AudioDataAttribute look = barLook();
    look.showPeak = true;
    QAudioDataWidget widget(nullptr, &look);
    widget.setBackgroundColor(Qt::black);
    QVERIFY(showAt(widget, 40, 20));
    feed(widget, pcmBlock(std::vector<unsigned short>(16, 65535)));
    // A null block with rate 0 zeroes the peaks and leaves only the background.
    widget.setAudioData(nullptr, 0);
    QVERIFY(std::all_of(widget.peaks().begin(), widget.peaks().end(), [](int peak) { return peak == 0; }));
    QImage empty(widget.size(), QImage::Format_RGB32);
    empty.fill(Qt::black);
    // The grab is converted to RGB32 so its format matches the black reference image.
    QCOMPARE(widget.grab().toImage().convertToFormat(QImage::Format_RGB32), empty);
}

void tst_AudioDataWidget::peaksFallWithGravity()
{
    AudioDataAttribute look;
    look.showPeak = true;
    look.peakGravity = 1;
    QAudioDataWidget widget(nullptr, &look);
    QVERIFY(showAt(widget, 4, 100));
    feed(widget, pcmBlock(std::vector<unsigned short>(4, 65535)));
    // A full-scale block on a 100 px high widget puts the first peak on row 99.
    QCOMPARE(widget.peaks().first(), 99);
    QList<int> falls;
    int last = 99;
    // Each silent block lowers the peak. The drops stay 0 for two blocks and then grow, for a
    // total fall of 16 over seven blocks.
    for (int step = 0; step < 7; ++step) {
        feed(widget, pcmBlock(std::vector<unsigned short>(4, 0)));
        falls << last - widget.peaks().first();
        last = widget.peaks().first();
    }
    QCOMPARE(falls, QList<int>({0, 0, 1, 2, 3, 4, 6}));
}

void tst_AudioDataWidget::halfRateShortensTheBlock()
{
    AudioDataAttribute look;
    QAudioDataWidget widget(nullptr, &look);
    QVERIFY(showAt(widget, 2, 100));
    // At a half rate of 32000 only the first half of the samples counts.
    std::vector<unsigned short> samples(8, 0);
    std::fill(samples.begin() + 4, samples.end(), 65535);
    feed(widget, pcmBlock(samples), 32000);
    // At 32000 only the four zero samples are read, so both bars are 0.
    QCOMPARE(widget.levels(), QVector<unsigned int>({0, 0}));
    feed(widget, pcmBlock(samples), 8000);
    // At 8000 all eight samples count: the zero half gives 0 and the full half gives the top row,
    // 99.
    QCOMPARE(widget.levels(), QVector<unsigned int>({0, 99}));
}

void tst_AudioDataWidget::logoAndBackground()
{
    QTemporaryDir folder;
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QVERIFY(logo.save(folder.filePath("logo.png")));
    AudioDataAttribute look;
    QAudioDataWidget widget(nullptr, &look);
    // The widget is never shown; grab() paints it all the same.
    widget.resize(40, 20);
    widget.setBackgroundColor(Qt::black);
    // The checks below expect black around the logo even after an invalid colour follows the
    // black.
    widget.setBackgroundColor(QColor());
    widget.setAudioLogo(folder.filePath("logo.png"));
    const QImage image = widget.grab().toImage();
    // Shown at half its pixel size, 10 x 5, centred.
    QCOMPARE(image.pixelColor(15, 7), QColor(Qt::red));
    // 10 x 5 centred in 40 x 20 spans x 15 to 24 and y 7 to 11, so x 14, x 25 and y 12 fall
    // outside.
    QCOMPARE(image.pixelColor(24, 11), QColor(Qt::red));
    QCOMPARE(image.pixelColor(14, 7), QColor(Qt::black));
    QCOMPARE(image.pixelColor(25, 12), QColor(Qt::black));
}

void tst_AudioDataWidget::refreshRedrawsTheLastLevels()
{
    AudioDataAttribute look = barLook();
    QAudioDataWidget widget(nullptr, &look);
    widget.setBackgroundColor(Qt::black);
    QVERIFY(showAt(widget, 40, 20));
    feed(widget, pcmBlock(std::vector<unsigned short>(16, 65535)));
    QCOMPARE(widget.grab().toImage().pixelColor(1, 18), QColor(Qt::red));
    // A drawing uses the new levels up; the next one shows the background alone.
    QCOMPARE(widget.grab().toImage().pixelColor(1, 18), QColor(Qt::black));
    // Later than the last drawing, whose interval is 0 ms.
    QTest::qSleep(5);
    // refreshTimer draws the last levels again once the interval has passed.
    widget.refreshTimer();
    QCOMPARE(widget.grab().toImage().pixelColor(1, 18), QColor(Qt::red));
}

QTEST_MAIN(tst_AudioDataWidget)
#include "tst_audiodatawidget.moc"
