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

bool QMessageTreeFilterModel::filterAcceptsCatagoryItem(int row, const QModelIndex& parent) const
{
    const RowNode tested = rowNode(row, parent);
    return tested.node ? (tested.node->getFilterCategory() & m_category) != 0 : tested.accepted;
}

bool QMessageTreeFilterModel::filterAcceptsRowItem(int row, const QModelIndex& parent) const
{
    const RowNode tested = rowNode(row, parent);
    if (!tested.node)
        return tested.accepted;
    const QMessageNode* node = tested.node;
    const QRegExp expression = filterRegExp();
    if (expression.isEmpty())
        return true;
    static const QRegularExpression kSpaces(QStringLiteral("[\\s]+"));
    // White space only is no search, as in the chat list.
    const QString pattern = expression.pattern().replace(kSpaces, QStringLiteral(" ")).trimmed();
    if (pattern.isEmpty())
        return true;
    const Qt::CaseSensitivity sensitivity = expression.caseSensitivity();
    const QStringList words = pattern.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString texts[] = {
        QMessageSearchText::dateTimeText(*node),
        QMessageSearchText::fromUtf8(node->getMessage()),
        QMessageSearchText::fromUtf8(node->getNumber()),
    };
    // The words are alternatives: one is enough.
    for (const QString& word : words) {
        for (const QString& text : texts) {
            if (text.indexOf(word, 0, sensitivity) >= 0)
                return true;
        }
    }
    return false;
}

bool QMessageTreeFilterModel::filterAcceptsDateItem(int row, const QModelIndex& parent) const
{
    if (!m_filterDate)
        return true;
    const RowNode tested = rowNode(row, parent);
    if (!tested.node)
        return tested.accepted;
    if (!tested.node->isFile())
        return true;
    const qint64 value = tested.node->getMsgDateValue();
    return m_dateFrom <= value && value <= m_dateTo;
}

bool QMessageTreeFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!filterAcceptsCatagoryItem(sourceRow, sourceParent))
        return false;
    const RowNode tested = rowNode(sourceRow, sourceParent);
    if (!tested.node)
        return tested.accepted;
    if (tested.node->isFile()) {
        // The messages of a day whose own text matches stay with it.
        const bool found = filterAcceptsRowItem(sourceRow, sourceParent)
            || (sourceParent.isValid() && filterAcceptsRowItem(sourceParent.row(), sourceParent.parent()));
        return found && filterAcceptsDateItem(sourceRow, sourceParent);
    }
    // A day shows only over a message that shows: never as an empty date label.
    const QModelIndex source = sourceIndex(sourceRow, sourceParent);
    const int children = sourceModel()->rowCount(source);
    for (int row = 0; row < children; ++row) {
        if (filterAcceptsRow(row, source))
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
