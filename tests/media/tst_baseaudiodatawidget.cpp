// The player's level view: the volume wave and the level styles it hands on.

#include "QAudioDataWidget.h"
#include "QBaseAudioDataWidget.h"

#include <QDataStream>
#include <QtTest>

namespace {

// A PCM block as the codec hands it over: 44-byte header, then the samples.
QByteArray pcmBlock(const QVector<quint16>& samples, quint32 rate = 44100)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData(QByteArray(24, '\0').constData(), 24);
    out << rate;
    out.writeRawData(QByteArray(12, '\0').constData(), 12);
    out << quint32(2 * samples.size());
    for (quint16 sample : samples)
        out << sample;
    return block;
}

// Takes the block by value and hands the same bytes to the view each time. The second argument is
// always 22050, whatever rate the header carries.
void feed(QBaseAudioDataWidget& view, QByteArray block, int times)
{
    for (int i = 0; i < times; ++i)
        view.setAudioData(reinterpret_cast<uchar*>(block.data()), 22050);
}

// The record the attachment player gives its level view.
TK_MEDIA_COM::AudioDataAttribute playerWave()
{
    TK_MEDIA_COM::AudioDataAttribute a;
    a.barWidth = 5;
    a.heightScale = 1;
    a.barSpacing = 12;
    a.cornerRadius = -1.0;
    a.drawStyle = TK_MEDIA_COM::DrawVolumeWave;
    a.waveHeight = 120;
    a.waveLogBase = 3;
    a.waveEdgeColor = QColor(0, 0, 255);
    a.waveCentreColor = QColor(177, 251, 255);
    return a;
}

// Counts the pixels in column x whose alpha is above 128, so faint edges drawn at lower alpha are
// not counted.
int opaqueRows(const QImage& picture, int x)
{
    int rows = 0;
    for (int y = 0; y < picture.height(); ++y)
        rows += qAlpha(picture.pixel(x, y)) > 128;
    return rows;
}

} // namespace

class tst_BaseAudioDataWidget : public QObject
{
    Q_OBJECT

private slots:
    void playerRecordGivesA265By120Wave()
    {
        QBaseAudioDataWidget view;
        view.resize(600, 300);
        view.setAudioDataAttribute(playerWave());
        // With the player's record in a 600 by 300 view, the wave picture is pinned to 265 by 120.
        // The last two static calls show that the degenerate inputs give 0 rather than a bar.
        QCOMPARE(view.waveMinimumBar(), 10);
        QCOMPARE(view.wavePictureWidth(), 265);
        QCOMPARE(view.volumeWavePicture().size(), QSize(265, 120));
        QCOMPARE(QBaseAudioDataWidget::getRectWidth(10, 120, 3), 151);
        QCOMPARE(QBaseAudioDataWidget::getArcHeight(0, 120, 265, 3), 120);
        // An offset of 44 gives 40, a third of the full 120. loudnessSetsTheWaveHeight checks a
        // column 42 right of the middle against the same 40, within 8 rows.
        QCOMPARE(QBaseAudioDataWidget::getArcHeight(44, 120, 265, 3), 40);
        QCOMPARE(QBaseAudioDataWidget::getArcHeight(0, 120, 1, 3), 0);
        QCOMPARE(QBaseAudioDataWidget::getRectWidth(10, 1, 3), 0);
    }

    // Loud blocks reach the full height in the middle; the bars shrink outwards.
    void loudnessSetsTheWaveHeight_data()
    {
        QTest::addColumn<quint16>("sample");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("middleRows");
        // Five silent blocks leave no opaque pixel. Twelve full-scale blocks are enough for the
        // smoothed loudness to pass 15000 and fill all 120 rows at the centre.
        QTest::newRow("silence") << quint16(0) << 5 << 0;
        QTest::newRow("full") << quint16(65535) << 12 << 120;
    }

    void loudnessSetsTheWaveHeight()
    {
        QFETCH(quint16, sample);
        QFETCH(int, blocks);
        QFETCH(int, middleRows);
        QBaseAudioDataWidget view;
        view.resize(600, 300);
        view.setAudioDataAttribute(playerWave());
        feed(view, pcmBlock(QVector<quint16>(400, sample)), blocks);
        QVERIFY(view.hasNewData());
        if (middleRows)
            QVERIFY(view.loudness() >= 15000);
        else
            QCOMPARE(view.loudness(), 0u);
        const QImage wave = view.volumeWavePicture();
        // The middle column, 132 of 265, falls on a bar.
        QCOMPARE(opaqueRows(wave, wave.width() / 2), middleRows);
        // Nothing shows between two bars.
        QCOMPARE(opaqueRows(wave, wave.width() / 2 + 7), 0);
        // Forty-two pixels out, the arc has dropped to about a third of the full height.
        if (middleRows)
            QVERIFY(qAbs(opaqueRows(wave, wave.width() / 2 + 42) - 40) <= 8);
    }

    void loudnessFollowsTheBlocksSmoothly()
    {
        QBaseAudioDataWidget view;
        view.setAudioDataAttribute(playerWave());
        feed(view, pcmBlock(QVector<quint16>(100, 10000)), 1);
        // sqrt(10000) * 100 = 10000, of which a fifth comes through at once.
        QVERIFY(qAbs(int(view.loudness()) - 2000) <= 1);
        feed(view, pcmBlock(QVector<quint16>(100, 10000)), 1);
        // Each block moves the loudness a fifth of the way toward the block's value: 2000 + (10000
        // - 2000) / 5 = 3600.
        QVERIFY(qAbs(int(view.loudness()) - 3600) <= 1);
    }

    void blockWithoutSamplesDrawsNoBars()
    {
        QBaseAudioDataWidget view;
        view.resize(600, 300);
        view.setAudioDataAttribute(playerWave());
        feed(view, pcmBlock(QVector<quint16>(100, 65535)), 10);
        // An empty block, whose length field is 0, drops the loudness straight to 0 instead of
        // easing down after ten loud blocks. Column 132, the middle bar, then goes blank.
        feed(view, pcmBlock({}), 1);
        QCOMPARE(view.loudness(), 0u);
        QCOMPARE(opaqueRows(view.volumeWavePicture(), 132), 0);
    }

    void nullBlockClearsTheView()
    {
        QBaseAudioDataWidget view;
        view.setAudioDataAttribute(playerWave());
        feed(view, pcmBlock(QVector<quint16>(100, 9000)), 1);
        QVERIFY(view.hasNewData());
        // A null pointer with size 0 drops the pending-data flag; the painting test shows that it
        // also blanks the wave.
        view.setAudioData(nullptr, 0);
        QVERIFY(!view.hasNewData());
    }

    void narrowViewClipsTheWave()
    {
        QBaseAudioDataWidget view;
        view.resize(200, 300);
        view.setAudioDataAttribute(playerWave());
        // The picture is capped at the view's size: width 200 instead of 265, then height 60
        // instead of 120.
        QCOMPARE(view.volumeWavePicture().size(), QSize(200, 120));
        view.resize(400, 60);
        QCOMPARE(view.volumeWavePicture().height(), 60);
    }

    // The wave stays through repaints until a null block clears it.
    void paintingDrawsTheWaveCentred()
    {
        QBaseAudioDataWidget view;
        view.resize(400, 200);
        view.setAudioDataAttribute(playerWave());
        view.setBackgroundColor(Qt::black);
        feed(view, pcmBlock(QVector<quint16>(400, 65535)), 12);
        // The wave is centred, so in a 200-high view its 120 rows span y 40 to 159. That puts
        // (200, 100) on the middle bar's centre colour and y 20 on the black background.
        const QImage shown = view.grab().toImage();
        QCOMPARE(shown.pixelColor(200, 100).blue(), 255);
        QVERIFY(shown.pixelColor(200, 100).green() > 200);
        QCOMPARE(shown.pixelColor(200, 20), QColor(Qt::black));
        // A second grab with no new block shows the same pixel, so painting does not use up the
        // wave.
        QCOMPARE(view.grab().toImage().pixelColor(200, 100), shown.pixelColor(200, 100));
        view.setAudioData(nullptr, 0);
        QCOMPARE(view.grab().toImage().pixelColor(200, 100), QColor(Qt::black));
    }

    // The level styles hand the blocks on to the level meter, peaks included.
    void levelStylesFeedTheMeter()
    {
        QBaseAudioDataWidget view;
        view.resize(40, 100);
        TK_MEDIA_COM::AudioDataAttribute a;
        a.drawStyle = TK_MEDIA_COM::DrawLevelBars;
        a.barWidth = 4;
        a.barSpacing = 1;
        a.showPeak = true;
        a.peakGravity = 1;
        view.setAudioDataAttribute(a);
        QVERIFY(view.levelMeter());
        // The view is 40 pixels wide and each bar takes 4 + 1 pixels, which gives 8 bars.
        QCOMPARE(view.levelMeter()->barCount(), 8);
        QByteArray loud = pcmBlock(QVector<quint16>(80, 65535));
        view.setAudioData(reinterpret_cast<uchar*>(loud.data()), 22050);
        // peaks().at(0) is the first bar's peak; one full-scale block lifts it above 90 in the
        // 100-high view.
        const int top = view.levelMeter()->peaks().at(0);
        QVERIFY(top > 90);
        QByteArray quiet = pcmBlock(QVector<quint16>(80, 0));
        QList<int> falls;
        int last = top;
        for (int i = 0; i < 7; ++i) {
            view.setAudioData(reinterpret_cast<uchar*>(quiet.data()), 22050);
            falls << last - view.levelMeter()->peaks().at(0);
            last = view.levelMeter()->peaks().at(0);
        }
        // With gravity 1 the peak holds for two quiet blocks, then falls by a growing step on each
        // block.
        QCOMPARE(falls, QList<int>({0, 0, 1, 2, 3, 4, 6}));
        a.drawStyle = TK_MEDIA_COM::DrawLevelLine;
        a.barSpacing = 3;
        view.setAudioDataAttribute(a);
        // The line style forces bar spacing to 0, whatever the record asked for.
        QCOMPARE(view.audioDataAttribute().barSpacing, 0);
        a.drawStyle = TK_MEDIA_COM::DrawVolumeWave;
        view.setAudioDataAttribute(a);
        // Switching back to the wave style removes the meter, so levelMeter() returns null.
        QVERIFY(!view.levelMeter());
    }

    void transDataReportsSilence()
    {
        QVector<quint16> samples(40, 1000);
        samples[30] = 1008;
        unsigned levels[4] = {};
        // Forty samples of 1000 with one at 1008 return true and put 1000 in the first level.
        // Raising that one sample to 1020 makes the call return false. With zero levels and the
        // last flag false, the call still returns true.
        QVERIFY(TK_MEDIA_COM::TransData(samples.data(), samples.size(), levels, 4, 0, true));
        QCOMPARE(levels[0], 1000u);
        samples[30] = 1020;
        QVERIFY(!TK_MEDIA_COM::TransData(samples.data(), samples.size(), levels, 4, 0, true));
        QVERIFY(TK_MEDIA_COM::TransData(samples.data(), samples.size(), levels, 0, 0, false));
    }
};

QTEST_MAIN(tst_BaseAudioDataWidget)
#include "tst_baseaudiodatawidget.moc"
