#include "QPlayIconListDelegate.h"

#include "QBaseImageDraw.h"

#include <QPainter>

QPlayIconListDelegate::QPlayIconListDelegate(QObject* parent)
    : QBaseIconListDelegate(parent)
{
}

void QPlayIconListDelegate::setItemSize(const QSize& size) { m_itemSize = size; }
void QPlayIconListDelegate::setDrawText(bool draw) { m_drawText = draw; }

void QPlayIconListDelegate::refreshMaskImage()
{
    const QRect rect(QPoint(0, 0), m_itemSize * 2);
    const int radius = 2 * (m_itemSize.width() / 20) + 4;
    m_maskImage = QBaseImageDraw::createImage(rect, radius, 0, Qt::transparent, QColor(239, 239, 239),
                                              Qt::transparent, false);
}

void QPlayIconListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    QBaseIconListDelegate::paint(painter, option, index);
    if (m_maskImage.isNull())
        return;
    painter->drawImage(option.rect, m_maskImage, QRect(QPoint(0, 0), m_maskImage.size()));
}

void QPlayIconListDelegate::drawItemText(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (m_drawText)
        QBaseIconListDelegate::drawItemText(painter, option, index);
}
