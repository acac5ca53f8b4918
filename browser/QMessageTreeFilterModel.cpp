#include "QMessageTreeFilterModel.h"

#include "QBaseTreeViewModel.h"
#include "QMessageNode.h"
#include "QTreeNode.h"
#include "TKCheckState.h"
#include "TKViewRoles.h"

namespace {
// The messages a slice of the walk tests: a few milliseconds of the GUI
// thread, and a chat of this size or less shown in the call that changed it.
constexpr int kRowsPerSlice = 1 << 13;
// What a check changes: views that size rows by their content need not measure them again.
const QVector<int> kCheckRoles{Qt::CheckStateRole, TK_UI::TreeCheckRole};
// A range of no rows.
constexpr std::pair<int, int> kNoRows{0, -1};

// The first position from begin to end at which the test holds, or end: the
// test holds at no position before one at which it does.
template<class Test>
int firstWhere(int begin, int end, Test holds)
{
    while (begin < end) {
        const int middle = begin + (end - begin) / 2;
        if (holds(middle))
            end = middle;
        else
            begin = middle + 1;
    }
    return begin;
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
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return QModelIndex();
    return createIndex(row, 0);
}

QModelIndex QMessageTreeFilterModel::parent(const QModelIndex&) const { return QModelIndex(); }

int QMessageTreeFilterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.rows.size());
}

int QMessageTreeFilterModel::columnCount(const QModelIndex&) const { return 1; }

bool QMessageTreeFilterModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

Qt::ItemFlags QMessageTreeFilterModel::flags(const QModelIndex& index) const
{
    // The view asks twice a row as it lays a chat out: the flags found by the
    // walk, without a source index made or a node read (each a cache miss).
    const Row* row = rowOf(index);
    return row ? row->flags | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QModelIndex QMessageTreeFilterModel::mapToSource(const QModelIndex& proxyIndex) const
{
    const Row* row = rowOf(proxyIndex);
    if (!row || !sourceModel())
        return QModelIndex();
    const Day& day = dayOf(proxyIndex.row());
    if (day.row == proxyIndex.row())
        return sourceModel()->index(row->sourceRow, 0);
    const QModelIndex sourceDay = sourceModel()->index(m_shown.rows[static_cast<size_t>(day.row)].sourceRow, 0);
    return sourceModel()->index(row->sourceRow, 0, sourceDay);
}

QModelIndex QMessageTreeFilterModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.column() != 0)
        return QModelIndex();
    const std::pair<int, int> rows = shownRange(sourceIndex.parent(), sourceIndex.row(), sourceIndex.row());
    return rows.first <= rows.second ? createIndex(rows.first, 0) : QModelIndex();
}

int QMessageTreeFilterModel::dayCount() const { return static_cast<int>(m_shown.days.size()); }

QModelIndex QMessageTreeFilterModel::dayIndex(int day) const
{
    if (day < 0 || day >= dayCount())
        return QModelIndex();
    return createIndex(m_shown.days[static_cast<size_t>(day)].row, 0);
}

bool QMessageTreeFilterModel::isDayRow(const QModelIndex& index) const
{
    return rowOf(index) && dayOf(index.row()).row == index.row();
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
    // The shown rows from the first to the last changed one that shows.
    const std::pair<int, int> rows = shownRange(topLeft.parent(), topLeft.row(), bottomRight.row());
    if (rows.first <= rows.second)
        emit dataChanged(index(rows.first, 0), index(rows.second, 0), roles);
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
    m_nextDay = 0;
    // Room for every row at once: a vector doubled in a slice copies what it
    // holds into pages never touched, a long pause in one slice.
    const auto* tree = qobject_cast<const QBaseTreeViewModel*>(sourceModel());
    if (const QTreeNode* root = tree ? tree->rootNode() : nullptr) {
        const auto days = static_cast<size_t>(root->getChildrenCount());
        m_found.days.reserve(days);
        m_found.rows.reserve(days + static_cast<size_t>(root->getFileCount()));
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
    const int days = source ? source->rowCount() : 0;
    for (int walked = 0; m_nextDay < days && walked < kRowsPerSlice; ++m_nextDay) {
        const QModelIndex index = source->index(m_nextDay, 0);
        QTreeNode* node = QBaseTreeViewModel::dataForIndex(index);
        if (!node)
            continue;
        walkDay(*source, index, *node);
        walked += 1 + node->getChildrenCount();
    }
    return m_nextDay >= days;
}

void QMessageTreeFilterModel::walkDay(const QAbstractItemModel& source, const QModelIndex& index, QTreeNode& node)
{
    const QMessageNode* message = m_filter.candidate(node);
    if (!message)
        return;
    const bool dayFound = m_filter.found(*message);
    // The day's row goes first; taken back if none of it shows.
    const size_t dayRow = m_found.rows.size();
    m_found.rows.push_back({&node, index.row(), source.flags(index)});
    bool filesOnly = true;
    const std::vector<QTreeNode*>& children = node.getChildrenList();
    for (size_t row = 0; row < children.size(); ++row) {
        QTreeNode* child = children[row];
        const QMessageNode* shown = child ? m_filter.candidate(*child) : nullptr;
        const bool file = shown && shown->isFile();
        filesOnly = filesOnly && file;
        if (!(file ? m_filter.fileShows(*shown, dayFound) : child && m_filter.shows(*child, dayFound)))
            continue;
        const int sourceRow = static_cast<int>(row);
        m_found.rows.push_back({child, sourceRow, source.flags(source.index(sourceRow, 0, index))});
    }
    const int count = static_cast<int>(m_found.rows.size() - dayRow - 1);
    // A day shows only over a message that shows: never as an empty date label.
    const bool shows = message->isFile() ? m_filter.fileShows(*message, false) : count > 0;
    if (!shows) {
        m_found.rows.resize(dayRow);
        return;
    }
    m_found.days.push_back({static_cast<int>(dayRow), count, filesOnly});
}

void QMessageTreeFilterModel::install()
{
    m_shown = std::move(m_found);
    m_found = Rows();
    // The rows are painted anew after the reset: their states are set without a signal a row.
    for (const Day& day : m_shown.days) {
        if (day.count > 0)
            m_shown.rows[static_cast<size_t>(day.row)].node->setCheckFromBelow(shownMessagesState(day));
    }
}

const QMessageTreeFilterModel::Row* QMessageTreeFilterModel::rowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return nullptr;
    return &m_shown.rows[static_cast<size_t>(index.row())];
}

const QMessageTreeFilterModel::Day& QMessageTreeFilterModel::dayOf(int row) const
{
    // The first shown row is a day's: every shown row has one at or above it.
    const int after = firstWhere(0, dayCount(), [&](int day) { return m_shown.days[static_cast<size_t>(day)].row > row; });
    return m_shown.days[static_cast<size_t>(after - 1)];
}

std::pair<int, int> QMessageTreeFilterModel::shownRange(const QModelIndex& sourceParent, int first, int last) const
{
    // The shown rows keep the source's order: two binary searches, over the
    // days or over one day's messages.
    const auto sourceRow = [this](int row) { return m_shown.rows[static_cast<size_t>(row)].sourceRow; };
    if (!sourceParent.isValid()) {
        const auto dayRow = [this](int day) { return m_shown.days[static_cast<size_t>(day)].row; };
        const int from = firstWhere(0, dayCount(), [&](int day) { return sourceRow(dayRow(day)) >= first; });
        const int to = firstWhere(from, dayCount(), [&](int day) { return sourceRow(dayRow(day)) > last; });
        return from < to ? std::make_pair(dayRow(from), dayRow(to - 1)) : kNoRows;
    }
    if (sourceParent.parent().isValid())
        return kNoRows;
    const std::pair<int, int> dayRows = shownRange(QModelIndex(), sourceParent.row(), sourceParent.row());
    if (dayRows.first > dayRows.second)
        return kNoRows;
    const Day& day = dayOf(dayRows.first);
    const int end = day.row + 1 + day.count;
    const int from = firstWhere(day.row + 1, end, [&](int row) { return sourceRow(row) >= first; });
    const int to = firstWhere(from, end, [&](int row) { return sourceRow(row) > last; });
    return {from, to - 1};
}

int QMessageTreeFilterModel::shownMessagesState(const Day& day) const
{
    const QTreeNode& node = *m_shown.rows[static_cast<size_t>(day.row)].node;
    // Every message shows and is a file: the node's own count of its checked
    // files, without a read of each (a cache miss a message).
    if (day.filesOnly && day.count == node.getChildrenCount())
        return TK_UI::aggregateCheckState(node.getCheckCount(), node.getFileCount());
    int checked = 0;
    for (int row = day.row + 1; row <= day.row + day.count; ++row) {
        const int state = m_shown.rows[static_cast<size_t>(row)].node->GetCheck();
        if (state == TK_UI::PartlyChecked)
            return TK_UI::PartlyChecked;
        checked += state == TK_UI::Checked ? 1 : 0;
    }
    return TK_UI::aggregateCheckState(checked, day.count);
}

void QMessageTreeFilterModel::checkDay(const Day& day, int state)
{
    QTreeNode& node = *m_shown.rows[static_cast<size_t>(day.row)].node;
    node.SetCheck(state);
    if (state == TK_UI::PartlyChecked || day.count == 0)
        return;
    if (day.count == node.getChildrenCount()) {
        node.setCheckAllItem(state != TK_UI::Unchecked);
        return;
    }
    for (int row = day.row + 1; row <= day.row + day.count; ++row)
        m_shown.rows[static_cast<size_t>(row)].node->SetCheck(state);
}

void QMessageTreeFilterModel::emitChecked(int first, int last)
{
    emit dataChanged(index(first, 0), index(last, 0), kCheckRoles);
}

void QMessageTreeFilterModel::refreshIndex(const QModelIndex& index)
{
    if (index.isValid())
        emit dataChanged(index, index);
}

void QMessageTreeFilterModel::itemCheckStateChanged(const QModelIndex& index, int state)
{
    const Row* row = rowOf(index);
    if (!row)
        return;
    const Day& day = dayOf(index.row());
    if (day.row == index.row()) {
        checkDay(day, state);
        emitChecked(day.row, day.row + day.count);
        return;
    }
    row->node->SetCheck(state);
    emitChecked(index.row(), index.row());
    m_shown.rows[static_cast<size_t>(day.row)].node->SetCheck(shownMessagesState(day));
    emitChecked(day.row, day.row);
}

void QMessageTreeFilterModel::setAllItemCheck(int state)
{
    // The nodes first, then one change: a change of one row makes the view
    // measure rows again.
    for (const Day& day : m_shown.days)
        checkDay(day, state);
    if (rowCount() > 0)
        emitChecked(0, rowCount() - 1);
}
