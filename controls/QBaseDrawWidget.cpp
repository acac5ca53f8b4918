/*
 * Implements the frameless-window mixin, whose state lives in a private object reached through d.
 * Almost every method works on the host widget and returns early when there is none. Painting runs
 * from paintEvent through the background (a nine-grid cut from a 2x picture, or a colour fill),
 * then the logo, the title and, optionally, the debug bands. Mouse handling is a sequence: hover
 * moves pick an edge band and store the grab offsets, a press records the pointer's offset from
 * the window's top-left, later moves either resize through setFrameGeomtry or drag by the top
 * band, and release ends the press and pulls the window back above the screen's bottom. Show and
 * resize events rerun the layout hook.
 */
#include "QBaseDrawWidget.h"

#include "QBaseImageDraw.h"
#include "QTKPictureFile.h"
#include "TkMacosInterface.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <array>

// Holds every setting and every piece of drag state of one mixin; QBaseDrawWidget owns it and
// deletes it in its destructor.
class QBaseDrawWidgetPrivate
{
public:
    // Both images are owned here, are stored with a device pixel ratio of 2, and are freed by the
    // destructor below or when replaced.
    QImage* background = nullptr;
    QImage* logo = nullptr;
    QColor backgroundColor = QColor(100, 100, 100, 100);
    // A press whose offset from the window's top is below this many pixels starts a window drag;
    // it is also the default band kept on screen after a release.
    int moveTopHeight = 40;
    bool pressed = false;
    QPoint pressOffset;
    QPoint pressPoint;
    QRect normalGeometry;
    // Set during hover by setCursorAndState and kept while the button is down, so that the moves
    // that follow resize instead of drag.
    QBaseDrawWidget::CursorAndState cursorState = QBaseDrawWidget::CursorNone;
    QBaseDrawWidget::enumStretchPolicy stretchPolicy = QBaseDrawWidget::StretchAll;
    QBaseDrawWidget::dlgType kind = QBaseDrawWidget::DrawMainFrame;
    // Thickness in pixels of each edge band and corner square used for the resize hit test.
    int stretchWidth = 4;
    // Moves the bands outward by this many pixels, into the transparent margin.
    int stretchOffset = 0;
    bool maximised = false;
    // Distance between the pointer and the edge being dragged, measured at hover time, so the edge
    // keeps that distance while it follows the pointer.
    int grabX = 0;
    int grabY = 0;
    QWidget* host = nullptr;
    int transparentWidth = 0;
    int marginLeft = 0;
    int marginRight = 0;
    int marginTop = 0;
    int marginBottom = 0;
    rectSize gridTopLeft;
    rectSize gridTopRight;
    rectSize gridBottomLeft;
    rectSize gridBottomRight;
    QRect logoRect;
    QString title;
    QRect titleRect;
    Qt::Alignment titleAlignment = Qt::AlignLeft;
    // -1 means mouseReleaseEvent keeps moveTopHeight pixels on screen; any other value replaces
    // it.
    int moveCorrection = -1;
    bool gridTiled = false;
    bool execTopToWidget = true;
    // Called by relayout with the host after resetControlLocation, when set.
    void (*resetLocationCallback)(QWidget*) = nullptr;
    bool showStretchArea = false;
    bool systemResizeMode = false;
    bool videoPlayerFrameMode = false;
    QColor bottomLineColor = QColor(0, 0, 0, 0);

    ~QBaseDrawWidgetPrivate()
    {
        delete background;
        delete logo;
    }

    // True if either direction may be stretched, since StretchAll has both bits set.
    bool canStretch() const { return (stretchPolicy & QBaseDrawWidget::StretchAll) != 0; }
};

namespace {

// One hit-test region: it applies only when the policy has flag set, and it yields state as the
// cursor and drag mode.
struct StretchBand
{
    QRect rect;
    QBaseDrawWidget::enumStretchPolicy flag;
    QBaseDrawWidget::CursorAndState state;
};

// The eight edge bands of a host of the given size, in the order they are tested.
std::array<StretchBand, 8> stretchBands(const QSize& size, const QMargins& margins, int w, int o)
{
    // Example: size 800x600, margins 10, w 4, o 0 gives xL 10, xR 786, yT 10, yB 586, so the left
    // band is (10,14,4,572) and the top-left square is (10,10,4,4). The edge bands start and stop
    // w pixels in, so they do not overlap the corners.
    const int xL = margins.left() - o;
    const int xR = size.width() - margins.right() - w + o;
    const int yT = margins.top() - o;
    const int yB = size.height() - margins.bottom() - w + o;
    const QRect left(xL, yT + w, w, yB - yT - w);
    const QRect right(xR, yT + w, w, yB - yT - w);
    const QRect top(xL + w, yT, xR - xL - w, w);
    const QRect bottom(xL + w, yB, xR - xL - w, w);
    using B = QBaseDrawWidget;
    // The four corners use the StretchVertical flag, so a policy of StretchHorizontal alone leaves
    // only the left and right bands active.
    return {{
        {QRect(xL, yT, w, w), B::StretchVertical, B::CursorTopLeft},
        {QRect(xL, yB, w, w), B::StretchVertical, B::CursorBottomLeft},
        {left, B::StretchHorizontal, B::CursorLeft},
        {QRect(xR, yT, w, w), B::StretchVertical, B::CursorTopRight},
        {QRect(xR, yB, w, w), B::StretchVertical, B::CursorBottomRight},
        {right, B::StretchHorizontal, B::CursorRight},
        {top, B::StretchVertical, B::CursorTop},
        {bottom, B::StretchVertical, B::CursorBottom},
    }};
}

// The diagonal states have even values (2, 4, 6 and 8); drawStretchArea uses this to colour
// corners apart from edges.
bool isCorner(QBaseDrawWidget::CursorAndState state) { return state % 2 == 0; }

QRect primaryGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRect primaryAvailableGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Repeats source at its own size over target, cutting the last row and column.
void tileImage(QPainter& painter, const QRect& target, const QRect& source, QImage& image)
{
    // Example: a 120 px wide target with a 50 px source gives tiles at 0 and 50, each 50 wide, and
    // a last tile at 100 that is 20 wide, taken from the source's left part.
    for (int y = target.top(); y < target.top() + target.height(); y += source.height()) {
        const int h = qMin(source.height(), target.top() + target.height() - y);
        for (int x = target.left(); x < target.left() + target.width(); x += source.width()) {
            const int w = qMin(source.width(), target.left() + target.width() - x);
            QBaseImageDraw::drawImage(painter, QRect(x, y, w, h), QRect(source.topLeft(), QSize(w, h)), image);
        }
    }
}

} // namespace

// Mouse tracking is always on, so that move events come in without a button held for the hover hit
// test; hover events are switched on only for DrawResizable.
QBaseDrawWidget::QBaseDrawWidget(QWidget* host, dlgType kind)
    : d(new QBaseDrawWidgetPrivate)
{
    d->host = host;
    d->kind = kind;
    // A fixed host starts with no stretchable edges; every other kind starts with all of them.
    d->stretchPolicy = kind == DrawFixed ? StretchNone : StretchAll;
    if (host) {
        if (kind == DrawResizable)
            host->setAttribute(Qt::WA_Hover, true);
        host->setAttribute(Qt::WA_MouseTracking, true);
    }
}

QBaseDrawWidget::~QBaseDrawWidget() { delete d; }

void QBaseDrawWidget::setDrawWidget(QWidget* host) { d->host = host; }
QWidget* QBaseDrawWidget::DrawWiget() const { return d->host; }

void QBaseDrawWidget::setMoveTopHeight(int height) { d->moveTopHeight = height; }
void QBaseDrawWidget::setStretchWidth(int width) { d->stretchWidth = width; }
int QBaseDrawWidget::stretchWidth() const { return d->stretchWidth; }
void QBaseDrawWidget::setStretchOffset(int offset) { d->stretchOffset = offset; }

void QBaseDrawWidget::setStretchPolicy(enumStretchPolicy policy)
{
    // For a resizable host, hover events follow the policy, so StretchNone also turns them off.
    d->stretchPolicy = policy;
    if (d->host && d->kind == DrawResizable)
        d->host->setAttribute(Qt::WA_Hover, d->canStretch());
}

void QBaseDrawWidget::setMoveChangeCorrect(int correction) { d->moveCorrection = correction; }

void QBaseDrawWidget::setTransparentW(int width)
{
    // Stores the single width and then applies it as all four margins.
    d->transparentWidth = width;
    setTransparentW(width, width, width, width);
}

void QBaseDrawWidget::setTransparentW(int left, int top, int right, int bottom)
{
    d->marginLeft = left;
    d->marginTop = top;
    d->marginRight = right;
    d->marginBottom = bottom;
}

QMargins QBaseDrawWidget::getTransparentMg() const
{
    return QMargins(d->marginLeft, d->marginTop, d->marginRight, d->marginBottom);
}

void QBaseDrawWidget::setBackgroundImage(QString path, bool resizable)
{
    if (!d->host)
        return;
    // A path that loads to a null image leaves the current background unchanged.
    const QImage image = QTKPictureFile::load(path);
    if (!image.isNull())
        setBackgroundImage(image, resizable);
}

void QBaseDrawWidget::setBackgroundImage(QImage image, bool resizable)
{
    if (!d->host)
        return;
    changeBackgroundImage(image);
    // The picture is treated as 2x, so a 300x240 image sets the host to 150x120 logical pixels; if
    // resizable, that size also becomes the minimum.
    const QSize logical(image.width() / 2, image.height() / 2);
    d->host->resize(logical);
    if (resizable)
        d->host->setMinimumSize(logical);
    // Replaces any policy set before, including the one chosen in the constructor.
    d->stretchPolicy = resizable ? StretchAll : StretchNone;
    // A third of the displayed size on each side: at the picture's own size the
    // grid gives back the picture, and a larger window stretches the middle.
    const rectSize corner{logical.width() / 3, logical.height() / 3};
    d->gridTopLeft = d->gridTopRight = d->gridBottomLeft = d->gridBottomRight = corner;
    d->host->update();
}

void QBaseDrawWidget::changeBackgroundImage(QImage image)
{
    // The copy is marked 2x so that its logical size is half its pixel size.
    delete d->background;
    d->background = new QImage(image);
    d->background->setDevicePixelRatio(2.0);
}

void QBaseDrawWidget::setGridViewInfo(rectSize topLeft, rectSize topRight, rectSize bottomLeft, rectSize bottomRight)
{
    d->gridTopLeft = topLeft;
    d->gridTopRight = topRight;
    d->gridBottomLeft = bottomLeft;
    d->gridBottomRight = bottomRight;
    if (d->host)
        d->host->update();
}

void QBaseDrawWidget::setGridViewPanDraw(bool tiled) { d->gridTiled = tiled; }

void QBaseDrawWidget::setBackgrounColor(QColor color)
{
    d->backgroundColor = color;
    if (d->host)
        d->host->update();
}

QColor QBaseDrawWidget::getBackgrounColor() const { return d->backgroundColor; }

void QBaseDrawWidget::setLogoImage(QString path)
{
    // The old logo is freed before the load, so a path that yields no image leaves no logo and
    // only repaints.
    delete d->logo;
    d->logo = nullptr;
    // An empty path only clears the logo.
    const QImage image = QTKPictureFile::load(path);
    if (image.isNull()) {
        if (d->host)
            d->host->update();
        return;
    }
    setLogoImage(image);
}

void QBaseDrawWidget::setLogoImage(QImage image)
{
    delete d->logo;
    d->logo = new QImage(image);
    d->logo->setDevicePixelRatio(2.0);
    // Only the size of logoRect changes here, so a position set through setLogoRect is kept.
    d->logoRect.setSize(QSize(image.width() / 2, image.height() / 2));
    if (d->host)
        d->host->update();
}

void QBaseDrawWidget::setLogoRect(QRect rect) { d->logoRect = rect; }

void QBaseDrawWidget::setDlgTitle(QString title)
{
    d->title = title;
    if (d->host)
        d->host->update();
}

QString QBaseDrawWidget::getDlgTitle() const { return d->title; }
void QBaseDrawWidget::setTitleRect(QRect rect) { d->titleRect = rect; }

void QBaseDrawWidget::setAlignment(Qt::Alignment alignment)
{
    d->titleAlignment = alignment;
    if (d->host)
        d->host->update();
}

Qt::Alignment QBaseDrawWidget::alignment() const { return d->titleAlignment; }
void QBaseDrawWidget::setBottomLineColor(QColor color) { d->bottomLineColor = color; }

QBaseDrawWidget::CursorAndState QBaseDrawWidget::cursorAndState() const { return d->cursorState; }
bool QBaseDrawWidget::isMaxSize() const { return d->maximised; }
void QBaseDrawWidget::setShowStretchArea(bool show) { d->showStretchArea = show; }

void QBaseDrawWidget::setWinSystemResizeMode(bool on)
{
    d->systemResizeMode = on;
    if (d->host)
        d->host->setWindowFlags(d->host->windowFlags() & ~Qt::WindowSystemMenuHint);
}

bool QBaseDrawWidget::winSystemResizeMode() const { return d->systemResizeMode; }

void QBaseDrawWidget::setVideoPlayerFrameMode(bool on)
{
    if (d->host)
        d->videoPlayerFrameMode = on;
}

bool QBaseDrawWidget::getIsVidePlayerFrameMode() const { return d->videoPlayerFrameMode; }
void QBaseDrawWidget::setExecTopToWgt(bool on) { d->execTopToWidget = on; }
bool QBaseDrawWidget::getExecTopToWgt() const { return d->execTopToWidget; }

void QBaseDrawWidget::CenterDlg(QDialog& dialog)
{
    if (!d->host)
        return;
    const QPoint origin = d->host->mapToGlobal(QPoint(0, 0));
    // Centres the dialog over the host in global coordinates; an overflow past the left or top of
    // the available virtual area puts it 50 px inside that edge instead.
    int x = origin.x() + (d->host->width() - dialog.width()) / 2;
    int y = origin.y() + (d->host->height() - dialog.height()) / 2;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect virtualArea = screen ? screen->availableVirtualGeometry() : QRect();
    if (x < virtualArea.left())
        x = virtualArea.left() + 50;
    if (y < virtualArea.top())
        y = virtualArea.top() + 50;
    dialog.move(x, y);
}

QRect QBaseDrawWidget::getValidRect() const
{
    if (!d->host)
        return QRect();
    // In video player frame mode the bottom pixel row is left unpainted.
    return QRect(0, 0, d->host->width(), d->host->height() - (d->videoPlayerFrameMode ? 1 : 0));
}

bool QBaseDrawWidget::isSupportSystemReize() const { return false; }
void QBaseDrawWidget::setUiResetLocationCb(void (*)(QWidget*)) {}
void QBaseDrawWidget::setWindowsPos(int, int, int, int) {}

void QBaseDrawWidget::resetControlLocation() {}

void QBaseDrawWidget::OnBtnMax()
{
    if (!d->host)
        return;
    if (!d->maximised) {
        // The current geometry is saved so the second call can restore it.
        d->normalGeometry = d->host->geometry();
        const QScreen* screen = d->host->screen();
        const QRect available = screen ? screen->availableGeometry() : primaryAvailableGeometry();
        // The frame is spread over the host's screen, pushed out by the transparent margins so the
        // shadow lies off-screen; the top edge comes from the primary screen's available area.
        const int top = primaryAvailableGeometry().top() - d->marginTop;
        d->host->setGeometry(QRect(QPoint(available.left() - d->marginLeft, top),
                                   QPoint(available.right() + d->marginRight, available.bottom() + d->marginBottom)));
    } else {
        d->host->setGeometry(d->normalGeometry);
    }
    // Whatever the direction, the toggle also clears any pending resize state and resets the
    // cursor.
    d->maximised = !d->maximised;
    d->cursorState = CursorNone;
    setCursorType(CursorNone);
}

void QBaseDrawWidget::setCursorType(CursorAndState state)
{
    if (!d->host)
        return;
    // Opposite corners share a diagonal cursor; CursorNone and any other value unset the cursor.
    switch (state) {
    case CursorLeft:
    case CursorRight:
        d->host->setCursor(Qt::SizeHorCursor);
        break;
    case CursorTopLeft:
    case CursorBottomRight:
        d->host->setCursor(Qt::SizeFDiagCursor);
        break;
    case CursorTop:
    case CursorBottom:
        d->host->setCursor(Qt::SizeVerCursor);
        break;
    case CursorTopRight:
    case CursorBottomLeft:
        d->host->setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        d->host->unsetCursor();
        break;
    }
}

void QBaseDrawWidget::setCursorAndState(QMouseEvent* event)
{
    // Clears the state first, so a pointer outside every band ends with no resize mode and the
    // default cursor.
    setCursorType(CursorNone);
    d->cursorState = CursorNone;
    if (!d->host)
        return;
    const QPoint local = event->localPos().toPoint();
    const QPoint global = event->screenPos().toPoint();
    const QRect geometry = d->host->geometry();
    const auto bands = stretchBands(d->host->size(), getTransparentMg(), d->stretchWidth, d->stretchOffset);
    // Bands are tried in stretchBands' order and the first one allowed by the policy that contains
    // the pointer wins.
    for (const StretchBand& band : bands) {
        if (!(d->stretchPolicy & band.flag) || !band.rect.contains(local))
            continue;
        const bool leftSide = band.state == CursorLeft || band.state == CursorTopLeft || band.state == CursorBottomLeft;
        const bool rightSide = band.state == CursorRight || band.state == CursorTopRight || band.state == CursorBottomRight;
        const bool topSide = band.state == CursorTop || band.state == CursorTopLeft || band.state == CursorTopRight;
        const bool bottomSide = band.state == CursorBottom || band.state == CursorBottomLeft || band.state == CursorBottomRight;
        // The offsets are measured in global coordinates against the frame geometry, and a corner
        // sets both of them.
        if (leftSide)
            d->grabX = global.x() - geometry.left();
        if (rightSide)
            d->grabX = geometry.right() - global.x();
        if (topSide)
            d->grabY = global.y() - geometry.top();
        if (bottomSide)
            d->grabY = geometry.bottom() - global.y();
        d->cursorState = band.state;
        setCursorType(band.state);
        return;
    }
}

void QBaseDrawWidget::setFrameGeomtry(QMouseEvent* event)
{
    // Only the eight edge states, 1 to 8, resize the host.
    if (!d->host || d->cursorState < CursorLeft || d->cursorState > CursorBottomLeft)
        return;
    const QPoint global = event->screenPos().toPoint();
    QRect geometry = d->host->geometry();
    const int screenWidth = primaryGeometry().width();
    const int availableHeight = primaryAvailableGeometry().height();
    const QSize minimum = d->host->minimumSize();
    const CursorAndState s = d->cursorState;

    // Each side is moved only if the new size stays inside the limits; otherwise that side stays
    // where it was, while the other side of a corner drag may still move.
    if (s == CursorLeft || s == CursorTopLeft || s == CursorBottomLeft) {
        const int left = global.x() - d->grabX;
        const int width = geometry.right() - left;
        // The width has to be strictly above the minimum and below the primary screen's width less
        // 4 pixels.
        if (width > minimum.width() && width < screenWidth - 4)
            geometry.setLeft(left);
    }
    if (s == CursorRight || s == CursorTopRight || s == CursorBottomRight) {
        const int right = global.x() + d->grabX;
        const int width = right - geometry.left();
        if (width > minimum.width() && width < screenWidth - 4)
            geometry.setRight(right);
    }
    if (s == CursorTop || s == CursorTopLeft || s == CursorTopRight) {
        const int top = global.y() - d->grabY;
        const int height = geometry.bottom() - top;
        // Heights are limited by the primary screen's available height rather than its full
        // height.
        if (height > minimum.height() && height < availableHeight)
            geometry.setTop(top);
    }
    if (s == CursorBottom || s == CursorBottomLeft || s == CursorBottomRight) {
        const int bottom = global.y() + d->grabY;
        const int height = bottom - geometry.top();
        if (height > minimum.height() && height < availableHeight)
            geometry.setBottom(bottom);
    }
    // The geometry is applied even if no side moved.
    d->host->setGeometry(geometry);
    d->host->update();
}

void QBaseDrawWidget::DrawLogo(QPainter& painter)
{
    if (!d->logo || !d->host)
        return;
    // Zero sizes fall back to the logo's logical size, and -1 positions centre it in the host. The
    // results are written back into logoRect, so later paints reuse them.
    QRect& rect = d->logoRect;
    if (rect.width() == 0)
        rect.setWidth(d->logo->width() / 2);
    if (rect.height() == 0)
        rect.setHeight(d->logo->height() / 2);
    if (rect.left() == -1)
        rect.moveLeft((d->host->width() - rect.width()) / 2);
    if (rect.top() == -1)
        rect.moveTop((d->host->height() - rect.height()) / 2);
    QBaseImageDraw::drawImage(painter, rect, QRect(0, 0, d->logo->width() / 2, d->logo->height() / 2), *d->logo);
}

void QBaseDrawWidget::DrawWgtText(QPainter& painter)
{
    if (!d->host || d->title.isEmpty())
        return;
    const QFont previous = painter.font();
    painter.setFont(d->host->font());
    painter.setPen(d->host->palette().color(QPalette::WindowText));

    // A zero field takes a default: the left and top margins, a width reaching to the right
    // margin, and a height of 20.
    QRect rect = d->titleRect;
    if (rect.left() == 0)
        rect.moveLeft(d->marginLeft);
    if (rect.top() == 0)
        rect.moveTop(d->marginTop);
    if (rect.width() == 0)
        rect.setWidth(d->host->width() - rect.left() - d->marginRight);
    if (rect.height() == 0)
        rect.setHeight(20);
    // The text is cut with an ellipsis to the rectangle's width; the font is restored afterwards
    // but the pen is not.
    const QString text = QFontMetrics(d->host->font()).elidedText(d->title, Qt::ElideRight, rect.width());
    painter.drawText(rect, static_cast<int>(d->titleAlignment), text);
    painter.setFont(previous);
}

bool QBaseDrawWidget::pointerOverChild(const QPoint& localPos) const
{
    const QWidget* child = d->host->childAt(localPos);
    // Requires a host. A hidden child, or one named centralWidget, counts as background, so the
    // window edges stay active over it.
    return child && !child->isHidden() && child->objectName() != QLatin1String("centralWidget");
}

bool QBaseDrawWidget::event(QEvent* event)
{
    // Looks only at hover moves on main-frame or resizable hosts, and always returns false so the
    // host still handles the event.
    if (!d->host || (d->kind != DrawMainFrame && d->kind != DrawResizable) || event->type() != QEvent::HoverMove)
        return false;
    if (d->pressed || d->maximised || !d->canStretch())
        return false;
    const auto* hover = static_cast<QHoverEvent*>(event);
    if (pointerOverChild(hover->pos()))
        d->host->unsetCursor();
    // Over a visible child the cursor is reset, so no resize cursor shows while the pointer is
    // over a control.
    return false;
}

void QBaseDrawWidget::mousePressEvent(QMouseEvent* event)
{
    if (!d->host)
        return;
    const QPoint global = event->screenPos().toPoint();
    QPoint topLeft = d->host->pos();
    if (d->kind != DrawFixed) {
        // The native origin is measured from the bottom of the screen.
        const int nativeY = TkMacosInterface::getWindowPos(d->host).y();
        // Example: a screen 1080 high, a native y of 100 and a host 500 high give a top of 480.
        topLeft.setY(primaryGeometry().height() - nativeY - d->host->height());
    }
    // The offset is taken on any button, but only the left button starts a drag or a resize.
    d->pressOffset = global - topLeft;
    d->pressPoint = global;
    // The flag is cleared on release and on focus loss.
    if (event->button() == Qt::LeftButton)
        d->pressed = true;
}

void QBaseDrawWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!d->host || d->kind == DrawFixed)
        return;
    // While no button is held, a move is a hover test; once pressed, an edge state chosen at hover
    // time makes the move a resize and skips the drag below.
    if (!d->pressed && !d->maximised && d->canStretch()) {
        if (pointerOverChild(event->localPos().toPoint()))
            d->host->unsetCursor();
        else
            setCursorAndState(event);
    } else if (d->cursorState != CursorNone) {
        setFrameGeomtry(event);
        return;
    }
    // The window is dragged only if the press landed within the top band; it keeps the same offset
    // under the pointer.
    if (d->pressed && d->pressOffset.y() < d->moveTopHeight && !d->maximised)
        d->host->move(event->screenPos().toPoint() - d->pressOffset);
}

void QBaseDrawWidget::mouseReleaseEvent(QMouseEvent*)
{
    // The press ends before the host check, so the flag is cleared even without a host.
    d->pressed = false;
    if (!d->host || d->kind == DrawFixed)
        return;
    // Keep the top band reachable above the bottom of the screen.
    const int keep = d->moveCorrection == -1 ? d->moveTopHeight : d->moveCorrection;
    const int bottom = primaryAvailableGeometry().bottom();
    // Example: an available bottom of 1050 and a keep of 40 move a window at y 1030 up to y 1010.
    if (d->host->y() + keep > bottom)
        d->host->move(d->host->x(), bottom - keep);
}

void QBaseDrawWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!d->host)
        return;
    // The double click is consumed without any change for fixed hosts.
    if (d->kind == DrawFixed) {
        event->accept();
        return;
    }
    // Only a host that may stretch in both directions is maximised by a double click.
    if (d->stretchPolicy == StretchAll)
        OnBtnMax();
}

void QBaseDrawWidget::focusOutEvent(QFocusEvent*)
{
    // The press is ended when focus leaves, so a release that is never seen does not leave a drag
    // running.
    if (d->host)
        d->pressed = false;
}

void QBaseDrawWidget::paintEvent(QPaintEvent*)
{
    if (!d->host)
        return;
    QPainter painter(d->host);
    const QRect painted = getValidRect();
    // A background picture replaces the colour fill; it is not drawn over it.
    if (d->background)
        drawNineGrid(painter, painted);
    else
        painter.fillRect(painted, d->backgroundColor);
    DrawLogo(painter);
    DrawWgtText(painter);
    // The debug bands are drawn only for DrawResizable hosts; corners are red and edges blue.
    if (d->showStretchArea && d->kind == DrawResizable)
        drawStretchArea(painter, painted);
}

void QBaseDrawWidget::drawNineGrid(QPainter& painter, const QRect& painted)
{
    // iw and ih are the picture's logical size, and source rectangles are given in logical pixels
    // since drawImage doubles them. With the default corners of a third, a 150x120 logical picture
    // drawn at 150x120 maps each piece 1:1, while at a width of 300 the top middle, 50 px in the
    // source, fills 200 px.
    QImage& image = *d->background;
    const int W = painted.width();
    const int H = painted.height();
    const int iw = image.width() / 2;
    const int ih = image.height() / 2;
    const rectSize A = d->gridTopLeft;
    const rectSize B = d->gridTopRight;
    const rectSize C = d->gridBottomLeft;
    const rectSize D = d->gridBottomRight;

    // Corners at their own size; the edges and the middle stretched or tiled,
    // each only when it has room on screen and in the picture.
    auto corner = [&](const QRect& target, const QRect& source) {
        if (!target.isEmpty() && !source.isEmpty())
            QBaseImageDraw::drawImage(painter, target, source, image);
    };
    auto piece = [&](const QRect& target, const QRect& source) {
        if (target.isEmpty() || source.isEmpty())
            return;
        if (d->gridTiled)
            tileImage(painter, target, source, image);
        else
            QBaseImageDraw::drawImage(painter, target, source, image);
    };

    // The corners come from the picture's own corners; each edge piece takes its thickness from
    // the neighbouring corners, and the middle piece fills what is left.
    corner(QRect(0, 0, A.width, A.height), QRect(0, 0, A.width, A.height));
    corner(QRect(W - B.width, 0, B.width, B.height), QRect(iw - B.width, 0, B.width, B.height));
    piece(QRect(A.width, 0, W - A.width - B.width, B.height), QRect(A.width, 0, iw - A.width - B.width, B.height));
    corner(QRect(0, H - C.height, C.width, C.height), QRect(0, ih - C.height, C.width, C.height));
    corner(QRect(W - D.width, H - D.height, D.width, D.height), QRect(iw - D.width, ih - D.height, D.width, D.height));
    piece(QRect(C.width, H - D.height, W - C.width - D.width, D.height),
          QRect(C.width, ih - D.height, iw - C.width - D.width, D.height));
    piece(QRect(0, A.height, A.width, H - A.height - C.height), QRect(0, A.height, A.width, ih - A.height - C.height));
    piece(QRect(W - B.width, B.height, B.width, H - B.height - D.height),
          QRect(iw - B.width, B.height, B.width, ih - B.height - D.height));
    piece(QRect(A.width, A.height, W - A.width - B.width, H - A.height - C.height),
          QRect(A.width, A.height, iw - A.width - B.width, ih - A.height - C.height));
}

void QBaseDrawWidget::drawStretchArea(QPainter& painter, const QRect& painted)
{
    // Uses the painted size, which may be one row shorter than the host in video player frame
    // mode.
    for (const StretchBand& band : stretchBands(painted.size(), getTransparentMg(), d->stretchWidth, d->stretchOffset))
        painter.fillRect(band.rect, isCorner(band.state) ? QColor(255, 0, 0) : QColor(0, 0, 255));
}

void QBaseDrawWidget::resizeEvent(QResizeEvent*) { relayout(); }

void QBaseDrawWidget::showEvent(QShowEvent*) { relayout(); }

// The virtual layout hook runs first, then the optional callback.
void QBaseDrawWidget::relayout()
{
    resetControlLocation();
    if (d->resetLocationCallback && d->host)
        d->resetLocationCallback(d->host);
}

// Always false, so native events are left to Qt.
bool QBaseDrawWidget::nativeEvent(const QByteArray&, void*, long*) { return false; }
