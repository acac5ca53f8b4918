// Opening a file for reading only when it is a regular file: by its path and
// by its name in an open folder, a link, a FIFO, a folder and a device are
// refused without blocking, and a regular file reads as written.
#include "RegularFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind { Regular, LinkToRegular, Fifo, Folder, DevNull };

constexpr char kContent[] = "held bytes";

// Longer than any open that does not wait, on the busiest machine.
constexpr auto kOpenWait = std::chrono::seconds(10);

struct Opened
{
    int descriptor = -1;
    int error = 0;
    struct stat status {};
};

// open run on a thread of its own, waited for kOpenWait at most: an open that
// waits for a writer of the FIFO at fifo is then let go by a writer opened
// here, and *waited set.
Opened openBounded(const std::function<int(struct stat*)>& open, const QString& fifo, bool* waited)
{
    std::promise<Opened> promise;
    std::future<Opened> result = promise.get_future();
    std::thread opening([&open, &promise] {
        Opened opened;
        errno = 0;
        opened.descriptor = open(&opened.status);
        opened.error = errno;
        promise.set_value(opened);
    });
    *waited = result.wait_for(kOpenWait) != std::future_status::ready;
    const int writer = *waited ? ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    opening.join();
    if (writer >= 0)
        ::close(writer);
    return result.get();
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class tst_RegularFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyARegularFileOpens_data();
    void onlyARegularFileOpens();
    void blockingReadsAreAskedFor();

private:
    // The name of a file of that kind in m_dir ("/dev/null" is the computer's own).
    QString made(Kind kind) const;

    QTemporaryDir m_dir;
};

void tst_RegularFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile file(m_dir.filePath(QStringLiteral("regular")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(kContent), qint64(sizeof kContent - 1));
    file.close();
    QVERIFY(QFile::link(file.fileName(), m_dir.filePath(QStringLiteral("link"))));
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
}

QString tst_RegularFile::made(Kind kind) const
{
    switch (kind) {
    case Kind::Regular: return m_dir.filePath(QStringLiteral("regular"));
    case Kind::LinkToRegular: return m_dir.filePath(QStringLiteral("link"));
    case Kind::Fifo: return m_dir.filePath(QStringLiteral("fifo"));
    case Kind::Folder: return m_dir.filePath(QStringLiteral("folder"));
    case Kind::DevNull: return QStringLiteral("/dev/null");
    }
    return QString();
}

void tst_RegularFile::onlyARegularFileOpens_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("byFolder");
    QTest::addColumn<int>("error");

    const std::pair<const char*, bool> ways[] = {{"path", false}, {"name in folder", true}};
    for (const auto& way : ways) {
        const QByteArray by = QByteArray(" by ") + way.first;
        QTest::newRow("regular file" + by) << Kind::Regular << way.second << 0;
        QTest::newRow("link to a regular file" + by) << Kind::LinkToRegular << way.second << ELOOP;
        // Opened for reading with no writer: it must neither block nor be taken.
        QTest::newRow("fifo" + by) << Kind::Fifo << way.second << ENXIO;
        QTest::newRow("folder" + by) << Kind::Folder << way.second << ENXIO;
        QTest::newRow("/dev/null" + by) << Kind::DevNull << way.second << ENXIO;
    }
}

void tst_RegularFile::onlyARegularFileOpens()
{
    QFETCH(Kind, kind);
    QFETCH(bool, byFolder);
    QFETCH(int, error);

    const QFileInfo name(made(kind));
    const std::function<int(struct stat*)> open = [&name, byFolder](struct stat* status) {
        if (!byFolder)
            return ravel::RegularFile::open(QFile::encodeName(name.filePath()).toStdString(),
                                            ravel::RegularFile::Reads::NonBlocking, status);
        const int folder = ::open(QFile::encodeName(name.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return -1;
        const int descriptor = ravel::RegularFile::openAt(folder, QFile::encodeName(name.fileName()).toStdString(),
                                                          ravel::RegularFile::Reads::NonBlocking, status);
        const int openError = errno;
        ::close(folder);
        errno = openError;
        return descriptor;
    };
    bool waited = false;
    const Opened opened = openBounded(open, made(Kind::Fifo), &waited);
    const int descriptor = opened.descriptor;
    const struct stat& status = opened.status;
    if (descriptor >= 0 && error != 0)
        ::close(descriptor);
    QVERIFY2(!waited, "the open waited for a writer of the FIFO");
    if (error != 0) {
        QCOMPARE(descriptor, -1);
        QCOMPARE(opened.error, error);
        return;
    }
    QVERIFY(descriptor >= 0);
    QVERIFY(S_ISREG(status.st_mode));
    QCOMPARE(qint64(status.st_size), qint64(sizeof kContent - 1));
    char read[sizeof kContent] = {};
    QCOMPARE(::read(descriptor, read, sizeof read), ssize_t(sizeof kContent - 1));
    QCOMPARE(QByteArray(read), QByteArray(kContent));
    QVERIFY(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC);
    ::close(descriptor);
}

void tst_RegularFile::blockingReadsAreAskedFor()
{
    const std::string path = QFile::encodeName(made(Kind::Regular)).toStdString();
    const int asOpened = ravel::RegularFile::open(path);
    const int blocking = ravel::RegularFile::open(path, ravel::RegularFile::Reads::Blocking);
    QVERIFY(asOpened >= 0 && blocking >= 0);
    QVERIFY(::fcntl(asOpened, F_GETFL) & O_NONBLOCK);
    QVERIFY(!(::fcntl(blocking, F_GETFL) & O_NONBLOCK));
    ::close(asOpened);
    ::close(blocking);
}

QTEST_GUILESS_MAIN(tst_RegularFile)
#include "tst_regularfile.moc"
