#include "QMessageSortModel.h"

#include "QBrowserDefine.h"
#include "QMessageSearchText.h"
#include "QWhatsappMessageNode.h"

QMessageSortModel::QMessageSortModel(QObject* parent)
    : QTKBaseSortModel(parent)
{
}

void QMessageSortModel::setFilterCatagory(quint64 mask)
{
    m_category = mask;
    setFilterRegExp(filterRegExp());
}

quint64 QMessageSortModel::filterCatagory() const { return m_category; }

QWhatsappMessageNode* QMessageSortModel::chatAt(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return nullptr;
    auto* chunk = static_cast<IBaseChunk*>(sourceIndex.data(Wat_Browser::kRoleChunk).value<void*>());
    return dynamic_cast<QWhatsappMessageNode*>(chunk);
}

bool QMessageSortModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QWhatsappMessageNode* chat = chatAt(sourceModel()->index(sourceRow, 0, sourceParent));
    if (!chat)
        return QTKBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
    if ((chat->getFilterCategory() & m_category) == 0)
        return false;
    const QRegExp expression = filterRegExp();
    if (expression.isEmpty())
        return QTKBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
    // White space only is no search, as in the message tree.
    const QString pattern = expression.pattern().trimmed();
    if (pattern.isEmpty())
        return true;
    const QMessageSearchText::Words search({pattern}, expression.caseSensitivity());
    if (search.inUtf8(chat->getMessageName()))
        return true;
    return anyMessageHolds(*chat, search);
}

bool QMessageSortModel::anyMessageHolds(const QWhatsappMessageNode& chat, const QMessageSearchText::Words& search)
{
    for (const QTreeNode* day : chat.getChildrenList()) {
        for (const QTreeNode* child : day->getChildrenList()) {
            const auto* message = dynamic_cast<const QMessageNode*>(child);
            if (message && (search.inUtf8(message->getMessage()) || search.inDateTime(*message)))
                return true;
        }
    }
    return false;
}

bool QMessageSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QWhatsappMessageNode* leftChat = chatAt(left);
    const QWhatsappMessageNode* rightChat = chatAt(right);
    if (!leftChat || !rightChat)
        return QTKBaseSortModel::lessThan(left, right);
    // The starred entry is the greatest, so the descending list starts with it.
    if (leftChat->getIsStarred())
        return false;
    if (rightChat->getIsStarred())
        return true;
    return rightChat->getSortValue() > leftChat->getSortValue();
}
