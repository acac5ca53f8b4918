#include "QMessageTreeFilterModel.h"

#include "QBaseTreeViewModel.h"
#include "QMessageNode.h"
#include "QTreeNode.h"
#include "TKCheckState.h"
#include "TKViewRoles.h"

#include <algorithm>

namespace {
// The messages a slice of the walk tests: a few milliseconds of the GUI
// thread, and a chat of this size or less shown in the call that changed it.
constexpr int kRowsPerSlice = 1 << 13;
// What a check changes: views that size rows by their content need not measure them again.
const QVector<int> kCheckRoles{Qt::CheckStateRole, TK_UI::TreeCheckRole};
// An index's internal id: 0 for a top-level row, else its top-level row plus one.
constexpr quintptr kTopLevel = 0;

template<class Row>
int positionOf(const std::vector<Row>& rows, size_t first, size_t count, int sourceRow)
{
    const auto begin = rows.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    const auto at = std::lower_bound(begin, end, sourceRow,
                                     [](const Row& row, int wanted) { return row.sourceRow < wanted; });
    return at != end && at->sourceRow == sourceRow ? static_cast<int>(at - begin) : -1;
}
} // namespace

QMessageTreeFilterModel::QMessageTreeFilterModel(QObject* parent)
    : QAbstractProxyModel(parent)
{
}

void QMessageTreeFilterModel::setSourceModel(QAbstractItemModel* source)
{
    onSourceAboutToBeReset();
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                &QMessageTreeFilterModel::onSourceAboutToBeReset);
        connect(source, &QAbstractItemModel::modelReset, this, &QMessageTreeFilterModel::onSourceReset);
        connect(source, &QAbstractItemModel::dataChanged, this, &QMessageTreeFilterModel::onSourceDataChanged);
    }
    onSourceReset();
}

QModelIndex QMessageTreeFilterModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < static_cast<int>(m_shown.tops.size()) ? createIndex(row, 0, kTopLevel) : QModelIndex();
    const Top* top = topOf(parent);
    return top && row < top->count ? createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1) : QModelIndex();
}

QModelIndex QMessageTreeFilterModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return QModelIndex();
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int QMessageTreeFilterModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_shown.tops.size());
    const Top* top = topOf(parent);
    return top ? top->count : 0;
}

int QMessageTreeFilterModel::columnCount(const QModelIndex&) const { return 1; }

bool QMessageTreeFilterModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

Qt::ItemFlags QMessageTreeFilterModel::flags(const QModelIndex& index) const
{
    // The view asks twice a row as it lays a chat out: the flags found by the
    // walk, without a source index made or a node read (each a cache miss).
    if (const Top* top = topOf(index))
        return top->flags;
    const Child* child = childAt(index);
    return child ? child->flags | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QModelIndex QMessageTreeFilterModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return QModelIndex();
    if (proxyIndex.internalId() == kTopLevel) {
        const Top* top = topOf(proxyIndex);
        return top ? sourceModel()->index(top->sourceRow, 0) : QModelIndex();
    }
    const Child* child = childAt(proxyIndex);
    if (!child)
        return QModelIndex();
    const Top& top = m_shown.tops[static_cast<size_t>(proxyIndex.internalId() - 1)];
    return sourceModel()->index(child->sourceRow, 0, sourceModel()->index(top.sourceRow, 0));
}

QModelIndex QMessageTreeFilterModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.column() != 0)
        return QModelIndex();
    const QModelIndex sourceParent = sourceIndex.parent();
    if (!sourceParent.isValid()) {
        const int row = positionOf(m_shown.tops, 0, m_shown.tops.size(), sourceIndex.row());
        return row < 0 ? QModelIndex() : createIndex(row, 0, kTopLevel);
    }
    if (sourceParent.parent().isValid())
        return QModelIndex();
    const int topRow = positionOf(m_shown.tops, 0, m_shown.tops.size(), sourceParent.row());
    if (topRow < 0)
        return QModelIndex();
    const Top& top = m_shown.tops[static_cast<size_t>(topRow)];
    const int row = positionOf(m_shown.children, static_cast<size_t>(top.first), static_cast<size_t>(top.count),
                               sourceIndex.row());
    return row < 0 ? QModelIndex() : createIndex(row, 0, static_cast<quintptr>(topRow) + 1);
}

void QMessageTreeFilterModel::setFilterRegExp(const QRegExp& expression)
{
    m_filter.setSearch(expression);
    filterAgain();
}

QRegExp QMessageTreeFilterModel::filterRegExp() const { return m_filter.search(); }

void QMessageTreeFilterModel::setIsFilterDate(bool on) { m_filterDate = on; }

bool QMessageTreeFilterModel::getIsFilterDate() const { return m_filterDate; }

void QMessageTreeFilterModel::setFilterDateRange(const qint64& from, const qint64& to)
{
    m_dateFrom = from;
    m_dateTo = to;
    filterAgain();
}

void QMessageTreeFilterModel::getFilterDateRange(qint64& from, qint64& to) const
{
    from = m_dateFrom;
    to = m_dateTo;
}

void QMessageTreeFilterModel::setFilterCatagory(quint64 mask)
{
    m_filter.setCategory(mask);
    filterAgain();
}

quint64 QMessageTreeFilterModel::getFilterCatagory() const { return m_filter.category(); }

bool QMessageTreeFilterModel::isFiltered() const { return !m_walk.isActive(); }

void QMessageTreeFilterModel::onSourceAboutToBeReset()
{
    // The rows may point at nodes that go with the reset.
    m_walk.stop();
    m_found = Rows();
    beginResetModel();
    m_shown = Rows();
}

void QMessageTreeFilterModel::onSourceReset()
{
    // The rows of a walk done at once come in the source's reset: a view over
    // the same chat given again keeps its place.
    startWalk();
    const bool done = walkSlice();
    if (done)
        install();
    endResetModel();
    if (done)
        emit emitFiltered();
    else
        m_walk.startLater();
}

void QMessageTreeFilterModel::onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                                  const QVector<int>& roles)
{
    const QModelIndex first = mapFromSource(topLeft.siblingAtColumn(0));
    const QModelIndex last = mapFromSource(bottomRight.siblingAtColumn(0));
    if (first.isValid() && last.isValid()) {
        emit dataChanged(first, last, roles);
        return;
    }
    // An end of the range is hidden: the shown rows beside it.
    const QModelIndex sourceParent = topLeft.parent();
    const QModelIndex parent = sourceParent.isValid() ? mapFromSource(sourceParent) : QModelIndex();
    const int rows = rowCount(parent);
    if ((parent.isValid() || !sourceParent.isValid()) && rows > 0)
        emit dataChanged(index(0, 0, parent), index(rows - 1, 0, parent), roles);
}

void QMessageTreeFilterModel::filterAgain()
{
    startWalk();
    m_walk.start();
}

void QMessageTreeFilterModel::startWalk()
{
    m_filter.setDates(m_filterDate, m_dateFrom, m_dateTo);
    m_walk.stop();
    m_found = Rows();
    m_nextTop = 0;
    // Room for every row at once: a vector doubled in a slice copies what it
    // holds into pages never touched, a long pause in one slice.
    const auto* tree = qobject_cast<const QBaseTreeViewModel*>(sourceModel());
    if (const QTreeNode* root = tree ? tree->rootNode() : nullptr) {
        m_found.tops.reserve(static_cast<size_t>(root->getChildrenCount()));
        m_found.children.reserve(static_cast<size_t>(root->getFileCount()));
    }
}

void QMessageTreeFilterModel::showFound()
{
    beginResetModel();
    install();
    endResetModel();
    emit emitFiltered();
}

bool QMessageTreeFilterModel::walkSlice()
{
    QAbstractItemModel* source = sourceModel();
    const int tops = source ? source->rowCount() : 0;
    for (int walked = 0; m_nextTop < tops && walked < kRowsPerSlice; ++m_nextTop) {
        const QModelIndex index = source->index(m_nextTop, 0);
        QTreeNode* node = QBaseTreeViewModel::dataForIndex(index);
        if (!node)
            continue;
        walkTop(*source, index, *node);
        walked += 1 + node->getChildrenCount();
    }
    return m_nextTop >= tops;
}

void QMessageTreeFilterModel::walkTop(const QAbstractItemModel& source, const QModelIndex& index, QTreeNode& node)
{
    const QMessageNode* message = m_filter.candidate(node);
    if (!message)
        return;
    const bool topFound = m_filter.found(*message);
    const size_t first = m_found.children.size();
    bool filesOnly = true;
    const std::vector<QTreeNode*>& children = node.getChildrenList();
    for (size_t row = 0; row < children.size(); ++row) {
        QTreeNode* child = children[row];
        const QMessageNode* shown = child ? m_filter.candidate(*child) : nullptr;
        const bool file = shown && shown->isFile();
        filesOnly = filesOnly && file;
        if (!(file ? m_filter.fileShows(*shown, topFound) : child && m_filter.shows(*child, topFound)))
            continue;
        const int sourceRow = static_cast<int>(row);
        m_found.children.push_back({child, sourceRow, source.flags(source.index(sourceRow, 0, index))});
    }
    const int count = static_cast<int>(m_found.children.size() - first);
    // A day shows only over a message that shows: never as an empty date label.
    const bool shows = message->isFile() ? m_filter.fileShows(*message, false) : count > 0;
    if (!shows) {
        m_found.children.resize(first);
        return;
    }
    m_found.tops.push_back({&node, index.row(), source.flags(index), static_cast<int>(first), count, filesOnly});
}

void QMessageTreeFilterModel::install()
{
    m_shown = std::move(m_found);
    m_found = Rows();
    // The rows are painted anew after the reset: their states are set without a signal a row.
    for (const Top& top : m_shown.tops) {
        if (top.count > 0)
            top.node->SetCheck(shownChildrenState(top));
    }
}

const QMessageTreeFilterModel::Top* QMessageTreeFilterModel::topOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() != kTopLevel || index.row() >= static_cast<int>(m_shown.tops.size()))
        return nullptr;
    return &m_shown.tops[static_cast<size_t>(index.row())];
}

QTreeNode* QMessageTreeFilterModel::nodeAt(const QModelIndex& index) const
{
    if (const Top* top = topOf(index))
        return top->node;
    const Child* child = childAt(index);
    return child ? child->node : nullptr;
}

const QMessageTreeFilterModel::Child* QMessageTreeFilterModel::childAt(const QModelIndex& index) const
{
    const Top* top = topOf(parent(index));
    if (!top || index.row() >= top->count)
        return nullptr;
    return &m_shown.children[static_cast<size_t>(top->first + index.row())];
}

int QMessageTreeFilterModel::shownChildrenState(const Top& top) const
{
    // Every child shows and is a file: the node's own count of its checked
    // files, without a read of each (a cache miss a message).
    if (top.filesOnly && top.count == top.node->getChildrenCount())
        return TK_UI::aggregateCheckState(top.node->getCheckCount(), top.node->getFileCount());
    int checked = 0;
    for (int row = 0; row < top.count; ++row) {
        const int state = m_shown.children[static_cast<size_t>(top.first + row)].node->GetCheck();
        if (state == TK_UI::PartlyChecked)
            return TK_UI::PartlyChecked;
        checked += state == TK_UI::Checked ? 1 : 0;
    }
    return TK_UI::aggregateCheckState(checked, top.count);
}

void QMessageTreeFilterModel::checkTop(const Top& top, int state)
{
    top.node->SetCheck(state);
    if (state == TK_UI::PartlyChecked || top.count == 0)
        return;
    if (top.count == top.node->getChildrenCount()) {
        top.node->setCheckAllItem(state != TK_UI::Unchecked);
        return;
    }
    for (int row = 0; row < top.count; ++row)
        m_shown.children[static_cast<size_t>(top.first + row)].node->SetCheck(state);
}

void QMessageTreeFilterModel::emitChecked(const QModelIndex& index) { emit dataChanged(index, index, kCheckRoles); }

void QMessageTreeFilterModel::emitChildrenChecked(int topRow)
{
    const QModelIndex parent = index(topRow, 0);
    const int rows = rowCount(parent);
    if (rows > 0)
        emit dataChanged(index(0, 0, parent), index(rows - 1, 0, parent), kCheckRoles);
}

void QMessageTreeFilterModel::refreshIndex(const QModelIndex& index)
{
    if (index.isValid())
        emit dataChanged(index, index);
}

void QMessageTreeFilterModel::itemCheckStateChanged(const QModelIndex& index, int state)
{
    if (const Top* top = topOf(index)) {
        checkTop(*top, state);
        emitChecked(index);
        emitChildrenChecked(index.row());
        return;
    }
    QTreeNode* node = nodeAt(index);
    if (!node)
        return;
    node->SetCheck(state);
    emitChecked(index);
    const QModelIndex up = parent(index);
    if (const Top* top = topOf(up)) {
        top->node->SetCheck(shownChildrenState(*top));
        emitChecked(up);
    }
}

void QMessageTreeFilterModel::setAllItemCheck(int state)
{
    // The nodes first, then one change a top-level row: a change of one row
    // makes the view measure rows again.
    for (const Top& top : m_shown.tops)
        checkTop(top, state);
    const int rows = rowCount();
    if (rows == 0)
        return;
    emit dataChanged(index(0, 0), index(rows - 1, 0), kCheckRoles);
    for (int row = 0; row < rows; ++row)
        emitChildrenChecked(row);
}
