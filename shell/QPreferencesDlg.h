#pragma once

#include "QTKStandardDialog.h"
#include "TKProDefine.h"

#include <QList>

class QBasePreferWgt;
class QTKBaseButton;
class QTKScrollAreaWgt;
class QTKTranslator;

// The Preferences dialog: its pages one below the other in a scroll area,
// with Reset, Cancel and OK. A language picked on a page shows at once in the
// dialog; nothing is stored until OK, which lets every page store what the
// user changed. Return and Enter do nothing, so no button fires by accident.
class QPreferencesDlg : public QTKStandardDialog
{
    Q_OBJECT

public:
    explicit QPreferencesDlg(QWidget* parent = nullptr);
    ~QPreferencesDlg() override;

    void addPreferWgt(QBasePreferWgt* page, const QString& name);
    void addFinishWgt();

    void retranslateUi() override;
    void resetControlLocation() override;

public slots:
    void OnBtnResetAll();
    void OnBtnOk();
    void setLanguge(TK_PRO::LanguageType type);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTKTranslator* m_translator = nullptr;
    QTKBaseButton* m_resetButton;
    QTKBaseButton* m_cancelButton;
    QTKBaseButton* m_okButton;
    QTKScrollAreaWgt* m_scrollArea;
    QList<QBasePreferWgt*> m_pages;
};
