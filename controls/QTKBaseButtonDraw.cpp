/*
 * Draws a push button for the button it was given from a picture strip of four cells (normal,
 * hover, pressed, disabled, in the order of the text colours), kept at twice its shown size. The
 * owner forwards mouse, hover, enable, timer and focus events here; they move btnState. paintEvent
 * then draws the matching cell, a flicker overlay, the text in that cell's colour, the icon and a
 * count tag, in that order. Two owner timers drive the flicker and an alternating tag colour; a
 * timer id of 0 means none is running. A static state stops hover, release and enable changes from
 * moving btnState.
 */
#include "QTKBaseButtonDraw.h"

#include "QBaseImageDraw.h"
#include "QTKPictureFile.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

namespace {

// Cells per button strip, and per icon strip in icon-button mode.
constexpr int kCellCount = 4;
// Counts from this value on show as 99+.
constexpr int kTagLimit = 100;

// Cell index of a four-cell strip; anything else means the whole picture.
QImage cellOf(const QImage& strip, int index)
{
    // Example: a 320-pixel strip gives 80-pixel cells, shown 40 wide at ratio 2.
    const int cellWidth = strip.width() / kCellCount;
    QImage cell = strip.copy(index * cellWidth, 0, cellWidth, strip.height());
    cell.setDevicePixelRatio(2.0);
    return cell;
}

bool isCellIndex(int state) { return state >= 0 && state < kCellCount; }

} // namespace

// The icon is always owned; buttonImage only while ownsButtonImage is set. textRectSet chooses
// between textRect and the whole owner for text. In iconRect and tagRect a left or top of -1 means
// centred or edge-aligned, and a zero size means taken from the picture.
class QTKBaseButtonDrawPrivate
{
public:
    QImage* buttonImage = nullptr;
    QImage* icon = nullptr;
    QRect iconRect;
    bool iconBtnMode = false;
    int btnState = QTKBaseButtonDraw::StateNormal;
    bool staticState = false;
    bool textRectSet = false;
    QRect textRect;
    QColor currentColor = Qt::black;
    int pressX = 0;
    int pressY = 0;
    bool gridView = true;
    int tag = 0;
    QColor normalTextColor = Qt::black;
    QColor hoverTextColor = Qt::black;
    QColor pressedTextColor = Qt::black;
    QColor disabledTextColor = Qt::black;
    Qt::Alignment alignment = Qt::AlignCenter;
    bool hasFocus = false;
    bool underMouse = false;
    QAbstractButton* owner = nullptr;
    int tagPixelSize = 11;
    int itemCount = 0;
    bool ownsButtonImage = false;
    // From (-1,-1) to (18,18): a 20x20 tag at the owner's top-right corner.
    QRect tagRect = QRect(QPoint(-1, -1), QPoint(18, 18));
    QString tagBgImage;
    QString tagBgAlternateImage;
    QColor tagBgColor = QColor(255, 120, 0);
    QColor tagBgAlternateColor = QColor(255, 120, 0);
    QColor tagTextColor = Qt::white;
    QColor tagTextAlternateColor = Qt::white;
    int countTimerId = 0;
    bool alternateEffect = false;
    int alternateInterval = 0;
    bool alternatePhase = false;
    bool flickering = false;
    int flickerTimerId = 0;
    int flickerInterval = 0;
    bool flickerPhase = false;
    bool enterIsChangeMouse = true;
    int doneSign = 0;
    QVariant userVariant;

    ~QTKBaseButtonDrawPrivate()
    {
        if (ownsButtonImage)
            delete buttonImage;
        delete icon;
    }

    bool showAlternate() const { return alternateEffect && alternatePhase; }

    void stopTimer(int& id)
    {
        // 0 marks the slot empty, so a second stop does nothing.
        if (id != 0 && owner)
            owner->killTimer(id);
        id = 0;
    }
};

QTKBaseButtonDraw::QTKBaseButtonDraw(QAbstractButton* owner)
    : d(new QTKBaseButtonDrawPrivate)
{
    d->owner = owner;
    // The text area starts as the owner's rect at this moment; setButtonImage resets it after
    // resizing.
    if (owner)
        d->textRect = owner->rect();
}

QTKBaseButtonDraw::~QTKBaseButtonDraw() { delete d; }

bool QTKBaseButtonDraw::setButtonImage(QString path, bool gridView)
{
    if (!QFile::exists(path))
        return false;
    QImage image = QTKPictureFile::load(path);
    // The local image must be copied. Returns true whenever the file exists, whatever the overload
    // reports.
    setButtonImage(&image, gridView, true);
    return true;
}

bool QTKBaseButtonDraw::setButtonImage(QImage* image, bool gridView, bool copy)
{
    // The old picture is dropped first, so a null image turns custom drawing off.
    if (d->ownsButtonImage)
        delete d->buttonImage;
    d->buttonImage = nullptr;
    d->ownsButtonImage = false;
    if (!image || image->isNull())
        return false;

    d->buttonImage = copy ? new QImage(*image) : image;
    d->ownsButtonImage = copy;
    // Without copy this sets the ratio on the caller's image.
    d->buttonImage->setDevicePixelRatio(2.0);
    d->gridView = gridView;
    if (d->owner) {
        // Four cells side by side, each halved for the ratio: a 320x60 strip makes the owner
        // 40x30. The text area then covers the new rect, replacing one set earlier.
        d->owner->resize(d->buttonImage->width() / 8, d->buttonImage->height() / 2);
        d->textRect = d->owner->rect();
        d->owner->update();
    }
    return true;
}

bool QTKBaseButtonDraw::setButtonImage(QImage& image, bool gridView)
{
    setButtonImage(&image, gridView, true);
    return true;
}

QImage* QTKBaseButtonDraw::getButtonImage() const { return d->buttonImage; }

void QTKBaseButtonDraw::setStaticState(bool on) { d->staticState = on; }
void QTKBaseButtonDraw::setBtnState(int state) { d->btnState = state; }
int QTKBaseButtonDraw::getBtnState() const { return d->btnState; }
void QTKBaseButtonDraw::setAlignment(Qt::Alignment alignment) { d->alignment = alignment; }
Qt::Alignment QTKBaseButtonDraw::alignment() const { return d->alignment; }

void QTKBaseButtonDraw::setTextColor(QColor color) { setTextColor(color, color, color, color); }

void QTKBaseButtonDraw::setTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled)
{
    d->normalTextColor = normal;
    d->hoverTextColor = hover;
    d->pressedTextColor = pressed;
    d->disabledTextColor = disabled;
    // Until the next background draw picks a colour by state, text uses the normal colour.
    d->currentColor = normal;
    if (d->owner)
        d->owner->update();
}

void QTKBaseButtonDraw::setTextRect(QRect rect)
{
    d->textRect = rect;
    d->textRectSet = true;
    if (d->owner)
        d->owner->update();
}

QRect QTKBaseButtonDraw::textRect() const { return d->textRect; }

// Whatever the load gives is stored and true is returned; a null icon is skipped when drawing.
bool QTKBaseButtonDraw::setBtnIcon(QString path) { return setBtnIcon(QTKPictureFile::load(path)); }

bool QTKBaseButtonDraw::setBtnIcon(QImage icon)
{
    delete d->icon;
    d->icon = new QImage(icon);
    d->icon->setDevicePixelRatio(2.0);
    if (d->owner)
        d->owner->update();
    return true;
}

void QTKBaseButtonDraw::setIconBtnMode(bool on) { d->iconBtnMode = on; }
bool QTKBaseButtonDraw::isIconbtnMode() const { return d->iconBtnMode; }

void QTKBaseButtonDraw::setIconRect(QRect rect)
{
    d->iconRect = rect;
    if (d->owner)
        d->owner->update();
}

void QTKBaseButtonDraw::setGridView(bool on)
{
    d->gridView = on;
    if (d->owner)
        d->owner->update();
}

void QTKBaseButtonDraw::setTag(int tag) { d->tag = tag; }
int QTKBaseButtonDraw::getTag() const { return d->tag; }
void QTKBaseButtonDraw::setDoneSign(int sign) { d->doneSign = sign; }
int QTKBaseButtonDraw::getDoneSign() const { return d->doneSign; }

void QTKBaseButtonDraw::resetCount()
{
    d->itemCount = 0;
    d->stopTimer(d->countTimerId);
    // repaint, not update, so the tag disappears at once.
    if (d->owner)
        d->owner->repaint();
}

void QTKBaseButtonDraw::addItemCount()
{
    ++d->itemCount;
    // Each new count restarts the alternating timer, so its period starts over; the phase itself
    // is not reset.
    if (d->alternateEffect && d->owner) {
        d->stopTimer(d->countTimerId);
        d->countTimerId = d->owner->startTimer(d->alternateInterval);
    }
    if (d->owner)
        d->owner->repaint();
}

int QTKBaseButtonDraw::itmeCount() const { return d->itemCount; }
void QTKBaseButtonDraw::setTagPixelSize(int size) { d->tagPixelSize = size; }
void QTKBaseButtonDraw::setTagRect(QRect rect) { d->tagRect = rect; }

void QTKBaseButtonDraw::setTagBgImage(QString normal, QString alternate)
{
    d->tagBgImage = normal;
    d->tagBgAlternateImage = alternate;
}

void QTKBaseButtonDraw::setTagBgAlternateColor(QColor normal, QColor alternate)
{
    d->tagBgColor = normal;
    d->tagBgAlternateColor = alternate;
}

void QTKBaseButtonDraw::setTagTextAlternateColor(QColor normal, QColor alternate)
{
    d->tagTextColor = normal;
    d->tagTextAlternateColor = alternate;
}

void QTKBaseButtonDraw::setAlternateEffect(bool on, int intervalMs)
{
    d->alternateEffect = on;
    d->alternateInterval = intervalMs;
}

void QTKBaseButtonDraw::startFlicker(int intervalMs)
{
    d->flickering = true;
    d->flickerInterval = intervalMs;
    // Restarting replaces any running flicker timer rather than adding a second one.
    d->stopTimer(d->flickerTimerId);
    if (d->owner)
        d->flickerTimerId = d->owner->startTimer(intervalMs);
}

void QTKBaseButtonDraw::stopFlicker()
{
    d->flickering = false;
    d->stopTimer(d->flickerTimerId);
    if (d->owner)
        d->owner->update();
}

void QTKBaseButtonDraw::setEnterIsChangeMouse(bool on) { d->enterIsChangeMouse = on; }
bool QTKBaseButtonDraw::getEnterIsChangeMouse() const { return d->enterIsChangeMouse; }
// The x of the last left press relative to the owner, carried by the mouse signals.
int QTKBaseButtonDraw::getMouseMapValue() const { return d->pressX; }
int QTKBaseButtonDraw::getPressMapValueY() const { return d->pressY; }
bool QTKBaseButtonDraw::isCustomDraw() const { return d->buttonImage != nullptr; }

void QTKBaseButtonDraw::setUserVariant(const QVariant& value) { d->userVariant = value; }
QVariant QTKBaseButtonDraw::getUserVariant() const { return d->userVariant; }
QColor QTKBaseButtonDraw::currentDrawColor() const { return d->currentColor; }

void QTKBaseButtonDraw::changeState(int state, bool immediate)
{
    // The same state causes no repaint; immediate paints at once, otherwise a paint is queued.
    if (d->btnState == state)
        return;
    d->btnState = state;
    if (!d->owner)
        return;
    if (immediate)
        d->owner->repaint();
    else
        d->owner->update();
}

bool QTKBaseButtonDraw::mousePressEvent(QMouseEvent* event)
{
    if (!d->owner || event->button() != Qt::LeftButton)
        return false;
    // Owner-relative point from screen coordinates: a press at screen x 130 on an owner at screen
    // x 100 stores 30.
    const QPoint press = event->screenPos().toPoint() - d->owner->mapToGlobal(QPoint(0, 0));
    d->pressX = press.x();
    d->pressY = press.y();
    // A disabled owner records the disabled state without repainting and returns false, so no
    // signal fires.
    if (!d->owner->isEnabled()) {
        d->btnState = StateDisabled;
        return false;
    }
    changeState(StatePressed, false);
    return true;
}

bool QTKBaseButtonDraw::mouseReleaseEvent(QMouseEvent* event)
{
    if (!d->owner || event->button() != Qt::LeftButton || d->staticState)
        return false;
    if (!d->owner->isEnabled()) {
        d->btnState = StateDisabled;
        return false;
    }
    // A checked button returns to hover, an unchecked one to normal, painted at once; true is
    // returned even when not pressed.
    if (d->btnState == StatePressed)
        changeState(d->owner->isChecked() ? StateHover : StateNormal, true);
    return true;
}

// True only while pressed, so move signals fire only during a press that began on the button.
bool QTKBaseButtonDraw::mouseMoveEvent(QMouseEvent*) { return d->btnState == StatePressed; }

void QTKBaseButtonDraw::enterEvent(QEvent*)
{
    if (d->staticState || !d->owner)
        return;
    if (!d->owner->isEnabled()) {
        d->btnState = StateDisabled;
        return;
    }
    d->underMouse = true;
    changeState(StateHover, false);
}

void QTKBaseButtonDraw::leaveEvent(QEvent*)
{
    if (d->staticState || !d->owner)
        return;
    if (!d->owner->isEnabled()) {
        d->btnState = StateDisabled;
        return;
    }
    d->underMouse = false;
    // Leaving while pressed keeps the pressed look.
    if (d->btnState == StateHover)
        changeState(StateNormal, false);
}

void QTKBaseButtonDraw::changeEvent(QEvent* event)
{
    // Only enable changes matter; they reset the state to normal or disabled.
    if (event->type() != QEvent::EnabledChange || d->staticState || !d->owner)
        return;
    changeState(d->owner->isEnabled() ? StateNormal : StateDisabled, false);
}

void QTKBaseButtonDraw::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == 0)
        return;
    // Each tick flips one phase and asks for a paint; ticks of other owner timers are ignored.
    if (event->timerId() == d->countTimerId)
        d->alternatePhase = !d->alternatePhase;
    else if (event->timerId() == d->flickerTimerId)
        d->flickerPhase = !d->flickerPhase;
    else
        return;
    if (d->owner)
        d->owner->update();
}

void QTKBaseButtonDraw::focusInEvent(QFocusEvent*) { d->hasFocus = true; }
void QTKBaseButtonDraw::focusOutEvent(QFocusEvent*) { d->hasFocus = false; }

void QTKBaseButtonDraw::paintEvent(QPaintEvent*)
{
    if (!d->owner)
        return;
    QPainter painter(d->owner);
    // Later parts cover earlier ones; the background must come before the text because it sets the
    // text colour.
    DrawBackground(painter);
    DrawFlicker(painter);
    DrawButtonText(painter);
    DrawFocus(painter);
    DrawIcon(painter);
    DrawDigitalTag(painter);
}

// Checked buttons show the pressed cell whatever btnState holds, unless the state is static.
bool QTKBaseButtonDraw::showsPressedForChecked() const
{
    return !d->staticState && d->owner && d->owner->isChecked();
}

void QTKBaseButtonDraw::DrawBackground(QPainter& painter)
{
    if (!d->buttonImage || !d->owner)
        return;
    const QColor colors[kCellCount] = {d->normalTextColor, d->hoverTextColor, d->pressedTextColor,
                                       d->disabledTextColor};
    const int index = showsPressedForChecked() ? int(StatePressed) : d->btnState;
    // An out-of-range state draws the whole strip at the origin and leaves the text colour
    // unchanged.
    if (!isCellIndex(index)) {
        painter.drawImage(QPoint(0, 0), *d->buttonImage);
        return;
    }
    d->currentColor = colors[index];
    QImage cell = cellOf(*d->buttonImage, index);
    QBaseImageDraw::drawBtnImageBg(painter, d->owner->rect(), cell, d->gridView);
}

void QTKBaseButtonDraw::DrawFlicker(QPainter& painter)
{
    if (!d->flickering || !d->buttonImage || !d->owner)
        return;
    // Ticks alternate the hover and pressed cells over the background.
    QImage cell = cellOf(*d->buttonImage, d->flickerPhase ? StateHover : StatePressed);
    QBaseImageDraw::drawBtnImageBg(painter, d->owner->rect(), cell, d->gridView);
}

void QTKBaseButtonDraw::DrawButtonText(QPainter& painter)
{
    if (!d->owner || d->owner->text().isEmpty())
        return;
    const QFont previous = painter.font();
    painter.setFont(d->owner->font());
    painter.setPen(currentDrawColor());
    const QFontMetrics metrics(d->owner->font());

    QRect area = d->owner->rect();
    if (d->textRectSet) {
        // A zero width becomes the owner width minus the icon's right edge: owner 100, icon at 8
        // and 16 wide give 76.
        if (d->textRect.width() == 0)
            d->textRect.setWidth(d->owner->width() - (d->iconRect.left() + d->iconRect.width()));
        if (d->textRect.height() == 0)
            d->textRect.setBottom(d->owner->height() - 1);
        area = d->textRect;
    }
    const QString text = metrics.elidedText(d->owner->text(), Qt::ElideRight, area.width());
    painter.drawText(area, static_cast<int>(d->alignment), text);
    painter.setFont(previous);
}

void QTKBaseButtonDraw::DrawFocus(QPainter&) {}

void QTKBaseButtonDraw::DrawIcon(QPainter& painter)
{
    if (!d->icon || d->icon->isNull() || !d->owner)
        return;
    QImage image = *d->icon;
    if (d->iconBtnMode) {
        // In icon-button mode the icon is a four-cell strip picked like the background, with an
        // invalid state falling back to the normal cell.
        const int index = showsPressedForChecked() ? int(StatePressed)
                                                   : (isCellIndex(d->btnState) ? d->btnState : int(StateNormal));
        image = cellOf(*d->icon, index);
    }

    // A reference: sizes and centred positions filled in here are kept, so centring happens once
    // and a later resize does not re-centre.
    QRect& rect = d->iconRect;
    if (rect.width() < 1)
        rect.setWidth(image.width() / 2);
    // Example: an owner 40 wide and an icon 16 wide give left 12.
    if (rect.left() == -1)
        rect.moveLeft((d->owner->width() - rect.width()) / 2);
    if (rect.height() < 1)
        rect.setHeight(image.height() / 2);
    if (rect.top() == -1)
        rect.moveTop((d->owner->height() - rect.height()) / 2);

    // Scaled to twice the area and marked ratio 2, so it fits the area without distortion.
    QImage scaled = image.scaled(rect.width() * 2, rect.height() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(2.0);
    painter.drawImage(rect.topLeft(), scaled);
}

void QTKBaseButtonDraw::DrawDigitalTag(QPainter& painter)
{
    if (d->itemCount <= 0 || !d->owner)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int width = d->tagRect.width();
    const int height = d->tagRect.height();
    // Left -1 aligns the tag to the right edge: a 60-wide owner and a 20-wide tag give left 40;
    // top -1 gives 0.
    const int left = d->tagRect.left() == -1 ? d->owner->width() - width : d->tagRect.left();
    const int top = d->tagRect.top() == -1 ? 0 : d->tagRect.top();
    const QRect tag(left, top, width, height);
    const bool alternate = d->showAlternate();

    if (d->tagBgImage.isEmpty() && d->tagBgAlternateImage.isEmpty()) {
        const QColor disc = alternate ? d->tagBgAlternateColor : d->tagBgColor;
        painter.setBrush(disc);
        painter.setPen(QPen(disc, 1, Qt::SolidLine));
        // Half the pen inside the tag on every side, so no edge of the button cuts the disc.
        painter.drawEllipse(QRectF(tag).adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        // Loaded from the path on every paint; a file that fails to load leaves the tag with text
        // only.
        QImage background(alternate ? d->tagBgAlternateImage : d->tagBgImage);
        if (!background.isNull()) {
            background.setDevicePixelRatio(2.0);
            QBaseImageDraw::drawImage(painter, tag, QRect(0, 0, background.width() / 2, background.height() / 2),
                                      background);
        }
    }

    QFont font = painter.font();
    font.setFamily(QStringLiteral("Tahoma"));
    QString text;
    // Counts up to 99 show as digits; from 100 on, 99+ uses a font two pixels smaller, at least 1:
    // the default 11 becomes 9.
    if (d->itemCount < kTagLimit) {
        text = QString::number(d->itemCount);
        font.setPixelSize(d->tagPixelSize);
    } else {
        text = QStringLiteral("99+");
        font.setPixelSize(qMax(1, d->tagPixelSize - 2));
    }
    painter.setFont(font);
    painter.setPen(alternate ? d->tagTextAlternateColor : d->tagTextColor);
    painter.drawText(tag, Qt::AlignCenter, text);
}
