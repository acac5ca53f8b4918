/*
 * Writes an attachment page's rows: the number, the name (Unknown when empty) and the file's copy,
 * linked by its file name inside the Files folder.
 */
#include "QBaseAttachmentsHtml.h"

#include "QBaseIOSFileNode.h"
#include "QHtmlText.h"
#include "ravel_chat_data.h"

#include <QFileInfo>

QBaseAttachmentsHtml::QBaseAttachmentsHtml(Wat_Ui::typeClassify category, int count, QObject* parent)
    : QBaseHtmlRecovery(category, count, true, parent)
{
    InitHtml();
}

void QBaseAttachmentsHtml::InitHtml() { setPage({tr("Name"), tr("Content")}); }

void QBaseAttachmentsHtml::addIOSNode(QBaseIOSFileNode* item, QString path)
{
    addFileIndex();
    const QString name = QString::fromStdString(item->getItemName());
    addItem(name.isEmpty() ? tr("Unknown") : name);
    // Only the file name of the written path is kept, so the link stays relative to the page. An
    // empty path gives an empty link, which addAttachmentItem shows as missing.
    const QString link = path.isEmpty() ? QString()
                                        : QHtmlText::relativeLink(QStringLiteral("Files"), QFileInfo(path).fileName());
    addAttachmentItem(name, link, item->getFileDataType() == DEVDATA_FILE_IMAGE);
}
