/*
 * Writes the Contacts and Links pages, one row per entry: its number, its name, and its account as
 * markup from QHtmlText::addressMarkup.
 */
#include "QBaseContentHtml.h"

#include "QHtmlText.h"
#include "QScanContentNode.h"

QBaseContentHtml::QBaseContentHtml(Wat_Ui::typeClassify category, int count, QObject* parent)
    : QBaseHtmlRecovery(category, count, true, parent)
{
    InitHtml();
}

void QBaseContentHtml::InitHtml() { setPage({tr("Name"), tr("Account")}); }

void QBaseContentHtml::addRootNode(QBaseIOSFileNode*, QBaseIOSFileNode*, int, QString) {}

void QBaseContentHtml::addIOSNode(QBaseIOSFileNode* item, QString)
{
    addFileIndex();
    addItem(QString::fromStdString(item->getItemName()));
    // A node that is not a scan content node is given an empty account.
    const auto* entry = dynamic_cast<QScanContentNode*>(item);
    const QString account = entry ? QString::fromStdString(entry->getAccount()) : QString();
    addMarkupItem(QHtmlText::addressMarkup(account));
}
