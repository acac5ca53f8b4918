/*
 * Makes the player pages from short clips generated by the ffmpeg tool. makeGalleryClip writes
 * each clip once into a temporary folder shared across calls. playerWith opens a dialog on a
 * stream for that clip and ties the stream's release to the dialog's destruction. createPlayerPage
 * either lets the dialog play for a while, or moves it to 1 s and pauses it, before returning it.
 */
#include "PlayerGallery.h"

#include "QPlayerCtrlWgt.h"
#include "QPlayerDialog.h"
#include "QStreamManager.h"
#include "QStreamPlayWidget.h"
#include "QTKBaseButton.h"
#include "ravel_codec.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Lets a page play on before it is shown; the picture is taken 200 ms after the show.
void playFor(int ms)
{
    // A local event loop keeps timers and the player running for ms milliseconds while this call
    // waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The dialog keeps the stream for as long as it lives.
QPlayerDialog* playerWith(const QString& title, const QString& clip)
{
    auto* dialog = new QPlayerDialog;
    dialog->resize(800, 560);
    dialog->setPlayFileName(title);
    void* stream = QStreamManager::getPlayStream(clip.toUtf8().constData());
    dialog->setPlayStream(stream);
    // The release runs when the dialog is destroyed, so the stream lives exactly as long as the
    // dialog.
    QObject::connect(dialog, &QObject::destroyed, [stream] { devcodec_stream_release(static_cast<devcodec_stream_t*>(stream)); });
    return dialog;
}

} // namespace

QString makeGalleryClip(const QString& name, const QStringList& arguments)
{
    // Static, so the folder and its clips last until the program ends, and a second call with the
    // same name reuses the file.
    static QTemporaryDir folder;
    const QString path = folder.filePath(name);
    if (!QFile::exists(path))
        QProcess::execute("ffmpeg", QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments + QStringList{path});
    return path;
}

QWidget* createPlayerPage(const QString& name)
{
    if (name == QLatin1String("player-voice")) {
        const QString clip = makeGalleryClip(
            "voice.m4a", {"-f", "lavfi", "-i", "sine=frequency=220:sample_rate=16000:duration=6", "-af",
                          "volume='0.6+0.4*sin(6*t)':eval=frame", "-c:a", "aac", "-b:a", "48k"});
        QPlayerDialog* dialog = playerWith("Voice note 2026-03-14 at 18.42.07.m4a", clip);
        playFor(800);
        return dialog;
    }
    if (name != QLatin1String("player-video") && name != QLatin1String("player-paused"))
        return nullptr;
    const QString clip = makeGalleryClip(
        "clip.mp4", {"-f", "lavfi", "-i", "testsrc2=size=960x540:rate=25:duration=4", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=44100:duration=4", "-c:v", "mpeg4", "-q:v", "4", "-pix_fmt",
                     "yuv420p", "-c:a", "aac", "-shortest"});
    QPlayerDialog* dialog = playerWith("Holiday by the lake\nwith everyone.mp4", clip);
    if (name == QLatin1String("player-video")) {
        playFor(600);
        return dialog;
    }
    // As a drag of the progress slider to 1 s would.
    QStreamPlayWidget* play = dialog->playWidget();
    // The slider value is the position divided by the duration: for the four-second clip, 1000000
    // over 4000000 is 0.25.
    play->progressValueChange(1000000.0 / play->playDuration());
    play->playPosChange(1000000, play->playDuration());
    play->OnPause();
    // Using the dialog as the timer's context drops the click if the dialog is gone before the
    // timer fires.
    QTimer::singleShot(50, dialog, [dialog] { dialog->controlBar()->volumeButton()->click(); });
    return dialog;
}
