/*
 * Maps between Qt's top-left screen coordinates and the bottom-left convention of the callers by
 * flipping y against the primary screen's height. Every window call acts on the widget's top-level
 * window, not on the widget itself.
 */
#include "TkMacosInterface.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QTextCodec>
#include <QVector>
#include <QWidget>
#include <QWindow>

namespace {

int mainScreenHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the height is 0, so flipped positions come out as -y - h.
    return screen ? screen->geometry().height() : 0;
}

} // namespace

QPoint TkMacosInterface::getGlobalPos() { return QCursor::pos(); }

QPoint TkMacosInterface::getWindowPos(QWidget* widget)
{
    if (!widget)
        return QPoint(0, 0);
    const QRect frame = widget->window()->frameGeometry();
    // Example: on a 1080-high screen, a frame at y 100 that is 300 high gives 1080 - 100 - 300 =
    // 680 from the bottom edge.
    return QPoint(frame.x(), mainScreenHeight() - frame.y() - frame.height());
}

void TkMacosInterface::showMinimize(QWidget* widget)
{
    if (widget)
        widget->window()->showMinimized();
}

void TkMacosInterface::setWgtGeometry(QWidget* widget, int x, int y, int w, int h)
{
    if (widget)
        widget->window()->setGeometry(x, mainScreenHeight() - y - h, w, h);
}

void TkMacosInterface::setWgtTopLevel(QWidget* widget)
{
    if (!widget || !widget->parentWidget() || !widget->windowFlags().testFlag(Qt::Window))
        return;
    QWidget* owner = widget->parentWidget()->window();
    // winId() creates the native windows, so the windowHandle() calls below return non-null
    // handles.
    widget->winId();
    owner->winId();
    QWindow* window = widget->windowHandle();
    QWindow* ownerWindow = owner->windowHandle();
    if (window && ownerWindow)
        window->setTransientParent(ownerWindow);
}

void TkMacosInterface::hideDock()
{
    // The desktop decides by itself which programs its panel lists.
}

const char* TkMacosInterface::ConvertCharToUtft32(char* utf8)
{
    if (!utf8)
        return nullptr;
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(utf8, int(qstrlen(utf8)), &state);
    // invalidChars counts malformed sequences, and remainingChars counts bytes of a sequence cut
    // short at the end. Either one makes the result null.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return nullptr;
    // The thread_local buffer keeps the returned pointer valid after return. The next call on the
    // same thread overwrites it.
    thread_local QVector<uint> buffer;
    buffer = text.toUcs4();
    buffer.append(0);
    return reinterpret_cast<const char*>(buffer.constData());
}
