/*
 * Writes the rows of a file category's export page. A group's first row carries the group's number
 * and its app's name, spanning the group's rows on this page. Each file row carries its number,
 * its name and either a link to its copy or a note that it is missing.
 */
#include "QBaseAppFileHtml.h"

#include "QAppFileNode.h"

QBaseAppFileHtml::QBaseAppFileHtml(Wat_Ui::typeClassify category, int count, QObject* parent)
    : QBaseHtmlRecovery(category, count, false, parent)
{
    InitHtml();
}

void QBaseAppFileHtml::InitHtml() { setPage({tr("File Name"), tr("Content")}); }

void QBaseAppFileHtml::addRootNode(QBaseIOSFileNode* item, QBaseIOSFileNode* group, int rowSpan, QString link)
{
    if (!item || !group)
        return;
    // beginGroupRow may first turn to a new page. It returns the span cut to the rows left on the
    // current page, so the app cell never reaches past the page's end.
    const int span = beginGroupRow(group, rowSpan);
    addItemBegin(group->isDeleted());
    addRootFileIndex(span);
    // A group node that is not an app file node still gets its row, named Unknown.
    const auto* appGroup = dynamic_cast<QAppFileNode*>(group);
    const QString appName = appGroup ? QString::fromStdString(appGroup->getAppName()) : QString();
    addRooItem(appName.isEmpty() ? tr("Unknown") : appName, span);
    addIOSNode(item, link);
    addItemEnd();
}

void QBaseAppFileHtml::addIOSNode(QBaseIOSFileNode* item, QString link)
{
    addFileIndex();
    const QString name = QString::fromStdString(item->getItemName());
    addItem(name);
    const auto* file = dynamic_cast<QAppFileNode*>(item);
    // Only images and stickers show as pictures; a node of another class gets a plain file link.
    const bool picture = file
        && (file->getAppFileType() == QAppFileNode::AppFileImage || file->getAppFileType() == QAppFileNode::AppFileSticker);
    addAttachmentItem(name, link, picture);
}
