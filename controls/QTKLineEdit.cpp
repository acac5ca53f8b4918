/*
 * A line edit that draws a background through the rect-image mixin and has two placeholder
 * mechanisms. One is Qt's own placeholder: while the colour mode is active, its colour is swapped
 * into the Text and PlaceholderText palette roles on focus changes and text changes. The other is
 * custom text that paintEvent draws itself while the field is empty and unfocused. Mouse, hover
 * and change events reach the mixin before QLineEdit, and the wheel reaches QLineEdit only when
 * the mixin allows it.
 */
#include "QTKLineEdit.h"

#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QWheelEvent>

namespace {
// Applied only after a background picture loads, so QLineEdit's own frame and fill stop covering
// the picture.
const char* const kTransparentFieldSheet =
    "QLineEdit {background-color:transparent;border:none; padding: 0px 0px 1px -2px}";
}

class QTKLineEditPrivate
{
public:
    // normalTextColor is the colour restored on focus-in; the constructor and setPalette update
    // it, but setTextColorOfPalette does not.
    QColor placeholderTextColor;
    QColor normalTextColor;
    bool placeholderColorActive = false;
    QString placeholderText;
    QString customPlaceholderText;
    QColor customPlaceholderColor = Qt::black;
};

QTKLineEdit::QTKLineEdit(QWidget* parent)
    : QLineEdit(parent)
    , QTKBaseRectImageDraw(this)
    , d(new QTKLineEditPrivate)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAcceptDrops(false);
    d->normalTextColor = palette().color(QPalette::Text);
    // Text set while the field shows its placeholder must not keep the
    // placeholder's colour.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        // While the field has focus, focusInEvent has already set the normal colour, so only text
        // changes made while unfocused recolour the field.
        if (d->placeholderColorActive && !hasFocus())
            setTextColorOfPalette(now.isEmpty() ? d->placeholderTextColor : d->normalTextColor);
    });
}

QTKLineEdit::~QTKLineEdit()
{
    delete d;
}

bool QTKLineEdit::setBackgroundImage(const QString& path)
{
    if (!QTKBaseRectImageDraw::setBackgroundImage(path))
        return false;
    setStyleSheet(QString::fromLatin1(kTransparentFieldSheet));
    setTextMargins(3, 0, 2, 0);
    return true;
}

void QTKLineEdit::onlyInputNumber()
{
    // Example: "10" and "007" match, while "0" and "000" do not, because at least one digit from 1
    // to 9 is required.
    const QRegularExpression positiveNumber(QStringLiteral("^[0-9]*[1-9][0-9]*$"));
    setValidator(new QRegularExpressionValidator(positiveNumber, this));
}

void QTKLineEdit::setBtnMode(bool on)
{
    QTKBaseRectImageDraw::setBtnMode(on);
    setFocusDraw(on);
}

void QTKLineEdit::setAlignment(Qt::Alignment alignment)
{
    QLineEdit::setAlignment(alignment);
}

void QTKLineEdit::setPalette(const QPalette& palette)
{
    QLineEdit::setPalette(palette);
    d->normalTextColor = palette.color(QPalette::Text);
}

void QTKLineEdit::setCustomPlaceholderText(const QString& text)
{
    d->customPlaceholderText = text;
    update();
}

QString QTKLineEdit::customPlaceholderText() const
{
    return d->customPlaceholderText;
}

void QTKLineEdit::setCustomPlaceholderColor(const QColor& color)
{
    d->customPlaceholderColor = color;
    update();
}

QColor QTKLineEdit::customPlaceholderColor() const
{
    return d->customPlaceholderColor;
}

void QTKLineEdit::setPlaceholderTextColor(const QColor& color, bool active)
{
    d->placeholderTextColor = color;
    d->placeholderColorActive = active;
    // When there is text, the colour is not changed now; it applies on the next focus-out or text
    // change.
    if (active && text().isEmpty()) {
        QLineEdit::setPlaceholderText(d->placeholderText);
        setTextColorOfPalette(color);
    }
}

void QTKLineEdit::setPlaceholderText(const QString& text)
{
    d->placeholderText = text;
    QLineEdit::setPlaceholderText(text);
}

// The placeholder is drawn in its own palette role, so both roles follow.
void QTKLineEdit::setTextColorOfPalette(const QColor& color)
{
    QPalette changed = palette();
    changed.setColor(QPalette::All, QPalette::Text, color);
    changed.setColor(QPalette::All, QPalette::PlaceholderText, color);
    // Calls the base setter directly, so normalTextColor keeps the real text colour.
    QLineEdit::setPalette(changed);
}

void QTKLineEdit::mousePressEvent(QMouseEvent* event)
{
    mousePressEventDraw(event);
    QLineEdit::mousePressEvent(event);
}

void QTKLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    mouseReleaseEventDraw(event);
    QLineEdit::mouseReleaseEvent(event);
}

void QTKLineEdit::enterEvent(QEvent* event)
{
    enterEventDraw(event);
    QLineEdit::enterEvent(event);
}

void QTKLineEdit::leaveEvent(QEvent* event)
{
    leaveEventDraw(event);
    QLineEdit::leaveEvent(event);
}

void QTKLineEdit::changeEvent(QEvent* event)
{
    changeEventDraw(event);
    QLineEdit::changeEvent(event);
}

void QTKLineEdit::paintEvent(QPaintEvent* event)
{
    QTKBaseRectImageDraw::paintEvent(event);
    QLineEdit::paintEvent(event);
    // Drawn after QLineEdit so it lies on top of the field; the text margins keep it lined up with
    // typed text.
    if (hasFocus() || !text().isEmpty() || d->customPlaceholderText.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font());
    painter.setPen(d->customPlaceholderColor);
    painter.drawText(rect().marginsRemoved(textMargins()), Qt::AlignLeft | Qt::AlignVCenter,
                     d->customPlaceholderText);
}

void QTKLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!d->placeholderColorActive)
        return;
    // Hides Qt's placeholder during editing; focusOutEvent restores it from placeholderText.
    QLineEdit::setPlaceholderText(QString());
    setTextColorOfPalette(d->normalTextColor);
}

void QTKLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!d->placeholderColorActive || !text().isEmpty())
        return;
    QLineEdit::setPlaceholderText(d->placeholderText);
    setTextColorOfPalette(d->placeholderTextColor);
}

void QTKLineEdit::wheelEvent(QWheelEvent* event)
{
    // When the wheel should not reach the base, accepting the event stops it from propagating to a
    // parent widget and scrolling it.
    if (wheelReachesBase())
        QLineEdit::wheelEvent(event);
    else
        event->accept();
}
