/*
 * Drives the download-and-extract worker against a local HTTP server and checks each outcome: the
 * finished state, the error code, what ends up at the target, at its "_tmp" sibling and in the
 * unzip folder. Each test builds a QBaseDownloadInfo through request(), starts the worker through
 * download() or fetch(), and reads back the signals collected by SignalRecorder. init() gives
 * every test a fresh temporary folder, so the files one test leaves never reach the next. The
 * delegate classes stand between received blocks and the disk, to check filtering and what happens
 * when the temporary name is swapped during a transfer.
 */
#include "EventWait.h"
#include "LocalHttpServer.h"
#include "QBaseDownloadDataDelegate.h"
#include "QDownloadUnzipClass.h"
#include "ZipFixture.h"

#include <QDir>
#include <QFile>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Behaviour = LocalHttpServer::Behaviour;

// Sixteen bytes repeated 200 times, 3200 bytes in all, so the body is long enough to arrive in
// more than one block.
const QByteArray kPayload = QByteArray("0123456789abcdef").repeated(200);

// Gives the lowercase hex digest, the form the tests pass as QBaseDownloadInfo::md5.
QByteArray md5Of(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// Gives an empty array both for a missing file and for an empty one, so the checks can't tell
// those two apart.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The first header whose name matches in any letter case, or an empty array when none does, so a
// missing Range header compares equal to QByteArray().
QByteArray headerValue(const LocalHttpServer::Request& request, const QByteArray& name)
{
    for (const auto& header : request.headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

// Collects the downloader's signals on the test thread.
class SignalRecorder : public QObject
{
public:
    // The recorder is the context object of both connections, so they end when the recorder is
    // destroyed and the lambdas run in its thread.
    explicit SignalRecorder(QDownloadUnzipClass& downloader)
    {
        connect(&downloader, &QDownloadUnzipClass::signalProgress, this,
                [this](double progress, MMDownloadState state, const QBaseDownloadInfo*) {
                    // Each entry pairs the progress value with the state as an int, in the order
                    // the signals arrived.
                    progressed << qMakePair(progress, int(state));
                });
        connect(&downloader, &QDownloadUnzipClass::signalFinished, this,
                [this](MMDownloadState state, const QBaseDownloadInfo*) { finished << int(state); });
    }
    // The progress reported with the given state, or -1.
    double progressAt(int state) const
    {
        // Only the first entry with that state counts, even when the state is reported more than
        // once.
        for (const auto& entry : progressed) {
            if (entry.second == state)
                return entry.first;
        }
        return -1;
    }

    QList<QPair<double, int>> progressed;
    QList<int> finished;
};

// Holds every block back until the transfer ends, then writes it upper-cased.
class UpperCaseDelegate : public QBaseDownloadDataDelegate
{
public:
    // Every block is kept and none is handed on yet.
    void inputData(const char* data, int length) override { m_held += QByteArray(data, length).toUpper(); }
    const char* outputData(int& length) override
    {
        // Gives a length of zero until finishInput() has run, so nothing reaches the file while
        // the transfer is still going.
        length = m_finished ? m_held.size() : 0;
        return m_held.constData();
    }
    // Drops only the bytes the downloader says it used, so a partial write leaves the rest for the
    // next call.
    void releaseOutput(int length) override { m_held.remove(0, length); }
    void finishInput() override { m_finished = true; }
    // Counts the calls so a test can check it happens once per transfer.
    void beginData() override { ++begun; }

    int begun = 0;

private:
    QByteArray m_held;
    bool m_finished = false;
};

// Puts a link at the temporary name when the transfer ends, as another user
// could between the last write and the rename.
class LinkPlantingDelegate : public UpperCaseDelegate
{
public:
    LinkPlantingDelegate(const QString& tmp, const QString& victim)
        : m_tmp(tmp)
        , m_victim(victim)
    {
    }
    // Swaps the temporary file for a symbolic link to the victim just before the held data is
    // released, which is the last moment before the downloader writes and moves the file.
    void finishInput() override
    {
        // True only when both the removal and the link worked, so the test can tell that the swap
        // really happened.
        planted = QFile::remove(m_tmp) && QFile::link(m_victim, m_tmp);
        UpperCaseDelegate::finishInput();
    }

    bool planted = false;

private:
    QString m_tmp;
    QString m_victim;
};

// A downloader without extraction and the record of its signals.
struct PlainDownload {
    // Extraction is off, so the downloaded file stays at the target path.
    PlainDownload() { downloader.setNeedUncompress(false); }
    // Declared before the recorder, so it is built first and destroyed last; the recorder's
    // constructor connects to it.
    QDownloadUnzipClass downloader;
    SignalRecorder recorder{downloader};
};

} // namespace

class tst_DownloadUnzip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void outcomes_data();
    void outcomes();
    void resumeSendsRangeAndCountsThoseBytes();
    void serverIgnoringTheRangeStartsOver();
    void withoutResumeTheTempFileGoesFirst();
    void somethingElseAtTheTempNameIsNeverWrittenThrough_data();
    void somethingElseAtTheTempNameIsNeverWrittenThrough();
    void linkPutAtTheTempNameIsNeverMovedIntoPlace();
    void nextDownloadStartsFromTheFinishedSignal();
    void stopEndsTheDownload();
    void selfSignedServerIsRefused();
    void refusals();
    void progressRatioSplitsTheScale();
    void failedExtractionDeletesTheArchive();
    void synchronousDownload();
    void dataDelegateFiltersBlocks();
    void diskThatTakesNothingFails();
    void helpers();

private:
    // Lies in a subfolder that doesn't exist yet, so the downloader or the test has to create it.
    QString target() const { return m_folder->filePath("files/download.bin"); }
    QString unzipFolder() const { return m_folder->filePath("unzipped"); }
    QBaseDownloadInfo request(const QString& url, const QString& md5 = QString()) const;
    // Starts the download and waits for its end.
    bool download(QDownloadUnzipClass& downloader, SignalRecorder& recorder, QBaseDownloadInfo& info, bool resume);
    // Downloads url into target(); the finished state, or 0 when none came.
    int fetch(PlainDownload& run, const QString& url, bool resume, const QString& md5 = QString());
    // What an earlier, stopped download left.
    bool leaveTempFile(const QByteArray& content);

    // Replaced in init() before each test, and each new folder starts empty.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_DownloadUnzip::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

QBaseDownloadInfo tst_DownloadUnzip::request(const QString& url, const QString& md5) const
{
    QBaseDownloadInfo info;
    info.downloadUrl = url;
    info.filePath = target();
    info.unzipPath = unzipFolder();
    info.md5 = md5;
    return info;
}

bool tst_DownloadUnzip::download(QDownloadUnzipClass& downloader, SignalRecorder& recorder, QBaseDownloadInfo& info,
                                 bool resume)
{
    // Counting from the current size lets one recorder serve several downloads in a row.
    const int before = recorder.finished.size();
    if (!downloader.StartDownload(&info, resume))
        return false;
    // Waits for a new finished signal, not just any entry, so a signal from an earlier run can't
    // end the wait.
    const bool ended = EVENTUALLY(recorder.finished.size() > before);
    // After the signal the worker may still be running. Waiting for it to end and then processing
    // events lets any signals still queued reach the recorder before the caller looks at it.
    downloader.wait();
    QCoreApplication::processEvents();
    return ended;
}

int tst_DownloadUnzip::fetch(PlainDownload& run, const QString& url, bool resume, const QString& md5)
{
    // A refused start and a download that never ended both give 0.
    QBaseDownloadInfo info = request(url, md5);
    if (!download(run.downloader, run.recorder, info, resume))
        return 0;
    return run.recorder.finished.last();
}

bool tst_DownloadUnzip::leaveTempFile(const QByteArray& content)
{
    // The temporary name is the target path with "_tmp" appended, the same name the later checks
    // look at.
    return QDir().mkpath(QFileInfo(target()).absolutePath()) && writeFile(target() + "_tmp", content);
}

void tst_DownloadUnzip::outcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("replaced");
    // The correct digest of kPayload. The rows that pass it, or its upper-case form, expect
    // success, and a row of 32 zeros expects a mismatch.
    const QString right = md5Of(kPayload);
    const int answer = int(Behaviour::Answer);
    QTest::newRow("200 without checksum") << 200 << QByteArray() << answer << QString() << 7 << 0 << true;
    QTest::newRow("200 with its MD5") << 200 << QByteArray() << answer << right << 7 << 0 << true;
    QTest::newRow("MD5 in upper case") << 200 << QByteArray() << answer << right.toUpper() << 7 << 0 << true;
    QTest::newRow("MD5 mismatch") << 200 << QByteArray() << answer << QString(32, '0') << -1 << 0 << false;
    QTest::newRow("404") << 404 << QByteArray() << answer << QString() << -1 << -1 << false;
    QTest::newRow("500") << 500 << QByteArray() << answer << QString() << -1 << -1 << false;
    QTest::newRow("redirect followed") << 302 << QByteArray("/file") << answer << right << 7 << 0 << true;
    // A 302 without a Location has nowhere to go, so it fails like the 404, 500 and 304 rows.
    QTest::newRow("final redirect") << 302 << QByteArray() << answer << QString() << -1 << -1 << false;
    QTest::newRow("304") << 304 << QByteArray() << answer << QString() << -1 << -1 << false;
    // Truncate sends less than the announced body, so the transfer fails and the old file stays in
    // place.
    QTest::newRow("truncated body") << 200 << QByteArray() << int(Behaviour::Truncate) << QString() << -1 << -1
                                    << false;
}

void tst_DownloadUnzip::outcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(int, behaviour);
    QFETCH(QString, md5);
    QFETCH(int, state);
    QFETCH(int, error);
    QFETCH(bool, replaced);
    LocalHttpServer server;
    // A plain reply that always works, used for the redirect row and for the follow-up download at
    // the end.
    server.setReply("/file", {200, kPayload, {}, {}});
    server.setReply("/row", {status, kPayload, location, Behaviour(behaviour)});
    QVERIFY(QDir().mkpath(QFileInfo(target()).absolutePath()));
    // The old content shows whether a failed row left the existing file alone.
    QVERIFY(writeFile(target(), "the file from before"));

    PlainDownload run;
    QCOMPARE(fetch(run, server.url("/row"), false, md5), state);
    QCOMPARE(run.recorder.finished.size(), 1);
    // The last progress report carries the same state as the finished signal.
    QCOMPARE(run.recorder.progressed.last().second, state);
    QCOMPARE(run.downloader.downloadErrorCode(), error);
    QCOMPARE(readAll(target()), replaced ? kPayload : QByteArray("the file from before"));
    // After success the temporary file has been moved into place.
    if (state == MMDownloadStateFinished)
        QVERIFY(!QFile::exists(target() + "_tmp"));
    // A checksum mismatch keeps the downloaded bytes at the temporary name instead of the target.
    if (!md5.isEmpty() && state == MMDownloadStateFailed)
        QCOMPARE(readAll(target() + "_tmp"), kPayload);

    // Whatever the outcome, the downloader takes the next request.
    QCOMPARE(fetch(run, server.url("/file"), false), int(MMDownloadStateFinished));
    QCOMPARE(readAll(target()), kPayload);
}

// 1000 bytes are already on disk, so the request asks for "bytes=1000-" and the 206 reply supplies
// the last 500 bytes.
void tst_DownloadUnzip::resumeSendsRangeAndCountsThoseBytes()
{
    LocalHttpServer server;
    const QByteArray rest(500, 'b');
    server.setReply("/file", {206, rest, {}, {}});
    QVERIFY(leaveTempFile(QByteArray(1000, 'a')));
    PlainDownload run;
    // The checksum covers the old bytes and the new ones together, so it only matches if the kept
    // part was joined to the new part and not replaced.
    QCOMPARE(fetch(run, server.url("/file"), true, md5Of(QByteArray(1000, 'a') + rest)),
             int(MMDownloadStateFinished));
    QCOMPARE(headerValue(server.requests().first(), "Range"), QByteArray("bytes=1000-"));
    QCOMPARE(readAll(target()), QByteArray(1000, 'a') + rest);
    double total = 0, downloaded = 0;
    run.downloader.getDownloadSize(total, downloaded);
    // Both totals include the resumed bytes: 1000 already on disk plus 500 received gives 1500.
    QCOMPARE(total, 1500.0);
    QCOMPARE(downloaded, 1500.0);
    // With extraction off and the default progress scale, the downloaded state is reported at 95.
    QCOMPARE(run.recorder.progressAt(MMDownloadStateDownloaded), 95.0);
}

// The server answers a Range request with 200 and the full body, so the file must hold only that
// body, with none of the 1000 old bytes in front.
void tst_DownloadUnzip::serverIgnoringTheRangeStartsOver()
{
    LocalHttpServer server;
    server.setReply("/file", {200, kPayload, {}, {}});
    QVERIFY(leaveTempFile(QByteArray(1000, 'a')));
    PlainDownload run;
    QCOMPARE(fetch(run, server.url("/file"), true), int(MMDownloadStateFinished));
    QCOMPARE(readAll(target()), kPayload);
}

// Without resume, a leftover temporary file is thrown away, no Range header is sent, and the
// checksum of the new body alone matches.
void tst_DownloadUnzip::withoutResumeTheTempFileGoesFirst()
{
    LocalHttpServer server;
    server.setReply("/file", {200, kPayload, {}, {}});
    QVERIFY(leaveTempFile(QByteArray(1000, 'a')));
    PlainDownload run;
    QCOMPARE(fetch(run, server.url("/file"), false, md5Of(kPayload)), int(MMDownloadStateFinished));
    QCOMPARE(headerValue(server.requests().first(), "Range"), QByteArray());
    QCOMPARE(readAll(target()), kPayload);
}

void tst_DownloadUnzip::somethingElseAtTheTempNameIsNeverWrittenThrough_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("resume");
    // Each kind of planted entry is tried with and without resume.
    for (const bool resume : {true, false}) {
        const char* run = resume ? "resumed" : "fresh";
        QTest::addRow("link to a file, %s", run) << "link" << resume;
        QTest::addRow("link to nothing yet, %s", run) << "dangling" << resume;
        QTest::addRow("second name of a file, %s", run) << "hard link" << resume;
    }
}

void tst_DownloadUnzip::somethingElseAtTheTempNameIsNeverWrittenThrough()
{
    QFETCH(QString, planted);
    QFETCH(bool, resume);
    LocalHttpServer server;
    server.setReply("/file", {200, kPayload, {}, {}});
    QVERIFY(QDir().mkpath(QFileInfo(target()).absolutePath()));
    const QString victim = m_folder->filePath("victim.txt");
    if (planted != "dangling")
        QVERIFY(writeFile(victim, "the user's own"));
    const QString tmp = target() + "_tmp";
    // "hard link" gives the victim a second name at the temporary path, while "link" and
    // "dangling" make a symbolic link, and "dangling" points at a file that doesn't exist yet.
    QVERIFY(planted == "hard link" ? ::link(QFile::encodeName(victim), QFile::encodeName(tmp)) == 0
                                   : QFile::link(victim, tmp));

    PlainDownload run;
    QCOMPARE(fetch(run, server.url("/file"), resume, md5Of(kPayload)), int(MMDownloadStateFinished));
    // Nothing to resume from: the whole file is asked for.
    QCOMPARE(headerValue(server.requests().first(), "Range"), QByteArray());
    QCOMPARE(readAll(target()), kPayload);
    QVERIFY(!QFileInfo(target()).isSymLink());
    // The finished file gives no read permission to group or others.
    QCOMPARE(QFileInfo(target()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Writing through a dangling link would have created the victim, so its absence shows nothing
    // went through the link.
    if (planted == "dangling")
        QVERIFY(!QFileInfo::exists(victim));
    else
        QCOMPARE(readAll(victim), QByteArray("the user's own"));
}

// The delegate plants the link after all data has arrived, and the download must then fail rather
// than move the link to the target or write to the victim.
void tst_DownloadUnzip::linkPutAtTheTempNameIsNeverMovedIntoPlace()
{
    LocalHttpServer server;
    server.setReply("/file", {200, kPayload, {}, {}});
    const QString victim = m_folder->filePath("victim.txt");
    QVERIFY(writeFile(victim, "the user's own"));
    LinkPlantingDelegate delegate(target() + "_tmp", victim);
    PlainDownload run;
    run.downloader.setDataDelegate(&delegate);
    QCOMPARE(fetch(run, server.url("/file"), false), int(MMDownloadStateFailed));
    QVERIFY(delegate.planted);
    QVERIFY(!QFileInfo(target()).isSymLink());
    // The failure leaves no target at all.
    QVERIFY(!QFileInfo::exists(target()));
    QCOMPARE(readAll(victim), QByteArray("the user's own"));
}

void tst_DownloadUnzip::nextDownloadStartsFromTheFinishedSignal()
{
    LocalHttpServer server;
    server.setReply("/first", {200, "first", {}, {}});
    server.setReply("/second", {200, "second", {}, {}});
    PlainDownload run;
    QBaseDownloadInfo second = request(server.url("/second"));
    // A separate path keeps the second download from touching the first one's files.
    second.filePath = m_folder->filePath("second.bin");
    bool secondStarted = false;
    // The lambda takes only the state. The guard makes sure the second download is started once,
    // from the first successful finished signal.
    connect(&run.downloader, &QDownloadUnzipClass::signalFinished, this, [&](MMDownloadState state) {
        if (state == MMDownloadStateFinished && !secondStarted)
            secondStarted = run.downloader.StartDownload(&second, false);
    });
    QCOMPARE(fetch(run, server.url("/first"), false), int(MMDownloadStateFinished));
    // Starting again from inside the finished signal is accepted.
    WAIT_FOR(secondStarted);
    WAIT_FOR_COMPARE(run.recorder.finished.size(), 2);
    run.downloader.wait();
    QCOMPARE(run.recorder.finished.last(), int(MMDownloadStateFinished));
    QCOMPARE(readAll(second.filePath), QByteArray("second"));
}

void tst_DownloadUnzip::stopEndsTheDownload()
{
    LocalHttpServer server;
    // Trickle keeps the reply open, so the download is still running when it is stopped.
    server.setReply("/slow", {200, {}, {}, Behaviour::Trickle});
    QDownloadUnzipClass downloader;
    SignalRecorder recorder(downloader);
    QBaseDownloadInfo info = request(server.url("/slow"));
    QVERIFY(downloader.StartDownload(&info, false));
    // Stopping only after the request has reached the server makes sure a transfer was under way.
    QVERIFY(server.waitForRequests(1));
    QVERIFY(downloader.StopDownload());
    // StopDownload returns only after the worker has ended.
    QVERIFY(downloader.isFinished());
    WAIT_FOR_COMPARE(recorder.finished, QList<int>({MMDownloadStateStopped}));
    QCOMPARE(recorder.progressed.last().second, int(MMDownloadStateStopped));
    // A stopped download reports -3, which these tests keep apart from the network failures (-1)
    // and extraction failures (-2).
    QCOMPARE(downloader.downloadErrorCode(), -3);
    QVERIFY(!QFile::exists(target()));
    // Stopping what no longer runs is harmless.
    QVERIFY(downloader.StopDownload());
}

// A server with a self-signed certificate must be refused during the TLS handshake: the server
// records no HTTP request and no file is written.
void tst_DownloadUnzip::selfSignedServerIsRefused()
{
    QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS support here");
    const QString certificate = m_folder->filePath("cert.pem");
    const QString key = m_folder->filePath("key.pem");
    // The certificate and key are made in the per-test folder, so every run uses new ones.
    QVERIFY(LocalHttpServer::makeSelfSignedCertificate(certificate, key));

    LocalHttpServer server(certificate, key);
    server.setReply("/file", {200, kPayload, {}, {}});
    PlainDownload run;
    QCOMPARE(fetch(run, server.url("/file"), false), int(MMDownloadStateFailed));
    QCOMPARE(run.downloader.downloadErrorCode(), -1);
    QVERIFY(server.requests().isEmpty());
    QVERIFY(!QFile::exists(target()));
}

void tst_DownloadUnzip::refusals()
{
    LocalHttpServer server;
    server.setReply("/stall", {200, {}, {}, Behaviour::Stall});
    QDownloadUnzipClass downloader;
    SignalRecorder recorder(downloader);
    // Each of these is refused before any work begins: a null info, an empty address, an empty
    // target path, and the synchronous call with an empty address.
    QVERIFY(!downloader.StartDownload(nullptr, false));
    QBaseDownloadInfo noAddress = request(QString());
    QVERIFY(!downloader.StartDownload(&noAddress, false));
    QBaseDownloadInfo noTarget = request(server.url("/stall"));
    noTarget.filePath.clear();
    QVERIFY(!downloader.StartDownload(&noTarget, false));
    QVERIFY(!downloader.StartDownloadNoAsync(&noAddress, false));
    QVERIFY(!downloader.isRunning());
    // After only refused starts, the worker holds no info.
    QCOMPARE(downloader.GetDownloadInfo(), nullptr);

    QBaseDownloadInfo first = request(server.url("/stall"));
    QVERIFY(downloader.StartDownload(&first, false));
    QBaseDownloadInfo second = request(server.url("/stall"));
    second.filePath = m_folder->filePath("second.bin");
    // A second start while the first is stalled is refused, and the worker keeps the first
    // request.
    QVERIFY(!downloader.StartDownload(&second, false));
    QCOMPARE(downloader.GetDownloadInfo(), &first);
    QVERIFY(downloader.StopDownload());
    // The refused request never created its temporary file.
    QVERIFY(!QFile::exists(second.filePath + "_tmp"));
}

void tst_DownloadUnzip::progressRatioSplitsTheScale()
{
    const QString archive = m_folder->filePath("fixture.zip");
    // The archive contains a directory entry, a file inside it and a top-level file, so extraction
    // must create subfolders.
    QVERIFY(ZipFixture::write(archive, {{"docs/", {}}, {"docs/a.txt", "alpha"}, {"b.txt", "beta"}}));
    LocalHttpServer server;
    server.setReply("/archive.zip", {200, readAll(archive), {}, {}});

    QDownloadUnzipClass downloader;
    // The tests below show how the three numbers are used. Progress starts at 5, the download adds
    // 80 to reach 85, and extraction adds 10 to reach 95, so no report leaves the range 5 to 95.
    downloader.setProgressRatio(10, 80, 5);
    SignalRecorder recorder(downloader);
    QBaseDownloadInfo info = request(server.url("/archive.zip"));
    QVERIFY(download(downloader, recorder, info, false));
    QCOMPARE(recorder.finished, QList<int>({MMDownloadStateFinished}));
    QCOMPARE(recorder.progressAt(MMDownloadStateDownloaded), 85.0);
    QCOMPARE(recorder.progressAt(MMDownloadStateExtracted), 95.0);
    QCOMPARE(recorder.progressAt(MMDownloadStateFinished), 95.0);
    for (const auto& entry : recorder.progressed)
        QVERIFY(entry.first >= 5 && entry.first <= 95);
    QCOMPARE(readAll(unzipFolder() + "/docs/a.txt"), QByteArray("alpha"));
    QCOMPARE(readAll(unzipFolder() + "/b.txt"), QByteArray("beta"));
    // After a successful extraction, both the archive and its temporary file are gone.
    QVERIFY(!QFile::exists(target()));
    QVERIFY(!QFile::exists(target() + "_tmp"));
    // The timer's last word is the final state.
    WAIT_FOR_COMPARE(recorder.progressed.last().second, int(MMDownloadStateFinished));
}

void tst_DownloadUnzip::failedExtractionDeletesTheArchive()
{
    const QString archive = m_folder->filePath("fixture.zip");
    // The only entry's path climbs out of the unzip folder. Such an archive must be rejected
    // without writing outside the folder.
    QVERIFY(ZipFixture::write(archive, {{"../outside.txt", "escaped"}}));
    LocalHttpServer server;
    server.setReply("/bad.zip", {200, readAll(archive), {}, {}});
    server.setReply("/nozip", {200, "no archive at all", {}, {}});
    // The second reply isn't a zip at all. Both cases must fail the same way, with -2, the archive
    // removed and the unzip folder left empty.
    for (const QString& path : {QStringLiteral("/bad.zip"), QStringLiteral("/nozip")}) {
        // A new worker and recorder for each path, so the finished list holds just one entry.
        QDownloadUnzipClass downloader;
        SignalRecorder recorder(downloader);
        QBaseDownloadInfo info = request(server.url(path));
        QVERIFY(download(downloader, recorder, info, false));
        QCOMPARE(recorder.finished, QList<int>({MMDownloadStateFailed}));
        QCOMPARE(downloader.downloadErrorCode(), -2);
        QVERIFY(!QFile::exists(target()));
        QVERIFY(QDir(unzipFolder()).isEmpty());
        QVERIFY(!QFile::exists(m_folder->filePath("outside.txt")));
    }
}

void tst_DownloadUnzip::synchronousDownload()
{
    const QString archive = m_folder->filePath("fixture.zip");
    QVERIFY(ZipFixture::write(archive, {{"c.txt", "gamma"}}));
    LocalHttpServer server;
    server.setReply("/archive.zip", {200, readAll(archive), {}, {}});

    QDownloadUnzipClass downloader;
    SignalRecorder recorder(downloader);
    QBaseDownloadInfo info = request(server.url("/archive.zip"), md5Of(readAll(archive)));
    // The synchronous call returns its result directly and doesn't emit the finished signal. Its
    // only progress report is 100 with the extracted state.
    QVERIFY(downloader.StartDownloadNoAsync(&info, false));
    QCoreApplication::processEvents();
    QCOMPARE(readAll(unzipFolder() + "/c.txt"), QByteArray("gamma"));
    QVERIFY(recorder.finished.isEmpty());
    QCOMPARE(recorder.progressed, (QList<QPair<double, int>>{{100.0, MMDownloadStateExtracted}}));

    // A digest made of 32 'f' characters can't match the archive, so the call fails and the
    // downloaded bytes stay at the temporary name.
    QBaseDownloadInfo mismatch = request(server.url("/archive.zip"), QString(32, 'f'));
    QVERIFY(!downloader.StartDownloadNoAsync(&mismatch, false));
    QVERIFY(QFile::exists(target() + "_tmp"));
}

void tst_DownloadUnzip::dataDelegateFiltersBlocks()
{
    LocalHttpServer server;
    server.setReply("/file", {200, kPayload, {}, {}});
    UpperCaseDelegate delegate;
    PlainDownload run;
    run.downloader.setDataDelegate(&delegate);
    QCOMPARE(fetch(run, server.url("/file"), false), int(MMDownloadStateFinished));
    // beginData runs once for a transfer, no matter how many blocks arrive.
    QCOMPARE(delegate.begun, 1);
    // The file holds what the delegate gave back, not what the server sent.
    QCOMPARE(readAll(target()), kPayload.toUpper());
}

void tst_DownloadUnzip::diskThatTakesNothingFails()
{
    LocalHttpServer server;
    server.setReply("/file", {200, kPayload, {}, {}});
    // A file size limit of nothing refuses every write, as a full disk does.
    rlimit before {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    rlimit none = before;
    none.rlim_cur = 0;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &none) == 0);
    PlainDownload run;
    // The limit and the handler are restored before any check, because a failing QCOMPARE returns
    // early and would leave this process unable to write files.
    const int state = fetch(run, server.url("/file"), false);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(state, int(MMDownloadStateFailed));
    // A failed disk write is reported with the same code, -1, as the network failures.
    QCOMPARE(run.downloader.downloadErrorCode(), -1);
    QVERIFY(!QFile::exists(target()));
}

void tst_DownloadUnzip::helpers()
{
    const QString file = m_folder->filePath("abc.txt");
    QVERIFY(writeFile(file, "abc"));
    // getMd5String gives the lowercase hex digest of the file's bytes, and an empty string for a
    // file that doesn't exist.
    QCOMPARE(QDownloadUnzipClass::getMd5String(file), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(QDownloadUnzipClass::getMd5String(m_folder->filePath("missing")), QString());

    // The space becomes %20 and the rest of the address is kept as is. An address with nothing to
    // encode comes back unchanged.
    QCOMPARE(QDownloadUnzipClass::downloadUrlToPercentEncoding("http://127.0.0.1/a/my file.zip"),
             QStringLiteral("http://127.0.0.1/a/my%20file.zip"));
    QCOMPARE(QDownloadUnzipClass::downloadUrlToPercentEncoding("http://127.0.0.1/a/plain.zip"),
             QStringLiteral("http://127.0.0.1/a/plain.zip"));

    QVERIFY(writeFile(file + "_tmp", "partial"));
    // removeTmpFile takes the target path and deletes only its "_tmp" sibling, leaving the target
    // itself.
    QDownloadUnzipClass::removeTmpFile(file);
    QVERIFY(!QFile::exists(file + "_tmp"));
    QVERIFY(QFile::exists(file));
    QDownloadUnzipClass::removeFile(file);
    QVERIFY(!QFile::exists(file));

    QBaseDownloadInfo info = request("http://127.0.0.1/x", "abc");
    info.userText = "kept by the caller";
    info.userValue2 = 7;
    // A copy carries the caller's own fields along.
    const QBaseDownloadInfo copy = info;
    QCOMPARE(copy.userText, info.userText);
    // reset() clears the address, both paths and the caller's text and sets userValue2 to -1, but
    // the md5 survives.
    info.reset();
    QVERIFY(info.downloadUrl.isEmpty() && info.userText.isEmpty() && info.filePath.isEmpty()
            && info.unzipPath.isEmpty());
    QCOMPARE(info.userValue2, -1LL);
    QCOMPARE(info.md5, QStringLiteral("abc"));
}

QTEST_GUILESS_MAIN(tst_DownloadUnzip)
#include "tst_downloadunzip.moc"
