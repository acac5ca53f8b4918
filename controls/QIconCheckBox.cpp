/*
 * Lays out a QTKCheckBox, a 30-pixel square icon widget and a QLabel left to right, each centred
 * vertically, and forwards the box's clicks as emitClicked. resetControlLocation places the three;
 * setText elides the label into the room left, while fitText widens the whole widget to the full
 * text, and showEvent repeats that fit once the window's fonts have reached the label.
 */
#include "QIconCheckBox.h"

#include "QInitCtrlStyle.h"
#include "QTKCheckBox.h"

#include <QLabel>

namespace {

constexpr int labelFontSize = 14;
constexpr int iconSide = 30;
constexpr int iconGap = 6;
constexpr int labelGap = 9;
constexpr int narrowestLabel = 60;

// Worked: a 30-high row and a 20-high child give top 15 - 10 = 5.
int centredTop(const QWidget& outer, const QWidget& child)
{
    return outer.height() / 2 - child.height() / 2;
}

} // namespace

QIconCheckBox::QIconCheckBox(QWidget* parent)
    : QTKWidget(parent)
{
    setBackgrounColor(Qt::transparent);
    m_checkBox = new QTKCheckBox(this);
    m_label = new QLabel(this);
    m_icon = new QTKWidget(this);
    m_icon->setBackgrounColor(Qt::transparent);
    QInitCtrlStyle::InitLabel(m_label, labelFontSize, false);
    QInitCtrlStyle::InitCheckBox(m_checkBox);
    // Without text the box is exactly its picture, which it fills.
    m_checkBox->adjustSize();
    m_icon->resize(iconSide, iconSide);
    connect(m_checkBox, &QTKCheckBox::clicked, this, &QIconCheckBox::emitClicked);
}

void QIconCheckBox::setFontSize(int pixelSize)
{
    QInitCtrlStyle::InitFont(m_label, pixelSize, false);
}

void QIconCheckBox::setIcon(const QString& path)
{
    m_icon->setBackgroundImage(path, false);
}

void QIconCheckBox::setText(const QString& text)
{
    // The label gets the widget's width past its own x, never less than 60; longer text is elided
    // with the full text as tooltip. A widget 200 wide with the label at x 50 gives 150 pixels.
    QInitCtrlStyle::setLabMaxWidthText(m_label, text, qMax(narrowestLabel, width() - m_label->x()), Qt::ElideRight);
}

void QIconCheckBox::fitText(const QString& text, int minimumWidth)
{
    // Measured as it is drawn: with the font the style gives the label, and by
    // the label's own size, which holds the overhang of the last letter that
    // the text's advance leaves out.
    m_label->ensurePolished();
    m_label->setText(text);
    m_label->setToolTip(QString());
    m_label->adjustSize();
    // Recorded so showEvent can fit again with the same minimum.
    m_fitWidth = minimumWidth;
    // A label at x 50 and 120 wide needs 170, unless minimumWidth is larger.
    resize(qMax(minimumWidth, m_label->x() + m_label->width()), height());
    resetControlLocation();
}

void QIconCheckBox::showEvent(QShowEvent* event)
{
    QTKWidget::showEvent(event);
    // A box fitted before its window's fonts reached it is measured again.
    if (m_fitWidth > 0)
        fitText(m_label->text(), m_fitWidth);
}

void QIconCheckBox::setChecked(bool checked)
{
    m_checkBox->setChecked(checked);
    m_checkBox->update();
}

bool QIconCheckBox::isChecked() const
{
    return m_checkBox->isChecked();
}

void QIconCheckBox::setCheckable(bool checkable)
{
    m_checkBox->setCheckable(checkable);
}

Qt::CheckState QIconCheckBox::checkState() const
{
    return m_checkBox->checkState();
}

void QIconCheckBox::setCheckState(Qt::CheckState state)
{
    m_checkBox->setCheckState(state);
}

void QIconCheckBox::setUserVariant(const QVariant& value)
{
    m_userValue = value;
}

QVariant QIconCheckBox::getUserVariant() const
{
    return m_userValue;
}

QTKCheckBox* QIconCheckBox::checkBox() const
{
    return m_checkBox;
}

QLabel* QIconCheckBox::label() const
{
    return m_label;
}

QTKWidget* QIconCheckBox::iconWidget() const
{
    return m_icon;
}

void QIconCheckBox::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    m_checkBox->move(0, centredTop(*this, *m_checkBox));
    m_icon->move(m_checkBox->x() + m_checkBox->width() + iconGap, centredTop(*this, *m_icon));
    // Box at x 0, icon 6 past the box, label 9 past the 30-wide icon: a 16-wide box puts the icon
    // at 22 and the label at 61.
    m_label->move(m_icon->x() + m_icon->width() + labelGap, centredTop(*this, *m_label));
}
