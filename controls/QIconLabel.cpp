/*
 * A QLabel placed after a half-size icon drawn as the widget's logo, with the widget sized to hold
 * both.
 */
#include "QIconLabel.h"

#include "QTKPictureFile.h"

#include <QImage>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int kIconGap = 5;

} // namespace

QIconLabel::QIconLabel(QWidget* parent)
    : QTKWidget(parent, DrawFixed)
    , m_label(new QLabel(this))
{
    setBackgrounColor(Qt::transparent);
    adjustSize();
}

void QIconLabel::setText(QString text)
{
    m_label->setText(text);
    m_label->adjustSize();
}

void QIconLabel::setTextIcon(QString path)
{
    const QImage icon = QTKPictureFile::load(path);
    // Half the picture's size is kept, as pictures are stored at twice their displayed size; a
    // missing picture gives 0, and with it no icon gap.
    m_iconWidth = icon.width() / 2;
    m_iconHeight = icon.height() / 2;
    if (!icon.isNull())
        setLogoImage(icon);
}

void QIconLabel::adjustSize()
{
    m_label->adjustSize();
    setLogoRect(QRect(0, -1, 0, 0));
    const int iconPart = m_iconWidth > 0 ? m_iconWidth + kIconGap : 0;
    // Worked: a 16-wide icon and an 80 by 20 label give 101 by 20, with the label at x 21.
    resize(m_label->width() + iconPart, std::max(m_iconHeight, m_label->height()));
    resetControlLocation();
}

void QIconLabel::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    m_label->move(m_iconWidth > 0 ? m_iconWidth + kIconGap : 0, (height() - m_label->height()) / 2);
}
