#include "QUiCommonInterface.h"

#include "MMLog.h"
#include "QFileUtil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <chrono>

namespace {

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

bool QUiCommonInterface::showFileInFolder(std::string path)
{
    QString item = QString::fromStdString(path);
    item.replace(QStringLiteral("//"), QStringLiteral("/"));
    item.replace(QLatin1Char('\\'), QLatin1Char('/'));
    item.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (revealThroughFileManager(item))
        return true;
    const QFileInfo info(item);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    MMLog("[UI] Could not open the folder %s", folder.toUtf8().constData());
    return false;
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
    // One emptying rule for the whole program: links removed, never followed.
    QFileUtil::clearFolder(path, removeSelf);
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
