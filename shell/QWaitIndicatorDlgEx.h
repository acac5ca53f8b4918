#pragma once

#include "QWaitIndicatorDlg.h"

class QTKBaseButton;

// The busy dialog with a Cancel button; Cancel only asks, the owner decides.
class QWaitIndicatorDlgEx : public QWaitIndicatorDlg
{
    Q_OBJECT
public:
    explicit QWaitIndicatorDlgEx(QWidget* parent = nullptr);

    void retranslateUi();
    void resetControlLocation() override;

signals:
    void emitBtnCancel();

private:
    QTKBaseButton* m_btnCancel;
};
