#pragma once

#include "QBaseHtmlRecovery.h"

// The page of a file category (Photos, Videos, Audios, Documents, Stickers,
// Others): one row per file with its name and a link to its copy; pictures and
// stickers show as thumbnails, a file the backup does not hold is named as missing.
class QBaseAppFileHtml : public QBaseHtmlRecovery
{
    Q_OBJECT
public:
    QBaseAppFileHtml(Wat_Ui::typeClassify category, int count, QObject* parent = nullptr);

    // A first row that names the group's app beside rowSpan rows.
    void addRootNode(QBaseIOSFileNode* item, QBaseIOSFileNode* group, int rowSpan, QString link) override;

protected:
    void InitHtml() override;
    // link is empty when no file was written.
    void addIOSNode(QBaseIOSFileNode* item, QString link) override;
};
