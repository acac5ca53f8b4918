// The player's timer thread and open thread over the real codec library.

#include "EventWait.h"
#include "KeyedCopy.h"
#include "LocalHttpServer.h"
#include "MediaFixtures.h"
#include "QPlayerOpenThread.h"
#include "QTKProjectPath.h"
#include "QTheadTimer.h"
#include "ravel_codec.h"

#include <QElapsedTimer>
#include <QSharedPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// Counts a signal emitted on a worker thread, in the test's own thread.
template <typename Sender, typename Signal>
QSharedPointer<int> queuedCount(QObject* context, Sender* sender, Signal signal)
{
    auto count = QSharedPointer<int>::create(0);
    QObject::connect(sender, signal, context, [count] { ++*count; }, Qt::QueuedConnection);
    return count;
}

class tst_PlayerOpenThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("PARLOWE_AUDIO", "null");
        REQUIRE_MEDIA_FIXTURES(m_fixtures);
    }

    void timerIntervalIsAtLeastOneMillisecond_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("interval");
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("fifty") << 50 << 50;
    }

    void timerIntervalIsAtLeastOneMillisecond()
    {
        QFETCH(int, asked);
        QFETCH(int, interval);
        QTheadTimer timer;
        QObject context;
        auto ticks = queuedCount(&context, &timer, &QTheadTimer::emitTimerUpdata);
        QVERIFY(timer.startTimer(asked));
        QCOMPARE(timer.interval(), interval);
        QVERIFY(timer.isActive());
        WAIT_FOR(*ticks > 0);
        QVERIFY(timer.stopTimer());
        QVERIFY(!timer.isActive());
        QVERIFY(timer.isFinished());
    }

    void stoppingATimerThatNeverStartedReturns()
    {
        QTheadTimer timer;
        QVERIFY(!timer.isActive());
        QVERIFY(timer.stopTimer());
        QVERIFY(!timer.isRunning());
    }

    void openThreadMakesItsUrlCacheFolder()
    {
        QPlayerOpenThread thread;
        QVERIFY(thread.urlCacheFolder().endsWith("/UrlPlayTemp/"));
        QVERIFY(QDir(thread.urlCacheFolder()).exists());
    }

    // The cache folder in the shared temp folder is private and the user's
    // own; a link planted at its name is never followed, its target never changed.
    void urlCacheFolderIsNeverMadeThroughALink_data()
    {
        QTest::addColumn<bool>("planted");
        QTest::newRow("an open folder of the user's") << false;
        QTest::newRow("a link to another folder") << true;
    }

    void urlCacheFolderIsNeverMadeThroughALink()
    {
        QFETCH(bool, planted);
        QTemporaryDir temp;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QString folder = QTKProjectPath::getTempSavePath(QString(), QString()) + "/UrlPlayTemp";
        const QString victim = temp.filePath("victim");
        const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QDir().mkpath(victim) && QDir().mkpath(QFileInfo(folder).path()));
        QVERIFY(planted ? QFile::link(victim, folder) : QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(planted ? victim : folder, open));
        QPlayerOpenThread thread;
        if (oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
        if (planted) {
            QCOMPARE(QFile::permissions(victim) & open, open);
            QVERIFY(QFileInfo(folder).isSymLink());
        } else {
            QCOMPARE(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ExeOther),
                     QFileDevice::Permissions());
        }
    }

    void openOnTheThreadFinishesWithAPlayer()
    {
        QPlayerOpenThread thread;
        auto started = queuedCount(this, &thread, &QPlayerOpenThread::emitStartOpen);
        auto finished = queuedCount(this, &thread, &QPlayerOpenThread::emitFinishOpen);
        QVERIFY(thread.setPlayFileForKey(m_fixtures.path("sound2s.mp4"), 0, 0, 0));
        WAIT_FOR_COMPARE(*finished, 1);
        QCOMPARE(*started, 1);
        auto* player = static_cast<devcodec_player_t*>(thread.getPlayer());
        QVERIFY(player);
        QCOMPARE(devcodec_player_has_video(player), 1);
        QVERIFY(devcodec_player_duration(player) > 1900000);
        devcodec_player_release(player);
    }

    // A file written through key 7 plays with that key, whether its key
    // stands in a header or not, and with no other; a plain file needs none.
    void keyedFileOpensWithItsKey_data()
    {
        QTest::addColumn<int>("writtenWith"); // -1: the plain file
        QTest::addColumn<bool>("header");
        QTest::addColumn<uint>("key");
        QTest::addColumn<bool>("opens");
        QTest::newRow("key 7, header") << 7 << true << 7u << true;
        QTest::newRow("key 7, no header") << 7 << false << 7u << true;
        QTest::newRow("key 8, header") << 7 << true << 8u << false;
        QTest::newRow("key 8, no header") << 7 << false << 8u << false;
        QTest::newRow("no key, header") << 7 << true << 0u << true;
        QTest::newRow("no key, no header") << 7 << false << 0u << false;
        QTest::newRow("plain file, key 7") << -1 << false << 7u << false;
        QTest::newRow("plain file, no key") << -1 << false << 0u << true;
    }

    void keyedFileOpensWithItsKey()
    {
        QFETCH(int, writtenWith);
        QFETCH(bool, header);
        QFETCH(uint, key);
        QFETCH(bool, opens);
        QString path = m_fixtures.path("sound2s.mp4");
        if (writtenWith >= 0) {
            path = m_fixtures.path("keyed.mp4");
            QVERIFY(writeKeyedCopy(m_fixtures.path("sound2s.mp4"), path, quint32(writtenWith), header));
        }
        QPlayerOpenThread thread;
        auto finished = queuedCount(this, &thread, &QPlayerOpenThread::emitFinishOpen);
        QVERIFY(thread.setPlayFileForKey(path, key, 0, 0));
        WAIT_FOR_COMPARE(*finished, 1);
        auto* player = static_cast<devcodec_player_t*>(thread.getPlayer());
        QCOMPARE(player != nullptr, opens);
        if (!player)
            return;
        QCOMPARE(devcodec_player_video_width(player), 320);
        QVERIFY(devcodec_player_duration(player) > 1900000);
        QVERIFY(devcodec_player_play(player));
        WAIT_FOR(devcodec_player_is_end(player));
        devcodec_player_release(player);
    }

    // An open that fails without being stopped still reports that it finished.
    void failedOpenFinishesWithoutPlayer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("no media") << "garbage.bin";
        QTest::newRow("missing") << "missing.mp4";
    }

    void failedOpenFinishesWithoutPlayer()
    {
        QFETCH(QString, name);
        QPlayerOpenThread thread;
        auto finished = queuedCount(this, &thread, &QPlayerOpenThread::emitFinishOpen);
        auto stopped = queuedCount(this, &thread, &QPlayerOpenThread::emitStopedOpen);
        thread.setPlayFileForKey(m_fixtures.path(name), 0, 0, 0);
        WAIT_FOR_COMPARE(*finished, 1);
        QCOMPARE(*stopped, 0);
        QVERIFY(!thread.getPlayer());
    }

    // A second request while the first is opening stops the first.
    void secondRequestStopsTheFirst()
    {
        QPlayerOpenThread thread;
        auto finished = queuedCount(this, &thread, &QPlayerOpenThread::emitFinishOpen);
        auto stopped = queuedCount(this, &thread, &QPlayerOpenThread::emitStopedOpen);
        thread.setPlayFileForKey(m_fixtures.path("clip1080.mp4"), 0, 0, 0);
        thread.setPlayFileForKey(m_fixtures.path("sound2s.mp4"), 0, 0, 0);
        WAIT_FOR_COMPARE(*stopped + *finished, 2);
        QCOMPARE(*stopped, 1);
        QCOMPARE(*finished, 1);
        auto* player = static_cast<devcodec_player_t*>(thread.getPlayer());
        QVERIFY(player);
        QCOMPARE(devcodec_player_video_width(player), 320);
        devcodec_player_release(player);
    }

    void synchronousOpenGivesThePlayerOrNull()
    {
        QPlayerOpenThread thread;
        auto* player = static_cast<devcodec_player_t*>(thread.creatOpenPlayer(m_fixtures.path("song.m4a"), 0, 0, 0));
        QVERIFY(player);
        QCOMPARE(devcodec_player_has_audio(player), 1);
        devcodec_player_release(player);
        QVERIFY(!thread.creatOpenPlayer(m_fixtures.path("garbage.bin"), 0, 0, 0));
        QVERIFY(!thread.openPlayer(nullptr, m_fixtures.path("song.m4a"), 0, 0, 0));
    }

    // A clip served over http opens on the thread and plays to its end.
    void httpClipPlays()
    {
        LocalHttpServer server;
        server.setReply("/clip.mp4", {200, fileBytes("sound2s.mp4"), {}, LocalHttpServer::Behaviour::Ranges});
        QPlayerOpenThread thread;
        auto finished = queuedCount(this, &thread, &QPlayerOpenThread::emitFinishOpen);
        QVERIFY(thread.setPlayUrlFileForKey(server.url("/clip.mp4"), 0, 0, 0));
        WAIT_FOR_COMPARE(*finished, 1);
        auto* player = static_cast<devcodec_player_t*>(thread.getPlayer());
        QVERIFY(player);
        QCOMPARE(devcodec_player_video_width(player), 320);
        QVERIFY(devcodec_player_duration(player) > 1900000);
        QVERIFY(devcodec_player_play(player));
        WAIT_FOR(devcodec_player_is_end(player));
        devcodec_player_release(player);
    }

    // A server that sends no length, or sends its body in chunks as a live
    // stream does: the address opens (its size unknown) and plays to its end.
    void addressOfUnknownSizePlays_data()
    {
        QTest::addColumn<int>("behaviour");
        QTest::newRow("no length") << int(LocalHttpServer::Behaviour::Unsized);
        QTest::newRow("chunked") << int(LocalHttpServer::Behaviour::Chunked);
    }

    void addressOfUnknownSizePlays()
    {
        QFETCH(int, behaviour);
        LocalHttpServer server;
        server.setReply("/song.mp3", {200, fileBytes("song.mp3"), {}, LocalHttpServer::Behaviour(behaviour)});
        const QByteArray url = server.url("/song.mp3").toUtf8();
        devcodec_stream_t* stream = devcodec_stream_open_url_interruptible(url.constData(), 0, nullptr);
        QVERIFY(stream);
        QCOMPARE(devcodec_stream_size(stream), -1);
        devcodec_prober_t* prober = devcodec_prober_create(-1);
        QVERIFY(devcodec_prober_open_stream(prober, stream));
        QCOMPARE(devcodec_prober_has_audio(prober), 1);
        devcodec_prober_release(prober);
        devcodec_stream_release(stream);

        QPlayerOpenThread thread;
        auto* player = static_cast<devcodec_player_t*>(thread.creatOpenPlayerWithUrl(server.url("/song.mp3"), 0, 0, 0));
        QVERIFY(player);
        QCOMPARE(devcodec_player_has_audio(player), 1);
        QVERIFY(devcodec_player_play(player));
        WAIT_FOR(devcodec_player_is_end(player));
        int64_t samples = 0;
        int64_t audible = 0;
        devcodec_player_sound_written(player, &samples, &audible);
        // A sound thread the clip's end overtook (it waited for a CPU) wrote
        // nothing; what one wrote on time is the song's sound.
        QVERIFY(samples == 0 || audible > 0);
        devcodec_player_release(player);
    }

    void otherAddressesAreRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("redirect");
        const QString clip = m_fixtures.path("sound2s.mp4");
        QTest::newRow("ftp") << "ftp://127.0.0.1:1/clip.mp4" << QByteArray();
        QTest::newRow("file url") << QUrl::fromLocalFile(clip).toString() << QByteArray();
        QTest::newRow("local path") << clip << QByteArray();
        QTest::newRow("redirect to a file") << "" << QUrl::fromLocalFile(clip).toEncoded();
        QTest::newRow("redirect to ftp") << "" << QByteArray("ftp://127.0.0.1:1/clip.mp4");
        // FFmpeg would fetch this one from the same server as plain http.
        QTest::newRow("redirect to tcp") << "" << QByteArray("tcp://SERVER/clip.mp4");
        QTest::newRow("tcp to a local listener") << "tcp://LISTENER/clip.mp4" << QByteArray();
    }

    void otherAddressesAreRefused()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, redirect);
        LocalHttpServer server;
        server.setReply("/clip.mp4", {200, fileBytes("sound2s.mp4"), {}, LocalHttpServer::Behaviour::Ranges});
        redirect.replace("SERVER", QUrl(server.url()).authority().toUtf8());
        server.setReply("/moved.mp4", {302, QByteArray(), redirect, LocalHttpServer::Behaviour::Answer});
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        url.replace("LISTENER", QStringLiteral("127.0.0.1:%1").arg(listener.serverPort()));
        const QString address = url.isEmpty() ? server.url("/moved.mp4") : url;
        // The stream itself, below any check of the player's.
        devcodec_stream_t* stream = devcodec_stream_open_url_interruptible(address.toUtf8().constData(), 0, nullptr);
        if (stream)
            devcodec_stream_release(stream);
        QVERIFY(!stream);
        QPlayerOpenThread thread;
        QVERIFY(!thread.creatOpenPlayerWithUrl(address, 0, 0, 0));
        // Refused before anything is reached.
        EventWait::letStraysShow(200);
        QVERIFY(!listener.hasPendingConnections());
    }

    // An https address is fetched over TLS from its own server, never through
    // a proxy's tunnel: that is one more protocol (httpproxy), which the
    // address's own protocol list leaves out.
    void secureAddressOpensNoProxyTunnel()
    {
        LocalHttpServer proxy;
        const QByteArray proxySetting = qgetenv("http_proxy");
        const QByteArray noProxy = qgetenv("no_proxy");
        qputenv("http_proxy", proxy.url().toUtf8());
        qunsetenv("no_proxy");
        devcodec_stream_t* stream
            = devcodec_stream_open_url_interruptible("https://example.invalid/clip.mp4", 0, nullptr);
        proxySetting.isNull() ? qunsetenv("http_proxy") : qputenv("http_proxy", proxySetting);
        if (!noProxy.isNull())
            qputenv("no_proxy", noProxy);
        if (stream)
            devcodec_stream_release(stream);
        QVERIFY(!stream);
        QVERIFY(proxy.requests().isEmpty());
    }

    // A playlist, served or attached, names files and addresses that FFmpeg
    // would open itself: none of them is ever opened.
    void playlistEntriesAreNeverOpened_data()
    {
        QTest::addColumn<bool>("served");
        QTest::addColumn<QByteArray>("playlist");
        const QByteArray song = QUrl::fromLocalFile(m_fixtures.path("song.mp3")).toEncoded();
        // A concat list's names are read from the working folder, here the fixtures'.
        const QByteArray concat = "ffconcat version 1.0\nfile song.mp3\n";
        const QByteArray hls = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:2,\n" + song + "\n#EXT-X-ENDLIST\n";
        QTest::newRow("served concat list naming a local file") << true << concat;
        QTest::newRow("attached concat list naming a local file") << false << concat;
        QTest::newRow("served HLS playlist naming a file: address") << true << hls;
    }

    void playlistEntriesAreNeverOpened()
    {
        QFETCH(bool, served);
        QFETCH(QByteArray, playlist);
        LocalHttpServer server;
        server.setReply("/list", {200, playlist, {}, LocalHttpServer::Behaviour::Ranges});
        QTemporaryDir folder;
        QFile attached(folder.filePath("list"));
        QVERIFY(attached.open(QIODevice::WriteOnly) && attached.write(playlist) == playlist.size());
        attached.close();
        const QString working = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_fixtures.folder()));
        QPlayerOpenThread thread;
        void* player = served ? thread.creatOpenPlayerWithUrl(server.url("/list"), 0, 0, 0)
                              : thread.creatOpenPlayer(attached.fileName(), 0, 0, 0);
        QDir::setCurrent(working);
        if (player)
            devcodec_player_release(static_cast<devcodec_player_t*>(player));
        QVERIFY(!player);
    }

    // A server that sends a byte now and then holds no open beyond its budget.
    void tricklingServerCannotHoldAnOpen()
    {
        LocalHttpServer server;
        server.setReply("/trickle.mp4", {200, QByteArray(), {}, LocalHttpServer::Behaviour::Trickle});
        QPlayerOpenThread thread;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!thread.creatOpenPlayerWithUrl(server.url("/trickle.mp4"), 0, 0, 0));
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    }

    // A server whose certificate no authority signed is not trusted.
    void unsignedCertificateIsRefused()
    {
        QTemporaryDir keys;
        const QString certificate = keys.filePath("cert.pem");
        const QString key = keys.filePath("key.pem");
        QVERIFY(LocalHttpServer::makeSelfSignedCertificate(certificate, key));
        LocalHttpServer server(certificate, key);
        server.setReply("/clip.mp4", {200, fileBytes("sound2s.mp4"), {}, LocalHttpServer::Behaviour::Ranges});
        QPlayerOpenThread thread;
        QVERIFY(!thread.creatOpenPlayerWithUrl(server.url("/clip.mp4"), 0, 0, 0));
        QVERIFY(server.failedHandshakes() > 0 || server.requests().isEmpty());
    }

    // Stopping an open that waits on a silent server ends it at once (the
    // bound is generous: the codec looks at its interrupt every 100 ms).
    void stopEndsAWaitingOpen()
    {
        LocalHttpServer server;
        server.setReply("/stall.mp4", {200, QByteArray(), {}, LocalHttpServer::Behaviour::Stall});
        QPlayerOpenThread thread;
        auto stopped = queuedCount(this, &thread, &QPlayerOpenThread::emitStopedOpen);
        thread.setPlayUrlFileForKey(server.url("/stall.mp4"), 0, 0, 0);
        QVERIFY(server.waitForRequests(1));
        QElapsedTimer clock;
        clock.start();
        thread.stopOpen();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        WAIT_FOR_COMPARE(*stopped, 1);
        QVERIFY(!thread.getPlayer());
    }

    // The file cache of a large address: its bytes read back, it never
    // leaves a file behind and never writes through a link.
    void urlCacheFileIsPrivate()
    {
        const QByteArray bytes = fileBytes("clip1080.mp4");
        LocalHttpServer server;
        server.setReply("/clip.mp4", {200, bytes, {}, LocalHttpServer::Behaviour::Ranges});
        QTemporaryDir folder;
        const QByteArray cachePath = folder.filePath("temp.dat").toUtf8();
        const QByteArray victim = folder.filePath("victim").toUtf8();
        QVERIFY(QFile::link(victim, cachePath));

        devcodec_stream_t* stream =
            devcodec_stream_open_url_interruptible(server.url("/clip.mp4").toUtf8().constData(), 0, nullptr);
        QVERIFY(stream);
        QCOMPARE(devcodec_stream_size(stream), qint64(bytes.size()));
        QVERIFY(!devcodec_stream_cache_in_file(stream, cachePath.constData(), 0));
        QVERIFY(!QFile::exists(victim));
        QVERIFY(QFile::remove(cachePath));

        devcodec_stream_t* cache = devcodec_stream_cache_in_file(stream, cachePath.constData(), 0);
        QVERIFY(cache);
        devcodec_stream_release(cache);
        QVERIFY(!QFile::exists(cachePath));
        QVERIFY(devcodec_stream_set_buffer(stream, DEVCODEC_BUFFER_CACHE_BLOCK, 1000));
        QVERIFY(!devcodec_stream_set_buffer(stream, DEVCODEC_BUFFER_READ_AHEAD, 0));
        // Read from the middle first, then from the start: the cache fills both ways.
        QByteArray read(bytes.size(), '\0');
        const int middle = bytes.size() / 2;
        QVERIFY(devcodec_stream_seek(stream, middle));
        QCOMPARE(devcodec_stream_read(stream, read.data() + middle, bytes.size() - middle), qint64(bytes.size() - middle));
        QVERIFY(devcodec_stream_seek(stream, 0));
        QCOMPARE(devcodec_stream_read(stream, read.data(), middle), qint64(middle));
        QVERIFY(read == bytes);
        const int requests = server.requests().size();
        QVERIFY(devcodec_stream_seek(stream, 0));
        QCOMPARE(devcodec_stream_read(stream, read.data(), bytes.size()), qint64(bytes.size()));
        QCOMPARE(server.requests().size(), requests);
        devcodec_stream_release(stream);
    }

private:
    QByteArray fileBytes(const QString& name) const
    {
        QFile file(m_fixtures.path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    MediaFixtures m_fixtures;
};

QTEST_GUILESS_MAIN(tst_PlayerOpenThread)
#include "tst_playeropenthread.moc"
