#pragma once

#include "QMessageSearchText.h"
#include "QTKBaseTreeFilterModel.h"

class QMessageNode;

// The proxy of the message viewer's message tree: a message shows when it
// belongs to the chosen data category, matches one of the search words (or its
// day's text does) and lies in the date range. A day row shows exactly when
// one of its messages does.
class QMessageTreeFilterModel : public QTKBaseTreeFilterModel
{
    Q_OBJECT

public:
    explicit QMessageTreeFilterModel(QObject* parent = nullptr);

    // Takes effect with the next change of range, category, pattern or data.
    void setIsFilterDate(bool on);
    bool getIsFilterDate() const;
    // Inclusive bounds in ms since 1970; filters again.
    void setFilterDateRange(const qint64& from, const qint64& to);
    void getFilterDateRange(qint64& from, qint64& to) const;
    // Rows whose node shares no bit with the mask are hidden; filters again.
    void setFilterCatagory(quint64 mask);
    quint64 getFilterCatagory() const;

    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QModelIndex sourceIndex(int row, const QModelIndex& parent) const;
    static QMessageNode* messageNode(const QModelIndex& sourceIndex);
    // The message node of a row, or the decision for a row without one: an
    // invalid index passes, a row without a message node is the base's.
    struct RowNode
    {
        const QMessageNode* node;
        bool accepted;
    };
    RowNode rowNode(int row, const QModelIndex& parent) const;
    // Each filter over one node; a row is tested once, its children straight
    // from its node, as a long chat's rows are all tested at each change.
    bool inCategory(const QMessageNode& node) const;
    bool found(const QMessageNode& node) const;
    bool inDates(const QMessageNode& node) const;
    // Whether the day (or other row of the source) at the index matches the search.
    bool parentFound(const QModelIndex& sourceParent) const;
    // The search's words and case, taken from the filter once a change: Qt
    // hands the filter out as a copy, dear at every row of a long chat.
    void prepareFilter() override;

    QMessageSearchText::Words m_search;

    bool m_filterDate = false;
    qint64 m_dateFrom = 0;
    qint64 m_dateTo = 0;
    quint64 m_category = ~quint64(0);
};
