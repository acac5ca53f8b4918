/*
 * Keeps decoded pictures per file name and size for the GUI thread, and reads missing or stale
 * ones on up to kReaders pool threads. take finds or makes the entry, asks for a read when none is
 * under way and the picture is missing or older than kFreshMilliseconds, and records the caller as
 * a waiter. ask queues the key under m_mutex and starts a reader while fewer than kReaders run.
 * readAsked decodes the newest key and queues onRead back to the loader's thread, which stores the
 * picture, calls the waiters and trims the kept bytes.
 */
#include "QPictureLoader.h"

#include "QBackgroundPriority.h"
#include "QBoundedImageReader.h"
#include "QWorkerThreadsAtExit.h"
#include "ravel_codec.h"

#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace {

constexpr int kReaders = 2;
// Asked pictures beyond these are forgotten, oldest first: a view asks again
// for what it still shows.
constexpr size_t kMaxAsked = 256;
// Pictures kept, as the reader keeps its own decoded ones.
constexpr qint64 kMaxKeptBytes = 64LL * 1024 * 1024;
// A picture older than this is read again when painted (the file may have
// changed; the reader's own cache makes an unchanged one cheap), and shown
// as it was until then.
constexpr qint64 kFreshMilliseconds = 5000;

} // namespace

QPictureLoader& QPictureLoader::shared()
{
    // Made on the first call and destroyed at the program's end.
    static QPictureLoader loader;
    return loader;
}

QPictureLoader::QPictureLoader()
    : m_cancel(devcodec_cancel_create())
    , m_atExit(QWorkerThreadsAtExit::watch(this, [this] { stopReading(); }))
{
    m_readers.setMaxThreadCount(kReaders);
    m_clock.start();
}

QPictureLoader::~QPictureLoader()
{
    QWorkerThreadsAtExit::unwatch(m_atExit);
    // Only at the program's end: what is asked is no longer wanted.
    const QMutexLocker lock(&m_mutex);
    m_asked.clear();
    devcodec_cancel_trigger(m_cancel);
    devcodec_cancel_release(m_cancel);
    m_cancel = nullptr;
}

void QPictureLoader::stopReading()
{
    devcodec_cancel* stopped = nullptr;
    {
        const QMutexLocker lock(&m_mutex);
        m_asked.clear();
        // A fresh handle replaces the old one under the lock, so a reader picking a key later
        // joins the new one; the old one is triggered and released outside the lock.
        stopped = std::exchange(m_cancel, devcodec_cancel_create());
    }
    devcodec_cancel_trigger(stopped);
    devcodec_cancel_release(stopped);
    // Asked again when painted next.
    for (Entry& entry : m_entries) {
        entry.loading = false;
        entry.waiters.clear();
    }
}

bool QPictureLoader::take(const QByteArray& fileName, const QSize& size, QObject* context,
                          const std::function<void()>& onReady, QImage* picture)
{
    const Key key{fileName, size};
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        found = m_entries.insert(key, Entry());
        // m_order gets each key once, when its entry is made, for keepWithinBound.
        m_order.push_back(key);
    }
    Entry& entry = found.value();
    // onRead stores at least 1, so a read that lands at clock 0 still counts as settled.
    const bool settled = entry.readAt > 0;
    // Example: read at 1000 ms, painted at 7000 ms. 6000 > 5000, so a new read is asked while the
    // old picture is still returned.
    if (!entry.loading && (!settled || m_clock.elapsed() - entry.readAt > kFreshMilliseconds)) {
        entry.loading = true;
        ask(key);
    }
    if (entry.loading && context) {
        // One call back for each asker; those gone meanwhile are dropped.
        entry.waiters.erase(std::remove_if(entry.waiters.begin(), entry.waiters.end(),
                                           [context](const Waiter& waiter) {
                                               // Drops waiters whose context was destroyed (null
                                               // QPointer) and any earlier one of this context, so
                                               // repeated paints keep one call back each.
                                               return !waiter.context || waiter.context == context;
                                           }),
                            entry.waiters.end());
        entry.waiters.push_back(Waiter{context, onReady});
    }
    // On false, *picture is left as it was.
    if (settled)
        *picture = entry.picture;
    return settled;
}

void QPictureLoader::ask(const Key& key)
{
    bool startReader = false;
    {
        const QMutexLocker lock(&m_mutex);
        m_asked.push_back(key);
        // Past 256 asked keys the oldest is dropped, and its entry is marked not loading with no
        // waiters, so a later take asks again.
        if (m_asked.size() > kMaxAsked) {
            const Key dropped = m_asked.front();
            m_asked.pop_front();
            auto entry = m_entries.find(dropped);
            if (entry != m_entries.end()) {
                entry->loading = false;
                entry->waiters.clear();
            }
        }
        // Raised under the lock before the start, so two asks cannot both pass the kReaders limit.
        startReader = m_reading < kReaders;
        if (startReader)
            ++m_reading;
    }
    if (!startReader)
        return;
    // When threadBegins refuses, no reader starts and the count is undone; the key stays in
    // m_asked for a later reader.
    if (QWorkerThreadsAtExit::threadBegins()) {
        m_readers.start([this] { readAsked(); });
        return;
    }
    const QMutexLocker lock(&m_mutex);
    --m_reading;
}

void QPictureLoader::readAsked()
{
    QBackgroundPriority::lowerThisThread();
    for (;;) {
        Key key;
        {
            const QMutexLocker lock(&m_mutex);
            if (m_asked.empty()) {
                --m_reading;
                break;
            }
            key = m_asked.back();
            m_asked.pop_back();
            // The read that follows runs under the current handle, joined under the lock so
            // stopReading cannot swap it between the pick and the join.
            devcodec_cancel_join(m_cancel);
        }
        const QImage picture = QBoundedImageReader::readFileName(key.fileName, key.size);
        QWorkerThreadsAtExit::post([this, &key, &picture] {
            // QueuedConnection delivers onRead through the loader's event loop, with key and
            // picture copied into the call.
            QMetaObject::invokeMethod(this, [this, key, picture] { onRead(key, picture); }, Qt::QueuedConnection);
        });
    }
    QWorkerThreadsAtExit::threadEnds();
}

void QPictureLoader::onRead(const Key& key, const QImage& picture)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    Entry& entry = found.value();
    // The same image data read again has the same cacheKey; the waiters are then not called.
    const bool changed = entry.readAt == 0 || entry.picture.cacheKey() != picture.cacheKey();
    // Moves by the difference: a 4 MB picture replacing a 3 MB one adds 1 MB.
    m_keptBytes += picture.sizeInBytes() - entry.picture.sizeInBytes();
    entry.picture = picture;
    entry.readAt = qMax<qint64>(1, m_clock.elapsed());
    entry.loading = false;
    // Waiters are copied and cleared before the calls, because keepWithinBound may erase the entry
    // and a call back may call take again.
    const QVector<Waiter> waiters = changed ? entry.waiters : QVector<Waiter>();
    entry.waiters.clear();
    keepWithinBound();
    for (const Waiter& waiter : waiters) {
        if (waiter.context)
            waiter.onReady();
    }
}

void QPictureLoader::keepWithinBound()
{
    // looked limits the walk to one pass over m_order, so entries that are loading, which go to
    // the back, cannot make it loop for good.
    for (size_t looked = m_order.size(); m_keptBytes > kMaxKeptBytes && looked > 0; --looked) {
        const Key oldest = m_order.front();
        m_order.pop_front();
        auto entry = m_entries.find(oldest);
        if (entry == m_entries.end())
            continue;
        if (entry->loading) {
            m_order.push_back(oldest);
            continue;
        }
        m_keptBytes -= entry->picture.sizeInBytes();
        m_entries.erase(entry);
    }
}
