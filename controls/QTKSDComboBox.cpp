/*
 * Builds a combo box whose closed field can be drawn by the image-drawing base and whose popup is
 * drawn by a delegate and a style that it creates. Most item setters forward to the delegate or
 * the style. The drop button, its margins and the text colours are kept in the private part. The
 * button is placed on each show and resize, and painting widens the right text margin so the text
 * stops at the button. Mouse, hover and change events go to the base drawing helpers before the
 * combo box's own handling.
 */
#include "QTKSDComboBox.h"

#include "QComboBoxItemDelegate.h"
#include "QTKBaseButton.h"
#include "QTKComboboxStyle.h"

#include <QAbstractItemView>
#include <QFile>
#include <QLineEdit>
#include <QWheelEvent>

namespace {
const char* const kTransparentBoxSheet = "QComboBox {background-color:transparent;border:none}"
                                         "QComboBox QAbstractItemView{background-color:transparent;}";
const char* const kComboFieldSheet = "QLineEdit {background-color:transparent;border:none}";
} // namespace

struct QTKSDComboBox::Private
{
    QString styleSheet;
    // Left, top, right and bottom of the drop button. A negative left or top is replaced by a
    // computed value the first time the button is placed.
    qint16 btnMargins[4] = {-1, -1, 0, 0};
    // Owned here and deleted explicitly, both when it is replaced and in the destructor.
    QTKBaseButton* dropButton = nullptr;
    bool buttonKeepSize = true;
    QColor textColor = Qt::black;
    QColor disabledTextColor = Qt::black;
    QColor areaColor = QColor(0, 0, 0, 0);
    QComboBoxItemDelegate* delegate = nullptr;
    QTKComboboxStyle* style = nullptr;
};

QTKSDComboBox::QTKSDComboBox(QWidget* parent)
    : QComboBox(parent)
    , QTKBaseRectImageDraw(this)
    , d(new Private)
{
    d->delegate = new QComboBoxItemDelegate(this, this);
    d->delegate->setItemBgColor(Qt::white);
    d->delegate->setSelectedBackgroundColor(QColor(0, 125, 215));
    d->delegate->setItemTextColor(Qt::black);
    d->delegate->setSelectTextColor(Qt::white);
    d->delegate->setFont(font());
    setItemDelegate(d->delegate);

    d->style = new QTKComboboxStyle;
    d->style->setComboxItemDelegate(d->delegate);
    setStyle(d->style);

    // The popup container is made frameless and translucent so the list can show the style's own
    // frame and corners.
    QWidget* popup = view()->window();
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);

    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), d->delegate,
            &QComboBoxItemDelegate::changeIndex);
    connect(this, &QComboBox::currentTextChanged, this, &QTKSDComboBox::drawTextChange);

    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// The delegate is a child made after the popup, so the popup's view is gone before it.
QTKSDComboBox::~QTKSDComboBox()
{
    // The widget is switched back to the default style before the owned style is deleted, so it
    // never points at a freed style.
    setStyle(nullptr);
    delete d->style;
    delete d->dropButton;
    delete d;
}

bool QTKSDComboBox::setBackgroundImage(const QString& path)
{
    if (!QTKBaseRectImageDraw::setBackgroundImage(path))
        return false;
    // The sheet is appended on each successful call and then set whole, so the rules added earlier
    // stay in force.
    d->styleSheet += QLatin1String(kTransparentBoxSheet);
    setStyleSheet(d->styleSheet);
    return true;
}

void QTKSDComboBox::setButtonImage(const QString& path, bool keepSize)
{
    // The old button goes first, so a missing picture leaves no button.
    delete d->dropButton;
    d->dropButton = nullptr;
    if (!QFile::exists(path))
        return;
    d->dropButton = new QTKBaseButton(this);
    d->dropButton->setButtonImage(path, true);
    d->dropButton->setFocusPolicy(Qt::NoFocus);
    d->dropButton->show();
    connect(d->dropButton, &QTKBaseButton::clicked, this, &QTKSDComboBox::showPopup);
    d->buttonKeepSize = keepSize;
}

void QTKSDComboBox::setButtonKeepSize(bool keep)
{
    d->buttonKeepSize = keep;
    resetBtnLocation();
}

bool QTKSDComboBox::buttonKeepSize() const { return d->buttonKeepSize; }
QTKBaseButton* QTKSDComboBox::dropButton() const { return d->dropButton; }

void QTKSDComboBox::setBtnMargins(int left, int top, int right, int bottom)
{
    d->btnMargins[0] = qint16(left);
    d->btnMargins[1] = qint16(top);
    d->btnMargins[2] = qint16(right);
    d->btnMargins[3] = qint16(bottom);
    update();
    updateGeometry();
}

void QTKSDComboBox::setBtnMargins(const QMargins& margins)
{
    setBtnMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
}

void QTKSDComboBox::resetBtnLocation()
{
    QTKBaseButton* button = d->dropButton;
    if (!button)
        return;
    qint16* m = d->btnMargins;
    // Negative values are written back, so the computed place is kept. With a 200-pixel box, a
    // 20-pixel button and a right margin of 4, left becomes 176 and stays 176 after later resizes.
    if (m[0] < 0)
        m[0] = qint16(width() - button->width() - m[2]);
    // Centres the button in the height left above the bottom margin: height 30, button 20 and
    // bottom 0 give top 5.
    if (m[1] < 0)
        m[1] = qint16((height() - button->height() - m[3]) / 2);
    // Keeping the size only moves the button; otherwise it is stretched from its left and top out
    // to the right and bottom margins.
    if (d->buttonKeepSize)
        button->move(m[0], m[1]);
    else
        button->setGeometry(QRect(QPoint(m[0], m[1]), QPoint(width() - 1 - m[2], height() - 1 - m[3])));
}

void QTKSDComboBox::setTextColor(const QColor& normal, const QColor& hover, const QColor& pressed,
                                 const QColor& disabled)
{
    QTKBaseRectImageDraw::setTextColor(normal, hover, pressed, disabled);
    d->textColor = normal;
    d->disabledTextColor = disabled;
    QPalette colours = palette();
    colours.setColor(QPalette::All, QPalette::Text, normal);
    colours.setColor(QPalette::Disabled, QPalette::Text, disabled);
    setPalette(colours);
    applyLineEditLook();
}

void QTKSDComboBox::applyLineEditLook()
{
    QLineEdit* edit = lineEdit();
    if (!edit)
        return;
    QPalette colours = edit->palette();
    colours.setColor(QPalette::All, QPalette::Text, d->textColor);
    colours.setColor(QPalette::Disabled, QPalette::Text, d->disabledTextColor);
    edit->setPalette(colours);
    edit->setFrame(false);
}

void QTKSDComboBox::setItemTextColor(const QColor& normal, const QColor& selected)
{
    d->delegate->setItemTextColor(normal);
    d->delegate->setSelectTextColor(selected);
}

void QTKSDComboBox::setItemBgColor(const QColor& color) { d->delegate->setItemBgColor(color); }
void QTKSDComboBox::setItemSelectedColor(const QColor& color) { d->delegate->setSelectedBackgroundColor(color); }

void QTKSDComboBox::setItemTextMargins(int left, int top, int right, int bottom)
{
    d->delegate->setDrawTextMargins(left, top, right, bottom);
}

void QTKSDComboBox::setItemBorder(int width, const QColor& color)
{
    d->style->setViewBorder(width, color);
    setStyle(d->style);
}

void QTKSDComboBox::setItemFrameRadius(int radius)
{
    d->style->setItemFrameRadius(radius);
    setStyle(d->style);
}

// The rounded corners take the area colour current at the time of the call. A later setAreaColor
// also passes its colour to the delegate.
void QTKSDComboBox::setItemRadius(int radius) { d->delegate->setItemRadius(radius, d->areaColor); }

void QTKSDComboBox::setAreaColor(const QColor& color)
{
    d->areaColor = color;
    d->delegate->setRoundedColor(color);
    d->style->setAeraColor(color);
}

void QTKSDComboBox::setSeparatorColor(const QColor& color) { d->style->setSeparatorColor(color); }
void QTKSDComboBox::setItemWidth(int width) { d->style->setItemWidth(width); }
void QTKSDComboBox::setItemMaxWidth(int width) { d->style->setItemMaxWidth(width); }
void QTKSDComboBox::setItemHeight(int height) { d->delegate->setItemHeight(height); }
void QTKSDComboBox::setItemFont(const QFont& font) { d->delegate->setFont(font); }
QComboBoxItemDelegate* QTKSDComboBox::comboBoxItemDelegate() const { return d->delegate; }
void QTKSDComboBox::setDisplayText(const QString& text) { setDrawText(text); }

// Unlike setDisplayText, this also puts the text in the tooltip, so a clipped value can still be
// read.
void QTKSDComboBox::setShowText(const QString& text)
{
    setToolTip(text);
    setDrawText(text);
}

void QTKSDComboBox::setEditable(bool editable)
{
    QComboBox::setEditable(editable);
    if (QLineEdit* edit = lineEdit()) {
        applyLineEditLook();
        edit->setStyleSheet(QLatin1String(kComboFieldSheet));
    }
}

void QTKSDComboBox::showPopup()
{
    resetBtnState();
    QComboBox::showPopup();
}

void QTKSDComboBox::drawTextChange(const QString& text)
{
    applyLineEditLook();
    setShowText(text);
}

void QTKSDComboBox::paintEvent(QPaintEvent* event)
{
    if (!isCustomDraw()) {
        QComboBox::paintEvent(event);
        return;
    }
    QLineEdit* edit = lineEdit();
    // The base draws the text only when no field shows it: when the box is not editable, or when
    // its field is hidden.
    setTextDrawable(!isEditable() || (edit && edit->isHidden()));
    QMargins margins = drawTextMargins();
    // A button in the right half widens the right text margin to reach its left edge: a width of
    // 200, a button at 176 and a margin of 8 give a margin of 24. The margin is never narrowed
    // here.
    if (d->dropButton && d->dropButton->x() > width() / 2 && width() - d->dropButton->x() > margins.right()) {
        margins.setRight(width() - d->dropButton->x());
        setDrawTextMargins(margins);
    }
    if (isEditable() && edit && edit->x() != margins.left()) {
        edit->setGeometry(QRect(QPoint(margins.left(), margins.top()),
                                QPoint(width() - 1 - margins.right(), height() - 1 - margins.bottom())));
    }
    QTKBaseRectImageDraw::paintEvent(event);
}

void QTKSDComboBox::mousePressEvent(QMouseEvent* event)
{
    // An editable box with a button does not open the popup from its body: the press only emits
    // the signal, and the button opens the list.
    if (isEditable() && d->dropButton) {
        emit emitClicked();
        return;
    }
    mousePressEventDraw(event);
    QComboBox::mousePressEvent(event);
    emit emitClicked();
}

void QTKSDComboBox::mouseReleaseEvent(QMouseEvent* event)
{
    mouseReleaseEventDraw(event);
    QComboBox::mouseReleaseEvent(event);
    if (lineEdit() && lineEdit()->isHidden())
        emit emitShowPopup();
}

void QTKSDComboBox::wheelEvent(QWheelEvent* event)
{
    // When the base may not take the wheel, the event is accepted here, so the index does not
    // change and the parent does not scroll.
    if (wheelReachesBase())
        QComboBox::wheelEvent(event);
    else
        event->accept();
}

void QTKSDComboBox::showEvent(QShowEvent* event)
{
    QComboBox::showEvent(event);
    resetBtnLocation();
}

void QTKSDComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    resetBtnLocation();
}

void QTKSDComboBox::enterEvent(QEvent* event)
{
    enterEventDraw(event);
    QComboBox::enterEvent(event);
}

void QTKSDComboBox::leaveEvent(QEvent* event)
{
    leaveEventDraw(event);
    QComboBox::leaveEvent(event);
}

void QTKSDComboBox::changeEvent(QEvent* event)
{
    changeEventDraw(event);
    QComboBox::changeEvent(event);
}
