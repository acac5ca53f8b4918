#include "QShowComboBox.h"

#include "QInitCtrlStyle.h"
#include "QTKBaseButton.h"

QShowComboBox::QShowComboBox(QWidget* parent)
    : QTKSDComboBox(parent)
{
    // The owner decides what is drawn; the item text must not overwrite it.
    disconnect(this, &QComboBox::currentTextChanged, this, &QTKSDComboBox::drawTextChange);
}

void QShowComboBox::setShowText(const QString& text)
{
    // The shown text may be cut short: the tool tip reads it whole.
    setToolTip(text);
    setDrawText(text);
    fitText();
    update();
}

void QShowComboBox::setBold(bool bold)
{
    m_bold = bold;
    fitText();
}

int QShowComboBox::textRoom() const
{
    // As the box draws: its text stops where a button on its right half begins.
    const QMargins margins = drawTextMargins();
    const QTKBaseButton* button = dropButton();
    const int right = button && button->x() > width() / 2 ? qMax(margins.right(), width() - button->x())
                                                         : margins.right();
    return width() - margins.left() - right;
}

void QShowComboBox::resizeEvent(QResizeEvent* event)
{
    QTKSDComboBox::resizeEvent(event);
    fitText();
}

void QShowComboBox::fitText()
{
    int size = kLargestFont;
    for (; size > kSmallestFont; --size) {
        QFont font = this->font();
        font.setPixelSize(size);
        font.setWeight(m_bold ? QFont::Bold : QFont::Normal);
        if (QFontMetrics(font).horizontalAdvance(drawText()) <= textRoom())
            break;
    }
    if (font().pixelSize() != size || (font().weight() == QFont::Bold) != m_bold)
        QInitCtrlStyle::InitFont(this, size, m_bold);
}
