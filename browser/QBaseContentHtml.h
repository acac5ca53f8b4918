#pragma once

#include "QBaseHtmlRecovery.h"

// The Contacts or Links page: one row per entry with its name and account; an
// account that is a safe address becomes a link to itself.
class QBaseContentHtml : public QBaseHtmlRecovery
{
    Q_OBJECT
public:
    QBaseContentHtml(Wat_Ui::typeClassify category, int count, QObject* parent = nullptr);

    // Writes nothing: entries have no groups.
    void addRootNode(QBaseIOSFileNode* item, QBaseIOSFileNode* group, int rowSpan, QString path) override;

protected:
    void InitHtml() override;
    void addIOSNode(QBaseIOSFileNode* item, QString path) override;
};
