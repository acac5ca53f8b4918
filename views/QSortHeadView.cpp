/*
 * Paints each header section with its title at the left and the sort arrow just after the title
 * when the section has room for it. While the pointer is over a sortable section that is not the
 * sorted one, it also draws a pair of up and down arrows as a hint. The mouse handlers keep a
 * hover flag and the last pointer position, and each change repaints the viewport. paintSection
 * draws the base section first and the hint on top of it. titleWidth measures the title in the
 * header font, and both arrow placements fall back to the section's right side when the title
 * leaves too little room.
 */
#include "QSortHeadView.h"

#include "QBaseImageDraw.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int textLeft = 2;
constexpr int textRightInset = 8;
// The sort arrow follows the title at this distance, in a slot this wide.
constexpr int arrowGap = 20;
constexpr int arrowSlotEnd = 26;
constexpr int tipGap = 9;
constexpr int tipRoom = 15;
} // namespace

QSortHeadView::QSortHeadView(Qt::Orientation orientation, QWidget* parent)
    : QCheckHeaderView(orientation, parent)
{
}

void QSortHeadView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QCheckHeaderView::paintSection(painter, rect, logicalIndex);
    // The base section is painted first, so the hint lands on top of it.
    drawSortTip(painter, rect, logicalIndex);
}

void QSortHeadView::drawText(QPainter* painter, const QRect& rect, int section) const
{
    const QRect textRect(QPoint(rect.left() + textLeft, rect.top()), QPoint(rect.right() - textRightInset, rect.bottom()));
    painter->setPen(getTextColor());
    painter->setFont(font());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, sectionTitle(section));
}

void QSortHeadView::drawOrder(QPainter* painter, const QRect& rect, int section) const
{
    const int title = titleWidth(section);
    // rect.right() - rect.left() is the width less one. For a section at x 0..119 with an 80px
    // title, 93 > 80, so the arrow slot spans x 100..106. With a 95px title it does not fit, and
    // the base class places the arrow in the whole section.
    if (rect.right() - rect.left() - arrowSlotEnd > title) {
        const QRect slot(QPoint(rect.left() + title + arrowGap, rect.top()),
                         QPoint(rect.left() + title + arrowSlotEnd, rect.bottom()));
        QCheckHeaderView::drawOrder(painter, slot, section);
    } else {
        QCheckHeaderView::drawOrder(painter, rect, section);
    }
}

void QSortHeadView::drawSortTip(QPainter* painter, const QRect& rect, int section) const
{
    // The hint shows only for a sortable section that is not the sorted one, and only while the
    // pointer is inside the header and over this section.
    if (!sortEnable(section) || section == sortIndicatorSection() || !m_hovered
        || !rect.contains(m_hoverPosition))
        return;
    QPixmap up = getOrderFlagsUpImg();
    QPixmap down = getOrderFlagsDownImg();
    if (up.isNull() || down.isNull())
        return;
    // A ratio of 2 makes each pixmap count at half its pixel size. Only the top-left quarter of
    // each pixmap is drawn, as set by source.
    up.setDevicePixelRatio(2.0);
    down.setDevicePixelRatio(2.0);
    const int title = titleWidth(section);
    // This is the same fallback as drawOrder, but with a 15px need: the anchor sits 9px after the
    // title, or 9px in from the right edge.
    const int anchor = rect.right() - rect.left() - tipRoom > title ? rect.left() + title + tipGap : rect.right() - tipGap;
    const int w = up.width();
    const int h = up.height();
    const int middle = rect.top() + rect.height() / 2;
    const QRect source(0, 0, w / 2, h / 2);
    // With a 32x32 pixmap the up arrow fills x anchor-5..anchor+10 over the 16 rows ending just
    // above the middle. The down arrow takes the 16 rows from the middle down.
    QBaseImageDraw::drawPixmap(*painter, QRect(QPoint(anchor - w / 4 + 3, middle - h / 2), QPoint(anchor + w / 4 + 2, middle - 1)),
                               source, up);
    QBaseImageDraw::drawPixmap(*painter, QRect(QPoint(anchor - w / 4 + 3, middle), QPoint(anchor + w / 4 + 2, middle + h / 2 - 1)),
                               source, down);
}

void QSortHeadView::mouseMoveEvent(QMouseEvent* event)
{
    QCheckHeaderView::mouseMoveEvent(event);
    m_hoverPosition = event->pos();
    // Every move repaints while hovered, since the hint follows the section under the pointer.
    if (m_hovered)
        viewport()->update();
}

void QSortHeadView::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    viewport()->update();
}

void QSortHeadView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    viewport()->update();
}

int QSortHeadView::titleWidth(int section) const
{
    return QFontMetrics(font()).horizontalAdvance(sectionTitle(section));
}
