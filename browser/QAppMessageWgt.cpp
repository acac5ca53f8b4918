/*
 * Extends the base Messages view so that adding a node re-shows the current chat, and senders in
 * broadcast chats are named "name(number)".
 */
#include "QAppMessageWgt.h"

#include "QMsgTableView.h"
#include "QWhatsappMessageNode.h"

namespace {
// The chat a message belongs to: its ancestor right under the category root.
const QWhatsappMessageNode* chatOf(const QTreeNode* node, const QTreeNode* root)
{
    // Climbs until the parent is the root; a node outside the root ends at null, and a non-chat
    // ancestor casts to null.
    while (node && node->getParent() != root)
        node = node->getParent();
    return dynamic_cast<const QWhatsappMessageNode*>(node);
}
} // namespace

QAppMessageWgt::QAppMessageWgt(int type, QWidget* parent)
    : QBaseMessageWgt(type, parent)
{
}

void QAppMessageWgt::addDataNode(QTreeNode* node)
{
    QBaseMessageWgt::addDataNode(node);
    // Re-runs the current-row handler so the shown chat takes in the added node.
    TableViewCurrentChanged(chatView()->currentIndex());
}

QString QAppMessageWgt::getNumberName(QMessageNode* node)
{
    if (!node)
        return QBaseMessageWgt::getNumberName(node);
    QString name = QBaseMessageWgt::getNumberName(node);
    const QWhatsappMessageNode* chat = chatOf(node, rootNode());
    // For example, sender "Ann" with number "123" gives "Ann(123)".
    if (chat && chat->getIsBroadcast())
        name = QStringLiteral("%1(%2)").arg(QString::fromStdString(node->getMessageName()), name);
    return name.isEmpty() ? tr("Unknown") : name;
}
