#pragma once

#include "QMessageSearchText.h"
#include "QTKBaseSortModel.h"

class QWhatsappMessageNode;

// The proxy of the chat list: shows the chats of the chosen data category
// whose name, or one of whose messages, holds the search text, the starred
// entry first and the chats by falling sort value after it.
class QMessageSortModel : public QTKBaseSortModel
{
    Q_OBJECT

public:
    explicit QMessageSortModel(QObject* parent = nullptr);

    // 0 hides every chat; filters again.
    void setFilterCatagory(quint64 mask);
    quint64 filterCatagory() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    static bool anyMessageHolds(const QWhatsappMessageNode& chat, const QMessageSearchText::Words& search);
    QWhatsappMessageNode* chatAt(const QModelIndex& sourceIndex) const;

    quint64 m_category = 0;
};
