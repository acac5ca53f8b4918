#pragma once

#include "QBaseHtmlRecovery.h"

// A page of attachments: one row per file with its name and its copy in the
// "Files" folder beside the page. No export writes one.
class QBaseAttachmentsHtml : public QBaseHtmlRecovery
{
    Q_OBJECT
public:
    QBaseAttachmentsHtml(Wat_Ui::typeClassify category, int count, QObject* parent = nullptr);

protected:
    void InitHtml() override;
    // path is where the file was written, empty when it was not.
    void addIOSNode(QBaseIOSFileNode* item, QString path) override;
};
