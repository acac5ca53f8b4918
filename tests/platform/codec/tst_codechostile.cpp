// Hostile attachments through every call of the codec library an attachment
// reaches: each is decoded scaled, refused, or read up to where it stops being
// media, never at the size it declares.

#include "EventWait.h"
#include "HeifFixture.h"
#include "HostileMedia.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "PeakMemory.h"
#include "SpecialFiles.h"
#include "ToneWav.h"
#include "ravel_codec.h"
#include "ravel_codec_tries.h"

#include <libheif/heif.h>
#include <zlib.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include <csignal>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kAudioReaderKind = 2;
// The most pixels the library decodes a picture with.
constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;

struct ProberFree
{
    void operator()(devcodec_prober_t* prober) const { devcodec_prober_release(prober); }
};
using ProberPtr = std::unique_ptr<devcodec_prober_t, ProberFree>;

ProberPtr openProber(const QByteArray& path)
{
    ProberPtr prober(devcodec_prober_create(-1));
    if (!devcodec_prober_open_file(prober.get(), path.constData()))
        return nullptr;
    return prober;
}

void appendBigEndian32(QByteArray* bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->append(char(value >> shift));
}

void appendPngChunk(QByteArray* png, const char* kind, const QByteArray& body)
{
    appendBigEndian32(png, quint32(body.size()));
    const QByteArray typed = QByteArray(kind, 4) + body;
    png->append(typed);
    appendBigEndian32(png, quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

// A black 16-bit RGBA PNG: a small file that decodes to 8 bytes a pixel.
QByteArray deepPng(int width, int height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian32(&header, quint32(width));
    appendBigEndian32(&header, quint32(height));
    header.append("\x10\x06\x00\x00\x00", 5);
    appendPngChunk(&png, "IHDR", header);
    z_stream deflater{};
    deflateInit(&deflater, Z_BEST_COMPRESSION);
    QByteArray row(1 + width * 8, '\0');
    QByteArray data;
    QByteArray out(1 << 16, '\0');
    for (int y = 0; y < height; ++y) {
        deflater.next_in = reinterpret_cast<Bytef*>(row.data());
        deflater.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            deflater.next_out = reinterpret_cast<Bytef*>(out.data());
            deflater.avail_out = uInt(out.size());
            deflate(&deflater, flush);
            data.append(out.constData(), out.size() - int(deflater.avail_out));
        } while (deflater.avail_out == 0);
    }
    deflateEnd(&deflater);
    appendPngChunk(&png, "IDAT", data);
    appendPngChunk(&png, "IEND", QByteArray());
    return png;
}

// The media files of another program keep their bytes behind a header of 24
// bytes, scrambled by a key: the stream reads them as its sub-stream.
constexpr int kKeyHeaderBytes = 24;
constexpr quint32 kScrambleKey = 0x5A3C9E17;

bool writeKeyed(const QString& path, const QByteArray& bytes)
{
    devcodec_stream_t* file = devcodec_stream_create_file(path.toUtf8().constData(), 0);
    if (!file)
        return false;
    const bool header = devcodec_stream_write(file, QByteArray(kKeyHeaderBytes, 'h').constData(), kKeyHeaderBytes)
        == kKeyHeaderBytes;
    devcodec_stream_t* body = devcodec_stream_open_sub(file, kKeyHeaderBytes);
    devcodec_stream_release(file);
    devcodec_stream_set_scramble_key(body, kScrambleKey);
    const bool written = header && devcodec_stream_write(body, bytes.constData(), bytes.size()) == bytes.size();
    devcodec_stream_release(body);
    return written;
}

// The body of a file writeKeyed wrote, as the media layer opens it.
devcodec_stream_t* openKeyed(const QString& path)
{
    devcodec_stream_t* file = devcodec_stream_open_file(path.toUtf8().constData(), 0);
    if (!file)
        return nullptr;
    devcodec_stream_t* body = devcodec_stream_open_sub(file, kKeyHeaderBytes);
    devcodec_stream_release(file);
    devcodec_stream_set_scramble_key(body, kScrambleKey);
    return body;
}

ProberPtr openProberOn(devcodec_stream_t* stream)
{
    ProberPtr prober(devcodec_prober_create(-1));
    if (!stream || !devcodec_prober_open_stream(prober.get(), stream))
        return nullptr;
    return prober;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sound frames an audio reader hands out, and their last end.
int soundFrames(devcodec_stream_t* stream, qint64* end = nullptr)
{
    devcodec_audio_reader_t* reader = devcodec_audio_reader_create(kAudioReaderKind);
    int frames = 0;
    if (stream && devcodec_audio_reader_open_stream(reader, stream, 0, 0, 0, 1)) {
        while (devcodec_audio_frame_t* frame = devcodec_audio_reader_read(reader)) {
            ++frames;
            if (end)
                *end = devcodec_audio_frame_time(frame) + devcodec_audio_frame_duration(frame);
            devcodec_audio_frame_release(frame);
        }
    }
    devcodec_audio_reader_release(reader);
    return frames;
}

// The cores this process may run on: a run held to two of the machine's eight
// gets two.
unsigned usableCores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cores));
    return std::max(1U, std::thread::hardware_concurrency());
}

// Every core kept busy, three times over, by processes spinning until it
// ends: the machine a user's other programs, or a parallel build, make. They
// run in a session of their own, as other programs do, so the scheduler
// shares the machine between them and this test as it would between
// programs, not between this test's own threads (among which the program's
// jobs, at a lower priority, would get almost nothing).
class BusyCores
{
public:
    BusyCores()
    {
        const unsigned spinners = 3 * usableCores();
        m_session = fork();
        if (m_session != 0)
            return;
        // Only calls safe after a fork of a threaded process from here on.
        // Each spinner dies with the one that made it, so a test killed
        // meanwhile leaves none spinning.
        const pid_t test = getppid();
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != test)
            _exit(0);
        setsid();
        for (unsigned at = 1; at < spinners; ++at) {
            const pid_t maker = getpid();
            if (fork() == 0) {
                if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != maker)
                    _exit(0);
                break;
            }
        }
        for (volatile unsigned long turn = 0;; turn = turn + 1) {
        }
    }
    ~BusyCores()
    {
        if (m_session <= 0)
            return;
        kill(-m_session, SIGKILL);
        waitpid(m_session, nullptr, 0);
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    pid_t m_session = -1;
};

// The file as the export writes a HEIC photo, a JPEG made in a worker: its
// picture's size (empty when refused, 0 x 0 when what came is no JPEG), and
// the memory this process took meanwhile beyond what it held before, in kB.
QSize jpegOf(const QByteArray& file, long* grewKilobytes)
{
    const int descriptor = open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return QSize();
    int jpeg = -1;
    *grewKilobytes = PeakMemory::grewDuring([&] { jpeg = devcodec_image_jpeg(descriptor, kMaxPicturePixels); });
    close(descriptor);
    QFile bytes;
    if (jpeg < 0 || !bytes.open(jpeg, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QSize();
    QImageReader reader(&bytes, "jpeg");
    reader.setAutoTransform(false);
    return reader.size().isValid() ? reader.size() : QSize(0, 0);
}

int packetCount(devcodec_prober_t* prober)
{
    int packets = 0;
    while (devcodec_prober_read_packet(prober, nullptr, nullptr, nullptr))
        ++packets;
    return packets;
}

} // namespace

class TestCodecHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workerIsConfined_data();
    void workerIsConfined();
    void controlsReadOnABusyMachine();
    void picturesDecodeInTheWorker_data();
    void picturesDecodeInTheWorker();
    void walksRunInTheWorker();
    void keyedFileReadsAsPlain_data();
    void keyedFileReadsAsPlain();
    void onlyRegularFilesOpen_data();
    void onlyRegularFilesOpen();
    void picturesAreScaledOrRefused_data();
    void picturesAreScaledOrRefused();
    void phoneVideosHaveThumbnails_data();
    void phoneVideosHaveThumbnails();
    void gridTileByTileMatchesWholeDecode_data();
    void gridTileByTileMatchesWholeDecode();
    void readingStopsWhereTheMediaStops_data();
    void readingStopsWhereTheMediaStops();
    void playerOpensOrRefusesAndCloses_data();
    void playerOpensOrRefusesAndCloses();
    void coverBeforeZerosIsKept();
    void declaredCostsStayBounded_data();
    void declaredCostsStayBounded();
    void heifMetaOverItsBoundsIsRefusedAtOpen_data();
    void heifMetaOverItsBoundsIsRefusedAtOpen();
    void conversionOpensOrRefuses_data();
    void conversionOpensOrRefuses();
    void songGoingOnWithZerosPlaysToItsEnd();
    void wholeFileWalksStopAtTheirBudget();
    void namedScriptsAndFontsAreRegularFilesOnly_data();
    void namedScriptsAndFontsAreRegularFilesOnly();
    void tagWriterOpensNothingAFileNames_data();
    void tagWriterOpensNothingAFileNames();

private:
    // A file of bytes that a test worker's job lies over, kept for the test's run.
    QByteArray liar(const QString& name, const QByteArray& bytes);

    MediaFixtures m_media;
    QTemporaryDir m_liars;
};

QByteArray TestCodecHostile::liar(const QString& name, const QByteArray& bytes)
{
    QFile file(m_liars.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? QFile::encodeName(file.fileName())
                                                                               : QByteArray();
}

void TestCodecHostile::initTestCase()
{
    REQUIRE_HOSTILE_MEDIA();
    // The program's input is a pipe holding a secret, as when a script starts
    // it: no worker started from now on may read it.
    int input[2];
    QVERIFY(pipe(input) == 0);
    QVERIFY(write(input[1], "secret\n", 7) == 7);
    QVERIFY(dup2(input[0], STDIN_FILENO) == STDIN_FILENO);
    close(input[0]);
    close(input[1]);
}

// The limit sets as the library's table gives them: a value raised or
// lowered there fails a row.
struct LimitSet
{
    const char* name;
    const char* shown;
    qint64 addressBytes;
    qint64 cpuMilliseconds;
};

constexpr qint64 kMegabyte = 1024 * 1024;
const LimitSet kLimitSets[] = {
    {"open", "the open's", 256 * kMegabyte, 4000},
    {"player-open", "the player's open", 192 * kMegabyte, 2500},
    {"whole-picture", "a whole picture's", 512 * kMegabyte, 40000},
    {"picture-reader", "the picture reader's", 232 * kMegabyte, 12000},
    {"audio-reader", "the audio reader's", 128 * kMegabyte, 15000},
};

const LimitSet& limitSetNamed(const char* name)
{
    for (const LimitSet& set : kLimitSets) {
        if (qstrcmp(set.name, name) == 0)
            return set;
    }
    return kLimitSets[0];
}

// The CPU timer ends a worker within a tick or two of its budget; CPU time is
// what the worker used, whatever the machine's load. The kernel's account of
// a process's time, which the server reports, strays from the timer's clock:
// 3.3 % of the whole picture's 40 s on a machine loaded twice over, 5.8 %
// at nine times over. A timer set at another limit set's budget (12 s
// against 15 s the nearest) is still outside.
qint64 cpuMarginMilliseconds(qint64 budget)
{
    return 100 + budget / 10;
}
// A worker that ignores that timer is killed by its server, which reads its
// CPU time every 200 ms and allows 200 ms past the budget; the backstop
// (RLIMIT_CPU) would end it at least 800 ms past it.
constexpr qint64 kIgnoredCpuMarginMilliseconds = 600;
// A worker whose CPU time stands still this long is killed.
constexpr qint64 kNoProgressMilliseconds = 3000;
// The cap a trickling try is given.
constexpr qint64 kTrickleCapMilliseconds = 5000;
// The cap a spinning try is given: the longest a request may carry, the
// whole picture's.
constexpr qint64 kSpinCapMilliseconds = 300000;
// A job is killed by its server, which looks every 200 ms and may wait
// seconds for a core on a machine busy many times over (1.3 s late at ten
// times over); still far from the 30 s cap, the end it would meet otherwise.
constexpr qint64 kWallMarginMilliseconds = 3000;
// The address space is taken 1 MB at a time.
constexpr qint64 kAddressMarginBytes = 2 * kMegabyte;

// The media worker a file is opened in first cannot reach a path or the
// network, gain privileges, or spend more than its memory, CPU time and wall
// clock; a worker that crashes costs the program nothing but that file. Both
// servers' jobs load the filter their server built once: a socket is denied by
// it alone (Landlock leaves sockets be). Each limit set's values hold to what
// it promises: a spinning worker ends by its CPU timer at its budget (not its
// RLIMIT_CPU backstop), a sleeping one is killed at its deadline, and one
// taking address space is refused at its limit. A machine too busy to give a
// spinning worker its budget within its cap sees it end at the cap, short of
// its budget. One that ignores its CPU timer is killed by its server soon
// past its budget, whatever the budget: the smallest set's.
void TestCodecHostile::workerIsConfined_data()
{
    QTest::addColumn<QByteArray>("attempt");
    QTest::addColumn<QByteArray>("limits");
    QTest::addColumn<int>("outcome"); // 0 denied, minus the signal that ended the worker
    QTest::addColumn<qint64>("figure"); // the budget, deadline or address space it ends at; 0 for none
    for (const QByteArray& server : {QByteArray(), QByteArray("picture:")}) {
        const char* const in = server.isEmpty() ? "" : ", picture server";
        const QByteArray set = server.isEmpty() ? "open" : "picture-reader";
        QTest::addRow("open a path%s", in) << server + "open-path" << set << 0 << qint64(0);
        QTest::addRow("open a socket%s", in) << server + "socket" << set << 0 << qint64(0);
        QTest::addRow("gain privileges%s", in) << server + "gain-privileges" << set << 0 << qint64(0);
        QTest::addRow("crash%s", in) << server + "crash" << set << -SIGSEGV << qint64(0);
        // How it ended is the server's word, whatever the job wrote.
        QTest::addRow("forge its end past the answer's cap%s", in) << server + "forge-end" << set << -SIGSEGV << qint64(0);
        QTest::addRow("write past its result%s", in) << server + "write-result" << set << -SIGXFSZ << qint64(0);
        // Refused though it reaches no file and no network: only what the
        // jobs call is allowed, each call within its arguments.
        for (const char* attempt : {"signal-parent", "signal-parent-thread", "fork", "fork-by-clone3", "stat-path",
                                    "stat-path-as-descriptor", "statx-path", "map-code", "make-code",
                                    "send-signals", "become-dumpable", "pidfd-open", "pidfd-send-signal",
                                    "process-vm-readv", "process-vm-writev"})
            QTest::addRow("%s%s", attempt, in) << server + attempt << set << 0 << qint64(0);
        // Nothing of the program's: its input and output (the server's are
        // /dev/null), its environment, root's capabilities, a name's status
        // given beside a descriptor (which the kernel follows).
        for (const char* attempt : {"read-input", "write-output", "read-environment", "keep-capabilities",
                                    "stat-path-beside-descriptor", "statx-path-beside-descriptor"})
            QTest::addRow("%s%s", attempt, in) << server + attempt << set << 0 << qint64(0);
        QTest::addRow("spin with the CPU timer's signal ignored%s", in)
            << server + "spin-ignoring-cpu-timer" << QByteArray("player-open") << -SIGKILL
            << limitSetNamed("player-open").cpuMilliseconds;
    }
    // What reaches the server: one job flooding its kept session's socket
    // holds up no other job's end, a job dies with its server (and the next
    // file reads through a new one), and a small file's facts are read no
    // larger than such a file's can be.
    QTest::newRow("sleep beside a flood")
        << QByteArray("sleep-beside-flood") << QByteArray("open") << -SIGKILL << kNoProgressMilliseconds;
    QTest::newRow("outlive its server") << QByteArray("outlive-server") << QByteArray("open") << 0 << qint64(0);
    QTest::newRow("claim facts larger than a small file's")
        << QByteArray("claim-facts") << QByteArray("open") << 0 << qint64(0);
    for (const LimitSet& set : kLimitSets) {
        // The picture reader's jobs run in the picture server.
        const QByteArray server = QByteArray(set.name) == "picture-reader" ? "picture:" : "";
        QTest::addRow("spin past %s CPU budget", set.shown)
            << server + "spin" << QByteArray(set.name) << -SIGXCPU << set.cpuMilliseconds;
        // Asleep is no progress: killed once its CPU time stood still for the
        // window, whatever the set's cap. Working a little every second is
        // progress: only the cap ends it (5 s for the try).
        QTest::addRow("sleep under %s limits", set.shown)
            << server + "sleep" << QByteArray(set.name) << -SIGKILL << kNoProgressMilliseconds;
        QTest::addRow("trickle under %s limits", set.shown)
            << server + "trickle" << QByteArray(set.name) << -SIGKILL << kTrickleCapMilliseconds;
        QTest::addRow("allocate past %s address space", set.shown)
            << server + "allocate" << QByteArray(set.name) << 0 << set.addressBytes;
    }
}

void TestCodecHostile::workerIsConfined()
{
    QFETCH(QByteArray, attempt);
    QFETCH(QByteArray, limits);
    QFETCH(int, outcome);
    QFETCH(qint64, figure);
    REQUIRE_MEDIA_FIXTURES(m_media);
    const QByteArray tried = attempt.mid(attempt.indexOf(':') + 1);
    if (tried == "keep-capabilities" && geteuid() != 0)
        QSKIP("only a job started by root has capabilities to keep");
    devcodec_worker_spent_t spent{};
    devcodec_worker_refused_for_time();
    const int ended = devcodec_worker_try(attempt.constData(), limits.constData(), &spent);
    const bool endedAtSpinCap = tried == "spin" && ended == -SIGKILL;
    if (!endedAtSpinCap)
        QCOMPARE(ended, outcome);
    // Ended for time, the file would be asked again later; at a limit of its
    // content (its CPU budget among them), never.
    QCOMPARE(devcodec_worker_refused_for_time() == 1,
             tried == "sleep" || tried == "trickle" || tried == "sleep-beside-flood" || endedAtSpinCap);
    if (endedAtSpinCap) {
        // Without its CPU limits it would have spun to the cap on a quiet
        // machine too, spending far more than its budget.
        QVERIFY2(spent.wall_ms >= kSpinCapMilliseconds && spent.wall_ms <= kSpinCapMilliseconds + kWallMarginMilliseconds
                     && spent.cpu_ms < figure + cpuMarginMilliseconds(figure),
                 qPrintable(QStringLiteral("killed after %1 ms, %2 ms of CPU").arg(spent.wall_ms).arg(spent.cpu_ms)));
        qInfo("the cap ended it at %lld ms of CPU: the machine gave it less than its budget",
              static_cast<long long>(spent.cpu_ms));
    } else if (tried == "spin") {
        QVERIFY2(spent.cpu_ms >= figure - cpuMarginMilliseconds(figure)
                     && spent.cpu_ms <= figure + cpuMarginMilliseconds(figure),
                 qPrintable(QStringLiteral("ended after %1 ms of CPU").arg(spent.cpu_ms)));
    } else if (tried == "spin-ignoring-cpu-timer") {
        QVERIFY2(spent.cpu_ms >= figure && spent.cpu_ms <= figure + kIgnoredCpuMarginMilliseconds,
                 qPrintable(QStringLiteral("ended after %1 ms of CPU").arg(spent.cpu_ms)));
    } else if (tried == "sleep" || tried == "trickle" || tried == "sleep-beside-flood") {
        QVERIFY2(spent.wall_ms >= figure && spent.wall_ms <= figure + kWallMarginMilliseconds,
                 qPrintable(QStringLiteral("killed after %1 ms").arg(spent.wall_ms)));
    } else if (tried == "allocate") {
        QVERIFY2(spent.address_bytes > figure - kAddressMarginBytes && spent.address_bytes <= figure,
                 qPrintable(QStringLiteral("refused at %1 bytes").arg(spent.address_bytes)));
    }
    // The next file opens in a worker as before.
    QVERIFY(openProber(m_media.utf8("song.mp3")));
}

// A control with a real file's content (a photo's detail, 4K video with
// motion, an hour of speech), read as the program reads it: "" when it reads.
struct Control
{
    const char* file;
    const char* road; // "thumbnail", "jpeg" (the HEIC export), "sound" (its levels)
};

QString readControl(const Control& control)
{
    const QByteArray file = hostileMedia(control.file);
    if (QByteArray(control.road) == "sound") {
        devcodec_stream_t* stream = devcodec_stream_open_file(file.constData(), 0);
        qint64 end = 0;
        const int frames = soundFrames(stream, &end);
        devcodec_stream_release(stream);
        return frames > 0 && end > 3599LL * 1000000 && end < 3601LL * 1000000
            ? QString()
            : QStringLiteral("%1 frames to %2 us").arg(frames).arg(end);
    }
    if (QByteArray(control.road) == "jpeg") {
        long grew = 0;
        return jpegOf(file, &grew).isEmpty() ? QStringLiteral("no JPEG at its own size") : QString();
    }
    const ProberPtr prober = openProber(file);
    if (!prober)
        return QStringLiteral("not opened");
    const int64_t time = devcodec_prober_duration(prober.get()) / 3;
    const QImage thumbnail = proberFrameImage(devcodec_prober_decode_frame(prober.get(), time, 1, 240, 135, 0));
    return thumbnail.size() == QSize(240, 135) ? QString() : QStringLiteral("no thumbnail");
}

// The controls read, all at once, while every core is busy three times over:
// the limits tell a hostile file from a slow machine by what does not depend
// on the machine's load.
void TestCodecHostile::controlsReadOnABusyMachine()
{
    const Control controls[] = {
        {"controls/video-4k-hevc10.mov", "thumbnail"},
        {"controls/video-4k-h264.mp4", "thumbnail"},
        {"controls/photo-48mp.heic", "jpeg"},
        {"controls/photo-48mp-no-thumbnail.heic", "jpeg"},
        {"controls/voice-60min.opus", "sound"},
        {"controls/voice-60min.m4a", "sound"},
    };
    std::vector<QString> failures(std::size(controls));
    {
        const BusyCores busy;
        std::vector<std::thread> readers;
        for (size_t at = 0; at < std::size(controls); ++at)
            readers.emplace_back([&failures, &controls, at] { failures[at] = readControl(controls[at]); });
        for (std::thread& reader : readers)
            reader.join();
    }
    for (size_t at = 0; at < std::size(controls); ++at)
        QVERIFY2(failures[at].isEmpty(),
                 qPrintable(QStringLiteral("%1 (%2): %3").arg(controls[at].file, controls[at].road, failures[at])));
}

// A file's frames are decoded in a worker under its limits, not in the
// program, and so are bytes the program holds (a song's cover goes to the
// worker as a memory file): a small PNG whose pixels take more memory than a
// thumbnail's 256 MB (or than a whole picture's limit) is refused, and the
// program goes on.
void TestCodecHostile::picturesDecodeInTheWorker_data()
{
    QTest::addColumn<QSize>("size");
    // "file", "keyed" (behind a key header, read as a sub-stream) or "memory"
    // (bytes the program holds, as a song's cover)
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<bool>("whole"); // at its own size, as the HEIC export asks
    // 255.9 MB of 16-bit pixels, within the pixel caps, past the thumbnail's memory.
    QTest::newRow("thumbnail of a 16-bit PNG of 5792 x 5792") << QSize(5792, 5792) << QByteArray("file") << false;
    QTest::newRow("the same behind a key header") << QSize(5792, 5792) << QByteArray("keyed") << false;
    QTest::newRow("the same as bytes in memory") << QSize(5792, 5792) << QByteArray("memory") << false;
    // 512 MB of 16-bit pixels, scaled into 256 MB more: past a whole picture's memory.
    QTest::newRow("a 16-bit PNG of 8192 x 8192 at its own size") << QSize(8192, 8192) << QByteArray("file") << true;
}

void TestCodecHostile::picturesDecodeInTheWorker()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, held);
    QFETCH(bool, whole);
    REQUIRE_MEDIA_FIXTURES(m_media);
    QTemporaryDir folder;
    const QString path = folder.filePath("deep.png");
    const QByteArray png = deepPng(size.width(), size.height());
    if (held == "keyed") {
        QVERIFY(writeKeyed(path, png));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
    }
    devcodec_stream_t* stream = held == "keyed" ? openKeyed(path)
        : held == "memory"                      ? devcodec_stream_open_memory(png.constData(), png.size(), 1)
                                                : devcodec_stream_open_file(QFile::encodeName(path).constData(), 0);
    {
        // The open's facts come back; the decode is the worker's, and it is
        // refused. A picture whose declared bytes pass the PNG walk's bound is
        // refused at its open already.
        const ProberPtr prober = openProberOn(stream);
        QVERIFY(prober || whole);
        if (prober) {
            QCOMPARE(QSize(devcodec_prober_width(prober.get()), devcodec_prober_height(prober.get())), size);
            unsigned char* frame = whole ? devcodec_prober_decode_frame(prober.get(), 0, 1, 0, 0, 0)
                                         : devcodec_prober_decode_frame(prober.get(), 0, 1, 240, 180, 0);
            QVERIFY(!frame);
        }
    }
    devcodec_stream_release(stream);
    // The next file's thumbnail is there.
    const ProberPtr next = openProber(m_media.utf8("clip1080.mp4"));
    QVERIFY(next);
    QVERIFY(!proberFrameImage(devcodec_prober_decode_frame(next.get(), 0, 1, 240, 135, 0)).isNull());
}

// A duration's packet walk and an audio reader's sound are read whole in a
// worker, under its limits and its bound on what it hands back: 8 million
// empty AMR frames (11 s and every packet in the program before) come back
// cut or refused, and the next file reads as before.
void TestCodecHostile::walksRunInTheWorker()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    constexpr int kEmptyFrames = 8 * 1000 * 1000;
    constexpr int kMostRecords = 1 << 20;
    QTemporaryDir folder;
    const QString path = folder.filePath("empty.amr");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("#!AMR\n") == 6);
        QVERIFY(file.write(QByteArray(kEmptyFrames, '\x7c')) == kEmptyFrames);
    }
    const QByteArray name = QFile::encodeName(path);
    if (const ProberPtr prober = openProber(name)) {
        const int packets = packetCount(prober.get());
        QVERIFY2(packets <= kMostRecords, qPrintable(QString::number(packets)));
        QVERIFY(packets == 0 || devcodec_prober_packets_cut(prober.get()));
    }
    devcodec_stream_t* stream = devcodec_stream_open_file(name.constData(), 0);
    const int frames = soundFrames(stream);
    devcodec_stream_release(stream);
    QVERIFY2(frames <= kMostRecords, qPrintable(QString::number(frames)));

    const ProberPtr song = openProber(m_media.utf8("song.mp3"));
    QVERIFY(song);
    QVERIFY(packetCount(song.get()) > 0);
    QVERIFY(!devcodec_prober_packets_cut(song.get()));
    devcodec_stream_t* next = devcodec_stream_open_file(m_media.utf8("song.mp3").constData(), 0);
    QVERIFY(soundFrames(next) > 0);
    devcodec_stream_release(next);
}

// A file behind a key header reads through the worker as the same file does
// plain: its facts, thumbnail, packets and sound.
void TestCodecHostile::keyedFileReadsAsPlain_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("HEIC photo with a stored thumbnail") << QString("photo.heic");
    QTest::newRow("clip with sound") << QString("sound2s.mp4");
    QTest::newRow("song with a turned cover") << QString("song-turned.mp3");
    QTest::newRow("sound in chapters") << QString("chapters.mka");
}

void TestCodecHostile::keyedFileReadsAsPlain()
{
    QFETCH(QString, name);
    REQUIRE_MEDIA_FIXTURES(m_media);
    QTemporaryDir folder;
    const QString keyedPath = folder.filePath(name);
    QVERIFY(writeKeyed(keyedPath, fileBytes(m_media.path(name))));
    devcodec_stream_t* plainStream = devcodec_stream_open_file(m_media.utf8(name).constData(), 0);
    devcodec_stream_t* keyedStream = openKeyed(keyedPath);
    {
        const ProberPtr plain = openProberOn(plainStream);
        const ProberPtr keyed = openProberOn(keyedStream);
        QVERIFY(plain && keyed);
        QCOMPARE(QByteArray(devcodec_prober_format_name(keyed.get())),
                 QByteArray(devcodec_prober_format_name(plain.get())));
        QCOMPARE(devcodec_prober_width(keyed.get()), devcodec_prober_width(plain.get()));
        QCOMPARE(devcodec_prober_height(keyed.get()), devcodec_prober_height(plain.get()));
        QCOMPARE(devcodec_prober_duration(keyed.get()), devcodec_prober_duration(plain.get()));
        QCOMPARE(devcodec_prober_chapter_count(keyed.get()), devcodec_prober_chapter_count(plain.get()));
        const devcodec_metadata_t* plainCover = devcodec_prober_metadata(plain.get(), "cover_image");
        const devcodec_metadata_t* keyedCover = devcodec_prober_metadata(keyed.get(), "cover_image");
        QCOMPARE(keyedCover ? devcodec_metadata_length(keyedCover) : -1,
                 plainCover ? devcodec_metadata_length(plainCover) : -1);
        const QImage plainFrame = proberFrameImage(devcodec_prober_decode_frame(plain.get(), 0, 1, 96, 72, 0));
        const QImage keyedFrame = proberFrameImage(devcodec_prober_decode_frame(keyed.get(), 0, 1, 96, 72, 0));
        QCOMPARE(keyedFrame.isNull(), plainFrame.isNull());
        QVERIFY(plainFrame.isNull() || pictureDifference(keyedFrame, plainFrame) == 0);
        QCOMPARE(packetCount(keyed.get()), packetCount(plain.get()));
    }
    qint64 plainEnd = 0;
    qint64 keyedEnd = 0;
    QCOMPARE(soundFrames(keyedStream, &keyedEnd), soundFrames(plainStream, &plainEnd));
    QCOMPARE(keyedEnd, plainEnd);
    devcodec_stream_release(plainStream);
    devcodec_stream_release(keyedStream);
}

// Where an attachment should be, a FIFO, a device, a folder or a link (to a
// file outside the backup) is refused at once, before anything is read, by
// every road that opens a file by its name.
void TestCodecHostile::onlyRegularFilesOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::newRow("a regular file") << "regular.mp3" << true;
    QTest::newRow("a FIFO") << "fifo.mp3" << false;
    QTest::newRow("a FIFO named as a film") << "fifo.mp4" << false;
    QTest::newRow("a link to a file outside") << "link.mp3" << false;
    QTest::newRow("a link to a folder outside") << "folder-link.mp3" << false;
    QTest::newRow("a folder") << "folder.mp3" << false;
    QTest::newRow("a device") << "/dev/zero" << false;
}

void TestCodecHostile::onlyRegularFilesOpen()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    REQUIRE_MEDIA_FIXTURES(m_media);
    QFile song(m_media.path("song.mp3"));
    QVERIFY(song.open(QIODevice::ReadOnly));
    SpecialFiles files(song.readAll(), ".mp3");
    QVERIFY(files.made());
    const QByteArray path = name.startsWith('/') ? QFile::encodeName(name) : files.path(name);
    QVERIFY(::mkfifo(files.path("fifo.mp4").constData(), 0600) == 0);
    files.releaseFifoLater(name.startsWith("fifo") ? name : "fifo.mp3");
    devcodec_stream_t* stream = devcodec_stream_open_file(path.constData(), 0);
    QCOMPARE(stream != nullptr, opens);
    devcodec_stream_release(stream);
    QCOMPARE(openProber(path) != nullptr, opens);
    devcodec_converter_t* converter = devcodec_converter_create(-1);
    devcodec_param_t* param = devcodec_param_create();
    QTemporaryDir output;
    QCOMPARE(devcodec_converter_open_file(converter, path.constData(),
                                          QFile::encodeName(output.filePath("out.mp4")).constData(), "mp4", param)
                 == 1,
             opens);
    devcodec_converter_release(converter);
    devcodec_param_release(param);
    QVERIFY2(!files.fifoWaitedOn(), "a read waited on the FIFO");
}

void TestCodecHostile::picturesAreScaledOrRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("thumbnail"); // of 240 x 180 asked; empty when refused
    QTest::addColumn<bool>("whole"); // the picture at its own size, scaled within the bound

    const QSize none;
    QTest::newRow("HEIC grid of one tile, 16384 x 16384") << hostileMedia("grid-huge.heic") << none << false;
    QTest::newRow("the same with a stored thumbnail")
        << hostileMedia("grid-huge-thumbnail.heic") << QSize(64, 64) << false;
    QTest::newRow("HEIC grid of 65280 tiles") << hostileMedia("grid-many.heic") << none << false;
    // Tiles are counted before any is decoded, whatever the pixels come to.
    QTest::newRow("HEIC grid of 128 x 128 tiles, 8192 x 8192")
        << hostileMedia("grid-tiles-128.heic") << none << false;
    QTest::newRow("HEIC grid of 32 x 32 tiles, 2048 x 2048") << hostileMedia("grid-tiles-32.heic") << none << false;
    QTest::newRow("PNG 16000 x 16000") << hostileMedia("picture-huge.png") << none << false;
    QTest::newRow("JPEG 23000 x 23000") << hostileMedia("picture-huge.jpg") << none << false;
    QTest::newRow("JPEG 12000 x 9000") << hostileMedia("picture-large.jpg") << QSize(240, 180) << true;
    // The zeros are no part of the picture, which is whole before them.
    QTest::newRow("JPEG going on with zeros") << hostileMedia("zeros.jpg") << QSize(240, 180) << true;
    QTest::newRow("JPEG going on with zeros, then a byte") << hostileMedia("zeros-byte.jpg") << QSize(240, 180) << true;
    // The whole derivation is walked before anything is decoded: each tile at
    // the size its stream codes, each grid at its own size, through 'iden'
    // and 'iovl' items and grids of grids.
    QTest::newRow("HEIC grid of 16383 x 16383 whose ispe says 64 x 64")
        << hostileMedia("heif-descriptor-huge.heic") << none << false;
    QTest::newRow("HEIC grid of 2 x 2 tiles of 8192 x 8192") << hostileMedia("heif-big-tiles-2.heic") << none << false;
    QTest::newRow("HEIC grid of 16 x 16 tiles of 8192 x 8192")
        << hostileMedia("heif-big-tiles-16.heic") << none << false;
    QTest::newRow("HEIC tiles coding 8192 x 8192 whose ispe says 64 x 64")
        << hostileMedia("heif-big-tiles-lying.heic") << none << false;
    QTest::newRow("HEIC iden of a grid of 128 x 128 tiles") << hostileMedia("heif-iden-grid-128.heic") << none << false;
    QTest::newRow("HEIC iden of a grid of 32 x 32 tiles") << hostileMedia("heif-iden-grid-32.heic") << none << false;
    QTest::newRow("HEIC grid of 8 x 8 grids of 16 x 16 tiles")
        << hostileMedia("heif-grid-of-grids.heic") << none << false;
    QTest::newRow("HEIC overlay of a grid of 128 x 128 tiles")
        << hostileMedia("heif-overlay-grid.heic") << none << false;
    QTest::newRow("HEIC grid and iden naming each other") << hostileMedia("heif-cycle.heic") << none << false;
    QTest::newRow("HEIC chain of 8 iden items") << hostileMedia("heif-iden-chain-8.heic") << QSize(240, 180) << true;
    QTest::newRow("HEIC chain of 9 iden items") << hostileMedia("heif-iden-chain-9.heic") << none << false;
    QTest::newRow("HEIC naming 100,000 items") << hostileMedia("heif-items-many.heic") << none << false;
    // A phone's 48-megapixel photo: 192 tiles, within every bound; its
    // thumbnail is the one it stores. Without one, a thumbnail would decode
    // every tile (3.4-5.5 s of CPU on this machine), near the open's budget:
    // none, whatever the machine's load.
    QTest::newRow("HEIC photo of 48 megapixels") << hostileMedia("controls/photo-48mp.heic") << QSize(240, 180) << true;
    QTest::newRow("HEIC photo of 48 megapixels without a stored thumbnail")
        << hostileMedia("controls/photo-48mp-no-thumbnail.heic") << QSize() << true;
    // The test worker's jobs crash over it, or answer a JPEG's sides over 64 bytes that are none.
    QTest::newRow("HEIC that crashes its worker") << liar("crash.heic", "parlowe-lie:crash") << none << false;
    QTest::newRow("HEIC whose worker answers no JPEG") << liar("no-jpeg.heic", "parlowe-lie:no-jpeg") << none << false;
}

void TestCodecHostile::picturesAreScaledOrRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, thumbnail);
    QFETCH(bool, whole);
    // As the export writes a HEIC photo: a JPEG of the whole picture, made
    // and held in a worker, never in this process; other pictures are no HEIC.
    long grew = 0;
    const QSize jpeg = jpegOf(file, &grew);
    QCOMPARE(jpeg.isValid(), whole && file.endsWith(".heic"));
    QVERIFY2(grew < 16 * 1024, qPrintable(QString("%1 kB more").arg(grew)));
    const ProberPtr prober = openProber(file);
    if (!prober) {
        QVERIFY(thumbnail.isEmpty() && !whole);
        return;
    }
    const QImage small = proberFrameImage(devcodec_prober_decode_frame(prober.get(), 0, 1, 240, 180, 0));
    QCOMPARE(small.isNull() ? QSize() : small.size(), thumbnail);
    // Its own size, as the HEIC export asks, stays within the decoders' bound
    // and is never a stored thumbnail standing in.
    const QImage native = proberFrameImage(devcodec_prober_decode_frame(prober.get(), 0, 1, 0, 0, 0));
    QCOMPARE(!native.isNull(), whole);
    QVERIFY(qint64(native.width()) * native.height() <= kMaxPicturePixels);
    if (jpeg.isValid())
        QCOMPARE(jpeg, native.size());
}

// A phone's 4K video has its thumbnail under the open's limits: its frames fit
// the memory, and the thumbnail is the key frame nearest a third of the way
// in, one frame's decode.
void TestCodecHostile::phoneVideosHaveThumbnails_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("4K HDR HEVC of 10 bits") << hostileMedia("controls/video-4k-hevc10.mov");
    QTest::newRow("4K H.264") << hostileMedia("controls/video-4k-h264.mp4");
}

void TestCodecHostile::phoneVideosHaveThumbnails()
{
    QFETCH(QByteArray, file);
    const ProberPtr prober = openProber(file);
    QVERIFY(prober);
    // Where the lists take a video's thumbnail: a third of the way in.
    const int64_t time = devcodec_prober_duration(prober.get()) / 3;
    QVERIFY(time > 0);
    const QImage thumbnail = proberFrameImage(devcodec_prober_decode_frame(prober.get(), time, 1, 240, 135, 0));
    QCOMPARE(thumbnail.size(), QSize(240, 135));
}

void TestCodecHostile::gridTileByTileMatchesWholeDecode_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("grid of 3 x 4 tiles cut to 250 x 180") << hostileMedia("controls/grid-plain.heic");
    QTest::newRow("grid turned 90 degrees") << hostileMedia("controls/grid-rotate-90.heic");
    QTest::newRow("grid mirrored by imir axis 0") << hostileMedia("controls/grid-mirror-0.heic");
    QTest::newRow("grid turned 270 degrees, then mirrored by imir axis 1")
        << hostileMedia("controls/grid-rotate-270-mirror-1.heic");
}

// A grid decoded a tile at a time, scaled for a thumbnail or whole for an
// export, shows what libheif's decode of the whole picture shows.
void TestCodecHostile::gridTileByTileMatchesWholeDecode()
{
    QFETCH(QByteArray, file);
    const QImage whole = wholeHeif(file);
    QVERIFY(!whole.isNull());
    const ProberPtr prober = openProber(file);
    QVERIFY(prober);
    const QImage native = proberFrameImage(devcodec_prober_decode_frame(prober.get(), 0, 1, 0, 0, 0));
    QCOMPARE(native.size(), whole.size());
    QVERIFY2(pictureDifference(native, whole) < 0.5, QByteArray::number(pictureDifference(native, whole)));
    const QSize small = whole.size() / 4;
    const QImage thumbnail
        = proberFrameImage(devcodec_prober_decode_frame(prober.get(), 0, 1, small.width(), small.height(), 0));
    QCOMPARE(thumbnail.size(), small);
    const QImage scaled = whole.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(pictureDifference(thumbnail, scaled) < 6, QByteArray::number(pictureDifference(thumbnail, scaled)));
}

void TestCodecHostile::readingStopsWhereTheMediaStops_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("soundMilliseconds"); // -1: no sound the reader opens

    QTest::newRow("MP3 going on with zeros") << hostileMedia("zeros.mp3") << 2000;
    QTest::newRow("MP3 without Info header going on with zeros") << hostileMedia("song-zeros.mp3") << 1000;
    QTest::newRow("voice note at 8 kHz going on with zeros") << hostileMedia("voice-8000-zeros.mp3") << 500;
    QTest::newRow("voice note at 44.1 kHz going on with zeros") << hostileMedia("voice-44100-zeros.mp3") << 500;
    QTest::newRow("MP3 with a 23000 x 23000 cover") << hostileMedia("cover-huge.mp3") << 2000;
    QTest::newRow("JPEG going on with zeros") << hostileMedia("zeros.jpg") << -1;
    // Zeros end a stream without an index whatever follows them.
    QTest::newRow("MP3 without Info header, zeros, then a byte") << hostileMedia("song-zeros-byte.mp3") << 1000;
    QTest::newRow("voice note at 8 kHz, zeros, then a byte") << hostileMedia("voice-8000-zeros-byte.mp3") << 500;
    QTest::newRow("voice note at 44.1 kHz, zeros, then a byte") << hostileMedia("voice-44100-zeros-byte.mp3") << 500;
    QTest::newRow("MP3 with a cover, zeros, then a byte") << hostileMedia("cover-zeros-byte.mp3") << 2000;
    QTest::newRow("JPEG going on with zeros, then a byte") << hostileMedia("zeros-byte.jpg") << -1;
    // In a container that states its extent zeros are samples: 2 s of tone, 30 s of silence.
    QTest::newRow("CAF of tone and silence") << hostileMedia("silence-32s.caf") << 32000;
    QTest::newRow("AU of tone and silence") << hostileMedia("silence-32s.au") << 32000;
    QTest::newRow("MOV of PCM tone and silence") << hostileMedia("silence-32s.mov") << 32000;
    QTest::newRow("W64 of tone and silence") << hostileMedia("silence-32s.w64") << 32000;
    QTest::newRow("Matroska of PCM tone and silence") << hostileMedia("silence-32s.mkv") << 32000;
    // A WAV's zeros are silence: its whole walk stops at the budget (wholeFileWalksStopAtTheirBudget).
}

void TestCodecHostile::readingStopsWhereTheMediaStops()
{
    QFETCH(QByteArray, file);
    QFETCH(int, soundMilliseconds);
    devcodec_stream_t* stream = devcodec_stream_open_file(file.constData(), 0);
    QVERIFY(stream);
    devcodec_audio_reader_t* reader = devcodec_audio_reader_create(kAudioReaderKind);
    const bool opened = devcodec_audio_reader_open_stream(reader, stream, 0, 0, 0, 1) != 0;
    QCOMPARE(opened, soundMilliseconds >= 0);
    qint64 end = 0;
    while (devcodec_audio_frame_t* frame = opened ? devcodec_audio_reader_read(reader) : nullptr) {
        end = devcodec_audio_frame_time(frame) + devcodec_audio_frame_duration(frame);
        devcodec_audio_frame_release(frame);
    }
    devcodec_audio_reader_release(reader);
    devcodec_stream_release(stream);
    if (opened)
        QVERIFY2(qAbs(end / 1000 - soundMilliseconds) < 200, qPrintable(QString::number(end / 1000)));

    // The packets of the media end where its sound ends, not at the file's end;
    // a picture cut off by the zeros is no packet.
    const ProberPtr prober = openProber(file);
    int64_t presentation = 0;
    int64_t decoding = 0;
    int64_t duration = 0;
    int64_t last = 0;
    while (prober && devcodec_prober_read_packet(prober.get(), &presentation, &decoding, &duration))
        last = qMax(last, presentation + duration);
    QVERIFY2(qAbs(last / 1000 - qMax(soundMilliseconds, 0)) < 200, qPrintable(QString::number(last / 1000)));
}

void TestCodecHostile::playerOpensOrRefusesAndCloses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("opens");
    // The duration the player reports (within an MP3 frame or two); -1 to leave unchecked.
    QTest::addColumn<qint64>("milliseconds");

    QTest::newRow("MP3 going on with zeros") << hostileMedia("zeros.mp3") << true << qint64(2000);
    QTest::newRow("MP3 without Info header going on with zeros")
        << hostileMedia("song-zeros.mp3") << true << qint64(1000);
    QTest::newRow("voice note at 8 kHz going on with zeros")
        << hostileMedia("voice-8000-zeros.mp3") << true << qint64(500);
    QTest::newRow("voice note at 44.1 kHz going on with zeros")
        << hostileMedia("voice-44100-zeros.mp3") << true << qint64(500);
    QTest::newRow("MP3 with a 23000 x 23000 cover") << hostileMedia("cover-huge.mp3") << true << qint64(2000);
    // Its header claims 74 hours of 8 kHz 16-bit samples; it lasts as long as the
    // silence it holds, without reading it.
    QTest::newRow("WAV of 74 hours of silence") << hostileMedia("wav-74-hours.wav") << true
                                                << wavMilliseconds(hostileMedia("wav-74-hours.wav"));
    QTest::newRow("JPEG going on with zeros") << hostileMedia("zeros.jpg") << true << qint64(-1);
    QTest::newRow("PNG 16000 x 16000") << hostileMedia("picture-huge.png") << true << qint64(-1);
    QTest::newRow("HEIC grid of one tile, 16384 x 16384") << hostileMedia("grid-huge.heic") << false << qint64(-1);
    QTest::newRow("voice note at 8 kHz, zeros, then a byte")
        << hostileMedia("voice-8000-zeros-byte.mp3") << true << qint64(500);
    QTest::newRow("MP3 with a cover, zeros, then a byte")
        << hostileMedia("cover-zeros-byte.mp3") << true << qint64(2000);
    QTest::newRow("CAF of tone and silence") << hostileMedia("silence-32s.caf") << true << qint64(32000);
    QTest::newRow("AU of tone and silence") << hostileMedia("silence-32s.au") << true << qint64(32000);
    // 80 million samples declared in 2 KB: refused before FFmpeg builds their index.
    QTest::newRow("MP4 declaring 80 million samples") << hostileMedia("index-bomb.mp4") << false << qint64(-1);
    QTest::newRow("MP4 of 8 MB declaring 5 million samples") << hostileMedia("index-long.mp4") << false << qint64(-1);
    // Within the index bound, but not within the file, or out of the walk's reach.
    QTest::newRow("MP4 of 8 KB declaring 3.9 million samples")
        << hostileMedia("index-unfit.mp4") << false << qint64(-1);
    QTest::newRow("the same, its tables 8 containers deep") << hostileMedia("index-deep.mp4") << false << qint64(-1);
    QTest::newRow("the same, its tables after 65,537 boxes")
        << hostileMedia("index-crowded.mp4") << false << qint64(-1);
    // A table whose box holds none of the entries it declares: FFmpeg would
    // read them from the bytes after it.
    QTest::newRow("MP4 whose stsz declares 2 million sizes in 12 bytes")
        << hostileMedia("index-short-table.mp4") << false << qint64(-1);
}

void TestCodecHostile::playerOpensOrRefusesAndCloses()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, opens);
    QFETCH(qint64, milliseconds);
    devcodec_stream_t* stream = devcodec_stream_open_file(file.constData(), 0);
    devcodec_player_t* player = devcodec_player_create(-1);
    QCOMPARE(devcodec_player_open_stream(player, stream, 320, 240, 0, 0) != 0, opens);
    if (milliseconds >= 0) {
        const qint64 duration = devcodec_player_duration(player) / 1000;
        QVERIFY2(qAbs(duration - milliseconds) < 200, qPrintable(QString::number(duration)));
    }
    if (opens) {
        QVERIFY(devcodec_player_play(player));
        EventWait::letStraysShow(200);
        // A picture too large to decode shows nothing, rather than a frame of its declared size.
        QVERIFY(qint64(devcodec_player_video_width(player)) * devcodec_player_video_height(player)
                <= kMaxPicturePixels);
    }
    devcodec_player_release(player);
    devcodec_stream_release(stream);
}

// Small files declaring large costs: a header's size, a table's count, a
// second parameter set. Every call reading an attachment without the user
// asking returns, refuses or answers within bounds: pictures within the
// pixel cap, a duration no longer than the file's bytes can hold, and the
// audio reader's walk ended.
void TestCodecHostile::declaredCostsStayBounded_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("shows"); // its thumbnail may come: the picture is within every bound

    QTest::newRow("HEIC tiles coding 8192 x 8192 by a second SPS")
        << hostileMedia("declared-heif-sps-second.heic") << false;
    QTest::newRow("HEIC tiles coding 8192 x 8192 by parameter sets in their data")
        << hostileMedia("declared-heif-sps-in-data.heic") << false;
    QTest::newRow("HEIC tiles coding 1024 x 1024 by an SPS of 5,000 bytes in their data")
        << hostileMedia("declared-heif-sps-long-in-data.heic") << false;
    QTest::newRow("AVIF tiles coding 8192 x 8192") << hostileMedia("declared-heif-av01.heic") << false;
    QTest::newRow("HEIC whose hvcC holds 4.2 million empty NAL units")
        << hostileMedia("declared-heif-nal-empty.heic") << false;
    QTest::newRow("HEIC naming 3 million items") << hostileMedia("heif-items-huge.heic") << false;
    QTest::newRow("MP4 with 400,000 edits") << hostileMedia("declared-edit-list.mp4") << true;
    QTest::newRow("MP4 of 1,000 tracks") << hostileMedia("declared-traks.mp4") << true;
    QTest::newRow("PNG whose profile inflates to 768 MB") << hostileMedia("declared-png-iccp.png") << true;
    QTest::newRow("PNG whose text inflates to 768 MB") << hostileMedia("declared-png-ztxt.png") << true;
    QTest::newRow("FLAC of 300,000 comments") << hostileMedia("declared-flac-comments.flac") << false;
    QTest::newRow("Matroska of 200,000 tags") << hostileMedia("declared-mkv-tags.mkv") << false;
    QTest::newRow("MP3 of 100,000 TXXX frames") << hostileMedia("declared-mp3-txxx.mp3") << false;
    QTest::newRow("JPEG of 200 EXIF blocks of 5,000 tags") << hostileMedia("declared-exif-blocks.jpg") << true;
    QTest::newRow("progressive JPEG of 30000 x 30000")
        << hostileMedia("declared-jpeg-progressive-30000.jpg") << false;
    QTest::newRow("progressive JPEG of 65500 x 65500")
        << hostileMedia("declared-jpeg-progressive-65500.jpg") << false;
    QTest::newRow("16-bit RGBA PNG of 8192 x 8192") << hostileMedia("declared-png-16bit.png") << false;
    QTest::newRow("FLAC whose cover is that PNG") << hostileMedia("declared-flac-cover.flac") << false;
    // 8-bit pictures at the pixel cap itself: a thumbnail has the open's
    // limits whatever the picture's size, and their decoders' 256 MB frame
    // does not fit its 256 MB.
    QTest::newRow("lossless WebP of 8192 x 8192 in 28 bytes")
        << hostileMedia("declared-webp-lossless.webp") << false;
    QTest::newRow("GIF of 8192 x 8192 in 35 bytes") << hostileMedia("declared-gif-huge.gif") << false;
    QTest::newRow("5.1 million one-byte Opus packets") << hostileMedia("declared-opus-packets.opus") << false;
    QTest::newRow("8 million AMR frames without data") << hostileMedia("declared-amr-no-data.amr") << false;
    QTest::newRow("CAF of 1.5 KB declaring 11,125 s") << hostileMedia("declared-caf.caf") << false;
    QTest::newRow("GIF of a million frames") << hostileMedia("declared-gif-frames.gif") << true;
}

void TestCodecHostile::declaredCostsStayBounded()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, shows);
    const qint64 bytes = QFileInfo(QFile::decodeName(file)).size();
    QVERIFY(bytes > 0);
    if (const ProberPtr prober = openProber(file)) {
        // The library takes 8 bytes a second at the least; a second a byte is
        // past any sound codec's least, and far short of what the CAF declares.
        QVERIFY2(devcodec_prober_duration(prober.get()) / 1000000 <= bytes,
                 qPrintable(QString::number(devcodec_prober_duration(prober.get()))));
        const QImage small = proberFrameImage(devcodec_prober_decode_frame(prober.get(), 0, 1, 240, 180, 0));
        QVERIFY(small.width() <= 240 && small.height() <= 180);
        QVERIFY(shows || small.isNull());
        const QImage native = proberFrameImage(devcodec_prober_decode_frame(prober.get(), 0, 1, 0, 0, 0));
        QVERIFY(qint64(native.width()) * native.height() <= kMaxPicturePixels);
    }
    devcodec_stream_t* stream = devcodec_stream_open_file(file.constData(), 0);
    QVERIFY(stream);
    devcodec_audio_reader_t* reader = devcodec_audio_reader_create(kAudioReaderKind);
    if (devcodec_audio_reader_open_stream(reader, stream, 0, 0, 0, 1)) {
        while (devcodec_audio_frame_t* frame = devcodec_audio_reader_read(reader))
            devcodec_audio_frame_release(frame);
    }
    devcodec_audio_reader_release(reader);
    devcodec_stream_release(stream);
}

// A 'meta' past the walk's bounds is refused before libheif reads the file,
// which it would do whole: the prober does not open it.
void TestCodecHostile::heifMetaOverItsBoundsIsRefusedAtOpen_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("4.2 million empty NAL units") << hostileMedia("declared-heif-nal-empty.heic");
    QTest::newRow("3 million items") << hostileMedia("heif-items-huge.heic");
}

void TestCodecHostile::heifMetaOverItsBoundsIsRefusedAtOpen()
{
    QFETCH(QByteArray, file);
    QVERIFY(!openProber(file));
}

// The song's cover is found before the zeros, whatever follows them.
void TestCodecHostile::coverBeforeZerosIsKept()
{
    const ProberPtr prober = openProber(hostileMedia("cover-zeros-byte.mp3"));
    QVERIFY(prober);
    const devcodec_metadata_t* cover = devcodec_prober_metadata(prober.get(), "cover_image");
    QVERIFY(cover && devcodec_metadata_length(cover) > 0);
}

// A conversion and the player open the files they read as every other road
// does: in a worker first, whose open is theirs, the probe's decode of a frame
// included. A picture whose frame takes more than the open's memory is
// refused there, not decoded in the program.
void TestCodecHostile::conversionOpensOrRefuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("opens");

    QTest::newRow("MP4 declaring 80 million samples") << hostileMedia("index-bomb.mp4") << false;
    QTest::newRow("HEIC iden of a grid of 128 x 128 tiles") << hostileMedia("heif-iden-grid-128.heic") << false;
    QTest::newRow("voice note at 8 kHz, zeros, then a byte") << hostileMedia("voice-8000-zeros-byte.mp3") << true;
    QTest::newRow("lossless WebP of 8192 x 8192 in 28 bytes")
        << hostileMedia("declared-webp-lossless.webp") << false;
    // Checked as the one it is to libheif, its movie's frame would be the program's.
    QTest::newRow("HEIC that is a movie of a PNG of 8192 x 8192 too") << hostileMedia("heif-movie.heic") << false;
    // A phone's 4K videos fit the player's open's memory, which a picture of
    // 8192 x 8192 at 4 bytes a pixel does not, however fast it decodes.
    QTest::newRow("4K HDR HEVC of 10 bits") << hostileMedia("controls/video-4k-hevc10.mov") << true;
    QTest::newRow("4K H.264") << hostileMedia("controls/video-4k-h264.mp4") << true;
}

void TestCodecHostile::conversionOpensOrRefuses()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, opens);
    QTemporaryDir folder;
    devcodec_param_t* param = devcodec_param_create();
    devcodec_converter_t* converter = devcodec_converter_create(-1);
    const QByteArray output = QFile::encodeName(folder.filePath("out.mp4"));
    QCOMPARE(devcodec_converter_open_file(converter, file.constData(), output.constData(), "mp4", param) == 1, opens);
    devcodec_converter_release(converter);
    devcodec_param_release(param);
    devcodec_stream_t* stream = devcodec_stream_open_file(file.constData(), 0);
    devcodec_player_t* player = devcodec_player_create(-1);
    QCOMPARE(devcodec_player_open_stream(player, stream, 0, 0, 0, 0) != 0, opens);
    devcodec_player_release(player);
    devcodec_stream_release(stream);
}

void TestCodecHostile::songGoingOnWithZerosPlaysToItsEnd()
{
    devcodec_stream_t* stream = devcodec_stream_open_file(hostileMedia("song-zeros.mp3").constData(), 0);
    devcodec_player_t* player = devcodec_player_create(-1);
    QVERIFY(devcodec_player_open_stream(player, stream, 0, 0, 0, 0));
    QVERIFY(devcodec_player_play(player));
    // The second of sound plays out and the player ends there, not hours later.
    WAIT_FOR(devcodec_player_is_end(player));
    int64_t samples = 0;
    int64_t audible = 0;
    devcodec_player_sound_written(player, &samples, &audible);
    // A sound thread the clip's end overtook (it waited for a CPU) wrote
    // nothing; what one wrote on time is the song's sound.
    QVERIFY(samples == 0 || audible > 0);
    devcodec_player_release(player);
    devcodec_stream_release(stream);
}

// A WAV of 144 MiB of sound, no zeros: the audio reader and the prober's
// packets stop at 128 MiB read; its length is the one its header states.
void TestCodecHostile::wholeFileWalksStopAtTheirBudget()
{
    constexpr qint64 kBytesPerSecond = 16000; // 8 kHz mono, 16 bits
    const quint32 data = 144u * 1024 * 1024;
    QByteArray wav = wavHead(8000, data);
    wav.append(QByteArray(int(data), '\x11'));
    const qint64 seconds = data / kBytesPerSecond;

    devcodec_stream_t* stream = devcodec_stream_open_memory(wav.constData(), wav.size(), 0);
    devcodec_audio_reader_t* reader = devcodec_audio_reader_create(kAudioReaderKind);
    QVERIFY(devcodec_audio_reader_open_stream(reader, stream, 0, 0, 0, 1));
    qint64 end = 0;
    while (devcodec_audio_frame_t* frame = devcodec_audio_reader_read(reader)) {
        end = devcodec_audio_frame_time(frame) + devcodec_audio_frame_duration(frame);
        devcodec_audio_frame_release(frame);
    }
    devcodec_audio_reader_release(reader);
    // 128 MiB are 8389 s of it, and the reader may have a buffer more.
    QVERIFY2(end / 1000000 < 8500, qPrintable(QString::number(end)));

    ProberPtr prober(devcodec_prober_create(-1));
    QVERIFY(devcodec_prober_open_stream(prober.get(), stream));
    QCOMPARE(devcodec_prober_stated_duration(prober.get()) / 1000000, seconds);
    while (devcodec_prober_read_packet(prober.get(), nullptr, nullptr, nullptr)) {
    }
    QVERIFY(devcodec_prober_packets_cut(prober.get()));
    devcodec_stream_release(stream);
}

// A subtitle script or font the settings name is read as a file, and only a
// regular one: a FIFO would block the open for good, an address be fetched.
void TestCodecHostile::namedScriptsAndFontsAreRegularFilesOnly_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QByteArray>("name"); // in the test's folder, or as it stands
    QTest::addColumn<bool>("opens");

    QTest::newRow("a script") << QByteArray("subtitle_file") << QByteArray("script.srt") << true;
    QTest::newRow("a FIFO as script") << QByteArray("subtitle_file") << QByteArray("fifo.srt") << false;
    QTest::newRow("a link to a script") << QByteArray("subtitle_file") << QByteArray("link.srt") << false;
    QTest::newRow("a folder as script") << QByteArray("subtitle_file") << QByteArray("folder.srt") << false;
    QTest::newRow("an address as script")
        << QByteArray("subtitle_file")
        << "data:text/plain;base64," + QByteArray("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n").toBase64() << false;
    QTest::newRow("two files joined as script")
        << QByteArray("subtitle_file") << QByteArray("concat:script.srt|script.srt") << false;
    QTest::newRow("a FIFO as font") << QByteArray("font_file") << QByteArray("fifo.srt") << false;
    // FFmpeg's subtitles filter would open the playlist with its own whitelist
    // (file, data), and the track it names.
    QTest::newRow("an HLS playlist naming a subtitle track as script")
        << QByteArray("subtitle_file") << QByteArray("playlist.srt") << false;
}

void TestCodecHostile::namedScriptsAndFontsAreRegularFilesOnly()
{
    QFETCH(QByteArray, setting);
    QFETCH(QByteArray, name);
    QFETCH(bool, opens);
    REQUIRE_MEDIA_FIXTURES(m_media);
    QTemporaryDir folder;
    QVERIFY(QDir::setCurrent(folder.path()));
    QFile script("script.srt");
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n");
    script.close();
    QVERIFY(mkfifo("fifo.srt", 0600) == 0);
    QVERIFY(QFile::link("script.srt", "link.srt"));
    QVERIFY(QDir().mkdir("folder.srt"));
    QFile playlist("playlist.srt");
    QVERIFY(playlist.open(QIODevice::WriteOnly));
    playlist.write("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:2,\n" + hostileMedia("subtitle-track.mkv")
                   + "\n#EXT-X-ENDLIST\n");
    playlist.close();

    devcodec_param_t* param = devcodec_param_create();
    if (setting == "font_file") {
        devcodec_param_select_watermark(param, 0);
        devcodec_param_set_text(param, "text", "W");
    }
    QCOMPARE(devcodec_param_set_text(param, setting.constData(), name.constData()), 1);
    devcodec_converter_t* converter = devcodec_converter_create(-1);
    const QByteArray output = QFile::encodeName(folder.filePath("out.mp4"));
    QCOMPARE(devcodec_converter_open_file(converter, m_media.utf8("sound2s.mp4").constData(), output.constData(), "mp4",
                                          param)
                 == 1,
             opens);
    devcodec_converter_release(converter);
    devcodec_param_release(param);
}

// The tag writer reads the file as every input is read: a list or playlist
// in a song's place opens none of the files it names.
void TestCodecHostile::tagWriterOpensNothingAFileNames_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("name");
    QTest::newRow("a song") << QByteArray() << QString("song.mp3");
    QTest::newRow("a concat list naming a song beside it")
        << QByteArray("ffconcat version 1.0\nfile song.mp3\n") << QString("list.mp3");
    QTest::newRow("an HLS playlist naming a song")
        << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:2,\nSONG\n#EXT-X-ENDLIST\n") << QString("list.m3u8");
}

void TestCodecHostile::tagWriterOpensNothingAFileNames()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, name);
    REQUIRE_MEDIA_FIXTURES(m_media);
    QTemporaryDir folder;
    const QString song = folder.filePath("song.mp3");
    QVERIFY(QFile::copy(m_media.path("song.mp3"), song));
    if (!list.isEmpty()) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list.replace("SONG", QFile::encodeName(song)));
    }
    const QVector<uint> path = folder.filePath(name).toUcs4();
    devcodec_tag_writer_t* writer = devcodec_tag_writer_create();
    const int opened = devcodec_tag_writer_open(writer, path.constData(), path.size());
    QCOMPARE(opened == 0, list.isEmpty());
    if (opened == 0) {
        // A song it opened takes a new title.
        const QVector<uint> title = QString("Hostile").toUcs4();
        QVERIFY(devcodec_tag_writer_begin(writer));
        QVERIFY(devcodec_tag_writer_set_text(writer, 0, title.constData(), title.size()));
        QVERIFY(devcodec_tag_writer_commit(writer));
        devcodec_tag_writer_close(writer);
        const ProberPtr prober = openProber(QFile::encodeName(song));
        const devcodec_metadata_t* written = prober ? devcodec_prober_metadata(prober.get(), "title") : nullptr;
        QVERIFY(written);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(devcodec_metadata_bytes(written)),
                            int(devcodec_metadata_length(written))),
                 QByteArray("Hostile"));
    }
    devcodec_tag_writer_release(writer);
}

QTEST_GUILESS_MAIN(TestCodecHostile)
#include "tst_codechostile.moc"
