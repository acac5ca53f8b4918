#include "QUiCommonInterface.h"

#include "MMLog.h"
#include "QFileUtil.h"
#include "QPlatformDesktop.h"
#include "QTKProjectPath.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <chrono>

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
    QTKProjectPath::formatPath(item);
    QPlatformDesktop& desktop = QPlatformDesktop::current();
    if (desktop.showItem(item))
        return;
    // Without a file manager on the bus, the folder opens without the selection.
    const QFileInfo info(item);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!desktop.openUrl(QUrl::fromLocalFile(folder)))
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
    // One emptying rule for the whole program: links removed, never followed.
    QFileUtil::clearFolder(path, removeSelf);
}

bool QUiCommonInterface::getDiskSpace(QString /*path*/, unsigned long long& /*total*/, unsigned long long& /*free*/)
{
    return false;
}

void QUiCommonInterface::setWindowTopHint(QWidget& widget, bool on)
{
    QPlatformDesktop::current().setStaysOnTop(*widget.window(), on);
}
