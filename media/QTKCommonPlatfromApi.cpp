/*
 * Implements the desktop helpers. Window calls go to the widget's top-level window, do nothing
 * until it has a native handle, and then set stay-on-top and input-transparent flags, after
 * painting the background when a colour is given. Login calls write or delete a desktop entry in
 * the autostart folder under the generic config location. showFileInFolder only forwards to
 * QUiCommonInterface.
 */
#include "QTKCommonPlatfromApi.h"

#include "MMLog.h"
#include "QUiCommonInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

namespace {

// The window of the widget when it has a native one.
QWidget* nativeWindowOf(void* widget)
{
    if (!widget)
        return nullptr;
    // The flags and attributes below apply to the top-level window, so a child widget changes the
    // whole window it sits in.
    QWidget* window = static_cast<QWidget*>(widget)->window();
    return window->windowHandle() ? window : nullptr;
}

void floatAboveAndLetMouseThrough(QWidget* window)
{
    // Read before setWindowFlags, because that call hides the window and isVisible would then be
    // false.
    const bool visible = window->isVisible();
    window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput);
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Changing the flags hides a window; it comes back in front.
    if (visible)
        window->show();
    window->raise();
}

// Exec quoting of desktop entries: the path in double quotes with ", `, $
// and \ escaped, then backslashes doubled for the string value, % doubled.
QString execArgument(const QString& path)
{
    QString quoted;
    // Example: the path a"b becomes a\"b here, then a\\"b after the doubling below, and is
    // returned as "a\\"b" in quotes.
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    // A lone % would be read as a field code of the Exec key, so it is doubled.
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool writeAutoStartEntry(const QString& entryPath, const QString& appPath)
{
    // A newline in the path would end the Exec line early and start a new key, so such paths are
    // refused.
    if (appPath.contains(QLatin1Char('\n')) || appPath.contains(QLatin1Char('\r')))
        return false;
    if (!QDir().mkpath(QFileInfo(entryPath).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and only replaces the entry on commit, so a failed
    // write leaves any earlier entry as it was.
    QSaveFile file(entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(QFileInfo(appPath).fileName(), execArgument(appPath));
    file.write(entry.toUtf8());
    return file.commit();
}

} // namespace

void QTKCommonPlatfromApi::setWindowsIgnoresMouse(void* widget)
{
    if (QWidget* window = nativeWindowOf(widget))
        floatAboveAndLetMouseThrough(window);
}

void QTKCommonPlatfromApi::setMacTransBackgroundColor(void* widget, QColor color)
{
    QWidget* window = nativeWindowOf(widget);
    if (!window)
        return;
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, color);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    // Only a colour with alpha below 255 makes the window translucent. Example: alpha 128 turns it
    // on, alpha 255 turns it off.
    window->setAttribute(Qt::WA_TranslucentBackground, color.alpha() < 255);
    floatAboveAndLetMouseThrough(window);
}

void QTKCommonPlatfromApi::showFileInFolder(std::string path)
{
    QUiCommonInterface::showFileInFolder(path);
}

QString QTKCommonPlatfromApi::autoStartEntryPath(const QString& appPath)
{
    // Example: for /usr/bin/tool this gives <config>/autostart/tool.desktop.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/") + QFileInfo(appPath).fileName() + QStringLiteral(".desktop");
}

void QTKCommonPlatfromApi::setAutoStartApp(QString appPath, bool start)
{
    if (appPath.isEmpty() || !QFileInfo::exists(appPath))
        return;
    const QString entry = autoStartEntryPath(appPath);
    if (start) {
        // The absolute path goes into Exec, so the entry does not depend on the working directory
        // at login.
        if (!writeAutoStartEntry(entry, QFileInfo(appPath).absoluteFilePath()))
            MMLog("[UI] Could not write the login entry %s", entry.toUtf8().constData());
        return;
    }
    // Only our own entry, matched by its whole name; a link is removed, not followed.
    if (QFileInfo(entry).exists() || QFileInfo(entry).isSymLink())
        QFile::remove(entry);
}
