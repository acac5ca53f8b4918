// Hostile attachments through every path that decodes one: the thumbnail, the
// HEIC export, the player's open and close, the real duration, the audio
// reader and a conversion's open. Each run is a child process of its own, so that its peak memory is
// its own; a run still busy after six minutes is killed.
//
//   bench_hostilemedia [folder]
//
// The folder is made by tests/common/make-hostile-media.sh with 4 GB zero
// tails unless one is given; its controls/ (real pictures such as a
// 48-megapixel photo, which must show) are run too. Each road has the targets
// of the worker's limits it runs under: the cap on its set's wall clock, and
// about the address space its limits allow with the worker server's own
// mappings. A row over either (or killed) is marked "OVER"; a run whose file
// was refused for want of time (not for its content: a busy machine) is
// marked "LATE": a hostile file is refused either way, but a control so
// refused is a file the user would have lost for a while, "LOST". The bench
// exits with 1 after a row OVER or LOST. Run it beside busy processes to see
// the limits hold on a loaded machine.

#include "QTKMediaInterface.h"
#include "ravel_codec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kKillAfterSeconds = 360; // past every set's cap
constexpr int kThumbnailSide = 240;
// The export's bound on a HEIC photo it writes as JPEG.
constexpr int64_t kMostHeicPixels = 64LL * 1024 * 1024;
constexpr int kPlayerWidth = 640;
constexpr int kPlayerHeight = 480;
constexpr int kAudioReaderKind = 2;

using Run = std::function<std::string(const QByteArray& path)>;

std::string pictureOutcome(const QImage* image)
{
    if (!image || image->isNull())
        return "no picture";
    return std::to_string(image->width()) + "x" + std::to_string(image->height());
}

std::string thumbnail(const QByteArray& path)
{
    const std::unique_ptr<QImage> image(
        QTKMediaInterface::getMediaImage(path.constData(), false, kThumbnailSide, kThumbnailSide, 1.0 / 3, 0));
    return pictureOutcome(image.get());
}

// As the export writes a HEIC photo: a JPEG made in a worker, read from there.
std::string heicExport(const QByteArray& path)
{
    const int file = open(path.constData(), O_RDONLY | O_CLOEXEC);
    const int jpeg = file < 0 ? -1 : devcodec_image_jpeg(file, kMostHeicPixels);
    if (file >= 0)
        close(file);
    struct stat written {};
    const bool made = jpeg >= 0 && fstat(jpeg, &written) == 0;
    if (jpeg >= 0)
        close(jpeg);
    return made ? std::to_string(written.st_size / 1024) + " kB JPEG" : "no picture";
}

std::string playerOpenClose(const QByteArray& path)
{
    devcodec_stream_t* stream = devcodec_stream_open_file(path.constData(), 0);
    devcodec_player_t* player = devcodec_player_create(0);
    QElapsedTimer clock;
    clock.start();
    const int opened = stream ? devcodec_player_open_stream(player, stream, kPlayerWidth, kPlayerHeight, 0, 0) : 0;
    const double openSeconds = clock.nsecsElapsed() / 1e9;
    // Long enough for the first frames to be in decoding when the player goes.
    if (opened) {
        devcodec_player_play(player);
        usleep(300 * 1000);
    }
    // Closing as the play widgets do: stop, then release.
    clock.restart();
    devcodec_player_stop(player);
    devcodec_player_release(player);
    const double closeSeconds = clock.nsecsElapsed() / 1e9;
    devcodec_stream_release(stream);
    char note[96];
    std::snprintf(note, sizeof(note), "%s, open %.3f s, close %.3f s", opened ? "opened" : "refused", openSeconds,
                  closeSeconds);
    return note;
}

std::string duration(const QByteArray& path)
{
    return std::to_string(QTKMediaInterface::getMediaRealDuration(path.constData(), 0) / 1000) + " ms";
}

std::string audioReader(const QByteArray& path)
{
    devcodec_stream_t* stream = devcodec_stream_open_file(path.constData(), 0);
    devcodec_audio_reader_t* reader = devcodec_audio_reader_create(kAudioReaderKind);
    int frames = 0;
    const bool opened = stream && devcodec_audio_reader_open_stream(reader, stream, 0, 0, 0, 1);
    while (opened) {
        devcodec_audio_frame_t* frame = devcodec_audio_reader_read(reader);
        if (!frame)
            break;
        ++frames;
        devcodec_audio_frame_release(frame);
    }
    devcodec_audio_reader_release(reader);
    devcodec_stream_release(stream);
    return opened ? std::to_string(frames) + " frames" : "refused";
}

std::string conversionOpen(const QByteArray& path)
{
    const QByteArray output = QFile::encodeName(QDir::temp().filePath(
        QStringLiteral("bench-hostile-%1.mp4").arg(QCoreApplication::applicationPid())));
    devcodec_param_t* param = devcodec_param_create();
    devcodec_converter_t* converter = devcodec_converter_create(-1);
    const bool opened
        = devcodec_converter_open_file(converter, path.constData(), output.constData(), "mp4", param) == 1;
    devcodec_converter_release(converter);
    devcodec_param_release(param);
    QFile::remove(QFile::decodeName(output));
    return opened ? "opened" : "refused";
}

struct Road
{
    const char* name;
    Run run;
    double targetSeconds;
    double targetMegabytes;
};

// Runs one road over one file in a child; prints its time, peak memory and
// outcome. False when the run missed a target.
bool measure(const Road& road, const QString& folder, const QString& name)
{
    const QString file = QDir(folder).filePath(name);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        alarm(kKillAfterSeconds);
        devcodec_worker_refused_for_time();
        std::string outcome = road.run(QFile::encodeName(file));
        if (devcodec_worker_refused_for_time())
            outcome = "late: " + outcome;
        if (write(pipeEnds[1], outcome.data(), outcome.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(pipeEnds[1]);
    char outcome[256] = {};
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof(outcome) - 1)) {
        const ssize_t more = read(pipeEnds[0], outcome + got, sizeof(outcome) - 1 - static_cast<size_t>(got));
        if (more <= 0)
            break;
        got += more;
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage = {};
    wait4(child, &status, 0, &usage);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double megabytes = usage.ru_maxrss / 1024.0;
    const bool killed = WIFSIGNALED(status);
    const bool late = std::strncmp(outcome, "late: ", 6) == 0;
    const bool lost = late && name.startsWith(QStringLiteral("controls/"));
    const bool met = !killed && seconds <= road.targetSeconds && megabytes <= road.targetMegabytes;
    std::printf("%-34s %-17s %7.2f s %8.1f MB %4.0f s %4.0f MB %-4s %s%s\n", qUtf8Printable(name), road.name, seconds,
                megabytes, road.targetSeconds, road.targetMegabytes, !met ? "OVER" : lost ? "LOST" : late ? "LATE" : "",
                killed ? "killed: " : "", killed ? strsignal(WTERMSIG(status)) : outcome);
    std::fflush(stdout);
    return met && !lost;
}

} // namespace

int main(int argc, char** argv)
{
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::current().filePath("hostile-media");
    if (argc <= 1) {
        const int made = QProcess::execute("bash", {QStringLiteral(PARLOWE_HOSTILE_MEDIA_SCRIPT), folder, "4G"});
        if (made != 0) {
            std::fprintf(stderr, "cannot make the hostile files in %s\n", qUtf8Printable(folder));
            return 1;
        }
    }
    // The caps of the sets' wall clocks (WorkerSandbox.cpp) with the
    // worker's start and the program's margin, and their address spaces with
    // the server's own mappings: the open's 30 s and 300 MB; a whole
    // picture's 300 s and 768 MB; the audio reader's 120 s and 384 MB.
    const Road roads[] = {{"thumbnail", thumbnail, 35.0, 300.0},
                          {"heic export", heicExport, 305.0, 768.0},
                          {"player open/close", playerOpenClose, 35.0, 300.0},
                          {"duration", duration, 35.0, 300.0},
                          {"audio reader", audioReader, 125.0, 384.0},
                          {"conversion open", conversionOpen, 35.0, 300.0}};
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& control :
         QDir(QDir(folder).filePath("controls")).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        files << QStringLiteral("controls/") + control;
    std::printf("%-34s %-17s %9s %11s %14s %-4s %s\n", "file", "road", "time", "peak", "targets", "", "outcome");
    int over = 0;
    for (const QString& name : files) {
        for (const Road& road : roads)
            over += measure(road, folder, name) ? 0 : 1;
    }
    if (over > 0)
        std::printf("%d runs over their targets or controls lost\n", over);
    return over > 0 ? 1 : 0;
}
