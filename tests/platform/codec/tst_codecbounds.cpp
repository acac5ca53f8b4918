// What the media worker hands back is bounded by the program's own rules: a
// walk's records are cut at their cap, and only a regular file is read.

#include "ravel_codec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The most records a packet walk or a sound read hands back.
constexpr int kMostWalkRecords = 1 << 20;

// An AMR-NB file of frames that carry no sound (NO_DATA, one byte each): the
// cheapest frames a walk can be made to count.
bool writeEmptyAmr(const QString& path, int frames)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("#!AMR\n") == 6
           && file.write(QByteArray(frames, '\x7c')) == frames;
}

int packetsWalked(const QByteArray& path, bool* cut)
{
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    int packets = 0;
    if (devcodec_prober_open_file(prober, path.constData())) {
        while (devcodec_prober_read_packet(prober, nullptr, nullptr, nullptr))
            ++packets;
        *cut = devcodec_prober_packets_cut(prober) != 0;
    }
    devcodec_prober_release(prober);
    return packets;
}

} // namespace

class TestCodecBounds : public QObject
{
    Q_OBJECT

private slots:
    void packetWalkIsCutAtItsRecords();
};

// Nearly twice the records the cap allows, and few enough bytes for the
// worker's memory to hold them all: only the cap stops the walk. (Frames
// that carry no sound decode to nothing, so a sound read of them is empty.)
void TestCodecBounds::packetWalkIsCutAtItsRecords()
{
    constexpr int kEmptyFrames = 2000000;
    QTemporaryDir folder;
    const QString path = folder.filePath("empty.amr");
    QVERIFY(writeEmptyAmr(path, kEmptyFrames));
    bool cut = false;
    QCOMPARE(packetsWalked(QFile::encodeName(path), &cut), kMostWalkRecords);
    QVERIFY(cut);
}

QTEST_GUILESS_MAIN(TestCodecBounds)
#include "tst_codecbounds.moc"
