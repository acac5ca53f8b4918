/*
 * Decides whether translucent top-level windows can stay translucent; where they cannot, each is
 * made opaque and shaped by a mask taken from its own painting. install adds one instance as an
 * application-wide event filter. On each Show of a translucent or former-fallback window, it asks
 * isCompositingActive again and fitWindow switches the window either way. On each Resize of a
 * fallback window, cutToShape rebuilds the mask. The window property kFallbackProperty lets a
 * window be recognized and restored after its translucency attribute was turned off.
 */
#include "QTKTranslucentFallback.h"

#include "MMLog.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Set on a window that was made opaque here, so it gets its translucency back.
const char* const kFallbackProperty = "parloweOpaqueFallback";

// A compositing manager owns the selection "_NET_WM_CM_S<screen>" (EWMH).
bool x11CompositingManagerRunning()
{
    // A separate connection to the default display is opened and closed for every check; screen
    // receives the default screen number used in the selection name.
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        // Unknown: keep the look the windows were made for.
        return true;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // With only_if_exists 0 the server creates the name if no client has yet; each xcb reply is
    // allocated with malloc and released with free.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    bool owned = false;
    if (atom) {
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        // A missing reply or an owner of XCB_NONE counts as no compositing manager.
        owned = owner && owner->owner != XCB_NONE;
        free(owner);
        free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

bool isShapedWindow(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    // The property keeps a window recognized after fitWindow has turned its translucency attribute
    // off.
    return widget && widget->isWindow()
           && (widget->testAttribute(Qt::WA_TranslucentBackground) || widget->property(kFallbackProperty).toBool());
}

} // namespace

QTKTranslucentFallback::QTKTranslucentFallback(QObject* parent)
    : QObject(parent)
{
}

void QTKTranslucentFallback::install()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // One filter per application: a second install finds the direct child made by the first and
    // returns, as does a call without a QApplication.
    if (!app || app->findChild<QTKTranslucentFallback*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new QTKTranslucentFallback(app);
    if (!isCompositingActive())
        MMLog("[UI] No compositing manager: frameless windows are drawn opaque with rounded masks");
    app->installEventFilter(filter);
}

bool QTKTranslucentFallback::isCompositingActive()
{
    const QByteArray forced = qgetenv("PARLOWE_COMPOSITING");
    // Only the exact values 0 and 1 override; any other value falls through to detection.
    if (forced == "0" || forced == "1")
        return forced == "1";
    // Platforms other than X11 are taken as composited, so their windows stay translucent.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    return x11CompositingManagerRunning();
}

QRegion QTKTranslucentFallback::paintedRegion(QWidget* window)
{
    // A zero-sized window yields an empty region, which cutToShape treats as no mask.
    if (window->size().isEmpty())
        return QRegion();
    QImage picture(window->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // Rendering into a transparent image leaves uncovered pixels at alpha zero; the dithered alpha
    // threshold then turns coverage into mask bits.
    window->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return QRegion(QBitmap::fromImage(picture.createAlphaMask(Qt::ThresholdAlphaDither)));
}

bool QTKTranslucentFallback::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && isShapedWindow(watched)) {
        fitWindow(static_cast<QWidget*>(watched), isCompositingActive());
    } else if (event->type() == QEvent::Resize && watched->property(kFallbackProperty).toBool()) {
        cutToShape(static_cast<QWidget*>(watched));
    }
    // The event is never consumed, so the window still handles its own Show and Resize.
    return QObject::eventFilter(watched, event);
}

void QTKTranslucentFallback::fitWindow(QWidget* window, bool composited)
{
    const bool wasFallback = window->property(kFallbackProperty).toBool();
    // A composited desktop undoes an earlier fallback; windows never made opaque are left as they
    // are.
    if (composited) {
        if (wasFallback) {
            window->setProperty(kFallbackProperty, false);
            window->clearMask();
            window->setAttribute(Qt::WA_TranslucentBackground, true);
        }
        return;
    }
    window->setProperty(kFallbackProperty, true);
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    cutToShape(window);
}

void QTKTranslucentFallback::cutToShape(QWidget* window)
{
    // The shape comes from the window's own drawing, so every corner radius and picture frame fits;
    // drawing is clipped to a mask, so the old one goes first.
    window->clearMask();
    const QRegion shape = paintedRegion(window);
    // A window that paints nothing keeps no mask rather than vanishing.
    if (shape.isEmpty())
        window->clearMask();
    else
        window->setMask(shape);
}
