#pragma once

#include "QShellDefine.h"
#include "QTKWidget.h"
#include "QTransferObserver.h"

class QTKBaseButton;

// The base of every page a flow shows: a transparent frameless body, a hidden
// Back button whose press the page re-emits, and the observer side that tells
// the page which app was chosen.
class QBaseOperateWgt : public QTKWidget, public QTransferObserver
{
    Q_OBJECT

public:
    explicit QBaseOperateWgt(QWidget* parent = nullptr);
    ~QBaseOperateWgt() override;

    // The page's reaction to a new app; nothing here.
    void updateToChange() override;
    // Subclasses call it from their own.
    void retranslateUi();

    // Subclasses show and place it themselves; the base never shows it.
    QTKBaseButton* backButton() const { return m_btnBack; }

signals:
    void emitBack();

public slots:
    void setBackEnable(bool enable);

private:
    QTKBaseButton* m_btnBack = nullptr;
};
