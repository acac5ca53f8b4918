/*
 * Splits each text cell of the message table into date, name and message areas, and lets the tool
 * tip follow the area under the pointer. mouseMoveEvent records the area and flags a change before
 * the base class handles the move. isReShowToolTipText then asks for a fresh tip while that flag
 * is set. showToolTipText picks the date, name or message of the row's chat node by the area last
 * recorded. The flag is cleared on every move, so it holds only for the move that crossed a
 * border.
 */
#include "QMsgTableView.h"

#include "QBrowserDefine.h"
#include "QMessageSearchText.h"
#include "QWhatsappMessageNode.h"

#include <QMouseEvent>

namespace {
constexpr int kViewTextColumn = 2;
}

QMsgTableView::QMsgTableView(QWidget* parent)
    : QTKTableView(parent)
{
}

// The top half holds the date in its right 80 pixels and the name from the left edge to 85 pixels
// short of the right; the bottom half is the message. For a cell at x 0..299 with height 40: (250,
// 5) is DateArea, (100, 5) NameArea, (100, 25) MessageArea, and (217, 5) falls in the 5 pixel gap
// and gives NoArea. With an odd height the last pixel row is NoArea.
QMsgTableView::HoverArea QMsgTableView::areaAt(const QRect& cell, const QPoint& position)
{
    const int x1 = cell.left();
    const int y1 = cell.top();
    const int x2 = cell.right();
    const int half = cell.height() / 2;
    if (QRect(QPoint(x2 - 79, y1), QPoint(x2, y1 + half - 1)).contains(position))
        return DateArea;
    if (QRect(QPoint(x1, y1), QPoint(x2 - 85, y1 + half - 1)).contains(position))
        return NameArea;
    if (QRect(QPoint(x1, y1 + half), QPoint(x2, y1 + 2 * half - 1)).contains(position))
        return MessageArea;
    return NoArea;
}

void QMsgTableView::mouseMoveEvent(QMouseEvent* event)
{
    // A move off the text column clears the flag but keeps m_lastArea, so re-entering the same
    // area does not count as a change.
    m_areaChanged = false;
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && index.column() == kViewTextColumn) {
        const int area = areaAt(visualRect(index), event->pos());
        if (area != m_lastArea) {
            m_areaChanged = true;
            m_lastArea = area;
        }
    }
    QTKTableView::mouseMoveEvent(event);
}

bool QMsgTableView::isReShowToolTipText(int row, int column)
{
    return QTKTableView::isReShowToolTipText(row, column) || (column == kViewTextColumn && m_areaChanged);
}

QString QMsgTableView::showToolTipText(const QModelIndex& index)
{
    if (index.column() != kViewTextColumn)
        return QTKTableView::showToolTipText(index);
    const auto* chat = dynamic_cast<const QWhatsappMessageNode*>(
        static_cast<IBaseChunk*>(index.data(Wat_Browser::kRoleChunk).value<void*>()));
    if (!chat)
        return QString();
    // The area comes from the last move over the text column, not from the index passed in.
    switch (m_lastArea) {
    case DateArea:
        return QMessageSearchText::fromUtf8(chat->getMSGDate());
    case NameArea:
        return QMessageSearchText::fromUtf8(chat->getMessageName());
    case MessageArea:
        return QMessageSearchText::fromUtf8(chat->getMessage());
    default:
        return QString();
    }
}
