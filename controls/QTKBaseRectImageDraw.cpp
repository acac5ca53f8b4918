/*
 * Paints a widget's rectangle from a stretched background picture, then an optional icon, then
 * elided text, for a widget that owns this helper and forwards its paint, mouse, enter, leave and
 * change events here. The forwarded events move a look state between 0 normal, 1 hover, 2 pressed
 * and 3 disabled. In button mode that state picks one of four equal cells of the background strip
 * and also the text colour, while a check state or drawn focus forces the pressed cell. The
 * private part owns both loaded pictures and deletes them. Nothing at all is drawn until a
 * background picture is held.
 */
#include "QTKBaseRectImageDraw.h"

#include "QBaseImageDraw.h"
#include "QTKPictureFile.h"

#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

// Button-mode strips are split into this many equal-width cells, left to right in state order.
constexpr int kStateCells = 4;
constexpr int kPressedCell = 2;
constexpr int kDisabledState = 3;

// Cuts one cell from a horizontal strip: in a 400-pixel strip each cell is 100 wide and cell 2
// starts at x 200. Integer division drops leftover columns, and the piece is tagged with the
// picture ratio so it paints at its logical size.
QImage stateCellOf(const QImage& strip, int cell)
{
    const int width = strip.width() / kStateCells;
    QImage piece = strip.copy(cell * width, 0, width, strip.height());
    piece.setDevicePixelRatio(QTKPictureFile::kPictureRatio);
    return piece;
}

} // namespace

class QTKBaseRectImageDrawPrivate
{
public:
    ~QTKBaseRectImageDrawPrivate()
    {
        delete background;
        delete icon;
    }

    QWidget* owner = nullptr;
    QImage* background = nullptr;
    QImage* icon = nullptr;
    bool btnMode = false;
    // A top of -1 and a zero width or height mean the value is not set; drawIcon fills those in on
    // the first paint and writes them back here.
    QRect iconRect{0, -1, 0, 0};
    bool iconBtnMode = false;
    QString drawText;
    bool textDrawable = true;
    // Text margins in the order left, top, right, bottom, each kept as 16 bits.
    qint16 margins[4] = {1, 1, 1, 1};
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The colour last chosen by drawTextColor.
    QColor currentColor = Qt::black;
    QColor normalTextColor = Qt::black;
    QColor hoverTextColor = Qt::black;
    QColor pressedTextColor = Qt::black;
    QColor disabledTextColor = Qt::black;
    bool checkState = false;
    bool focusDraw = false;
    int state = 0;
    QTKBaseRectImageDraw::WheelPolicy wheelPolicy = QTKBaseRectImageDraw::WheelToBase;
    // Shown in place of the background while errorState is set, provided it loaded.
    QImage errorImage;
    bool errorState = false;

    // Schedules a repaint through the owner; without an owner the setters only store their values.
    void repaint()
    {
        if (owner)
            owner->update();
    }
};

QTKBaseRectImageDraw::QTKBaseRectImageDraw(QWidget* owner)
    : d(new QTKBaseRectImageDrawPrivate)
{
    d->owner = owner;
}

QTKBaseRectImageDraw::~QTKBaseRectImageDraw()
{
    delete d;
}

QWidget* QTKBaseRectImageDraw::owner() const
{
    return d->owner;
}

// The old picture is freed first, so a failed load leaves no background, and painting stops until
// a new one is set.
bool QTKBaseRectImageDraw::setBackgroundImage(const QString& path)
{
    delete d->background;
    d->background = QTKPictureFile::loadNew(path);
    if (!d->background)
        return false;
    d->repaint();
    return true;
}

// Always returns true, even for a null image, which is copied as it is.
bool QTKBaseRectImageDraw::setBackgroundImage(const QImage& image)
{
    delete d->background;
    d->background = new QImage(image);
    d->background->setDevicePixelRatio(QTKPictureFile::kPictureRatio);
    d->repaint();
    return true;
}

bool QTKBaseRectImageDraw::setRectIcon(const QString& path)
{
    delete d->icon;
    d->icon = QTKPictureFile::loadNew(path);
    if (!d->icon)
        return false;
    d->repaint();
    return true;
}

// Unlike the background setter, a null image clears the icon and returns false.
bool QTKBaseRectImageDraw::setRectIcon(const QImage& image)
{
    delete d->icon;
    d->icon = nullptr;
    if (image.isNull())
        return false;
    d->icon = new QImage(image);
    d->icon->setDevicePixelRatio(QTKPictureFile::kPictureRatio);
    d->repaint();
    return true;
}

// No repaint is scheduled; the rect takes effect on the next paint, where zero sizes and a top of
// -1 are filled in.
void QTKBaseRectImageDraw::setIconRect(const QRect& rect)
{
    d->iconRect = rect;
}

QRect QTKBaseRectImageDraw::iconRect() const
{
    return d->iconRect;
}

void QTKBaseRectImageDraw::setDrawText(const QString& text)
{
    if (text == d->drawText)
        return;
    d->drawText = text;
    d->repaint();
}

QString QTKBaseRectImageDraw::drawText() const
{
    return d->drawText;
}

void QTKBaseRectImageDraw::setAlignment(Qt::Alignment alignment)
{
    d->alignment = alignment;
    d->repaint();
}

Qt::Alignment QTKBaseRectImageDraw::alignment() const
{
    return d->alignment;
}

// Only stores the flag; the next paint honours it.
void QTKBaseRectImageDraw::setTextDrawable(bool drawable)
{
    d->textDrawable = drawable;
}

bool QTKBaseRectImageDraw::isTextDrawable() const
{
    return d->textDrawable;
}

void QTKBaseRectImageDraw::setDrawTextMargins(int left, int top, int right, int bottom)
{
    d->margins[0] = qint16(left);
    d->margins[1] = qint16(top);
    d->margins[2] = qint16(right);
    d->margins[3] = qint16(bottom);
    d->repaint();
}

void QTKBaseRectImageDraw::setDrawTextMargins(const QMargins& margins)
{
    setDrawTextMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
}

QMargins QTKBaseRectImageDraw::drawTextMargins() const
{
    return QMargins(d->margins[0], d->margins[1], d->margins[2], d->margins[3]);
}

void QTKBaseRectImageDraw::setTextColor(const QColor& color)
{
    setTextColor(color, color, color, color);
}

// Resets the current colour to normal; the per-state colour is chosen again at each paint by
// drawTextColor.
void QTKBaseRectImageDraw::setTextColor(const QColor& normal, const QColor& hover, const QColor& pressed,
                                        const QColor& disabled)
{
    d->normalTextColor = normal;
    d->hoverTextColor = hover;
    d->pressedTextColor = pressed;
    d->disabledTextColor = disabled;
    d->currentColor = normal;
}

void QTKBaseRectImageDraw::setCheckState(bool checked)
{
    d->checkState = checked;
}

void QTKBaseRectImageDraw::setWheelEnablePolicy(WheelPolicy policy)
{
    d->wheelPolicy = policy;
}

QTKBaseRectImageDraw::WheelPolicy QTKBaseRectImageDraw::getWheelEnablePolicy() const
{
    return d->wheelPolicy;
}

// WheelConsumed always gives false; WheelWhenFocused gives true only while the owner has focus,
// and false when there is no owner.
bool QTKBaseRectImageDraw::wheelReachesBase() const
{
    return d->wheelPolicy == WheelToBase || (d->wheelPolicy == WheelWhenFocused && d->owner && d->owner->hasFocus());
}

// Any earlier error picture is cleared first, so a missing file leaves none and the error state
// then paints the normal look. No repaint is scheduled.
void QTKBaseRectImageDraw::setErrorStateImage(const QString& path)
{
    d->errorImage = QImage();
    if (QFile::exists(path))
        d->errorImage.load(path);
}

void QTKBaseRectImageDraw::setErrorState(bool error)
{
    d->errorState = error;
    d->repaint();
}

bool QTKBaseRectImageDraw::errorState() const
{
    return d->errorState;
}

void QTKBaseRectImageDraw::setIconBtnMode(bool on)
{
    d->iconBtnMode = on;
}

bool QTKBaseRectImageDraw::IsIconBtnMode() const
{
    return d->iconBtnMode;
}

void QTKBaseRectImageDraw::setBtnMode(bool on)
{
    d->btnMode = on;
}

bool QTKBaseRectImageDraw::isBtnMode() const
{
    return d->btnMode;
}

void QTKBaseRectImageDraw::setFocusDraw(bool on)
{
    d->focusDraw = on;
}

// True once a background picture is held; paintEvent draws only in that case.
bool QTKBaseRectImageDraw::isCustomDraw() const
{
    return d->background != nullptr;
}

int QTKBaseRectImageDraw::drawState() const
{
    return d->state;
}

// Returns to the normal look with an immediate repaint.
void QTKBaseRectImageDraw::resetBtnState()
{
    setState(0, true);
}

bool QTKBaseRectImageDraw::drawHaveFocus() const
{
    return d->owner && d->owner->hasFocus();
}

// With repaintNow the owner is painted synchronously; otherwise the update is queued.
void QTKBaseRectImageDraw::setState(int state, bool repaintNow)
{
    d->state = state;
    if (!d->owner)
        return;
    if (repaintNow)
        d->owner->repaint();
    else
        d->owner->update();
}

// Only the left button counts. A disabled owner takes the disabled state without a repaint;
// otherwise the pressed look is painted synchronously.
void QTKBaseRectImageDraw::mousePressEventDraw(QMouseEvent* event)
{
    if (!d->owner || event->button() != Qt::LeftButton)
        return;
    if (!d->owner->isEnabled())
        d->state = kDisabledState;
    else if (d->state != 2)
        setState(2, true);
}

// Only a release that follows a press returns to normal; a release while hovering keeps the hover
// state.
void QTKBaseRectImageDraw::mouseReleaseEventDraw(QMouseEvent* event)
{
    if (!d->owner || event->button() != Qt::LeftButton)
        return;
    if (!d->owner->isEnabled())
        d->state = kDisabledState;
    else if (d->state == 2)
        setState(0, false);
}

// Enter switches to hover whenever the look is not already hover, including from pressed.
void QTKBaseRectImageDraw::enterEventDraw(QEvent*)
{
    if (!d->owner)
        return;
    if (!d->owner->isEnabled())
        d->state = kDisabledState;
    else if (d->state != 1)
        setState(1, false);
}

// Leave restores normal only from hover, so leaving while pressed keeps the pressed look until the
// release.
void QTKBaseRectImageDraw::leaveEventDraw(QEvent*)
{
    if (!d->owner)
        return;
    if (!d->owner->isEnabled())
        d->state = kDisabledState;
    else if (d->state == 1)
        setState(0, false);
}

// Enabling resets the state to normal and disabling selects the disabled look; this handler
// schedules no repaint.
void QTKBaseRectImageDraw::changeEventDraw(QEvent* event)
{
    if (d->owner && event->type() == QEvent::EnabledChange)
        d->state = d->owner->isEnabled() ? 0 : kDisabledState;
}

// The order matters: background first, then icon, then text on top. Without a background picture
// neither the icon nor the text is drawn.
void QTKBaseRectImageDraw::paintEvent(QPaintEvent*)
{
    if (!d->owner || !d->background)
        return;
    QPainter painter(d->owner);
    drawBackgroundImage(painter);
    drawIcon(painter);
    drawRectText(painter);
}

// For example, a checked field in state 1 shows cell 2, state 3 shows cell 3, and a state outside
// 0..3 gives -1.
int QTKBaseRectImageDraw::cellForLook() const
{
    if (d->checkState || (d->focusDraw && drawHaveFocus()))
        return kPressedCell;
    return d->state >= 0 && d->state < kStateCells ? d->state : -1;
}

// The choice goes in this order: the error picture if it is set and loaded, the whole background
// stretched outside button mode, the unsliced background at the top-left for -1, and otherwise the
// state's cell stretched.
void QTKBaseRectImageDraw::drawBackgroundImage(QPainter& painter)
{
    const QRect whole = d->owner->rect();
    if (d->errorState && !d->errorImage.isNull()) {
        QBaseImageDraw::drawBtnImageBg(painter, whole, d->errorImage, true);
        return;
    }
    if (!d->btnMode) {
        QBaseImageDraw::drawBtnImageBg(painter, whole, *d->background, true);
        return;
    }
    const int cell = cellForLook();
    if (cell < 0) {
        painter.drawImage(QPoint(0, 0), *d->background);
        return;
    }
    QImage piece = stateCellOf(*d->background, cell);
    QBaseImageDraw::drawBtnImageBg(painter, whole, piece, true);
}

// In icon button mode the icon is a four-cell strip as well; a look of -1 falls back to cell 0.
void QTKBaseRectImageDraw::drawIcon(QPainter& painter)
{
    if (!d->icon)
        return;
    QImage image = *d->icon;
    if (d->iconBtnMode)
        image = stateCellOf(*d->icon, qMax(cellForLook(), 0));

    // This is a reference, so defaults computed here persist in iconRect and later icon changes
    // keep the first size. A 40x40 picture with an unset rect gives 20x20 and, in a 30-high
    // widget, a top of 5.
    QRect& place = d->iconRect;
    if (place.width() == 0)
        place.setWidth(image.width() / 2);
    if (place.height() == 0)
        place.setHeight(image.height() / 2);
    if (place.top() == -1)
        place.moveTop((d->owner->height() - place.height()) / 2);

    // Scaled to twice the rect's size, keeping the aspect, then tagged with the picture ratio
    // before it is drawn at the rect's top-left.
    QImage scaled = image.scaled(place.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(QTKPictureFile::kPictureRatio);
    painter.drawImage(place.topLeft(), scaled);
}

void QTKBaseRectImageDraw::drawRectText(QPainter& painter)
{
    if (d->drawText.isEmpty() || !d->textDrawable || !d->owner)
        return;
    // The painter's previous font is restored at the end, so later drawing on the same painter is
    // unaffected.
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont previous = painter.font();
    painter.setFont(d->owner->font());
    painter.setPen(drawTextColor());
    // The corners are inclusive: in a 100x30 widget with margins of 1, the area runs over x 1..98
    // and y 1..28, which is 98 wide.
    const QRect area(QPoint(d->margins[0], d->margins[1]),
                     QPoint(d->owner->width() - 1 - d->margins[2], d->owner->height() - 1 - d->margins[3]));
    // Text too wide for the area is cut with an ellipsis on the right.
    const QString text = QFontMetrics(d->owner->font()).elidedText(d->drawText, Qt::ElideRight, area.width());
    painter.drawText(area, int(d->alignment), text);
    painter.setFont(previous);
}

// Uses the same precedence as cellForLook: outside button mode the colour is always normal, a
// check or drawn focus gives pressed, and otherwise the state decides, with any other value
// treated as normal.
QColor QTKBaseRectImageDraw::drawTextColor()
{
    if (!d->btnMode) {
        d->currentColor = d->normalTextColor;
    } else if (d->checkState || (d->focusDraw && drawHaveFocus())) {
        d->currentColor = d->pressedTextColor;
    } else {
        switch (d->state) {
        case 1:
            d->currentColor = d->hoverTextColor;
            break;
        case 2:
            d->currentColor = d->pressedTextColor;
            break;
        case 3:
            d->currentColor = d->disabledTextColor;
            break;
        default:
            d->currentColor = d->normalTextColor;
            break;
        }
    }
    return d->currentColor;
}
