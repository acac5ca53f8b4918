#pragma once

#include "QTKDialog.h"

#include <QList>
#include <QString>

class QTKBaseButton;

// The base of the program's ordinary dialogs: title buttons at the top left of
// the painted frame and a row of bottom buttons, chosen by a policy, at the
// bottom right. Dialogs set the buttons' texts and connect them themselves.
class QTKStandardDialog : public QTKDialog
{
    Q_OBJECT

public:
    // The bottom buttons, as flags; every button keeps its value as its user variant.
    enum bottomBtnPolicy {
        PolicyNone = 0,
        PolicyCancel = 1,
        PolicyAffirm = 2,
        PolicyCancelAffirm = 3,
        PolicyOther = 4,
    };

    explicit QTKStandardDialog(QWidget* parent = nullptr);
    ~QTKStandardDialog() override;

    virtual void retranslateUi();

    void setButtonPolicy(bottomBtnPolicy policy);
    QTKBaseButton* getPolicyBtn(bottomBtnPolicy policy) const;
    QTKBaseButton* addButton();
    QTKBaseButton* createPolicyBtn(bottomBtnPolicy policy);
    // false: Cancel left of the affirmative button; true: the other way round.
    void setCancelOkLocat(bool cancelAfterOk);
    QList<QTKBaseButton*> bottomButtons() const;

    virtual void addCloseBtn(QString path, bool visible);
    virtual void addMinBtn(QString path, bool visible);
    virtual void addMaxBtn(QString path, bool visible);
    virtual void addRestoreBtn(QString path, bool visible);
    QTKBaseButton* closeButton() const;
    QTKBaseButton* minButton() const;
    QTKBaseButton* maxButton() const;
    QTKBaseButton* restoreButton() const;

    virtual void setTransDlg(bool transparent);
    void setBtnOffest(int x, int y);

    void resetControlLocation() override;
    virtual void resetBottomBtnLocation();

private:
    QTKBaseButton* makeTitleButton(QTKBaseButton*& slot, const QString& path, bool visible);

    QTKBaseButton* m_closeBtn = nullptr;
    QTKBaseButton* m_minBtn = nullptr;
    QTKBaseButton* m_maxBtn = nullptr;
    QTKBaseButton* m_restoreBtn = nullptr;
    bool m_transDlg = true;
    QList<QTKBaseButton*> m_bottomBtns;
    bool m_cancelAfterOk = false;
};
