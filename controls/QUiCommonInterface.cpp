#include "QUiCommonInterface.h"

#include "MMLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <chrono>

namespace {

constexpr QDir::Filters kClearFilter = QDir::Files | QDir::Dirs | QDir::Hidden | QDir::Readable | QDir::Writable
                                       | QDir::NoDotAndDotDot;

// Asks the desktop's file manager to show the item; false when none answers.
bool revealThroughFileManager(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList(QUrl::fromLocalFile(path).toString()) << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

unsigned long long QUiCommonInterface::getSystemTime()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

unsigned long long QUiCommonInterface::getDateTime()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void QUiCommonInterface::Sleep(long long microseconds)
{
    if (microseconds > 0)
        QThread::usleep(static_cast<unsigned long>(microseconds));
}

void QUiCommonInterface::showFileInFolder(std::string path)
{
    QString item = QString::fromStdString(path);
    item.replace(QStringLiteral("//"), QStringLiteral("/"));
    item.replace(QLatin1Char('\\'), QLatin1Char('/'));
    item.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (revealThroughFileManager(item))
        return;
    const QFileInfo info(item);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        MMLog("[UI] Could not open the folder %s", folder.toUtf8().constData());
}

void QUiCommonInterface::shutdownComputer()
{
    // The program never powers the computer off on its own.
}

void QUiCommonInterface::sleepComputer()
{
    // The program never puts the computer to sleep on its own.
}

QString QUiCommonInterface::SystemVersionInfo()
{
    const QString name = QSysInfo::prettyProductName();
    if (QSysInfo::productType() == QLatin1String("unknown") || name.isEmpty())
        return QStringLiteral("Unkown");
    return name;
}

void QUiCommonInterface::clearFolder(const QString& path, bool removeSelf)
{
    QFileInfoList work = QDir(path).entryInfoList(kClearFilter, QDir::Name);
    QSet<QString> seen;
    for (const QFileInfo& entry : qAsConst(work))
        seen.insert(entry.absoluteFilePath());
    // An entry that cannot be removed would keep its folder in the list for ever:
    // stop once a pass neither removes anything nor finds anything new.
    bool progress = true;
    while (!work.isEmpty() && progress) {
        progress = false;
        for (int i = work.size() - 1; i >= 0; --i) {
            const QFileInfo entry = work.at(i);
            // Links are removed, never followed into.
            if (!entry.isDir() || entry.isSymLink()) {
                progress |= QFile::remove(entry.absoluteFilePath());
                work.removeAt(i);
                continue;
            }
            const QFileInfoList children = QDir(entry.absoluteFilePath()).entryInfoList(kClearFilter, QDir::Name);
            if (children.isEmpty()) {
                progress |= QDir().rmdir(entry.absoluteFilePath());
                work.removeAt(i);
                continue;
            }
            for (const QFileInfo& child : children) {
                if (!seen.contains(child.absoluteFilePath())) {
                    seen.insert(child.absoluteFilePath());
                    work.append(child);
                    progress = true;
                }
            }
        }
    }
    if (removeSelf)
        QDir().rmdir(path);
}

bool QUiCommonInterface::getDiskSpace(QString /*path*/, unsigned long long& /*total*/, unsigned long long& /*free*/)
{
    return false;
}

void QUiCommonInterface::setWindowTopHint(QWidget& widget, bool on)
{
    QWidget* window = widget.window();
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing window flags hides a window; bring it back as it was.
    if (visible)
        window->show();
}
