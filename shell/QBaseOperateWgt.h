#pragma once

#include "QTKWidget.h"
#include "QTransferObserver.h"

class QTKBaseButton;

// The base of every page a flow shows: a transparent body, a hidden Back
// button re-emitted as emitBack(), and the chosen app through the observer.
class QBaseOperateWgt : public QTKWidget, public QTransferObserver
{
    Q_OBJECT
public:
    explicit QBaseOperateWgt(QWidget* parent = nullptr);

    void updateToChange() override {}
    void retranslateUi();

signals:
    void emitBack();

public slots:
    void setBackEnable(bool enable);

protected:
    QTKBaseButton* backButton() const { return m_btnBack; }

private:
    QTKBaseButton* m_btnBack;
};
