// What an export asks of the codec library (thumbnails, HEIC photos as JPEG,
// probes, cancels: all media workers' jobs) maps no FFmpeg library in the
// program; a player first loads the library's in-process module, once, from
// beside the library; without that module its calls fail as for a null handle.

#include "HeifFixture.h"
#include "ToneWav.h"
#include "ravel_codec.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pixel ceiling given to each image call: 64 × 1024 × 1024 = 67,108,864 pixels, far above the
// 307,200 of the 640 × 480 fixture photo.
constexpr int64_t kMostPixels = 64LL * 1024 * 1024;

// The files this process maps whose names begin with one of prefixes.
QStringList mappedFiles(const QStringList& prefixes)
{
    // Each line of /proc/self/maps that maps a file holds its path from the first '/' on, and the
    // name after the last '/' is matched against each prefix. If the file cannot be opened, the
    // result is one placeholder entry, so a comparison with an empty list fails instead of
    // passing.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    // A set, because one library is mapped as several lines: each path counts once, so a size of 1
    // means one file, not one segment.
    QSet<QString> found;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const int slash = line.indexOf('/');
        // Anonymous mappings, the heap and the stack carry no path and are skipped.
        if (slash < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(slash));
        const QString name = path.section(QLatin1Char('/'), -1);
        for (const QString& prefix : prefixes) {
            if (name.startsWith(prefix))
                found.insert(path);
        }
    }
    QStringList sorted = found.values();
    sorted.sort();
    return sorted;
}

// FFmpeg's libraries, PulseAudio's and the library's own module.
const QStringList kInProcessLibraries = {QStringLiteral("libavcodec"),   QStringLiteral("libavformat"),
                                         QStringLiteral("libavfilter"),  QStringLiteral("libavutil"),
                                         QStringLiteral("libswscale"),   QStringLiteral("libswresample"),
                                         QStringLiteral("libpulse"),     QStringLiteral("libRavelCodecInProcess")};

int openRead(const QString& path)
{
    return open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

// What the calls write to the standard error while run runs.
template <typename Run>
QByteArray standardErrorOf(const QString& scratch, Run run)
{
    // The real standard error is kept as a duplicate so it can be put back. If that or the scratch
    // file fails, nothing is redirected, and the empty result makes any check on the text fail.
    const int saved = dup(STDERR_FILENO);
    const int file = open(QFile::encodeName(scratch).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved < 0 || file < 0)
        return QByteArray();
    // From here every write to descriptor 2 in the process, the library's included, lands in the
    // scratch file, which O_TRUNC emptied.
    dup2(file, STDERR_FILENO);
    run();
    // Descriptor 2 is restored before the file is read back, so test output after run goes to the
    // real standard error again.
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    QFile written(scratch);
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

} // namespace

// QtTest runs the slots in declaration order, so exportCallsMapNoFFmpeg sees the process before
// playersLoadTheModuleOnce makes any player.
class TestCodecLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportCallsMapNoFFmpeg();
    void playersLoadTheModuleOnce();
    void withoutTheModuleItsCallsFail();

private:
    QTemporaryDir m_folder;
    QString m_photo;
    // Empty when the HEIC fixture could not be written; the HEIC step is then skipped rather than
    // failed.
    QString m_heic;
    QString m_tone;
};

void TestCodecLoad::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    m_photo = m_folder.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(picture.save(m_photo, "JPG"));
    m_heic = m_folder.filePath(QStringLiteral("photo.heic"));
    if (!writeHeicPhoto(m_heic, picture, heif_orientation_normal, false, true))
        m_heic.clear();
    m_tone = m_folder.filePath(QStringLiteral("tone.wav"));
    QFile tone(m_tone);
    QVERIFY(tone.open(QIODevice::WriteOnly));
    QVERIFY(tone.write(toneWav(2000)) > 0);
}

void TestCodecLoad::exportCallsMapNoFFmpeg()
{
    // Checked first, so that a library found at the end can only have come from the calls in
    // between.
    QCOMPARE(mappedFiles(kInProcessLibraries), QStringList());
    devcodec_cancel_t* cancel = devcodec_cancel_create();
    devcodec_cancel_join(cancel);

    // A thumbnail, as the export's pages show one.
    const int photo = openRead(m_photo);
    QVERIFY(photo >= 0);
    devcodec_image_t* thumbnail = devcodec_image_decode(photo, 200, 200, kMostPixels);
    // Closed before the result is read: the decoded image must not need the descriptor.
    close(photo);
    QVERIFY(thumbnail);
    // A 640 × 480 photo asked for within 200 × 200 comes back 200 wide.
    QCOMPARE(devcodec_image_width(thumbnail), 200);
    devcodec_image_release(thumbnail);

    // A HEIC photo written as a JPEG.
    if (!m_heic.isEmpty()) {
        const int heic = openRead(m_heic);
        QVERIFY(heic >= 0);
        // The JPEG comes back as a new descriptor that the test owns and closes; a negative value
        // is failure.
        const int jpeg = devcodec_image_jpeg(heic, kMostPixels);
        close(heic);
        QVERIFY(jpeg >= 0);
        close(jpeg);
    }

    // A probe, its facts and a frame, all from its worker.
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    QVERIFY(devcodec_prober_open_file(prober, QFile::encodeName(m_tone).constData()));
    QVERIFY(devcodec_prober_has_audio(prober));
    QVERIFY(devcodec_prober_duration(prober) > 0);
    devcodec_prober_close(prober);
    // After close the format name reads empty; a null pointer also makes an empty QByteArray, so
    // either passes.
    QCOMPARE(QByteArray(devcodec_prober_format_name(prober)), QByteArray());
    devcodec_prober_release(prober);

    devcodec_cancel_join(nullptr);
    devcodec_cancel_release(cancel);
    QCOMPARE(mappedFiles(kInProcessLibraries), QStringList());
}

void TestCodecLoad::playersLoadTheModuleOnce()
{
    // Eight threads ask for the module at once; each player opens the file.
    constexpr int kThreads = 8;
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([this, &opened] {
            devcodec_stream_t* stream = devcodec_stream_open_file(QFile::encodeName(m_tone).constData(), 0);
            devcodec_player_t* player = devcodec_player_create(0);
            if (stream && player && devcodec_player_open_stream(player, stream, 0, 0, 0, 0)
                && devcodec_player_has_audio(player))
                ++opened;
            devcodec_player_release(player);
            devcodec_stream_release(stream);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Every thread's player opened the tone and found its sound.
    QCOMPARE(opened.load(), kThreads);

    // One distinct path only: the racing threads did not load two modules from two places.
    const QStringList module = mappedFiles({QStringLiteral("libRavelCodecInProcess")});
    QCOMPARE(module.size(), 1);
    // value(0) is an empty string when no file of that name is mapped, and the folder comparison
    // below then fails.
    const QString library = mappedFiles({QStringLiteral("libRavelCodec.so")}).value(0);
    QCOMPARE(QFileInfo(module.first()).path(), QFileInfo(library).path());
    // Exactly one libavcodec and one libavformat are mapped after the module has loaded.
    QCOMPARE(mappedFiles({QStringLiteral("libavcodec")}).size(), 1);
    QCOMPARE(mappedFiles({QStringLiteral("libavformat")}).size(), 1);
}

void TestCodecLoad::withoutTheModuleItsCallsFail()
{
    // A copy of the library alone in a folder: it finds no module beside it.
    const QString alone = m_folder.filePath(QStringLiteral("alone"));
    QVERIFY(QDir().mkpath(alone));
    const QString copy = alone + QStringLiteral("/libRavelCodec.so.1");
    // A copy at another path is a different file to the dynamic loader, so it loads as its own
    // instance and has to look for a module of its own.
    QVERIFY(QFile::copy(QStringLiteral(RAVEL_CODEC_LIBRARY), copy));
    // RTLD_LOCAL keeps the copy's symbols from standing in for the linked library's. RTLD_NOW
    // resolves them all here, so any that cannot be resolved fail at this call.
    void* library = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    using Create = void* (*)(int);
    using CreateParam = void* (*)();
    using OpenUrl = void* (*)(const char*, int, void*);
    auto createPlayer = reinterpret_cast<Create>(dlsym(library, "devcodec_player_create"));
    auto createParam = reinterpret_cast<CreateParam>(dlsym(library, "devcodec_param_create"));
    auto openUrl = reinterpret_cast<OpenUrl>(dlsym(library, "devcodec_stream_open_url_interruptible"));
    auto createProber = reinterpret_cast<Create>(dlsym(library, "devcodec_prober_create"));
    auto releaseProber = reinterpret_cast<void (*)(void*)>(dlsym(library, "devcodec_prober_release"));
    QVERIFY(createPlayer && createParam && openUrl && createProber && releaseProber);

    void* player = nullptr;
    const QByteArray said = standardErrorOf(m_folder.filePath(QStringLiteral("stderr")), [&] {
        player = createPlayer(0);
    });
    QVERIFY(!player);
    // The message names where it looked: the copy's own folder followed by the module's file name.
    QVERIFY2(said.contains(QFile::encodeName(alone) + "/libRavelCodecInProcess.so"), said.constData());
    QVERIFY(!createParam());
    // The host name ends in .invalid, a reserved domain that never resolves, so this call could
    // not succeed over the network either.
    QVERIFY(!openUrl("https://example.invalid/clip.mp4", 0, nullptr));
    // What needs no module still answers.
    void* prober = createProber(-1);
    QVERIFY(prober);
    releaseProber(prober);
    dlclose(library);
}

QTEST_GUILESS_MAIN(TestCodecLoad)
#include "tst_codecload.moc"
