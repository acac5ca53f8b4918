#include "QMessageTreeFilterModel.h"

#include "QBaseTreeViewModel.h"
#include "QMessageNode.h"
#include "QMessageSearchText.h"

#include <QRegularExpression>

QMessageTreeFilterModel::QMessageTreeFilterModel(QObject* parent)
    : QTKBaseTreeFilterModel(parent)
{
}

void QMessageTreeFilterModel::setIsFilterDate(bool on) { m_filterDate = on; }

bool QMessageTreeFilterModel::getIsFilterDate() const { return m_filterDate; }

void QMessageTreeFilterModel::setFilterDateRange(const qint64& from, const qint64& to)
{
    m_dateFrom = from;
    m_dateTo = to;
    setFilterRegExp(filterRegExp());
}

void QMessageTreeFilterModel::getFilterDateRange(qint64& from, qint64& to) const
{
    from = m_dateFrom;
    to = m_dateTo;
}

void QMessageTreeFilterModel::setFilterCatagory(quint64 mask)
{
    m_category = mask;
    setFilterRegExp(filterRegExp());
}

quint64 QMessageTreeFilterModel::getFilterCatagory() const { return m_category; }

Qt::ItemFlags QMessageTreeFilterModel::flags(const QModelIndex& index) const
{
    // A message has no rows under it: told so, a view that expands every row
    // keeps no expanded state for it, where it kept half a million persistent
    // indexes for a long chat, each walked at every change of the filter.
    // The view asks twice a row as it lays a chat out: the row is mapped once.
    if (!sourceModel())
        return QTKBaseTreeFilterModel::flags(index);
    const QModelIndex source = mapToSource(index);
    const Qt::ItemFlags flags = sourceModel()->flags(source);
    const QTreeNode* node = QBaseTreeViewModel::dataForIndex(source);
    return node && node->isFile() ? flags | Qt::ItemNeverHasChildren : flags;
}

QModelIndex QMessageTreeFilterModel::sourceIndex(int row, const QModelIndex& parent) const
{
    return sourceModel() ? sourceModel()->index(row, 0, parent) : QModelIndex();
}

QMessageNode* QMessageTreeFilterModel::messageNode(const QModelIndex& sourceIndex)
{
    return dynamic_cast<QMessageNode*>(QBaseTreeViewModel::dataForIndex(sourceIndex));
}

QMessageTreeFilterModel::RowNode QMessageTreeFilterModel::rowNode(int row, const QModelIndex& parent) const
{
    const QModelIndex source = sourceIndex(row, parent);
    if (!source.isValid())
        return {nullptr, true};
    if (const QMessageNode* node = messageNode(source))
        return {node, true};
    return {nullptr, QTKBaseTreeFilterModel::filterAcceptsRow(row, parent)};
}

bool QMessageTreeFilterModel::inCategory(const QMessageNode& node) const
{
    return (node.getFilterCategory() & m_category) != 0;
}

void QMessageTreeFilterModel::prepareFilter()
{
    static const QRegularExpression kSpaces(QStringLiteral("[\\s]+"));
    const QRegExp expression = filterRegExp();
    // White space only is no search, as in the chat list.
    m_search = QMessageSearchText::Words(
        expression.pattern().replace(kSpaces, QStringLiteral(" ")).split(QLatin1Char(' '), Qt::SkipEmptyParts),
        expression.caseSensitivity());
}

bool QMessageTreeFilterModel::found(const QMessageNode& node) const
{
    // The words are alternatives: one is enough.
    return m_search.isEmpty() || m_search.inMessage(node);
}

bool QMessageTreeFilterModel::inDates(const QMessageNode& node) const
{
    if (!m_filterDate || !node.isFile())
        return true;
    const qint64 value = node.getMsgDateValue();
    return m_dateFrom <= value && value <= m_dateTo;
}

bool QMessageTreeFilterModel::parentFound(const QModelIndex& sourceParent) const
{
    if (!sourceParent.isValid())
        return false;
    if (const QMessageNode* node = messageNode(sourceParent))
        return found(*node);
    return QTKBaseTreeFilterModel::filterAcceptsRow(sourceParent.row(), sourceParent.parent());
}

bool QMessageTreeFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const RowNode tested = rowNode(sourceRow, sourceParent);
    if (!tested.node)
        return tested.accepted;
    const QMessageNode& node = *tested.node;
    if (!inCategory(node))
        return false;
    // The messages of a day whose own text matches stay with it.
    if (node.isFile())
        return (found(node) || parentFound(sourceParent)) && inDates(node);
    // A day shows only over a message that shows: never as an empty date label.
    const bool dayFound = found(node);
    const QModelIndex source = sourceIndex(sourceRow, sourceParent);
    const std::vector<QTreeNode*>& children = node.getChildrenList();
    for (size_t row = 0; row < children.size(); ++row) {
        const auto* message = dynamic_cast<const QMessageNode*>(children[row]);
        const bool shows = message && message->isFile()
            ? inCategory(*message) && (dayFound || found(*message)) && inDates(*message)
            : filterAcceptsRow(static_cast<int>(row), source);
        if (shows)
            return true;
    }
    return false;
}

bool QMessageTreeFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!left.isValid() || !right.isValid())
        return false;
    return QSortFilterProxyModel::lessThan(left, right);
}
