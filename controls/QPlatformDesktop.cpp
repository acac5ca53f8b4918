/*
 * Desktop requests go through current(). It returns the object given to install() or, by default,
 * a function-local freedesktop implementation. That implementation asks a file manager over the
 * session bus, hands links to QDesktopServices and changes window flags through Qt.
 */
#include "QPlatformDesktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace {

constexpr int kFileManagerTimeoutMs = 3000;

// The freedesktop file manager interface over the session bus, the desktop's
// own link handlers and Qt's window flags.
class QFreedesktopDesktop : public QPlatformDesktop
{
public:
    bool showItem(const QString& path) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList(QUrl::fromLocalFile(path).toString()) << QString();
        // Blocks for up to three seconds. Only a method reply counts as success, so an error or a
        // timeout returns false. The empty second argument is the startup id.
        const QDBusMessage reply = bus.call(call, QDBus::Block, kFileManagerTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }

    void setStaysOnTop(QWidget& window, bool on) override
    {
        const bool visible = window.isVisible();
        window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
        // Changing window flags hides a window; bring it back as it was.
        if (visible)
            window.show();
    }
};

QPlatformDesktop* s_installed = nullptr;

} // namespace

QPlatformDesktop::~QPlatformDesktop() = default;

QPlatformDesktop& QPlatformDesktop::current()
{
    static QFreedesktopDesktop desktop;
    // The installed pointer is used whenever it is non-null; installing null falls back to the
    // real desktop.
    return s_installed ? *s_installed : desktop;
}

void QPlatformDesktop::install(QPlatformDesktop* desktop) { s_installed = desktop; }
