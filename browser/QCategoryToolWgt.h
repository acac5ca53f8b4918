#pragma once

#include "QBasePreviewToolWgt.h"

#include <QList>

class QTKSDComboBox;

// The bar over a chat list: the search and, for a backup with more than one
// account, the choice of the account whose chats are listed.
class QCategoryToolWgt : public QBasePreviewToolWgt
{
    Q_OBJECT

public:
    explicit QCategoryToolWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void resetControlLocation() override;
    void scanningSet() override;
    void showDataEmptyView(bool empty) override;

    // One "Account n" per chat-data category id, the first chosen; hidden for fewer than two.
    void InitCatagoryCmb(QList<unsigned long long> ids);
    QTKSDComboBox* categoryCombo() const { return m_combo; }

signals:
    void emitCategoryChange(unsigned long long id);

public slots:
    void onCmbCategoryChange(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString accountText(int position) const;

    QTKSDComboBox* m_combo;
};
